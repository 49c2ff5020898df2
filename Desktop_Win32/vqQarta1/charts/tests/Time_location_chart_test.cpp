// The time-location chart of a project: the tool collects the project's activities through the chart's
// presentation, draws each as its line, follows the kernel's changes at the idle pass, and selects and
// deletes through the chart's selector.
#include "charts/Activity_line_shape.h"
#include "charts/XY_chart_collection_tool.h"
#include "charts/XY_selector.h"
#include "presentation/Presentation_resolver.h"
#include "vqkernel/presentation/Component_array.h"
#include "vqkernel/presentation/Presentation_library.h"
#include "vqkernel/presentation/collector_instructions.h"

#include "figura/CDrawArea.h"
#include "figura/CTimeLocShapeManager.h"
#include "vqkernel/CTemplatesContainer.h"
#include "vqkernel/dataset/item_move_message.h"
#include "vqkernel/fit_binding.h"
#include "vqkernel/focus/uiFocus_activator.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/qarta_archive.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"

#include "vqkernel/tests/default_repository_fixture.h"

#include "Activities_chart_binding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

class Time_location_chart : public Default_repository_fixture {
protected:
    void SetUp() override {
        set_up_with_project();
        if (HasFatalFailure())
            return;
        origin = vq_date(2027, 3, 1);
        for (int k = 0; k <= 5; ++k) {
            qItem* l = project->get_collection("Locations")->CreateNewElement(thread);
            l->SetProperty(thread, "Chainage", variant(vq_number(k * 100.0)));
            places.push_back(l);
        }
        manager.SetAxeModes(CTimeLocShapeManager::axis_time, CTimeLocShapeManager::axis_location);
        manager.SetDateRange(origin, origin + 60 * 1440);
        manager.SetLocationRange(0.0, 500.0);
        manager.SetDensities(1, 1, 1.44, 500.0 / 6000);
        bind_activities_chart(manager, area, tool, project);
    }
    void TearDown() override {
        focus_activator.reset();
        iSelection_set::instance().set_active_container(nullptr, false);
        tool.set_server_item(nullptr);
        tool.set_row_source(nullptr);
        tool.collect_shapes(0);
        Default_repository_fixture::TearDown();
    }

    // An activity from day d for n days between two of the places.
    qItem* add_activity(int d, int n, int from, int to) {
        qItem* a = project->get_collection("Activities")->CreateNewElement(thread);
        a->SetProperty(thread, "Start", variant(origin + d * 1440));
        a->SetProperty(thread, "End", variant(origin + (d + n - 1) * 1440)); // its last day
        a->SetProperty(thread, "StartLocation", variant(places[static_cast<std::size_t>(from)]));
        a->SetProperty(thread, "EndLocation", variant(places[static_cast<std::size_t>(to)]));
        return a;
    }
    void idle_pass() {
        thread->commit_transaction();
        Item_move_messages::deliver(thread->get_thread_number());
    }
    // Whether the manager holds a shape of the item.
    bool manager_shows(const qItem* item) const {
        for (int i = 0; i < manager.GetShapeCount(); ++i)
            if (manager.GetShapeAt(i)->GetDocumentItem() == item)
                return true;
        return false;
    }
    // The item's line, made when it is asked for.
    Activity_line_shape* line_of(qItem* item) {
        return dynamic_cast<Activity_line_shape*>(tool.find_shape_by_item(item));
    }
    // The transaction committed and the shapes collected: the items' elements, in their order.
    template <class... Items>
    std::array<Quad_element_info*, sizeof...(Items)> collected_elements(Items*... items) {
        thread->commit_transaction();
        tool.collect_shapes(0);
        return {tool.find_element(items)...};
    }
    // Another container, to hold the program's selection in the chart's stead.
    struct Other_container : Multiselection_container {
        void on_clear_selection() override {}
    };

    std::vector<qItem*> places;
    vq_date origin;
    CTimeLocShapeManager manager;
    CDrawArea area;
    XY_chart_collection_tool<Time_loc_quad_unit_converter> tool;
    XY_selector<Time_loc_quad_unit_converter> selector;
};

