// The histogram frame over the default repository's presentations: the presentation's setting
// "Histogram kind" chooses the engine, the cost presentation defines the series, and a frame computes
// again only when what it shows changed.
#include "histograms/Histogram_frame.h"

#include "presentation/Presentation_resolver.h"

#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qarta_archive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace histograms;

namespace {

std::string program_folder() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

class Holder : public Histogram_holder {
public:
    Histogram_rect get_rect() const override { return {0, 0, 800, 300}; }
    Histogram_rect get_area_rect() const override { return {100, 0, 700, 300}; }
    void redraw() override { ++redraws; }
    int redraws = 0;
};

class HistogramFrame : public ::testing::Test {
protected:
    void SetUp() override {
        auto& archive = qarta_archive::instance();
        archive.close_document(nullptr);
        archive.close_repositories();
        qEngine_resources::instance().unload(0, true);
        thread = Qarta_server::instance().allocate_qthread("", 2);
        Qarta_server::set_current_calling_thread(thread);
        ASSERT_EQ(archive.open_repository(thread, "system.qvr", program_folder()),
                  qarta_archive::result_loaded)
            << archive.last_error();
        ASSERT_EQ(archive.open_repository(thread, "Vorel20.qvr", program_folder(),
                                          qarta_archive::repository_default),
                  qarta_archive::result_loaded)
            << archive.last_error();
        auto& engine = qEngine_resources::instance();
        project = engine.create_item(thread, engine.get_qtype("tl_Project"));
        ASSERT_NE(project, nullptr);
        qItem* crew = project->get_collection("Resources")->CreateNewElement(thread);
        crew->SetProperty(thread, "Name", variant(vq_string("Crew")));
        crew->SetProperty(thread, "Capacity", variant(vq_number(1.0)));
        crew->SetProperty(thread, "CostPerHour", variant(vq_number(10.0)));
        for (int i = 0; i < 2; ++i) {
            qItem* a = project->get_collection("Activities")->CreateNewElement(thread);
            a->SetProperty(thread, "Start", variant(vq_date(2027, 1, 4) + i * 7 * 1440));
            a->SetProperty(thread, "End", variant(vq_date(2027, 1, 4) + (i * 7 + 4) * 1440));
            qItem* x = a->get_collection("Assignments")->CreateNewElement(thread);
            x->SetProperty(thread, "Resource", variant(crew));
            x->SetProperty(thread, "Units", variant(vq_number(1.0)));
        }
    }
    void TearDown() override {
        qarta_archive::instance().close_repositories();
        qEngine_resources::instance().unload(0, true);
    }
    qThread* thread = nullptr;
    qItem* project = nullptr;
    Holder holder;
};

} // namespace

