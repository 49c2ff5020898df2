// The bar a Gantt sheet's row gets by what the row shows: none for a row that carries no bar or for a
// baseline's row while the chart hides baselines, and a template key by kind: a project's and a
// summary row's, a baseline's, a task's; where no template is kept under that key, the chart's own
// for the item.
#include "knob_drawing.h"
#include "knobs_gantt_tools/Data_spreadsheet_vorel_gantt_knob.h"

#include "figura/CShape.h"
#include "figura/Graphics_container.h"
#include "vqcore/counted_ptr.h"
#include "vqkernel/dataset/tree_data_item.h"
#include "vqkernel/tests/kernel_fixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class Bar : public CShape {
public:
    using CShape::CShape;
    bool OnEvent(long, long, long) override { return true; }
};

class Kinds_chart : public CShapeManager, public Gantt_row_chart {
public:
    std::unique_ptr<CShape> make_row_shape(std::uint32_t item) override {
        return item ? std::make_unique<Bar>(this) : nullptr;
    }
    void show_selected(std::uint32_t) override {}
    bool are_baselines_visible() const noexcept override { return baselines; }
    std::uint32_t item_template_id(std::uint32_t) const noexcept override { return own_template; }
    bool baselines = true;
    static constexpr std::uint32_t own_template = 0x5151;
};

class Holder : public Graphics_container_holder {
public:
    void invalidate_container_scroll_bar(Graphics_container&) override {}
};

class GanttBarKinds : public Kernel_fixture {
protected:
    void SetUp() override {
        Kernel_fixture::SetUp();
        auto& engine = qEngine_resources::instance();
        project_type = engine.create_type(0x40400310, "tl_Project");
        templates = engine.create_type(0x40400311, "SensorTemplate");
        template_id = templates->add_property("Id", variant::vt_long);
    }
    void keep_template(std::uint32_t key) {
        qItem* t = qEngine_resources::instance().create_item(thread, templates);
        t->set_property(thread, template_id, variant(static_cast<long>(key)));
    }
    // The item's row shows with the row kind, and the chart asks for its bar.
    CShape* show(qItem* item, std::uint8_t row_kind) {
        Tree_data_item record;
        record.item = item->get_handle();
        record.row_kind = row_kind;
        tIndex_position at(false);
        at.set_entry(&record);
        knob.row_added_at_bottom(at, 0, 450);
        return knob.place_row_shape(container, chart, item->get_handle(), item->get_handle());
    }

    qType* project_type = nullptr;
    qType* templates = nullptr;
    int template_id = -1;
    Holder holder;
    Graphics_container container{&holder};
    Kinds_chart chart;
    Data_spreadsheet_vorel_gantt_knob knob{nullptr, vq_string("Activities"), vq_string()};
    Knob_drawing drawing{knob};
};

TEST_F(GanttBarKinds, EachRowKindGetsItsBarAndTemplateKey) {
    constexpr std::uint32_t none = 0xFFFFFFFF; // no bar
    // Without templates kept first, then with the three kept.
    const struct {
        std::uint8_t row_kind;
        bool project, baselines, kept;
        std::uint32_t key;
    } cases[] = {
        {0, false, true, false, Kinds_chart::own_template},
        {0, true, true, false, Kinds_chart::own_template},
        {0, false, true, true, 0x0BC20002},
        {1, false, true, true, 0x0BC20002},
        {2, false, true, true, 0x0BC20004},
        {2, false, false, true, none},
        {3, false, true, true, none},
        {6, false, true, true, 0x0BC20007},
        {0, true, true, true, 0x0BC20007},
    };
    bool kept = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "kind " << int{c.row_kind} << " project " << c.project
                                          << " baselines " << c.baselines << " kept " << c.kept);
        if (c.kept && !kept) {
            for (const std::uint32_t key : {0x0BC20002u, 0x0BC20004u, 0x0BC20007u})
                keep_template(key);
            kept = true;
        }
        chart.baselines = c.baselines;
        qItem* item = c.project ? qEngine_resources::instance().create_item(thread, project_type)
                                : new_activity("A", 2);
        CShape* bar = show(item, c.row_kind);
        if (c.key == none) {
            EXPECT_EQ(bar, nullptr);
            continue;
        }
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->GetTemplateKey(), c.key);
    }
}

TEST_F(GanttBarKinds, ABaselinesBarGoesWhenTheChartHidesBaselines) {
    qItem* item = new_activity("B", 3);
    CShape* bar = show(item, 2);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(chart.HoldsShape(bar));
    chart.baselines = false;
    knob.begin_change_scan();
    EXPECT_EQ(show(item, 2), nullptr);
    EXPECT_FALSE(chart.HoldsShape(bar)) << "retired: the row shows no bar now";
    EXPECT_TRUE(knob.shapes_changed());
    chart.baselines = true;
    EXPECT_EQ(show(item, 2), bar) << "the same bar comes back";
}

} // namespace