TEST_F(Time_location_chart, EveryActivityIsALineFromItsStartToItsEndAndFollowsTheKernel) {
    qItem* a = add_activity(1, 5, 0, 5);
    qItem* b = add_activity(2, 2, 1, 3);
    qItem* c = add_activity(7, 2, 5, 0);
    thread->commit_transaction();
    tool.collect_shapes(0);
    ASSERT_NE(tool.contract(), nullptr);
    ASSERT_NE(area.get_quad_index(), nullptr);
    EXPECT_EQ(tool.pool().size(), 3u);
    EXPECT_EQ(manager.GetShapeCount(), 0) << "a line is made when it is first drawn, hit or asked for";
    struct Case {
        qItem* item;
        int day, days;
        double from, to;
    };
    for (const Case& k : {Case{a, 1, 5, 0, 500}, Case{b, 2, 2, 100, 300}, Case{c, 7, 2, 500, 0}}) {
        Activity_line_shape* line = line_of(k.item);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->GetStart(), origin + k.day * 1440);
        EXPECT_EQ(line->GetEnd(), origin + (k.day + k.days) * 1440);
        EXPECT_DOUBLE_EQ(line->GetStartLocation(), k.from);
        EXPECT_DOUBLE_EQ(line->GetEndLocation(), k.to);
        // A day a centimetre (37.8 pixels), 500 of chainage over 6 cm.
        EXPECT_EQ(line->StartPoint().x, static_cast<LONG>(std::lround(k.day * 1000 * 96 / 2540.0)));
        EXPECT_EQ(line->StartPoint().y, static_cast<LONG>(std::lround(k.from * 12 * 96 / 2540.0)));
    }
    // The area finds a line where it is drawn, and nothing beside it.
    const POINT mid{(line_of(c)->StartPoint().x + line_of(c)->EndPoint().x) / 2,
                    (line_of(c)->StartPoint().y + line_of(c)->EndPoint().y) / 2};
    EXPECT_EQ(area.HitTest(mid.x, mid.y, 0, 2), line_of(c));
    EXPECT_EQ(area.HitTest(mid.x, mid.y + 40, 0, 2), nullptr);
    // Along each line, whichever way it runs through its rectangle, a point a few pixels off it (across
    // the line) is a hit and one farther off is not. (Line b runs along a for its first half.)
    struct Along {
        qItem* item;
        double at;
        int off;
        bool hit;
    };
    for (const Along& k : {Along{a, 0.1, 4, true}, Along{a, 0.75, -4, true}, Along{a, 0.9, 4, true},
                           Along{a, 0.75, 12, false}, Along{c, 0.1, -4, true}, Along{c, 0.5, 4, true},
                           Along{c, 0.9, -4, true}, Along{c, 0.5, -12, false}, Along{b, 0.5, 3, true}}) {
        const POINT s = line_of(k.item)->StartPoint(), e = line_of(k.item)->EndPoint();
        const double dx = e.x - s.x, dy = e.y - s.y, length = std::hypot(dx, dy);
        const int x = static_cast<int>(std::lround(s.x + dx * k.at - dy / length * k.off));
        const int y = static_cast<int>(std::lround(s.y + dy * k.at + dx / length * k.off));
        CShape* hit = area.HitTest(x, y, 0, 2);
        EXPECT_EQ(hit == line_of(k.item), k.hit) << "line "
                                                 << (k.item == a   ? "a"
                                                     : k.item == b ? "b"
                                                                   : "c")
                                                 << " at " << k.at << ", " << k.off << " px off";
    }

    // A new activity, an edit and a deletion reach the chart at the idle pass.
    ASSERT_NE(line_of(c), nullptr);
    qItem* d = add_activity(10, 1, 2, 4);
    a->SetProperty(thread, "End", variant(origin + 8 * 1440)); // its line ends with day 8
    ASSERT_TRUE(project->get_collection("Activities")->DeleteElement(thread, c));
    idle_pass();
    EXPECT_EQ(tool.pool().size(), 3u);
    EXPECT_FALSE(manager_shows(c)) << "the deleted activity's line went";
    ASSERT_NE(line_of(d), nullptr);
    EXPECT_EQ(tool.find_element(c), nullptr);
    ASSERT_NE(line_of(a), nullptr);
    EXPECT_EQ(line_of(a)->GetEnd(), origin + 9 * 1440);
    EXPECT_EQ(tool.find_element(a)->rect.right, (origin + 9 * 1440).GetData());
    EXPECT_EQ(tool.quad_index()->check_invariants(), "");
    // The edited line is found at its new end.
    EXPECT_EQ(area.HitTest(line_of(a)->EndPoint().x - 1, line_of(a)->EndPoint().y - 1, 0, 2), line_of(a));
}

// An activity's End is its last day of work: its line runs to the end of that day, so a line of one day
// is a day long; only an End before the Start (no day at all) makes a milestone.
TEST_F(Time_location_chart, ALineRunsToTheEndOfItsLastDayAndOnlyOneOfNoDayIsAMilestone) {
    struct Case {
        const char* what;
        int first, last; // Start and End, days from the origin
        int days;        // the line's length in days
        bool milestone;
    };
    const Case cases[] = {
        {"five days", 0, 4, 5, false},
        {"one day", 2, 2, 1, false},
        {"an End the day before the Start", 8, 7, 0, true},
        {"an End well before the Start", 9, 3, 0, true},
    };
    std::vector<qItem*> made;
    for (const Case& k : cases) {
        qItem* a = project->get_collection("Activities")->CreateNewElement(thread);
        a->SetProperty(thread, "Start", variant(origin + k.first * 1440));
        a->SetProperty(thread, "End", variant(origin + k.last * 1440));
        a->SetProperty(thread, "StartLocation", variant(places[1]));
        a->SetProperty(thread, "EndLocation", variant(places[4]));
        made.push_back(a);
    }
    thread->commit_transaction();
    tool.collect_shapes(0);
    const double day_px = 1000 * 96 / 2540.0; // a day a centimetre
    for (std::size_t i = 0; i < made.size(); ++i) {
        const Case& k = cases[i];
        SCOPED_TRACE(k.what);
        Activity_line_shape* line = line_of(made[i]);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->GetStart(), origin + k.first * 1440);
        EXPECT_EQ(line->GetEnd(), origin + (k.first + k.days) * 1440);
        EXPECT_EQ(line->IsMilestone(), k.milestone);
        EXPECT_NEAR(line->EndPoint().x - line->StartPoint().x, k.days * day_px, 1.0);
        EXPECT_EQ(tool.find_element(made[i])->rect.right, (origin + (k.first + k.days) * 1440).GetData())
            << "the index holds the line where it is drawn";
    }
    // Dragged by its end a day on, the one-day line ends a day later: End takes its new last day.
    Activity_line_shape* line = line_of(made[1]);
    ASSERT_TRUE(line->OnBeginTracking(1, &area));
    ASSERT_TRUE(line->Track(static_cast<long>(std::lround(day_px)), 0, shape_hit::bottom_right, &area));
    ASSERT_TRUE(line->OnEndTracking(1, &area));
    variant end;
    ASSERT_TRUE(made[1]->GetProperty(thread, "End", end));
    EXPECT_EQ(end.GetDate(), origin + 3 * 1440);
}