TEST_F(HistogramFrame, TheCostPresentationDefinesTheSeriesAndTheKindSettingSwitchesTheEngine) {
    Histogram_frame frame(&holder, Histogram_frame::loads_by_time);
    frame.set_presentation("Costs", project);
    frame.compute(holder.get_rect());
    ASSERT_EQ(frame.kind(), Histogram_frame::costs_by_time) << "the setting wins over the holder's kind";
    const Cost_histogram_data& costs = frame.cost_engine().record;
    ASSERT_EQ(costs.series.size(), 3u);
    EXPECT_EQ(costs.series[0].label, "Planned");
    EXPECT_EQ(costs.series[0].color, 0xC08040u);
    EXPECT_EQ(costs.series[2].value_kind, 2);
    EXPECT_TRUE(costs.series[2].flags & summary_value);
    EXPECT_TRUE(costs.series[1].flags & stops_at_last);
    EXPECT_EQ(costs.currency_symbol, "EUR");
    // Two weeks of five eight-hour days at 10 an hour: the running sum ends at the whole cost.
    ASSERT_EQ(costs.series[2].values.size(), 2u);
    EXPECT_DOUBLE_EQ(costs.series[0].values[0], costs.series[0].values[1]);
    EXPECT_DOUBLE_EQ(costs.series[2].values[1], costs.series[0].values[0] + costs.series[0].values[1]);
    EXPECT_EQ(frame.change_flags(), 0u);
    // Its text: the captions, then a line a week from its Monday, values with at most two decimals.
    const std::string text = frame.text();
    EXPECT_EQ(text.rfind("Date\tPlanned\tEarned\tPlanned, cumulated\t\n04/01/2027\t", 0), 0u) << text;
    EXPECT_NE(text.find("\n11/01/2027\t"), std::string::npos) << text;

    // The setting turned to resource loads: the next computation uses the resource engine and leaves
    // the cost record as it was.
    Presentation_resolver resolver(frame.contract());
    resolver.get_general_settings()->add_expression_def_long(Histogram_frame::loads_by_time, 0,
                                                             Histogram_frame::kind_setting);
    frame.compute(holder.get_rect());
    EXPECT_EQ(frame.kind(), Histogram_frame::loads_by_time);
    ASSERT_EQ(frame.resource_engine().record.rows.size(), 1u);
    EXPECT_EQ(frame.cost_engine().record.series.size(), 3u);
    // A kind outside 1, 2, 4 and 8 shows nothing.
    resolver.get_general_settings()->add_expression_def_long(3, 0, Histogram_frame::kind_setting);
    frame.compute(holder.get_rect());
    EXPECT_EQ(frame.kind(), Histogram_frame::no_kind);
}

TEST_F(HistogramFrame, AFrameWithoutHolderComputesTheValuesForAnExport) {
    Histogram_frame frame(nullptr, Histogram_frame::no_kind);
    frame.set_presentation("Resource load", project);
    frame.compute({});
    ASSERT_EQ(frame.kind(), Histogram_frame::loads_by_time);
    const std::string text = frame.text();
    // Monday 4 January: the crew's first activity; Saturday 9 January: no work.
    EXPECT_EQ(text.rfind("Date\tCrew\t\n04/01/2027\t1\t\n", 0), 0u) << text;
    EXPECT_NE(text.find("\n09/01/2027\t0\t\n"), std::string::npos) << text;
}

TEST_F(HistogramFrame, ComputesAgainOnlyWhenTheDataOrTheRectangleChanged) {
    Histogram_frame frame(&holder, Histogram_frame::loads_by_time);
    frame.set_presentation("Resource load", project);
    frame.compute(holder.get_rect());
    ASSERT_EQ(frame.kind(), Histogram_frame::loads_by_time);
    ASSERT_EQ(frame.resource_engine().record.rows.size(), 1u);
    const std::size_t bars = frame.resource_engine().record.rows[0].bars.size();
    // The kept record stands while nothing changed: emptied by hand, it stays empty.
    const_cast<Resource_histogram_data&>(frame.resource_engine().record).rows.clear();
    frame.compute(holder.get_rect());
    EXPECT_TRUE(frame.resource_engine().record.rows.empty()) << "computed again without a change";
    // A changed item makes it stale.
    project->get_collection("Resources")->CreateNewElement(thread);
    frame.compute(holder.get_rect());
    ASSERT_EQ(frame.resource_engine().record.rows.size(), 2u);
    EXPECT_EQ(frame.resource_engine().record.rows[0].bars.size(), bars);
    // So does another rectangle, and a refresh, which redraws the holder.
    const_cast<Resource_histogram_data&>(frame.resource_engine().record).rows.clear();
    frame.compute({0, 0, 600, 300});
    EXPECT_EQ(frame.resource_engine().record.rows.size(), 2u);
    const_cast<Resource_histogram_data&>(frame.resource_engine().record).rows.clear();
    frame.refresh(true);
    EXPECT_EQ(frame.resource_engine().record.rows.size(), 2u);
    EXPECT_EQ(holder.redraws, 1);
}
