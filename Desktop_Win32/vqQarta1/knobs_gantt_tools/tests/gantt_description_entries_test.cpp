// A Gantt sheet's rows hold each activity's descriptions as sub-entries of its row, which the sheet
// shows no row for: kind 4 for one standing in the row, kind 5 for one pinned to its bar, after the
// row's link rows. A project saved and opened again has them as the description tools left them, and
// collecting the rows again keeps them. Laying a row, the Gantt knob meets them and has the chart
// draw each through its own shape, bound to the bar it hangs on.
#include "activities_sheet_fixture.h"
#include "knob_drawing.h"
#include "quiet_lane_host.h"

#include "knobs_gantt_tools/Data_spreadsheet_vorel_gantt_knob.h"
#include "knobs_gantt_tools/Gantt_graphics_records.h"
#include "knobs_gantt_tools/Gantt_placement.h"
#include "sheet_presenter/Data_set_spreadsheet_presenter.h"
#include "vqkernel/dataset/data_set_manipulator.h"

#include "figura/CGraphicsManager.h"
#include "figura/Gantt_row_keeper.h"
#include "figura/gantt_codes.h"

#include "presentation/Presentation_contract.h"
#include "presentation/Presentation_resolver.h"
#include "presentation/tests/presentation_fixture.h"

#include "vqkernel/dataset/collector.h"
#include "vqkernel/dataset/data_set.h"
#include "vqkernel/tests/test_files.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Events = std::vector<std::array<long, 3>>;

// A shape that keeps the events it is sent.
struct Noting_shape : CShape {
    using CShape::CShape;
    bool OnEvent(long code, long a, long b) override {
        events.push_back({code, a, b});
        return true;
    }
    Events events;
};

// A chart that makes a bar for every item and keeps one shape a description, made the first time
// the description's shape is asked for.
class Descriptions_chart : public CShapeManager, public Gantt_row_chart, public Quiet_lane_host {
public:
    using CShapeManager::CShapeManager;
    std::unique_ptr<CShape> make_row_shape(std::uint32_t item) override {
        return item ? std::make_unique<Noting_shape>(this) : nullptr;
    }
    void show_selected(std::uint32_t) override {}
    void keep_row_places(std::uint32_t, std::int32_t, std::int32_t, const std::vector<CShape*>&) override {}
    CShape* description_shape(std::uint32_t description, bool& made) override {
        CShape*& shape = descriptions[description];
        made = shape == nullptr;
        if (made)
            shape = AddShape(std::make_unique<Noting_shape>(this), -1);
        return shape;
    }
    std::map<std::uint32_t, CShape*> descriptions;
};

class Gantt_description_entries : public Activities_sheet_fixture {
public:
    qItem* describe(qItem* activity, const char* text, long pin) {
        qItem* d = activity->get_collection("Descriptions")->CreateNewElement(thread);
        d->SetProperty(thread, "Text", variant(text));
        d->SetProperty(thread, "Pin", variant(pin));
        return d;
    }
    // The Gantt sheet over the project's activities, collected.
    void show(qCollection* rows) {
        install_data_set_spreadsheet_presenter_factory();
        resolve_activities(rows);
        show_resolved_sheet();
    }
    const Data_set_index& index() const {
        return *presenter->collector()->get_data_set()->get_active_index();
    }
    // The entries in order: level, kind and the item's text or name, "/hidden" for those the sheet
    // shows no row for.
    std::string entries() const {
        std::string out;
        for (int r = 0; r < index().size(); ++r) {
            const Tree_data_item& e = *index().at_row(r);
            qItem* item = qItem::from_handle(e.item);
            variant text;
            if (item && !item->GetProperty(thread, "Text", text))
                item->GetProperty(thread, "Name", text);
            out += (out.empty() ? "" : " ") + std::to_string(e.level) + ":" + std::to_string(e.row_kind) +
                   ":" +
                   (e.row_kind == Tree_data_item::row_kind_link || e.row_kind == Tree_data_item::row_kind_200
                        ? std::string("link")
                        : text.ToString().str()) +
                   ((e.flags2 & Tree_data_item::flag2_not_shown) ? "/hidden" : "");
        }
        return out;
    }
    std::string shown_names() const {
        std::string out;
        for (std::int32_t r = 0; r < presenter->row_count(); ++r) {
            qItem* item = qItem::from_handle(presenter->window()->get_row(r)->item.item);
            variant name;
            if (item)
                item->GetProperty(thread, "Name", name);
            out += (out.empty() ? "" : " ") + name.ToString().str();
        }
        return out;
    }