TEST_F(Time_location_chart, ALinesEndsFollowEveryChangeOfTheMappingTheZoomAndItsDates) {
    qItem* a = add_activity(3, 4, 1, 4);
    thread->commit_transaction();
    tool.collect_shapes(0);
    Activity_line_shape* line = line_of(a);
    ASSERT_NE(line, nullptr);
    // The ends as the manager maps them now; asked twice, the same.
    auto mapped = [&] {
        return std::pair{manager.TimeLoc2Draw(line->GetStart(), line->GetStartLocation()),
                         manager.TimeLoc2Draw(line->GetEnd(), line->GetEndLocation())};
    };
    auto same = [](POINT p, POINT q) { return p.x == q.x && p.y == q.y; };
    ASSERT_TRUE(same(line->StartPoint(), mapped().first));
    ASSERT_TRUE(same(line->StartPoint(), mapped().first));
    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    CTimeLocShapeManager other;
    const std::vector<Change> changes = {
        {"densities", [&] { manager.SetDensities(1, 1, 2.88, 500.0 / 3000); }},
        {"reversed", [&] { manager.SetReversed(false, true); }},
        {"date range", [&] { manager.SetDateRange(origin - 7 * 1440, origin + 60 * 1440); }},
        {"location range", [&] { manager.SetLocationRange(100.0, 500.0); }},
        {"axes", [&] { manager.SetAxeModes(CTimeLocShapeManager::axis_location, CTimeLocShapeManager::axis_time); }},
        {"zoom", [&] { area.SetZoom(2.0f); }},
        {"points", [&] { line->SetPoints(origin + 1440, 0.0, origin + 9 * 1440, 300.0); }},
        {"drag", [&] {
             line->OnBeginTracking(0, &area);
             line->Track(200, 200, shape_hit::body, &area);
         }},
    };
    for (const Change& c : changes) {
        const auto before = std::pair{line->StartPoint(), line->EndPoint()};
        c.apply();
        const auto now = mapped();
        EXPECT_TRUE(same(line->StartPoint(), now.first) && same(line->EndPoint(), now.second)) << c.what;
        EXPECT_FALSE(same(before.first, now.first) && same(before.second, now.second))
            << c.what << " moved nothing: the case shows nothing";
    }
    line->OnEndTracking(0, &area);
}

// A critical activity's line takes the critical colour over its own, and gives it back when the
// schedule finds float for it again.
TEST_F(Time_location_chart, ACriticalActivitysLineIsDrawnInTheCriticalColour) {
    qItem* a = add_activity(1, 5, 0, 5);
    qItem* b = add_activity(2, 2, 1, 3);
    b->SetProperty(thread, "Color", variant(0x00C000L));
    a->SetProperty(thread, "Critical", variant(true));
    b->SetProperty(thread, "Critical", variant(true));
    thread->commit_transaction();
    tool.collect_shapes(0);
    ASSERT_TRUE(line_of(a) && line_of(b));
    EXPECT_EQ(line_of(a)->GetColor(), Activity_line_shape::critical_colour);
    EXPECT_EQ(line_of(b)->GetColor(), Activity_line_shape::critical_colour) << "over its own colour";
    a->SetProperty(thread, "Critical", variant(false));
    b->SetProperty(thread, "Critical", variant(false));
    thread->commit_transaction();
    Shape_property_record record;
    ASSERT_TRUE(line_of(a)->ReadActivity(a, record) && line_of(b)->ReadActivity(b, record));
    EXPECT_EQ(line_of(a)->GetColor(), Activity_line_shape::default_colour);
    EXPECT_EQ(line_of(b)->GetColor(), COLORREF{0x00C000});
}

TEST_F(Time_location_chart, ALineShowsItsActivitysNameAsItStandsAndLeavesTheManagerWithItsChart) {
    qItem* a = add_activity(1, 5, 0, 5);
    qItem* b = add_activity(2, 2, 1, 3);
    a->SetProperty(thread, "Name", variant(vq_string("Paving")));
    b->SetProperty(thread, "Color", variant(0x00C000L));
    thread->commit_transaction();
    tool.collect_shapes(0);
    Activity_line_shape* line = line_of(a);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetName(), "Paving");
    ASSERT_NE(line_of(b), nullptr);
    EXPECT_EQ(line_of(b)->GetColor(), COLORREF{0x00C000});
    // A renamed activity shows its new name with nothing placed again: the line keeps no copy of it.
    a->SetProperty(thread, "Name", variant(vq_string("Kerbs")));
    EXPECT_EQ(line->GetName(), "Kerbs");
    EXPECT_EQ(line->GetShapeToolTip(POINT{0, 0}).rfind("Kerbs ", 0), 0u);

    // A second chart over the same manager adds its own lines as they are asked for, and takes them
    // away when it goes.
    const int shapes = manager.GetShapeCount();
    const std::size_t lines = Activity_line_shape::arena_objects();
    {
        CDrawArea other_area;
        other_area.SetShapeManager(&manager, true);
        other_area.SetLogicalRect(RECT{0, 0, 2300, 300});
        XY_chart_collection_tool<Time_loc_quad_unit_converter> other;
        other.set_shape_manager(&manager);
        other.set_draw_area(&other_area);
        other.set_server_item(project);
        other.collect_shapes(0);
        EXPECT_EQ(manager.GetShapeCount(), shapes);
        EXPECT_NE(other.find_shape_by_item(a), line);
        EXPECT_NE(other.find_shape_by_item(b), nullptr);
        EXPECT_EQ(manager.GetShapeCount(), shapes + 2);
        EXPECT_EQ(Activity_line_shape::arena_objects(), lines + 2);
    }
    EXPECT_EQ(manager.GetShapeCount(), shapes);
    EXPECT_EQ(Activity_line_shape::arena_objects(), lines);
    EXPECT_TRUE(manager.HoldsShape(line));
}

TEST_F(Time_location_chart, TheSelectorFocusesAddsAndDeletesOnlyItsOwnChartsItems) {
    qItem* a = add_activity(1, 5, 0, 5);
    qItem* b = add_activity(2, 2, 1, 3);
    const auto [ea, eb] = collected_elements(a, b);
    ASSERT_TRUE(ea && eb);
    CShape* sa = tool.shape_of(*ea);
    CShape* sb = tool.shape_of(*eb);
    ASSERT_TRUE(sa && sb);

    // A plain click focuses the item; Shift adds the next one.
    EXPECT_TRUE(selector.select_shape(area, sa, 0));
    EXPECT_EQ(focus_activator.focus_record().object.get(), a);
    EXPECT_EQ(iSelection_set::instance().active_container(), &area);
    EXPECT_TRUE(selector.select_shape(area, sb, xy_selection::flag_add));
    EXPECT_EQ(xy_selection::selected_items(area).size(), 2u);
    EXPECT_TRUE(ea->draw_flags & Quad_element_info::draw_selected);
    EXPECT_TRUE(eb->draw_flags & Quad_element_info::draw_selected);
    // A plain click starts over.
    EXPECT_TRUE(selector.select_shape(area, sb, 0));
    EXPECT_EQ(xy_selection::selected_items(area), std::vector<qItem*>{b});
    EXPECT_FALSE(ea->draw_flags & Quad_element_info::draw_selected);

    // Another container holding the selection: the chart deletes nothing.
    Other_container other;
    iSelection_set::instance().set_active_container(&other, false);
    selector.delete_selection(area);
    EXPECT_FALSE(b->is_deleted());

    // Its own selection: the activity is deleted in one step, and the line goes at the idle pass.
    EXPECT_TRUE(selector.select_shape(area, line_of(b), 0));
    ASSERT_NE(line_of(b), nullptr);
    const std::size_t steps = thread->undo_steps();
    selector.delete_selection(area);
    EXPECT_TRUE(b->is_deleted());
    EXPECT_EQ(thread->undo_steps(), steps + 1);
    EXPECT_EQ(focus_activator.focus_record().kind, 0u);
    idle_pass();
    EXPECT_EQ(tool.find_element(b), nullptr);
    EXPECT_FALSE(manager_shows(b)) << "the deleted activity's line went";

    // Undone, the deletion brings the line back at the next idle pass, and the chart's owner hears that
    // elements came: a focus kept by the item's key then finds the line.
    const auto type = static_cast<std::int32_t>(b->get_type_code());
    const auto id = static_cast<std::int32_t>(b->get_id_lo());
    int appeared = 0;
    CShape* found = nullptr;
    tool.set_elements_appeared([&] {
        ++appeared;
        found = tool.find_shape_by_key(type, id);
    });
    EXPECT_EQ(tool.find_shape_by_key(type, id), nullptr);
    ASSERT_TRUE(thread->undo());
    EXPECT_EQ(appeared, 0) << "the chart takes the line back at the idle pass, not before";
    idle_pass();
    EXPECT_EQ(appeared, 1);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found, line_of(b));
    idle_pass();
    EXPECT_EQ(appeared, 1) << "a pass that brings nothing calls nobody";
    tool.set_elements_appeared(nullptr);
}