    // A project of activities A to D, A with a description pinned to its bar and one standing in its
    // row, C with one standing in its row, and a link from A to B; saved, closed and read again.
    void reopen_described_project() {
        qItem* a = add_activity("A", "A");
        qItem* b = add_activity("B", "B");
        qItem* c = add_activity("C", "C");
        add_activity("D", "D");
        describe(a, "pinned", 1);
        describe(a, "standing", 0);
        describe(c, "note", 0);
        qItem* link = project->get_collection("Links")->CreateNewElement(thread);
        link->SetProperty(thread, "Predecessor", variant(a));
        link->SetProperty(thread, "Successor", variant(b));
        thread->commit_transaction(0, 0, 0);
        const std::uint32_t project_code = project->get_type_code(), project_lo = project->get_id_lo();
        const std::string path = dir.file("descriptions.qvp");
        auto& archive = qarta_archive::instance();
        ASSERT_EQ(archive.save(nullptr, path), qarta_archive::result_loaded) << archive.last_error();
        archive.close_document(nullptr);
        ASSERT_EQ(archive.read(nullptr, path, program_folder()), qarta_archive::result_loaded)
            << archive.last_error();
        project = qEngine_resources::instance().get_qitem(project_code, project_lo);
        ASSERT_NE(project, nullptr);
        activities = project->get_collection("Activities");
    }
    // The entry of the index's row whose item's text or name is `text`.
    tIndex_entry entry_of(const char* text) const {
        tIndex_entry at(false);
        for (int r = 0; r < index().size(); ++r) {
            qItem* item = qItem::from_handle(index().at_row(r)->item);
            variant shown;
            if (item && !item->GetProperty(thread, "Text", shown))
                item->GetProperty(thread, "Name", shown);
            if (item && shown.ToString().str() == text) {
                index().attach_position_at_row(r, at);
                break;
            }
        }
        return at;
    }

    Temp_dir dir;
};

TEST_F(Gantt_description_entries, AReopenedProjectsRowsHoldTheDescriptionsAsSubEntriesOfTheirRows) {
    reopen_described_project();
    show(activities);

    // Under A its link row first, then its description standing in the row, then the one pinned to
    // its bar; under C its one description; B has its link row alone, D nothing.
    const std::string rows = "1:0:A 2:100:link 2:4:standing/hidden 2:5:pinned/hidden 1:0:B 2:200:link "
                             "1:0:C 2:4:note/hidden 1:0:D";
    EXPECT_EQ(entries(), rows);
    EXPECT_EQ(shown_names(), "A B C D") << "the sheet shows no row for a description";
    for (int r = 0; r < index().size(); ++r)
        if (const Tree_data_item& e = *index().at_row(r); Tree_data_item::is_subcollection_kind(e.row_kind))
            EXPECT_EQ(e.flags & Tree_data_item::flag_new, 0) << "row " << r << ": no new row to expand";
    // C keeps the look of a row alone: its description is no sub-row to open or close.
    EXPECT_EQ(entry_of("C").get<Tree_data_item>()->flags & Tree_data_item::flag_has_children, 0);

    // Collected again, the rows hold the same entries.
    ASSERT_TRUE(presenter->collector()->collect_data(thread, Collector_context()));
    EXPECT_EQ(entries(), rows);
}