TEST_F(Time_location_chart, TheSelectorsOtherRequestsKeepTheProgramsSelectionAndTheMarksInStep) {
    qItem* a = add_activity(1, 5, 0, 5);
    qItem* b = add_activity(2, 2, 1, 3);
    qItem* c = add_activity(3, 2, 2, 4);
    const auto [ea, eb, ec] = collected_elements(a, b, c);
    ASSERT_TRUE(ea && eb && ec);
    const auto marked = [](const Quad_element_info* e) {
        return (e->draw_flags & Quad_element_info::draw_selected) != 0;
    };

    // An item the chart does not show: false, and the selection stays cleared.
    EXPECT_TRUE(selector.select_item(area, b, 0));
    EXPECT_EQ(focus_activator.focus_record().kind, 2u) << "an element's record";
    EXPECT_EQ(focus_activator.focus_record().object.get(), b);
    EXPECT_FALSE(selector.select_item(area, project, 0));
    EXPECT_EQ(focus_activator.focus_record().kind, 0u);
    EXPECT_FALSE(marked(eb));

    // Select all walks the element index in key order: the last item is the focus, the others are in
    // the set. An element whose shape refuses the selection is passed over.
    CShape* sb = tool.shape_of(*eb);
    ASSERT_NE(sb, nullptr);
    sb->SetShapeFlags(shape_flags::not_selectable, true);
    EXPECT_TRUE(selector.select_all(area, 0));
    EXPECT_EQ(focus_activator.focus_record().object.get(), c);
    EXPECT_EQ(xy_selection::selected_items(area), (std::vector<qItem*>{c, a}));
    EXPECT_TRUE(marked(ea) && marked(ec));
    EXPECT_FALSE(marked(eb));
    sb->SetShapeFlags(shape_flags::not_selectable, false);

    // Unselecting the focus makes the set's last entry the focus; a clear mark changes nothing.
    EXPECT_TRUE(selector.unselect_shape(area, tool.shape_of(*ec), 0));
    EXPECT_EQ(focus_activator.focus_record().object.get(), a);
    EXPECT_EQ(iSelection_set::instance().count(), 0u);
    EXPECT_TRUE(selector.unselect_shape(area, sb, 0));
    EXPECT_EQ(focus_activator.focus_record().object.get(), a);

    // The marks follow the selection only while the chart holds it.
    selector.unmark_selection(area);
    EXPECT_FALSE(marked(ea));
    selector.mark_selection(area, true);
    EXPECT_TRUE(marked(ea));
    Other_container other;
    iSelection_set::instance().set_active_container(&other, false);
    selector.unmark_selection(area);
    EXPECT_TRUE(marked(ea)) << "another container's selection is not the chart's to unmark";
    // A click then focuses the item anew, whatever mark it kept.
    EXPECT_TRUE(selector.select_shape(area, tool.shape_of(*ea), 0));
    EXPECT_EQ(iSelection_set::instance().active_container(), &area);

    // The chart's own item takes the focus only when nothing has it.
    CFitServer server;
    server.SetServerItem(project);
    CFitClient evaluator;
    evaluator.link(&server, 0);
    area.SensorSetEvaluator(&evaluator);
    EXPECT_EQ(xy_selection::get_area_item(area), project);
    EXPECT_FALSE(selector.select_area_item(area, 0));
    EXPECT_EQ(focus_activator.focus_record().object.get(), a);
    EXPECT_TRUE(selector.unselect_all(area, 0));
    EXPECT_FALSE(marked(ea));
    EXPECT_TRUE(selector.select_area_item(area, 0));
    EXPECT_EQ(focus_activator.focus_record().object.get(), project);
    // Shift on a chart whose only selection is its own item starts a new selection.
    EXPECT_TRUE(selector.select_shape(area, tool.shape_of(*ec), xy_selection::flag_add));
    EXPECT_EQ(xy_selection::selected_items(area), std::vector<qItem*>{c});
    // With nothing else selected, unselecting the focus leaves no focus.
    EXPECT_TRUE(selector.unselect_shape(area, tool.shape_of(*ec), 0));
    EXPECT_EQ(focus_activator.focus_record().kind, 0u);
    EXPECT_FALSE(marked(ec));
    area.SensorSetEvaluator(nullptr);
    evaluator.link(nullptr, 0);
}

TEST_F(Time_location_chart, TheSelectorDeletesAnElementWithoutShapeByItsTemplatesGuardAndAction) {
    qItem* a = add_activity(1, 5, 0, 5);
    qItem* b = add_activity(2, 2, 1, 3);
    // A template whose guard refuses every deletion.
    qEngine_resources& engine = qEngine_resources::instance();
    qItem* refusing = engine.create_item(thread, engine.get_qtype(CTemplatesContainer::template_type));
    ASSERT_NE(refusing, nullptr);
    refusing->SetProperty(thread, "Id", variant(917504777L));
    qItem* field = refusing->get_collection("Fields")->CreateNewElement(thread);
    field->SetProperty(thread, "Key", variant(vq_string("7451")));
    field->SetProperty(thread, "Expression", variant(vq_string("0")));
    const auto [ea, eb] = collected_elements(a, b);
    ASSERT_TRUE(ea && eb);
    ASSERT_EQ(ea->info.shape, nullptr) << "lines are made when asked for";
    ea->info.template_key = 917504777;

    ASSERT_TRUE(selector.select_item(area, a, 0));
    const std::size_t steps = thread->undo_steps();
    selector.delete_selection(area);
    EXPECT_FALSE(a->is_deleted()) << "the guard said no";
    EXPECT_EQ(focus_activator.focus_record().object.get(), a) << "and the selection stays";
    EXPECT_EQ(thread->undo_steps(), steps) << "the step had nothing in it";
    EXPECT_EQ(thread->tracking_depth(), 0);

    // No guard and no action: "self.delete" runs on the item.
    ASSERT_TRUE(selector.select_item(area, b, 0));
    ASSERT_EQ(eb->info.shape, nullptr);
    selector.delete_selection(area);
    EXPECT_TRUE(b->is_deleted());
    EXPECT_EQ(focus_activator.focus_record().kind, 0u);
    EXPECT_EQ(thread->undo_steps(), steps + 1);
}

TEST_F(Time_location_chart, ALineIsMadeWhenHitAndLivesWhileItShowsIsChosenOrDragged) {
    // Three activities weeks apart; a view 300 px wide shows about a week (a day is some 37.8 px), and
    // the view reaches 256 px beyond its edges for marks and names.
    qItem* a = add_activity(1, 1, 0, 1);
    qItem* b = add_activity(20, 1, 2, 3);
    qItem* c = add_activity(40, 1, 4, 5);
    a->SetProperty(thread, "Name", variant(vq_string("Paving")));
    b->SetProperty(thread, "Color", variant(0x00C000L));
    thread->commit_transaction();
    tool.collect_shapes(0);
    ASSERT_EQ(tool.pool().size(), 3u);
    constexpr int w = 300, h = 300;
    const win32::Memory_dc memory{nullptr};
    HDC dc = memory.get();
    area.SetOutputDC(dc);
    area.SetPhysicalRect(RECT{0, 0, w, h}, false);
    auto show_day = [&](int day) {
        area.SetLogTopLeft(POINT{static_cast<LONG>(std::lround(day * 1000 * 96 / 2540.0)) - 20, 0});
        area.Draw();
    };
    // The view's picture, as 32-bit pixels.
    auto picture = [&](int day) {
        const win32::Bitmap bm{CreateBitmap(w, h, 1, 32, nullptr)};
        const win32::Selection selected{dc, bm.get()};
        show_day(day);
        std::vector<std::uint32_t> pixels;
        pixels.reserve(static_cast<std::size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixels.push_back(GetPixel(dc, x, y));
        return pixels;
    };
    auto has_line = [&](qItem* item) {
        Quad_element_info* e = tool.find_element(item);
        return e && e->info.shape && manager.HoldsShape(e->info.shape);
    };

    // Painted without their lines, and with them, the views are the same to the pixel.
    for (int day : {1, 20}) {
        const std::vector<std::uint32_t> without = picture(day);
        EXPECT_FALSE(has_line(a) || has_line(b)) << "a paint makes no line";
        ASSERT_NE(line_of(day == 1 ? a : b), nullptr);
        EXPECT_EQ(picture(day), without) << "day " << day;
        EXPECT_NE(std::count(without.begin(), without.end(), without.front()),
                  static_cast<std::ptrdiff_t>(without.size()))
            << "the view shows nothing: the case shows nothing";
    }

    struct Step {
        const char* what;
        std::function<void()> apply;
        bool a, b, c;
    };
    CShape* line_a = nullptr;
    const std::vector<Step> steps = {
        {"b shows", [&] { show_day(20); }, false, true, false},
        {"a hit where it shows", [&] {
             show_day(1);
             const POINT mid{(line_of(a)->StartPoint().x + line_of(a)->EndPoint().x) / 2,
                             (line_of(a)->StartPoint().y + line_of(a)->EndPoint().y) / 2};
             line_a = area.HitTest(mid.x, mid.y, 0, 2);
             show_day(1);
         }, true, false, false},
        {"a chosen, c shows", [&] {
             ASSERT_EQ(line_a, line_of(a));
             area.ShowFollowedShape(line_a);
             show_day(40);
         }, true, false, false},
        {"a dragged, nothing chosen", [&] {
             line_a = line_of(a);
             line_a->OnBeginTracking(0, &area);
             area.UnselectAll();
             show_day(20);
         }, true, false, false},
        {"a dropped", [&] {
             line_a->OnEndTracking(0, &area);
             show_day(20);
         }, false, false, false},
    };
    for (const Step& step : steps) {
        step.apply();
        EXPECT_EQ(has_line(a), step.a) << step.what;
        EXPECT_EQ(has_line(b), step.b) << step.what;
        EXPECT_EQ(has_line(c), step.c) << step.what;
        EXPECT_EQ(static_cast<std::size_t>(manager.GetShapeCount()), tool.made_line_count()) << step.what;
    }
    // A line made again is the activity's as it stands.
    Activity_line_shape* again = line_of(a);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetStart(), origin + 1440);
    EXPECT_EQ(again->GetName(), "Paving");
    area.SetOutputDC(nullptr);
}

} // namespace