// Laying A's and C's rows, the knob has the chart make each description's shape once, bound as it is
// made to the bar of the row it lies in (50000 with that bar, 0), the description's records naming
// the row's; one standing in the row goes to the middle of the row (10500), one pinned to the bar is
// left to the bar. Laid again, the rows make no second shape and bind none again.
TEST_F(Gantt_description_entries, ALaidRowsDescriptionsAreTheChartsShapesBoundToItsBar) {
    reopen_described_project();
    show(activities);
    RegisterDOManagerCreator([](CGraphicsManager* g) -> CShapeManager* { return new Descriptions_chart(g); },
                             "DescriptionEntriesChart");
    knob = std::make_unique<Data_spreadsheet_vorel_gantt_knob>(resolver->get_data_sheet(),
                                                               vq_string("Activities"), vq_string());
    drawing = std::make_unique<Knob_drawing>(*knob, "DescriptionEntriesChart");
    auto* chart = dynamic_cast<Descriptions_chart*>(knob->current_container()->get_shape_manager());
    ASSERT_NE(chart, nullptr);
    const auto item_of = [&](const char* text) { return entry_of(text).get<Tree_data_item>()->item; };
    const auto lay = [&](const char* text, std::int32_t y) {
        return knob->row_added_at_bottom(entry_of(text), y, 450);
    };
    const std::int32_t a_height = lay("A", 0);
    const std::int32_t c_height = lay("C", 2000);
    ASSERT_EQ(chart->descriptions.size(), 3u);
    const auto events_of = [&](const char* text) {
        auto* shape = dynamic_cast<Noting_shape*>(chart->descriptions[item_of(text)]);
        return shape ? shape->events : Events{{-1, -1, -1}};
    };
    const auto bar_of = [&](const char* text) {
        const Tree_activity_graphics_info* info = knob->graphics_info_of_item(item_of(text));
        return info ? reinterpret_cast<long>(info->shape) : 0L;
    };
    ASSERT_NE(bar_of("A"), 0);
    ASSERT_NE(bar_of("C"), 0);
    EXPECT_EQ(events_of("standing"), (Events{{gantt_event::description_owner, bar_of("A"), 0},
                                             {gantt_event::set_row_extent, a_height / 2, 0}}));
    EXPECT_EQ(events_of("pinned"), (Events{{gantt_event::description_owner, bar_of("A"), 0}}));
    EXPECT_EQ(events_of("note"), (Events{{gantt_event::description_owner, bar_of("C"), 0},
                                         {gantt_event::set_row_extent, 2000 + c_height / 2, 0}}));
    for (const char* d : {"standing", "pinned"}) {
        const Tree_activity_graphics_info* own = knob->graphics_info_of_item(item_of(d));
        ASSERT_NE(own, nullptr) << d;
        EXPECT_EQ(own->row_stamp, knob->graphics_info_of_item(item_of("A"))->stamp) << d;
        EXPECT_EQ(chart->descriptions[item_of(d)]->get_owner_record(), own) << d;
    }
    const int shapes = chart->GetShapeCount();
    lay("A", 0);
    lay("C", 2000);
    EXPECT_EQ(chart->GetShapeCount(), shapes);
    EXPECT_EQ(events_of("pinned"), (Events{{gantt_event::description_owner, bar_of("A"), 0}}))
        << "bound once, as made";
}

// The repository's "Activities" presentation over the collection of all activities is a sheet of plain
// rows (the source resolves to a plain collection): its first collection answers neither 0x100 nor
// 0x200, the type still named; over the project's own activities it answers typed items.
TEST_F(Gantt_description_entries, TheActivitiesOfTheWholeModelArePlainRowsAndAProjectsAreTyped) {
    add_activity("A", "A");
    add_activity("B", "B");
    thread->commit_transaction(0, 0, 0);
    for (const bool all : {true, false}) {
        SCOPED_TRACE(all ? "all activities" : "the project's activities");
        show(all ? activity->GetQAllItemCollection() : project->get_collection("Activities"));
        ASSERT_NE(Gantt_placement::rows_source(*presenter), nullptr);
        Subcollection_info info;
        ASSERT_TRUE(Data_set_manipulator::get_first_subcollection_info(
            index(), Gantt_placement::rows_source(*presenter), info));
        EXPECT_EQ(info.flags, all ? 0u : static_cast<std::uint32_t>(Subcollection_info::flag_items));
        EXPECT_EQ(info.type_name, "Activity");
        presenter = nullptr;
        resolver.reset();
        contract = nullptr;
    }
}

} // namespace