namespace {

TEST_F(Time_location_chart, ADragMovesTheDatesByWholeDaysInOneUndoStep) {
    struct Case {
        const char* what;
        long hit;
        std::vector<long> steps;  // pixels of each move
        int start_days, end_days; // where Start and End end up, from days 3 and 4
        bool written;
    };
    const Case cases[] = {
        {"the body, 60 pixels right: both dates two days later", shape_hit::body, {30, 30}, 5, 6, true},
        {"the start handle, a day left", shape_hit::top_left, {-38}, 2, 4, true},
        {"the end handle, a day right", shape_hit::bottom_right, {20, 18}, 3, 5, true},
        {"the start handle past the end stops a day before it", shape_hit::top_left, {200}, 4, 4, true},
        {"the end handle past the start stops a day after it", shape_hit::bottom_right, {-200}, 3, 3, true},
        {"there and back: nothing written", shape_hit::body, {76, -76}, 3, 4, false},
        {"less than half a day: nothing written", shape_hit::body, {15}, 3, 4, false},
    };
    tool.collect_shapes(0);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        qItem* a = add_activity(3, 2, 0, 5);
        idle_pass();
        Activity_line_shape* line = line_of(a);
        ASSERT_NE(line, nullptr);
        const std::size_t steps = thread->undo_steps();
        EXPECT_TRUE(line->OnBeginTracking(1, &area));
        for (long dx : k.steps)
            EXPECT_TRUE(line->Track(dx, 0, k.hit, &area));
        EXPECT_TRUE(line->OnEndTracking(1, &area));
        variant start, end;
        a->GetProperty(thread, "Start", start);
        a->GetProperty(thread, "End", end);
        EXPECT_EQ(start.GetDate(), origin + k.start_days * 1440);
        EXPECT_EQ(end.GetDate(), origin + k.end_days * 1440);
        EXPECT_EQ(thread->undo_steps(), steps + (k.written ? 1 : 0));
        if (k.written) {
            ASSERT_TRUE(thread->undo());
            a->GetProperty(thread, "Start", start);
            EXPECT_EQ(start.GetDate(), origin + 3 * 1440) << "one undo takes the whole drag back";
        }
        ASSERT_TRUE(project->get_collection("Activities")->DeleteElement(thread, a));
        idle_pass();
    }
}

} // namespace

namespace {

// The repository's tools: a type of `operations` operations, recording calls of the first and the
// eighth (counting from 0) with their arguments.
struct Recording_tools {
    explicit Recording_tools(int operations) {
        using namespace kernel::script;
        Name_space_builder b(vm.machine().ns());
        Script_type* type =
            b.define_internal_type(("ChartToolsForTest" + std::to_string(operations)).c_str());
        for (int i = 0; i < operations; ++i) {
            // The first takes the signature too.
            int count = i == 1 ? 4 : 3;
            b.ioperation(("Op" + std::to_string(i)).c_str(), count, 0x40001ul,
                         [this, i](Script_machine&, Script_item&, Args a) {
                             std::string heard = std::to_string(i) + ":" + to_text(a[0]);
                             if (a[1].object())
                                 heard += "/presentation";
                             heard += a[2].object() ? "/item" : "/none";
                             if (i == 1)
                                 heard += "/" + to_text(a[3]);
                             calls.push_back(heard);
                             return Value();
                         });
            for (const char* arg : {"type", "presentation", "server", "signature"})
                if (count-- > 0)
                    b.arg(arg, "variant", true);
        }
        *vm.machine().global_slot("vorelTools") =
            Value::from_object(make_ref<Script_item>(Ref<Script_type>(type)));
    }
    ~Recording_tools() { *vm.machine().global_slot("vorelTools") = kernel::script::Value(); }
    Qarta_vm_commander vm;
    std::vector<std::string> calls;
};

TEST_F(Time_location_chart, TheRepositoryToolsPrepareAPresentationWithoutSettingsAndHearEveryBuild) {
    add_activity(1, 5, 0, 5);
    thread->commit_transaction();
    {
        Recording_tools tools(9);
        tool.collect_shapes(0);
        tool.rebuild(0x100);
        EXPECT_EQ(tools.calls, (std::vector<std::string>{"1:Activity/item/TimeLocationChart",
                                                         "8:Activity/item", "8:Activity/item"}));
        EXPECT_EQ(tool.pool().size(), 1u) << "the chart is built after the tools";
    }
    {
        Recording_tools tools(8);
        tool.rebuild(0x100);
        EXPECT_TRUE(tools.calls.empty()) << "a table of eight has no eighth operation";
    }
    {
        // With the script types' maker the tools get the chart's presentation object, made for the
        // chart's contract with the tool as the view to refresh.
        Recording_tools tools(9);
        Presentation_contract* made_for = nullptr;
        User_assistance_interface* view = nullptr;
        XY_chart_tool_base::set_presentation_maker([&](Presentation_contract* contract,
                                                       User_assistance_interface* holder,
                                                       const std::weak_ptr<char>& alive) {
            made_for = contract;
            view = holder;
            EXPECT_FALSE(alive.expired());
            using namespace kernel::script;
            Script_type* type = tools.vm.machine().ns().find_type("ChartToolsForTest9");
            return Value::from_object(make_ref<Script_item>(Ref<Script_type>(type)));
        });
        tool.rebuild(0x100);
        XY_chart_tool_base::set_presentation_maker(nullptr);
        EXPECT_EQ(tools.calls, std::vector<std::string>{"8:Activity/presentation/item"});
        EXPECT_EQ(made_for, tool.contract());
        EXPECT_EQ(view, static_cast<User_assistance_interface*>(&tool));
    }
    EXPECT_EQ(XY_chart_tool_base::signature_text(Presentation_signature_id(42)), "42");
}

} // namespace

namespace {

TEST_F(Time_location_chart, ADrawingWithoutWidthGivesTheIndexTheExtentOfAThousandSquare) {
    area.SetLogicalRect(RECT{0, 0, 0, 300});
    tool.collect_shapes(0);
    ASSERT_NE(tool.quad_index(), nullptr);
    Quad_rect expected;
    tool.base_converter().device_to_data_rect(expected, RECT{0, 0, 1000, 1000});
    const Quad_index fresh(expected);
    const Quad_index::Node* got = tool.quad_index()->root(fresh.main_sign());
    const Quad_index::Node* want = fresh.root(fresh.main_sign());
    ASSERT_TRUE(got && want);
    EXPECT_EQ(std::tie(got->left, got->top, got->right, got->bottom),
              std::tie(want->left, want->top, want->right, want->bottom));
}

TEST_F(Time_location_chart, AHiddenRowGetsItsElementUnlessTheSetPassesOverHiddenRows) {
    add_activity(1, 5, 0, 5);
    add_activity(2, 2, 1, 3);
    thread->commit_transaction();
    tool.collect_shapes(0);
    Tree_data_index_set* rows = tool.row_source();
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(tool.pool().size(), 2u);
    const std::uint8_t flags = rows->flags();
    rows->set_flags(static_cast<std::uint8_t>(flags & ~tIndex_base::flag_hidden_entries));
    rows->at_row(0)->flags |= Tree_data_item::flag_hidden;
    // The chart is built again over the same rows.
    tool.set_server_item(nullptr);
    tool.rebuild(0);
    EXPECT_EQ(tool.pool().size(), 2u);
    rows->set_flags(static_cast<std::uint8_t>(flags | tIndex_base::flag_hidden_entries));
    tool.rebuild(0);
    EXPECT_EQ(tool.pool().size(), 1u);
    rows->at_row(0)->flags &= static_cast<std::uint16_t>(~Tree_data_item::flag_hidden);
    rows->set_flags(flags);
}

TEST_F(Time_location_chart, TheKnobHandsOutCurrentInstructionsAndKeepsWhatItUpgradesOrBuilds) {
    add_activity(1, 5, 0, 5);
    thread->commit_transaction();
    tool.collect_shapes(0);
    ASSERT_NE(tool.knob(), nullptr);
    EXPECT_NE(dynamic_cast<XY_knob<Time_loc_quad_unit_converter>*>(tool.knob()), nullptr)
        << "the chart kind's knob";
    // A build on a tool with a contract makes no second knob: the contract keeps the one it carries.
    const XY_knob_base* first = tool.knob();
    tool.rebuild(0x100);
    EXPECT_EQ(tool.knob(), first);
    Presentation_resolver resolver(tool.contract());
    const std::uint16_t kind = resolver.get_source_kind();
    const Source_descriptor key = *resolver.get_source_descriptor();
    Presentation_header* header =
        presentation_library.get_presentation(Presentation_signature_string(vq_string("TimeLocationChart")));
    ASSERT_NE(header, nullptr);
    const auto kept = [&](std::uint16_t k, const Source_descriptor& d) {
        return Component_array<Auto_collector_instructions>(header->get_base_content_array())
                   .find_preset(k, d, vq_string("AUTO ")) >= 0;
    };
    const auto ask = [&](std::uint16_t k, const Source_descriptor& d) {
        return tool.knob()->build_collector_instructions(variant(), k, &d, 0);
    };

    // The project's activities are a source the presentation has no instructions for: the first build
    // had the knob build them, and they were kept.
    ASSERT_TRUE(kept(kind, key));
    ASSERT_TRUE(header->delete_preset<Auto_collector_instructions>(kind, key, vq_string("AUTO ")));

    // Current instructions in use: a copy, nothing kept.
    std::unique_ptr<Auto_collector_instructions> got = ask(kind, key);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->get_code_number(), Auto_collector_instructions::code_used_as_stored);
    EXPECT_FALSE(kept(kind, key));

    // Older ones are upgraded and kept as the default.
    header->get_component<Auto_collector_instructions>(kind, key)->set_code_number(10019);
    got = ask(kind, key);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->get_code_number(), Auto_collector_instructions::code_used_as_stored);
    EXPECT_TRUE(kept(kind, key));

    // A source the presentation has nothing for gets instructions built for its rows, kept too.
    Source_descriptor other = key;
    other.attribute_index = static_cast<std::uint16_t>(key.attribute_index + 7);
    got = ask(kind, other);
    ASSERT_NE(got, nullptr);
    EXPECT_TRUE(got->is_usable());
    EXPECT_TRUE(kept(kind, other));

    tool.knob()->forget_tool();
    EXPECT_EQ(ask(kind, key), nullptr) << "a knob whose tool went answers nothing";
}

} // namespace
