#include "charts/XY_chart_collection_tool.h"

#include "figura/CDrawArea.h"
#include "figura/CGraphicsManager.h"
#include "figura/CShape.h"
#include "vqcore/update_request.h"
#include "vqkernel/dataset/item_move_message.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/qarta_archive.h"
#include "vqkernel/script_machine.h"

#include "vqkernel/tests/default_repository_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// The default repositories with a kernel thread, and a time-location chart over one area.
class Chart_fixture : public Default_repository_fixture {
protected:
    void SetUp() override {
        Default_repository_fixture::SetUp();
        if (HasFatalFailure())
            return;
        auto& engine = qEngine_resources::instance();
        activity = engine.get_qtype("Activity");
        location = engine.get_qtype("Location");
        ASSERT_NE(activity, nullptr);
        manager.SetAxeModes(CTimeLocShapeManager::axis_time, CTimeLocShapeManager::axis_location);
        origin.SetData(59'999'040); // a midnight
        manager.SetDateRange(origin, origin + 200000);
        manager.SetDensities(1, 1, 60.0, 1.0);
        area.SetShapeManager(&manager, true);
        area.SetLogicalRect(RECT{0, 0, 4000, 3000});
        tool.set_shape_manager(&manager);
        tool.set_draw_area(&area);
    }
    void TearDown() override {
        // The elements hold their items: they go before the kernel does.
        tool.set_row_source(nullptr);
        tool.collect_shapes(0);
        rows.clear();
        Default_repository_fixture::TearDown();
    }

    qItem* place(double chainage) {
        qItem* l = qEngine_resources::instance().create_item(thread, location);
        l->SetProperty(thread, "Chainage", variant(vq_number(chainage)));
        return l;
    }
    // An activity from day d for n days between two chainages.
    qItem* new_activity(int d, int n, double from, double to) {
        qItem* a = qEngine_resources::instance().create_item(thread, activity);
        a->SetProperty(thread, "Start", variant(origin + d * 1440));
        a->SetProperty(thread, "End", variant(origin + (d + n - 1) * 1440)); // its last day
        a->SetProperty(thread, "StartLocation", variant(place(from)));
        a->SetProperty(thread, "EndLocation", variant(place(to)));
        return a;
    }
    // Two activities of two days, the first at chainages 0 to 10 from day 0, the second at 10 to 20
    // from day 1, as the chart's two rows, their shapes collected.
    std::pair<qItem*, qItem*> collect_two_activities() {
        qItem* first = new_activity(0, 2, 0, 10);
        qItem* second = new_activity(1, 2, 10, 20);
        append(first);
        append(second);
        tool.set_row_source(&rows);
        tool.collect_shapes(0);
        return {first, second};
    }
    Tree_data_item row_of(qItem* item, std::uint16_t level = 1) {
        Tree_data_item r;
        r.item = item ? item->get_handle() : 0;
        r.level = level;
        return r;
    }
    void append(qItem* item, std::uint16_t level = 1) { rows.insert_row(rows.size(), row_of(item, level)); }

    // Every element of the pool is in the element index and, unless status 5, in the quad index.
    void expect_consistent() {
        const std::string fault = tool.quad_index() ? tool.quad_index()->check_invariants() : "";
        EXPECT_EQ(fault, "");
        EXPECT_EQ(static_cast<std::size_t>(tool.item_index().size()), tool.pool().size());
        for (std::size_t i = 0; i < tool.pool().size(); ++i) {
            Quad_element_info* e = tool.pool().at(i);
            EXPECT_EQ(tool.pool().element_of(e->info.self), e) << "handle of slot " << i;
            EXPECT_EQ(tool.find_element(e->info.item.get()), e);
            if (e->first_entry) {
                const Quad_entry* p = e->first_entry;
                do {
                    EXPECT_EQ(p->element, e);
                    p = p->next;
                } while (p != e->first_entry);
            }
        }
    }

    qType* activity = nullptr;
    qType* location = nullptr;
    vq_date origin;
    CTimeLocShapeManager manager;
    CDrawArea area;
    XY_chart_collection_tool<Time_loc_quad_unit_converter> tool;
    Tree_data_index_set rows;
};

TEST_F(Chart_fixture, ThePropertyRecordResolvesEveryNameOfTheDefaultRepository) {
    Shape_property_record record;
    std::vector<std::string> unresolved;
    record.for_each_number([&](const char* label, int n) {
        if (n < 0)
            unresolved.push_back(label);
    });
    EXPECT_TRUE(unresolved.empty()) << unresolved.size() << " unresolved, first " << unresolved.front();
    // An activity answers the chart's dates by its own, and its locations through its location items.
    qItem* a = new_activity(3, 4, 120.0, 480.0);
    const Activity_numbers& n = record.activity_numbers(a->get_type());
    EXPECT_EQ(Shape_property_record::read_date_raw(a, n.StartDate), (origin + 3 * 1440).GetData());
    EXPECT_DOUBLE_EQ(Shape_property_record::read_double(a, n.StartLoc), 120.0);
    EXPECT_DOUBLE_EQ(Shape_property_record::read_double(a, n.EndLoc), 480.0);
    // Reads of unresolved numbers give nothing.
    EXPECT_EQ(Shape_property_record::read_item(a, -1), nullptr);
    EXPECT_EQ(Shape_property_record::read_long(a, -2), 0);
}

TEST_F(Chart_fixture, TheRecordLeavesMinusOneForAMissingTypeAndMinusTwoForANonProperty) {
    qEngine_resources::instance().unload(0, true);
    auto& engine = qEngine_resources::instance();
    qType* shape = engine.create_type(0x40480F70, "Shape_gr");
    shape->add_property("ShapeKind", variant::vt_long);
    shape->add_operation("Figure", "1");
    Shape_property_record record;
    EXPECT_GE(record.ShapeKind, 0);
    EXPECT_EQ(record.Figure, -2);
    EXPECT_EQ(record.GroupMaster, -1);
    EXPECT_EQ(record.Figure_FigurePos, -1) << "no Figure type: everything under it stays -1";
    EXPECT_EQ(record.activity.StartDate, -1);
    const std::size_t before = registered_expressions().count();
    {
        Shape_property_record another;
        EXPECT_EQ(registered_expressions().count(), before + 2);
    }
    EXPECT_EQ(registered_expressions().count(), before) << "the record's expressions leave with it";
}

TEST_F(Chart_fixture, TheRecordFollowsEachItemPropertyToTheTypeItDeclares) {
    qEngine_resources::instance().unload(0, true);
    auto& engine = qEngine_resources::instance();
    // A figure type under another name, with its position's width as its second member; and a type
    // named "Figure" that Shape_gr does not hold.
    qType* position = engine.create_type(0x40480F71, "Pin");
    position->add_property("Name", variant::vt_string);
    const int width = position->add_property("Width", variant::vt_number);
    qType* figure = engine.create_type(0x40480F72, "Drawing");
    const int pos = figure->add_property("FigurePos", variant::vt_item);
    figure->set_referenced_type(pos, position->get_type_code());
    qType* decoy = engine.create_type(0x40480F73, "Figure");
    decoy->add_property("Name", variant::vt_string);
    decoy->add_property("Other", variant::vt_string);
    decoy->add_property("FigurePos", variant::vt_item);
    qType* shape = engine.create_type(0x40480F70, "Shape_gr");
    const int fig = shape->add_property("Figure", variant::vt_item);
    shape->set_referenced_type(fig, figure->get_type_code());

    const Shape_property_record record;
    EXPECT_EQ(record.Figure_FigurePos, pos) << "the declared type's member, not the decoy's";
    EXPECT_EQ(record.FigurePos_Width, width);

    // A Shape_gr written before it declared its item types is followed by the types' names.
    shape->set_referenced_type(fig, 0);
    const Shape_property_record by_name;
    EXPECT_EQ(by_name.Figure_FigurePos, 2) << "the type named Figure";
    EXPECT_EQ(by_name.FigurePos_Width, -1) << "no type is named FigurePos";
}

TEST_F(Chart_fixture, ActivitiesBecomeElementsAtTheirDatesAndChainages) {
    qItem* a = new_activity(2, 5, 100.0, 900.0);
    qItem* b = new_activity(10, 1, 50.0, 60.0);
    append(a);
    append(b);
    append(nullptr); // a row without an item makes nothing
    tool.set_row_source(&rows);
    tool.collect_shapes(0);
    ASSERT_NE(tool.quad_index(), nullptr);
    EXPECT_EQ(area.get_quad_index(), tool.quad_index());
    EXPECT_EQ(tool.pool().size(), 2u);
    Quad_element_info* ea = tool.find_element(a);
    ASSERT_NE(ea, nullptr);
    EXPECT_EQ(ea->rect.left, (origin + 2 * 1440).GetData());
    EXPECT_EQ(ea->rect.right, (origin + 7 * 1440).GetData());
    EXPECT_EQ(ea->rect.top, 100);
    EXPECT_EQ(ea->rect.bottom, 900);
    EXPECT_EQ(ea->info.template_key, 0x07D20004);
    EXPECT_NE(ea->first_entry, nullptr);
    expect_consistent();
    // The area finds it by position.
    POINT device{};
    tool.converter().data_to_device_point(device, POINT{ea->rect.left + 1440, 500});
    std::vector<Quad_element_info*> found;
    area.query_elements(RECT{device.x - 1, device.y - 1, device.x + 1, device.y + 1}, found);
    EXPECT_NE(std::find(found.begin(), found.end(), ea), found.end());
}

TEST_F(Chart_fixture, RowChangesMakeMoveAndDeleteElements) {
    std::vector<qItem*> items;
    for (int i = 0; i < 6; ++i) {
        items.push_back(new_activity(i, 2, i * 10.0, i * 10.0 + 5));
        append(items.back(), i < 3 ? 1 : 2);
    }
    tool.set_row_source(&rows);
    tool.collect_shapes(0);
    ASSERT_EQ(tool.pool().size(), 6u);
    XY_chart_tool_base::Scan_context context;
    // Outside a scan the handler does nothing.
    tIndex_entry p(false);
    rows.attach_position_at_row(0, p);
    tool.entry_changed(p, Data_set_manipulator::entry_disappeared);
    EXPECT_EQ(tool.pool().size(), 6u);

    // The test stands in for a data change's scan.
    auto at = [&](int row) {
        tIndex_entry e(false);
        rows.attach_position_at_row(row, e);
        return e;
    };
    XY_chart_tool_base::Scan_scope scope(tool, context);
    // A row that reappears keeps its element; disappearing later in the same scan only forgets that.
    tIndex_entry r1 = at(1);
    tool.entry_changed(r1, Data_set_manipulator::entry_appeared);
    EXPECT_EQ(tool.aux_index().size(), 1);
    tool.entry_changed(r1, Data_set_manipulator::entry_disappeared);
    EXPECT_EQ(tool.aux_index().size(), 0);
    EXPECT_EQ(tool.pool().size(), 6u);
    // Disappearing for good: the last element fills the hole and everything still finds it.
    Quad_element_info* last = tool.pool().back();
    const std::uint32_t last_handle = last->info.self;
    tIndex_entry r0 = at(0);
    tool.entry_changed(r0, Data_set_manipulator::entry_disappeared);
    EXPECT_EQ(tool.pool().size(), 5u);
    EXPECT_EQ(tool.find_element(items[0]), nullptr);
    EXPECT_NE(tool.pool().element_of(last_handle), nullptr) << "handles survive the move";
    expect_consistent();
    // Appearing again makes a new element, shown to the area's changed figures.
    tool.entry_changed(r0, Data_set_manipulator::entry_appeared);
    EXPECT_EQ(tool.pool().size(), 6u);
    EXPECT_EQ(context.changed_figures.size(), 1u);
    EXPECT_TRUE(context.needs_update_area);
    expect_consistent();
    // Kinds 3 and unknown kinds change nothing.
    tool.entry_changed(r0, Data_set_manipulator::entry_nothing);
    tool.entry_changed(r0, 6);
    EXPECT_EQ(tool.pool().size(), 6u);
    // A subtree shown: its rows' elements are made (those existing are left).
    for (int i = 3; i < 6; ++i) {
        tIndex_entry ri = at(i);
        tool.entry_changed(ri, Data_set_manipulator::entry_disappeared);
    }
    EXPECT_EQ(tool.pool().size(), 3u);
    tIndex_entry r2 = at(2);
    tool.entry_changed(r2, Data_set_manipulator::entry_subtree_shown);
    EXPECT_EQ(tool.pool().size(), 6u);
    expect_consistent();
}

TEST_F(Chart_fixture, UpdateCommandsCoalesceIntoOneRebuild) {
    tool.set_row_source(&rows);
    struct Case {
        const char* name;
        std::vector<std::uint32_t> codes;
        int rebuilds;
        std::uint32_t flags;
    };
    const Case cases[] = {
        {"columns then full", {0x5001, 0x5002}, 1, 0x100},
        {"full twice", {0x5002, 0x5002}, 1, 0x100},
        {"presenter", {0x1010}, 1, 1},
        {"all views", {0x101F, 0x1010}, 1, 1},
        {"another code", {0x1011}, 0, 0},
    };
    Update_request_list* list = thread_update_requests();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = tool.rebuild_count();
        for (std::uint32_t code : c.codes)
            tool.queue_update(code);
        std::unique_ptr<Update_content_commands> request = list->take(&tool);
        ASSERT_NE(request, nullptr);
        std::set<std::uint32_t> distinct(c.codes.begin(), c.codes.end());
        EXPECT_EQ(request->command_count(), static_cast<int>(distinct.size())) << "each command once";
        tool.update_content(0, request.get());
        EXPECT_EQ(tool.rebuild_count() - before, c.rebuilds);
        if (c.rebuilds) {
            EXPECT_EQ(tool.last_rebuild_flags(), c.flags);
        }
    }
    // A tool that goes withdraws its pending request, and its area keeps no index of it.
    CDrawArea other;
    const User_assistance_interface* gone = nullptr;
    {
        XY_chart_collection_tool<Hi_hi_quad_unit_converter> doomed;
        doomed.set_draw_area(&other);
        doomed.collect_shapes(0);
        EXPECT_NE(other.get_quad_index(), nullptr);
        doomed.request_full_refresh();
        gone = &doomed;
    }
    EXPECT_EQ(list->take(gone), nullptr) << "the request went with the tool";
    EXPECT_EQ(other.get_quad_index(), nullptr);
    EXPECT_EQ(other.get_quad_converter(), nullptr);
    EXPECT_EQ(other.get_collection_tool(), nullptr);
}

// The thread's assistance targets, from the head and read backwards from the tail (the same order when
// both ends are right).
std::vector<const User_assistance_interface*> attached_targets(bool from_tail = false) {
    std::vector<const User_assistance_interface*> out;
    const Ptr_list<User_assistance_interface*>& targets = chart_assistance_targets();
    if (from_tail)
        for (const auto* n = targets.tail(); n != nullptr; n = n->prev)
            out.insert(out.begin(), n->value);
    else
        for (const auto* n = targets.head(); n != nullptr; n = n->next)
            out.push_back(n->value);
    return out;
}

// A tool attached to the thread stands once in its assistance targets, the last attached first; one
// detached leaves the others in their order, whichever end it stood at, and one that goes detaches.
TEST_F(Chart_fixture, ToolsAttachToTheThreadOnceTheLastFirstAndDetachFromAnyPlace) {
    using Tool = XY_chart_collection_tool<Hi_hi_quad_unit_converter>;
    Tool a, b, c;
    const User_assistance_interface* pa = &a;
    const User_assistance_interface* pb = &b;
    const User_assistance_interface* pc = &c;
    a.detach_from_ui_thread();
    EXPECT_TRUE(attached_targets().empty()) << "a tool never attached detaches without a trace";
    a.attach_to_ui_thread();
    b.attach_to_ui_thread();
    a.attach_to_ui_thread();
    EXPECT_EQ(attached_targets(), (std::vector{pb, pa})) << "attached again, it stays where it was";

    struct Case {
        const char* name;
        Tool* detached;
        std::vector<const User_assistance_interface*> left;
    };
    const Case cases[] = {{"head", &a, {pb, pc}}, {"middle", &b, {pa, pc}}, {"tail", &c, {pa, pb}}};
    a.detach_from_ui_thread();
    b.detach_from_ui_thread();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        c.attach_to_ui_thread();
        b.attach_to_ui_thread();
        a.attach_to_ui_thread();
        k.detached->detach_from_ui_thread();
        k.detached->detach_from_ui_thread();
        EXPECT_EQ(attached_targets(), k.left);
        EXPECT_EQ(attached_targets(true), k.left);
        for (Tool* t : {&a, &b, &c})
            t->detach_from_ui_thread();
        EXPECT_TRUE(chart_assistance_targets().empty());
        EXPECT_EQ(chart_assistance_targets().tail(), nullptr);
    }
    {
        Tool gone;
        gone.attach_to_ui_thread();
        a.attach_to_ui_thread();
    }
    EXPECT_EQ(attached_targets(true), std::vector{pa}) << "a tool that goes leaves the targets";
    a.detach_from_ui_thread();
}

TEST_F(Chart_fixture, RowKindsGiveTheirKindsValuesAndStyles) {
    struct Case {
        std::uint8_t kind;
        std::int32_t element_kind, value, style;
    };
    // Bands are whole-chart elements in the location-value chart only.
    XY_chart_collection_tool<Loc_hi_quad_unit_converter> lv;
    lv.set_shape_manager(&manager);
    lv.collect_shapes(0);
    const Case cases[] = {{20, 9000, -2, 0x0BC30000},
                          {21, 9000, -2, 0x0BC30001},
                          {22, 9001, -2, 0x0BC40000},
                          {23, 9002, -2, 0x0BC50000}};
    Shape_property_record record;
    XY_chart_tool_base::Level_parent_table parents;
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.kind));
        Quad_element_info* e = nullptr;
        std::int8_t level = 0;
        const int status = lv.make_row_element(
            XY_chart_tool_base::Chart_row{c.kind, 1, new_activity(1, 1, 0, 1)}, record, parents, e, level);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(status, placement::whole_chart);
        EXPECT_EQ(e->info.item_value, c.element_kind) << "the element keeps its kind";
        EXPECT_EQ(e->info.layer, c.value);
        EXPECT_EQ(e->info.template_key, c.style);
    }
    // Without an item, or of kind 0: nothing.
    Quad_element_info* e = nullptr;
    std::int8_t level = 0;
    EXPECT_EQ(lv.make_row_element(XY_chart_tool_base::Chart_row{1, 1, nullptr}, record, parents, e, level),
              placement::no_element);
    EXPECT_EQ(e, nullptr);
}

// A shape row takes its kind and layer from its item and its style from the repository's table of
// templates by kind; an activity row its layer from the shape of its history master. A note stands for
// the shape its owner, then that shape's group master, names. Each element links to the element last
// made above its depth.
TEST_F(Chart_fixture, RowElementsTakeKindLayerStyleAndParentFromTheirItems) {
    auto& engine = qEngine_resources::instance();
    auto make = [&](const char* type) { return engine.create_item(thread, engine.get_qtype(type)); };
    // Rulers are placed in every chart by their dates and stations.
    auto ruler_shape = [&](long layer) {
        qItem* shape = make("Shape_gr");
        shape->SetProperty(thread, "ShapeKind", variant(long{chart_kind::ruler}));
        shape->SetProperty(thread, "SystemLayerNewId", variant(layer));
        qItem* ruler = make("Ruller");
        ruler->SetProperty(thread, "StartDate", variant(origin + 1440));
        ruler->SetProperty(thread, "EndDate", variant(origin + 5 * 1440));
        ruler->SetProperty(thread, "StartLoc", variant(vq_number(10.0)));
        ruler->SetProperty(thread, "EndLoc", variant(vq_number(40.0)));
        ruler->SetProperty(thread, "Shape", variant(shape));
        shape->SetProperty(thread, "Ruller", variant(ruler));
        return shape;
    };
    const auto ns = kernel::script::Script_namespace::default_namespace();
    ns->add_module("ShapeStyles",
                   "function g_aShapeKind2TemplateId(kind)\n  return kind * 65536 + 7\nend function\n");
    qItem* master = ruler_shape(3);
    qItem* grouped = ruler_shape(4);
    grouped->SetProperty(thread, "GroupMaster", variant(master));
    qItem* note = make("Shape_annotation");
    ASSERT_NE(note, nullptr);
    note->SetProperty(thread, "ShapeKind", variant(long{99}));
    note->SetProperty(thread, "AnnotationOwner", variant(grouped));
    qItem* history = make("Shape_gr");
    history->SetProperty(thread, "SystemLayerNewId", variant(long{8}));
    // A drawn activity, whose history master is a shape of the chart.
    qItem* planned = make("ActivityShape");
    planned->SetProperty(thread, "StartDate", variant(origin + 1440));
    planned->SetProperty(thread, "EndDate", variant(origin + 3 * 1440));
    planned->SetProperty(thread, "StartLoc", variant(vq_number(0.0)));
    planned->SetProperty(thread, "EndLoc", variant(vq_number(10.0)));
    planned->SetProperty(thread, "HistoryMasterShape", variant(history));
    struct Case {
        const char* what;
        std::uint8_t row_kind;
        std::uint16_t depth;
        qItem* item;
        qItem* shown;
        std::int32_t kind, layer, style;
        int parent; // the case whose element is the parent, -1 for none
    };
    const std::int32_t ruler_style = chart_kind::ruler * 65536 + 7;
    const Case cases[] = {
        {"a shape", 1, 1, master, master, chart_kind::ruler, 3, ruler_style, -1},
        {"an activity under it", 2, 2, planned, planned, chart_kind::activity, 8, 0x07D20004, 0},
        {"an activity without a history master", 2, 3, new_activity(2, 1, 0, 5), nullptr,
         chart_kind::activity, 0, 0x07D20004, 1},
        {"a note at the first depth again", 1, 1, note, master, chart_kind::ruler, 0, 99 * 65536 + 7, -1},
    };
    tool.collect_shapes(0);
    Shape_property_record record;
    XY_chart_tool_base::Level_parent_table parents;
    std::vector<std::uint32_t> made;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Quad_element_info* e = nullptr;
        std::int8_t level = 0;
        const int status = tool.make_row_element(XY_chart_tool_base::Chart_row{c.row_kind, c.depth, c.item},
                                                 record, parents, e, level);
        ASSERT_NE(e, nullptr);
        EXPECT_LT(status, placement::no_element);
        EXPECT_EQ(e->info.item.get(), c.shown ? c.shown : c.item);
        EXPECT_EQ(e->info.item_value, c.kind);
        EXPECT_EQ(e->info.layer, c.layer);
        EXPECT_EQ(e->info.template_key, c.style);
        EXPECT_EQ(e->info.parent, c.parent < 0 ? 0u : made[static_cast<std::size_t>(c.parent)]);
        made.push_back(e->info.self);
    }
    ns->add_module("ShapeStyles", "");
    // The note stands for the master, which has its element already: the index keeps the first one,
    // and taking the note's element out leaves the master's registered.
    EXPECT_EQ(tool.item_index().size(), 3);
    Quad_element_info* first = tool.pool().element_of(made[0]);
    Quad_element_info* second = tool.pool().element_of(made[3]);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(tool.find_element(master), first);
    tool.remove_from_element_index(*second);
    EXPECT_EQ(tool.find_element(master), first);
    // An element whose item the index does not know changes nothing when it is taken out.
    Shape_info stray;
    stray.item = qItemPtr(new_activity(9, 1, 0, 1));
    Quad_element_info* unknown = tool.make_element(Quad_rect{}, stray);
    tool.remove_from_element_index(*unknown);
    EXPECT_EQ(tool.item_index().size(), 3);
}

// Two rows of one item make two elements; the element index registers the item once.
TEST_F(Chart_fixture, AnItemShownByTwoRowsIsRegisteredOnce) {
    qItem* twice = new_activity(1, 1, 0, 10);
    append(new_activity(2, 1, 0, 10));
    append(twice);
    append(twice, 2);
    tool.set_row_source(&rows);
    tool.collect_shapes(0);
    EXPECT_EQ(tool.pool().size(), 3u);
    EXPECT_EQ(tool.item_index().size(), 2);
    ASSERT_NE(tool.find_element(twice), nullptr);
    EXPECT_EQ(tool.find_element(twice)->info.parent, 0u) << "the first of the two, at the first depth";
}

TEST_F(Chart_fixture, ItemRectanglesByShapeKindAndConverter) {
    auto& engine = qEngine_resources::instance();
    auto make = [&](const char* type) { return engine.create_item(thread, engine.get_qtype(type)); };
    // A shape with a figure pinned at (5000, 300), 40 x 20, offset (-10, -5).
    auto shape_with_figure = [&](long kind, bool sw, bool sh, bool with_position = true) {
        qItem* shape = make("Shape_gr");
        shape->SetProperty(thread, "ShapeKind", variant(kind));
        qItem* figure = make("Figure");
        shape->SetProperty(thread, "Figure", variant(figure));
        if (with_position) {
            qItem* pos = make("FigurePos");
            figure->SetProperty(thread, "FigurePos", variant(pos));
            const std::pair<const char*, double> numbers[] = {
                {"StartPinX", 5000.0}, {"StartPinY", 300.0},      {"Width", 40.0},
                {"Height", 20.0},      {"DeltaStartPinX", -10.0}, {"DeltaStartPinY", -5.0}};
            for (const auto& [name, v] : numbers)
                pos->SetProperty(thread, name, variant(vq_number(v)));
            pos->SetProperty(thread, "StretchWidth", variant(long(sw)));
            pos->SetProperty(thread, "StretchHeight", variant(long(sh)));
        }
        return shape;
    };
    Hi_hi_quad_unit_converter vv;
    Loc_hi_quad_unit_converter lv;
    Time_hi_quad_unit_converter tv;
    Time_loc_quad_unit_converter tl;
    Quad_index index(Quad_rect{0, 0, 100000, 100000});
    for (Chart_converter_base* c : std::initializer_list<Chart_converter_base*>{&vv, &lv, &tv, &tl}) {
        c->attach_shape_manager(&manager);
        c->attach_quad_index(&index);
    }
    struct Case {
        const char* name;
        long kind;
        bool sw, sh, position;
        int vv, lv, tv, tl;
    };
    const Case cases[] = {
        {"figure stretched both ways", 1, true, true, true, 0, 3, 0, 0},
        {"figure stretched across", 1, true, false, true, 3, 3, 2, 2},
        {"figure in HIMETRIC", 1, false, false, true, 2, 3, 2, 2},
        {"figure without its position", 1, true, true, false, 5, 5, 5, 5},
        {"kind 26", 26, false, false, true, 4, 3, 2, 2},
        {"fixed-size pin", 17, false, false, true, 2, 2, 2, 2},
        {"whole-chart kind 12", 12, false, false, true, 5, 4, 4, 4},
        {"band kind 102", 102, false, false, true, 5, 4, 5, 5},
        {"activity shape without activity", 10, false, false, true, 5, 5, 5, 5},
        {"unknown kind 5", 5, false, false, true, 5, 5, 5, 5},
    };
    Shape_property_record record;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qItem* shape = shape_with_figure(c.kind, c.sw, c.sh, c.position);
        const Quad_rect untouched{7, 7, 7, 7};
        int i = 0;
        using Expected = std::pair<Chart_converter_base*, int>;
        const Expected expectations[] = {Expected{&vv, c.vv}, Expected{&lv, c.lv}, Expected{&tv, c.tv},
                                         Expected{&tl, c.tl}};
        for (const auto& [conv, expected] : expectations) {
            SCOPED_TRACE(i++);
            Quad_rect r = untouched;
            std::int8_t level = 99;
            int status;
            if (conv == &vv)
                status = vv.get_item_rect(r, level, shape, static_cast<std::int32_t>(c.kind), record);
            else if (conv == &lv)
                status = lv.get_item_rect(r, level, shape, static_cast<std::int32_t>(c.kind), record);
            else if (conv == &tv)
                status = tv.get_item_rect(r, level, shape, static_cast<std::int32_t>(c.kind), record);
            else
                status = tl.get_item_rect(r, level, shape, static_cast<std::int32_t>(c.kind), record);
            EXPECT_EQ(status, expected);
            EXPECT_LE(r.left, r.right);
            EXPECT_LE(r.top, r.bottom);
            if (status == placement::no_element && c.position) {
                EXPECT_EQ(r, untouched) << "no element leaves the rectangle alone";
            }
            if (status == placement::whole_chart) {
                EXPECT_EQ(r, Quad_rect{});
            }
            if (status == placement::point_with_level) {
                EXPECT_GE(level, 0);
            }
            if (status == placement::rect_scaled && conv == &vv) {
                // The pin and the offset figure: (5000, 300) and (4990, 295)-(5030, 315).
                EXPECT_EQ(r, (Quad_rect{4990, 295, 5030, 315}));
            }
        }
    }

    // A fixed-size pin's offset is a count of minutes added to its date (time across: X is the time).
    {
        qItem* pin = shape_with_figure(17, false, false);
        qItem* pos = Shape_property_record::read_item(Shape_property_record::read_item(pin, record.Figure),
                                                      record.Figure_FigurePos);
        pos->SetProperty(thread, "PinSpecDeltaX", variant(vq_number(90.0)));
        Quad_rect r;
        std::int8_t level = 0;
        EXPECT_EQ(tl.get_item_rect(r, level, pin, chart_kind::annotation, record),
                  placement::point_with_level);
        EXPECT_EQ(r.left, 5000 + 90);
        EXPECT_EQ(r.top, 300);
    }
    // A multi-chart's or a ruler's dates: the time charts clear bit 31, the location-value chart, whose
    // first coordinate is a value, takes the raw date as it stands.
    {
        vq_date high;
        high.SetData(static_cast<std::int32_t>(0x80000010u));
        qItem* shape = make("Shape_gr");
        qItem* mc = make("MultiChart");
        shape->SetProperty(thread, "MultiChart", variant(mc));
        qItem* ruled = make("Shape_gr");
        qItem* ruler = make("Ruller");
        ruled->SetProperty(thread, "Ruller", variant(ruler));
        for (qItem* owner : {mc, ruler}) {
            owner->SetProperty(thread, "StartDate", variant(high));
            owner->SetProperty(thread, "EndDate", variant(high));
            owner->SetProperty(thread, "StartLoc", variant(vq_number(12.75)));
            owner->SetProperty(thread, "EndLoc", variant(vq_number(40.0)));
        }
        struct Case {
            const char* name;
            Chart_converter_base* conv;
            qItem* shape;
            std::int32_t kind;
            std::int32_t first;
        };
        const Case cases[] = {
            {"location-value multi-chart", &lv, shape, chart_kind::multi_chart, std::int32_t(0x80000010u)},
            {"location-value ruler", &lv, ruled, chart_kind::ruler, std::int32_t(0x80000010u)},
            {"time-value multi-chart", &tv, shape, chart_kind::multi_chart, 0x10},
            {"time-location multi-chart", &tl, shape, chart_kind::multi_chart, 0x10},
            {"time-location ruler", &tl, ruled, chart_kind::ruler, 0x10},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            Quad_rect r;
            std::int8_t level = 0;
            int status = 0;
            if (c.conv == &lv)
                status = lv.get_item_rect(r, level, c.shape, c.kind, record);
            else if (c.conv == &tv)
                status = tv.get_item_rect(r, level, c.shape, c.kind, record);
            else
                status = tl.get_item_rect(r, level, c.shape, c.kind, record);
            EXPECT_EQ(status, placement::rect_partly_scaled);
            EXPECT_EQ(r, (Quad_rect{c.first, 12, c.first, 40}));
        }
        // The time-value chart knows no rulers.
        Quad_rect r;
        std::int8_t level = 0;
        EXPECT_EQ(tv.get_item_rect(r, level, ruled, chart_kind::ruler, record), placement::no_element);
    }

    // The activity of an activity row: an activity shape is its own, a chart shape names one through its
    // Activity (none: no element), and a planner's activity, which names none, is its own.
    {
        qItem* own = make("ActivityShape");
        own->SetProperty(thread, "StartDate", variant(origin + 1440));
        own->SetProperty(thread, "EndDate", variant(origin + 2 * 1440));
        own->SetProperty(thread, "StartLoc", variant(vq_number(100.5)));
        own->SetProperty(thread, "EndLoc", variant(vq_number(30.0)));
        qItem* naming = make("Shape_gr");
        naming->SetProperty(thread, "Activity", variant(own));
        qItem* naming_none = make("Shape_gr");
        qItem* planned = new_activity(1, 1, 100.0, 30.0);
        const std::int32_t t = (origin + 1440).GetData();
        struct Case {
            const char* name;
            qItem* item;
            int status;
            Quad_rect rect;
        };
        const Case cases[] = {
            {"activity shape", own, placement::rect_with_level, Quad_rect{t, 30, t + 1440, 100}},
            {"shape naming it", naming, placement::rect_with_level, Quad_rect{t, 30, t + 1440, 100}},
            {"shape naming none", naming_none, placement::no_element, Quad_rect{1, 2, 3, 4}},
            {"planner's activity", planned, placement::rect_with_level, Quad_rect{t, 30, t + 1440, 100}},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            Quad_rect r{1, 2, 3, 4};
            std::int8_t level = 0;
            EXPECT_EQ(tl.get_item_rect(r, level, c.item, chart_kind::activity, record), c.status);
            EXPECT_EQ(r, c.rect);
            EXPECT_EQ(level, -1);
        }
        // A milestone symbol makes a milestone of it: the level of its mark and span.
        own->SetProperty(thread, "MilestoneSymbol", variant(make("Figure")));
        Quad_rect r;
        std::int8_t level = -1;
        EXPECT_EQ(tl.get_item_rect(r, level, naming, chart_kind::activity, record),
                  placement::rect_with_level);
        EXPECT_GE(level, 0);
    }

    // Activities: a milestone takes the smaller level of its point and its span.
    qItem* a = new_activity(1, 3, 100, 200);
    Quad_rect r;
    std::int8_t level = 0;
    EXPECT_EQ(tl.get_item_rect(r, level, a, chart_kind::activity, record), placement::rect_with_level);
    EXPECT_EQ(level, -1) << "a plain activity leaves the level to its rectangle";
    a->SetProperty(thread, "End", variant(origin)); // its last day before its first: no day at all
    EXPECT_EQ(tl.get_item_rect(r, level, a, chart_kind::activity, record), placement::rect_with_level);
    EXPECT_GE(level, 0);
    // A multi-chart sized by its view is a whole-chart element, its rectangle untouched.
    qItem* shape = make("Shape_gr");
    qItem* mc = make("MultiChart");
    shape->SetProperty(thread, "MultiChart", variant(mc));
    mc->SetProperty(thread, "StartDate", variant(origin));
    mc->SetProperty(thread, "EndDate", variant(origin + 1440));
    r = Quad_rect{1, 2, 3, 4};
    EXPECT_EQ(tl.get_item_rect(r, level, shape, chart_kind::multi_chart, record),
              placement::rect_partly_scaled);
    EXPECT_EQ(r.left, origin.GetData());
    mc->SetProperty(thread, "ViewWidth", variant(300L));
    r = Quad_rect{1, 2, 3, 4};
    EXPECT_EQ(tl.get_item_rect(r, level, shape, chart_kind::multi_chart, record), placement::whole_chart);
    EXPECT_EQ(r, (Quad_rect{1, 2, 3, 4}));
}

// A time-location chart asks each figure position which way its chart runs: with the horizontal axis mode
// 2 (location across) the pin's Y is the time and X the location, else X is the time.
TEST_F(Chart_fixture, AFigureReportingLocationAcrossIsPinnedByItsYAsTime) {
    auto& engine = qEngine_resources::instance();
    qItem* shape = engine.create_item(thread, engine.get_qtype("Shape_gr"));
    qItem* figure = engine.create_item(thread, engine.get_qtype("Figure"));
    qType* position_type = engine.get_qtype("FigurePos");
    qItem* pos = engine.create_item(thread, position_type);
    shape->SetProperty(thread, "Figure", variant(figure));
    figure->SetProperty(thread, "FigurePos", variant(pos));
    pos->SetProperty(thread, "StartPinX", variant(vq_number(5000.0)));
    pos->SetProperty(thread, "StartPinY", variant(vq_number(300.75)));
    pos->SetProperty(thread, "PinSpecDeltaX", variant(vq_number(20.0)));
    pos->SetProperty(thread, "PinSpecDeltaY", variant(vq_number(7.5)));
    Time_loc_quad_unit_converter tl;
    Quad_index index(Quad_rect{0, 0, 100000, 100000});
    tl.attach_shape_manager(&manager);
    tl.attach_quad_index(&index);
    Shape_property_record record;
    auto place = [&](std::int32_t kind) {
        Quad_rect r;
        std::int8_t level = -1;
        EXPECT_EQ(tl.get_item_rect(r, level, shape, kind, record), placement::point_with_level);
        return r;
    };
    // No answer: X is the time, the location truncated; a pin's offsets follow the same roles.
    EXPECT_EQ(place(1), (Quad_rect{5000, 300, 5000, 300}));
    EXPECT_EQ(place(chart_kind::annotation), (Quad_rect{5020, 308, 5020, 308}));
    ASSERT_GE(position_type->add_operation("GetHorzAxisMode", "\"2\""), 0);
    EXPECT_EQ(place(1), (Quad_rect{300, 5000, 300, 5000}));
    EXPECT_EQ(place(chart_kind::annotation), (Quad_rect{307, 5020, 307, 5020}));
}

// A location-value chart sizes a figure by its stretching mode (the value first, the location second), and
// an annotation by its owner's mode and its project's direction.
TEST_F(Chart_fixture, LocationValueFiguresFollowTheirStretchingModes) {
    auto& engine = qEngine_resources::instance();
    auto make = [&](const char* type) { return engine.create_item(thread, engine.get_qtype(type)); };
    auto figure_of = [&](long mode) {
        qItem* shape = make("Shape_gr");
        qItem* figure = make("Figure");
        qItem* pos = make("FigurePos");
        shape->SetProperty(thread, "Figure", variant(figure));
        figure->SetProperty(thread, "FigurePos", variant(pos));
        const std::pair<const char*, double> numbers[] = {{"StartPinX", 1000.9},     {"StartPinY", 50.0},
                                                          {"Width", 40.0},           {"Height", 20.0},
                                                          {"DeltaStartPinX", -10.0}, {"DeltaStartPinY", -5.0},
                                                          {"PinSpecDeltaX", 10.0},   {"PinSpecDeltaY", 3.0}};
        for (const auto& [name, v] : numbers)
            pos->SetProperty(thread, name, variant(vq_number(v)));
        pos->SetProperty(thread, "StretchingModeKey", variant(mode));
        return shape;
    };
    manager.SetDensities(2.0, 0.5, 60.0, 1.0); // not reversed: s0 = 0.5, s1 = 2
    Loc_hi_quad_unit_converter lv;
    Quad_index index(Quad_rect{0, 0, 100000, 100000});
    lv.attach_shape_manager(&manager);
    lv.attach_quad_index(&index);
    Shape_property_record record;
    struct Case {
        long mode;
        Quad_rect rect;
    };
    const Case modes[] = {
        {0, {45, 990, 55, 1070}},  {1, {50, 990, 50, 1030}},   {2, {45, 1000, 65, 1001}},
        {3, {45, 990, 65, 1030}},  {4, {50, 990, 60, 1070}},   {5, {45, 990, 65, 1030}},
        {6, {50, 1000, 50, 1000}}, {-1, {50, 1000, 50, 1000}},
    };
    for (const auto& c : modes) {
        SCOPED_TRACE(c.mode);
        Quad_rect r;
        std::int8_t level = 0;
        EXPECT_EQ(lv.get_item_rect(r, level, figure_of(c.mode), 1, record), placement::rect_partly_scaled);
        EXPECT_EQ(r, c.rect);
    }

    // The axis kinds the chart shows: bit 1 for time, bit 2 for location.
    struct Axes {
        long horz, vert;
        std::uint32_t mask;
    };
    const Axes axes[] = {{CTimeLocShapeManager::axis_time, CTimeLocShapeManager::axis_location, 0x6},
                         {CTimeLocShapeManager::axis_value, CTimeLocShapeManager::axis_time, 0x2},
                         {CTimeLocShapeManager::axis_location, CTimeLocShapeManager::axis_value, 0x4},
                         {CTimeLocShapeManager::axis_value, CTimeLocShapeManager::axis_value, 0x0}};
    for (const auto& a : axes) {
        manager.SetAxeModes(a.horz, a.vert);
        EXPECT_EQ(lv.axis_kind_mask(), a.mask) << a.horz << " " << a.vert;
    }
    manager.SetAxeModes(CTimeLocShapeManager::axis_time, CTimeLocShapeManager::axis_location);

    qItem* own_mode_1 = figure_of(1);
    qItem* owner_mode_1 = figure_of(0);
    owner_mode_1->SetProperty(thread, "AnnotationOwner", variant(figure_of(1)));
    qItem* owner_without_position = figure_of(1);
    qItem* bare_owner = make("Shape_gr");
    bare_owner->SetProperty(thread, "Figure", variant(make("Figure")));
    owner_without_position->SetProperty(thread, "AnnotationOwner", variant(bare_owner));
    qItem* across = figure_of(0);
    qItem* project = new_project();
    project->SetProperty(thread, "ProjectDirectionKey", variant(0L));
    across->SetProperty(thread, "TimeLocationProject", variant(project));
    struct Pin {
        const char* name;
        qItem* shape;
        std::int32_t first, second;
    };
    const Pin pins[] = {
        {"its own mode 0", figure_of(0), 56, 1005},
        {"its own mode 1", own_mode_1, 50, 1010},
        {"its owner's mode 1", owner_mode_1, 50, 1010},
        {"an owner's figure without position: mode 0", owner_without_position, 56, 1005},
        {"a project running the other way", across, 1020, 51},
    };
    for (const auto& p : pins) {
        SCOPED_TRACE(p.name);
        Quad_rect r;
        std::int8_t level = -1;
        EXPECT_EQ(lv.get_item_rect(r, level, p.shape, chart_kind::annotation, record),
                  placement::point_with_level);
        EXPECT_EQ(r, (Quad_rect{p.first, p.second, p.first, p.second}));
        EXPECT_GE(level, 0);
    }
}

// The element index's orders: on (type id, item id), for as many of the two as the key count says.
TEST_F(Chart_fixture, ElementsOrderByTypeThenIdAgainstElementsAndValues) {
    const Element_key held{5, 7, 0};
    struct Case {
        const char* name;
        std::int32_t type, id;
        int count;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {"same item", 5, 7, 2, tIndex_order::equal},
        {"a later id", 5, 8, 2, tIndex_order::held_before},
        {"an earlier type, whatever the id", 4, 100, 2, tIndex_order::held_after},
        {"the type only", 5, 99, 1, tIndex_order::equal},
        {"no component", 1, 1, 0, tIndex_order::equal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(compare_elements(Element_key{c.type, c.id, 0}, held, c.count), c.expected);
        const variant values[] = {variant(static_cast<long>(c.type)), variant(static_cast<long>(c.id))};
        EXPECT_EQ(compare_element_to_values(values, c.count, held), c.expected);
        EXPECT_EQ(compare_element_to_typed_values(values, c.count, held), c.expected);
    }
    // By type: a text by its decimal value, a number by its whole part, a span by its length, and an
    // item, a date or a null as 0.
    qItem* item = qEngine_resources::instance().create_item(thread, activity);
    struct Typed {
        const char* name;
        variant value;
        std::int32_t whole;
    };
    const Typed typed[] = {
        {"text", variant("42"), 42},
        {"number", variant(vq_number(-7.9)), -7},
        {"span", variant(date_time_span(90)), 90},
        {"item", variant(item), 0},
        {"date", variant(origin), 0},
        {"null", variant(), 0},
    };
    for (const auto& t : typed) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(whole_number_of(t.value), t.whole);
        const variant values[] = {variant(5L), t.value};
        EXPECT_EQ(compare_element_to_typed_values(values, 2, Element_key{5, t.whole, 0}),
                  tIndex_order::equal);
    }
}

// A shape row stands on items of its own (its figure's position, its ruler, its multi-chart): when one
// of them moves, the kernel reports it to the chart under its association container and the shape's
// element is placed again, though the shape's own row did not change.
TEST_F(Chart_fixture, AShapeIsPlacedAgainWhenAnItemItStandsOnMoves) {
    auto& engine = qEngine_resources::instance();
    auto make = [&](const char* type) { return engine.create_item(thread, engine.get_qtype(type)); };
    auto shape_of = [&](long kind) {
        qItem* shape = make("Shape_gr");
        shape->SetProperty(thread, "ShapeKind", variant(kind));
        return shape;
    };
    auto spanning = [&](qItem* item, const char* start, const char* end, int days) {
        item->SetProperty(thread, start, variant(origin + 1440));
        item->SetProperty(thread, end, variant(origin + days * 1440));
        item->SetProperty(thread, "StartLoc", variant(vq_number(10.0)));
        item->SetProperty(thread, "EndLoc", variant(vq_number(40.0)));
    };
    // A ruler, a multi-chart and a figure pinned by its position, each a shape row.
    qItem* ruler_shape = shape_of(11);
    qItem* ruler = make("Ruller");
    spanning(ruler, "StartDate", "EndDate", 5);
    ruler->SetProperty(thread, "Shape", variant(ruler_shape));
    ruler_shape->SetProperty(thread, "Ruller", variant(ruler));
    qItem* chart_shape = shape_of(chart_kind::multi_chart);
    qItem* multi = make("MultiChart");
    spanning(multi, "StartDate", "EndDate", 6);
    multi->SetProperty(thread, "Shape", variant(chart_shape));
    chart_shape->SetProperty(thread, "MultiChart", variant(multi));
    qItem* figure_shape = shape_of(1);
    qItem* figure = make("Figure");
    qItem* pin = make("FigurePos");
    figure_shape->SetProperty(thread, "Figure", variant(figure));
    figure->SetProperty(thread, "Shape", variant(figure_shape));
    figure->SetProperty(thread, "FigurePos", variant(pin));
    pin->SetProperty(thread, "Figure", variant(figure));
    pin->SetProperty(thread, "StartPinX", variant(vq_number(5000.0)));
    pin->SetProperty(thread, "StartPinY", variant(vq_number(300.0)));
    pin->SetProperty(thread, "Width", variant(vq_number(40.0)));
    pin->SetProperty(thread, "Height", variant(vq_number(20.0)));
    // A position of no figure: its move leads to no shape.
    qItem* stray_pin = make("FigurePos");
    for (qItem* shape : {ruler_shape, chart_shape, figure_shape})
        append(shape);
    tool.set_row_source(&rows);
    tool.collect_shapes(0);
    ASSERT_EQ(tool.pool().size(), 3u);
    Shape_property_record record;
    tool.register_association_containers(engine.get_qtype("Shape_gr"), record);
    const std::uint16_t thread_no = thread->get_thread_number();
    Item_move_messages::deliver(thread_no);

    struct Case {
        const char* what;
        qItem* moved;
        const char* field;
        variant value;
        qItem* shape;
        std::int32_t kind;
    };
    const Case cases[] = {
        {"ruler", ruler, "StartDate", variant(origin + 3 * 1440), ruler_shape, 11},
        {"multi-chart", multi, "EndLoc", variant(vq_number(90.0)), chart_shape, chart_kind::multi_chart},
        {"figure position", pin, "StartPinX", variant(vq_number(7000.0)), figure_shape, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Quad_rect before = tool.find_element(c.shape)->rect;
        c.moved->SetProperty(thread, c.field, c.value);
        stray_pin->SetProperty(thread, "StartPinX", variant(vq_number(1.0)));
        EXPECT_GE(Item_move_messages::deliver(thread_no), 1);
        Quad_rect expected;
        std::int8_t level = 0;
        tool.converter().get_item_rect(expected, level, c.shape, c.kind, record);
        EXPECT_NE(expected, before);
        EXPECT_EQ(tool.find_element(c.shape)->rect, expected);
        expect_consistent();
    }
    // Containers registered for another source type are no longer followed.
    tool.register_association_containers(activity, record);
    const Quad_rect kept = tool.find_element(ruler_shape)->rect;
    Container_info* old_ruler = nullptr;
    for (const auto& c : tool.containers())
        if (c->get_id() == XY_chart_tool_base::association_ruler &&
            c->owner_item.get() == engine.get_qtype("Shape_gr")->GetTypeQItem())
            old_ruler = c.get();
    ASSERT_NE(old_ruler, nullptr);
    ruler->SetProperty(thread, "StartDate", variant(origin + 2 * 1440));
    Item_move_message* m = Item_move_messages::has_incomming_move_messages(old_ruler, thread_no);
    ASSERT_NE(m, nullptr);
    tool.data_changed(old_ruler, m);
    Item_move_messages::forget_messages(old_ruler, thread_no);
    EXPECT_EQ(tool.find_element(ruler_shape)->rect, kept);
}

// The chart follows five kinds of associated item, in this order; a move re-places the element it
// leads to (off the pseudo-root first when it hangs there), by the shape's kind as it is now or, for
// an item that is no shape, by the kind its element was made with, and has it verified at the next
// draw. Messages that lead to no element change nothing and the next one is still read.
TEST_F(Chart_fixture, AssociatedMovesReplaceTheElementsTheyLeadToAndNothingElse) {
    auto& engine = qEngine_resources::instance();
    auto make = [&](const char* type) { return engine.create_item(thread, engine.get_qtype(type)); };
    qType* shape_type = engine.get_qtype("Shape_gr");
    Shape_property_record record;
    tool.register_association_containers(engine.get_qtype("Shape_gr"), record);
    std::vector<const Container_info*> mine;
    for (const auto& c : tool.containers())
        if (c->owner_item.get() == shape_type->GetTypeQItem())
            mine.push_back(c.get());
    struct Registration {
        std::uint16_t id;
        int member;
    };
    const Registration order[] = {{0xFFFF, record.Activity},
                                  {0xFFFE, record.Figure_FigurePos},
                                  {0xFFFB, record.Figure_ActivityLink},
                                  {0xFFFD, record.Ruller},
                                  {0xFFFC, record.MultiChart}};
    ASSERT_EQ(mine.size(), std::size(order));
    for (std::size_t i = 0; i < mine.size(); ++i) {
        EXPECT_EQ(mine[i]->get_id(), order[i].id) << i;
        EXPECT_EQ(mine[i]->member, order[i].member) << i;
    }
    // The ruler's fields as its own numbers: its dates and stations, its size and alignment.
    std::vector<int> ruler_fields;
    for (const char* f : {"StartDate", "StartLoc", "EndDate", "EndLoc", "AreaSize", "AlignType"})
        ruler_fields.push_back(engine.get_qtype("Ruller")->get_property_no(f));
    std::sort(ruler_fields.begin(), ruler_fields.end());
    EXPECT_EQ(mine[3]->monitored_fields, ruler_fields);

    // A whole-chart shape on the pseudo-root, standing on an activity of the chart.
    qItem* whole = make("Shape_gr");
    whole->SetProperty(thread, "ShapeKind", variant(long{12}));
    qItem* drawn = make("ActivityShape");
    drawn->SetProperty(thread, "Shape", variant(whole));
    whole->SetProperty(thread, "Activity", variant(drawn));
    // An activity row of the chart that a drawn activity names as its shape.
    qItem* planned = new_activity(1, 2, 0, 10);
    qItem* shadow = make("ActivityShape");
    shadow->SetProperty(thread, "Shape", variant(planned));
    append(whole);
    append(planned);
    tool.set_row_source(&rows);
    tool.collect_shapes(0);
    ASSERT_EQ(tool.pool().size(), 2u);
    Quad_element_info* w = tool.find_element(whole);
    ASSERT_TRUE(w && (w->sign_mask & Quad_element_info::on_pseudo_root));
    Quad_element_info* p = tool.find_element(planned);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->info.item_value, chart_kind::activity);

    const Container_info* activities = mine[0];
    const Container_info* positions = mine[1];
    qItem* lone_pin = make("FigurePos"); // of no figure
    auto message = [](qItem* item, std::uint8_t flag = 0) {
        Item_move_message m;
        m.item = qItemPtr(item);
        m.flag_a = flag;
        return m;
    };
    Item_move_message flagged = message(drawn, 1), no_item = message(nullptr);
    flagged.next = &no_item;
    Item_move_message stray = message(lone_pin);
    const std::size_t verifying = area.pending_verifications();
    EXPECT_FALSE(tool.update_associated_shapes(activities, &flagged, record));
    EXPECT_FALSE(tool.update_associated_shapes(positions, &stray, record)) << "a position of no figure";
    EXPECT_EQ(area.pending_verifications(), verifying);

    Item_move_message first = message(drawn), second = message(shadow);
    first.next = &second;
    EXPECT_TRUE(tool.update_associated_shapes(activities, &first, record));
    EXPECT_TRUE(w->sign_mask & Quad_element_info::on_pseudo_root);
    EXPECT_TRUE(w->draw_flags & Quad_element_info::draw_verify_pending);
    EXPECT_NE(p->first_entry, nullptr) << "placed by its kept kind, an activity's";
    EXPECT_TRUE(p->draw_flags & Quad_element_info::draw_verify_pending);
    EXPECT_EQ(area.pending_verifications(), verifying + 2);
    expect_consistent();
}

TEST_F(Chart_fixture, DeletionFillsTheHoleAndKeepsAPendingVerificationWithItsElement) {
    for (int i = 0; i < 3; ++i)
        append(new_activity(i, 1, i * 100.0, i * 100.0 + 50));
    tool.set_row_source(&rows);
    tool.collect_shapes(0);
    ASSERT_EQ(tool.pool().size(), 3u);
    Quad_element_info* first = tool.pool().at(0);
    Quad_element_info* last = tool.pool().back();
    const std::uint32_t last_handle = last->info.self;
    qItem* last_item = last->info.item.get();
    area.verify_shape_element_on_next_draw(*last);
    EXPECT_EQ(area.pending_verifications(), 1u);
    tool.delete_element(first);
    ASSERT_EQ(tool.pool().size(), 2u);
    Quad_element_info* moved = tool.pool().element_of(last_handle);
    ASSERT_EQ(moved, tool.pool().at(0)) << "the last element took the freed slot";
    EXPECT_EQ(moved->info.item.get(), last_item);
    EXPECT_TRUE(moved->draw_flags & Quad_element_info::draw_verify_pending);
    EXPECT_EQ(area.pending_verifications(), 1u);
    expect_consistent();
    // Deleting the last element moves nothing; deleting the only one leaves an empty pool.
    tool.delete_element(tool.pool().back());
    tool.delete_element(tool.pool().back());
    EXPECT_EQ(tool.pool().size(), 0u);
    EXPECT_EQ(tool.item_index().size(), 0);
    EXPECT_EQ(area.pending_verifications(), 0u);
    EXPECT_EQ(tool.quad_index()->check_invariants(), "");
}

TEST_F(Chart_fixture, TheManagerAloneOwnsTheShapesOfElements) {
    for (int i = 0; i < 2; ++i)
        append(new_activity(i, 1, 10.0, 20.0));
    tool.set_row_source(&rows);
    tool.collect_shapes(0);
    ASSERT_EQ(tool.pool().size(), 2u);
    // An element's line is made in the manager when it is first asked for; the build made none.
    EXPECT_EQ(manager.GetShapeCount(), 0);
    CShape* doomed = tool.find_shape_by_item(tool.pool().at(0)->info.item.get());
    CShape* kept = tool.find_shape_by_item(tool.pool().at(1)->info.item.get());
    ASSERT_TRUE(doomed && kept);
    EXPECT_EQ(tool.pool().at(0)->info.shape, doomed);
    EXPECT_EQ(manager.GetShapeCount(), 2);
    area.SelectShape(doomed);
    tool.delete_element(tool.pool().at(0));
    EXPECT_EQ(manager.GetShapeCount(), 1);
    EXPECT_FALSE(manager.HoldsShape(doomed));
    EXPECT_EQ(area.GetSelectionCount(), 0) << "the area forgot the deleted shape";
    EXPECT_EQ(tool.find_shape_by_item(tool.pool().at(0)->info.item.get()), tool.pool().at(0)->info.shape);
    // A rebuild deletes each remaining element's shape once, through the manager; the lines are made
    // anew as they are asked for: one per element, none left over.
    const std::uint64_t last_ticket = kept->get_creation_ticket();
    tool.collect_shapes(0);
    EXPECT_EQ(tool.pool().size(), 2u);
    EXPECT_EQ(manager.GetShapeCount(), 0);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_NE(tool.find_shape_by_item(tool.pool().at(i)->info.item.get()), nullptr);
        EXPECT_TRUE(manager.HoldsShape(tool.pool().at(i)->info.shape));
        EXPECT_GT(tool.pool().at(i)->info.shape->get_creation_ticket(), last_ticket);
    }
    EXPECT_EQ(manager.GetShapeCount(), 2);
}

// The pool has its first chunk before any element; deletions fill the hole with the last element (its
// ring entries follow it), pops cross back into the previous chunk, and emptying it leaves the first
// chunk current with every chunk kept.
TEST(ChartElementPool, DeletionsKeepThePoolDenseAcrossChunks) {
    Chart_element_pool pool;
    EXPECT_EQ(pool.chunk_count(), 1u);
    EXPECT_TRUE(pool.first_chunk_current());
    const std::size_t n = Chart_element_pool::chunk_elements + 1;
    std::vector<std::uint32_t> handles;
    for (std::size_t i = 0; i < n; ++i) {
        Shape_info info;
        info.z_order = static_cast<std::int32_t>(i);
        handles.push_back(pool.push(Quad_rect{}, info)->info.self);
    }
    ASSERT_EQ(pool.chunk_count(), 2u);
    // The last element, alone in the second chunk, with a ring of two entries.
    Quad_element_info* last = pool.back();
    Quad_entry ring[2] = {{last, &ring[1], {}}, {last, &ring[0], {}}};
    last->first_entry = &ring[0];
    Quad_element_info* first = pool.at(0);
    EXPECT_EQ(pool.remove(first), first) << "the last element moved into the first slot";
    EXPECT_EQ(pool.size(), n - 1);
    EXPECT_EQ(pool.element_of(handles.back()), first);
    EXPECT_EQ(first->info.z_order, static_cast<std::int32_t>(n - 1));
    EXPECT_EQ(ring[0].element, first);
    EXPECT_EQ(ring[1].element, first);
    EXPECT_EQ(pool.element_of(handles.front()), nullptr) << "the deleted element's handle is stale";
    // The second chunk is empty now: the next deletion pops the first chunk's last slot.
    Quad_element_info* tail = pool.at(Chart_element_pool::chunk_elements - 1);
    Quad_element_info* hole = pool.at(1);
    EXPECT_EQ(pool.remove(hole), hole);
    EXPECT_EQ(pool.element_of(handles[Chart_element_pool::chunk_elements - 1]), hole);
    EXPECT_EQ(pool.back(), pool.at(pool.size() - 1));
    EXPECT_NE(pool.back(), tail);
    // Deleting the last element moves nothing.
    EXPECT_EQ(pool.remove(pool.back()), nullptr);
    while (pool.size())
        pool.remove(pool.at(0));
    EXPECT_TRUE(pool.first_chunk_current());
    EXPECT_EQ(pool.chunk_count(), 2u) << "chunks are kept for the next pushes";
    for (std::uint32_t h : handles)
        EXPECT_EQ(pool.element_of(h), nullptr);
}

// Each placement status sets the element's placement flags and level as the chart reads them later.
TEST_F(Chart_fixture, PlacementStatusesSetTheirFlagsAndLevels) {
    tool.collect_shapes(0);
    ASSERT_NE(tool.quad_index(), nullptr);
    struct Case {
        const char* what;
        int status;
        int level;
        std::uint8_t flags; // of 0x10, 0x20 and 0x40
        int placed_level;
        bool placed;
    };
    constexpr std::uint8_t point = Quad_element_info::placed_point, rect = Quad_element_info::placed_rect,
                           pseudo = Quad_element_info::on_pseudo_root;
    const Case cases[] = {
        {"scaled rectangle", placement::rect_scaled, 3, rect, -2, true},
        {"rectangle at its level", placement::rect_with_level, 4, 0, 4, true},
        {"rectangle too deep", placement::rect_with_level, 40, 0, Quad_index::max_element_level, true},
        {"point at its level", placement::point_with_level, 5, point, 5, true},
        {"partly scaled", placement::rect_partly_scaled, 3, point, -2, true},
        {"whole chart", placement::whole_chart, 3, rect | pseudo, -1, true},
        {"no element", placement::no_element, 3, 0, -1, false},
    };
    for (const Case& c : cases) {
        Shape_info info;
        Quad_element_info* e = tool.make_element(Quad_rect{100, 100, 200, 200}, info);
        e->sign_mask = static_cast<std::uint8_t>(point | rect); // what an earlier placement left
        if (c.status == placement::no_element)
            e->sign_mask = 0;
        tool.place_element(*e, c.status, c.level);
        EXPECT_EQ(e->sign_mask & (point | rect | pseudo), c.flags) << c.what;
        EXPECT_EQ(e->first_entry != nullptr, c.placed) << c.what;
        if (c.placed_level != -2)
            EXPECT_EQ(e->level, c.placed_level) << c.what;
        if (e->sign_mask & pseudo)
            tool.delete_unplaced_element(e);
        else
            tool.delete_element(e);
        EXPECT_EQ(tool.pool().size(), 0u) << c.what;
        EXPECT_EQ(tool.quad_index()->check_invariants(), "") << c.what;
    }
}

// A row shown with its visible descendants (kind 5) handles the row itself and passes over collapsed
// branches, whose marks stay; a whole subtree shown (kind 4) expands every descendant and gives each an
// element, but not the row it starts from.
TEST_F(Chart_fixture, ShownRowsMakeElementsAsTheirCollapseMarksSay) {
    qItem* a = new_activity(0, 2, 0, 10);
    qItem* b = new_activity(1, 2, 10, 20);
    qItem* c = new_activity(2, 2, 20, 30);
    qItem* d = new_activity(3, 2, 30, 40);
    append(a, 1);
    append(b, 2);
    append(c, 3);
    append(d, 2);
    tool.set_row_source(&rows);
    tool.collect_shapes(0);
    ASSERT_EQ(tool.pool().size(), 4u);
    auto at = [&](int row) {
        tIndex_entry e(false);
        rows.attach_position_at_row(row, e);
        return e;
    };
    auto flags_of = [&](int row) { return rows.at_row(row)->flags; };
    XY_chart_tool_base::Scan_context context;
    XY_chart_tool_base::Scan_scope scope(tool, context);
    for (int row : {1, 2, 3}) {
        tIndex_entry r = at(row);
        tool.entry_changed(r, Data_set_manipulator::entry_disappeared);
    }
    ASSERT_EQ(tool.pool().size(), 1u);
    rows.at_row(1)->flags |= Tree_data_item::flag_collapsed;
    rows.at_row(3)->flags |= Tree_data_item::flag_pending_expand;

    tIndex_entry r0 = at(0);
    tool.entry_changed(r0, Data_set_manipulator::entry_with_visible_descendants);
    EXPECT_EQ(tool.aux_index().size(), 1) << "the start row kept its element and is noted as moved";
    EXPECT_NE(tool.find_element(b), nullptr);
    EXPECT_EQ(tool.find_element(c), nullptr) << "below a collapsed row";
    EXPECT_NE(tool.find_element(d), nullptr);
    EXPECT_TRUE(flags_of(1) & Tree_data_item::flag_collapsed);
    EXPECT_FALSE(flags_of(3) & Tree_data_item::flag_pending_expand);
    EXPECT_EQ(tool.pool().size(), 3u);

    tIndex_entry r1 = at(1);
    tool.entry_changed(r1, Data_set_manipulator::entry_subtree_shown);
    EXPECT_FALSE(flags_of(1) & Tree_data_item::flag_collapsed);
    EXPECT_NE(tool.find_element(c), nullptr);
    EXPECT_EQ(tool.pool().size(), 4u) << "the start row has no second element";
    EXPECT_EQ(context.changed_figures.size(), 3u);
    EXPECT_TRUE(context.needs_update_area);
    expect_consistent();
}

// Re-placing all elements places each by the kind it was made with; an element that went to the
// pseudo-root that way leaves it when its row disappears.
TEST_F(Chart_fixture, ReplacingAllElementsUsesTheKindEachWasMadeWith) {
    const auto [a, b] = collect_two_activities();
    Quad_element_info* e = tool.find_element(a);
    ASSERT_TRUE(e && e->first_entry && !(e->sign_mask & Quad_element_info::on_pseudo_root));
    e->info.item_value = chart_kind::whole_chart;
    tool.rebuild_quad_index(0);
    e = tool.find_element(a);
    EXPECT_TRUE(e->sign_mask & Quad_element_info::on_pseudo_root);
    EXPECT_EQ(e->level, -1);
    EXPECT_FALSE(tool.find_element(b)->sign_mask & Quad_element_info::on_pseudo_root);
    expect_consistent();

    XY_chart_tool_base::Scan_context context;
    XY_chart_tool_base::Scan_scope scope(tool, context);
    tIndex_entry r0(false);
    rows.attach_position_at_row(0, r0);
    tool.entry_changed(r0, Data_set_manipulator::entry_disappeared);
    EXPECT_EQ(tool.find_element(a), nullptr);
    EXPECT_EQ(tool.pool().size(), 1u);
    expect_consistent();
}

// An item the manager draws itself gets no element from an appearing row, and when its row goes the
// element of its shape goes while the manager keeps the shape.
TEST_F(Chart_fixture, DirectlyManagedItemsKeepTheirShapesWithTheManager) {
    const auto [drawn, other] = collect_two_activities();
    tIndex_entry r0(false);
    rows.attach_position_at_row(0, r0);
    XY_chart_tool_base::Scan_context context;
    XY_chart_tool_base::Scan_scope scope(tool, context);
    tool.entry_changed(r0, Data_set_manipulator::entry_disappeared);
    ASSERT_EQ(tool.find_element(drawn), nullptr);
    // The manager's own shape of the item, registered with the chart.
    auto own = std::make_unique<CShape>(&manager);
    own->SetDocumentItem(drawn);
    CShape* shape = manager.AddShape(std::move(own));
    tool.register_shape(shape);
    manager.note_directly_managed_object(drawn, shape);
    manager.SetManagerFlags(CEntityShapeManager::draws_own_objects);
    const std::size_t before = tool.pool().size();
    tool.entry_changed(r0, Data_set_manipulator::entry_appeared);
    EXPECT_EQ(tool.pool().size(), before) << "the manager draws it";
    EXPECT_EQ(tool.aux_index().size(), 0);
    tool.entry_changed(r0, Data_set_manipulator::entry_disappeared);
    EXPECT_EQ(tool.pool().size(), before - 1);
    EXPECT_EQ(tool.find_element(drawn), nullptr);
    EXPECT_TRUE(manager.HoldsShape(shape));
    EXPECT_NE(tool.find_element(other), nullptr);
    expect_consistent();
    manager.SetManagerFlags(0, CEntityShapeManager::draws_own_objects);
    manager.clear_all_directly_managed_objects_notes();
    manager.DeleteShape(shape);
}

TEST(LevelParentTable, ParentsFollowDepthAndGrowPastAnyDepth) {
    XY_chart_tool_base::Level_parent_table t;
    EXPECT_EQ(t.parent_for(1), 0u) << "the first row has no parent";
    t.set(1, 11);
    EXPECT_EQ(t.parent_for(2), 11u);
    t.set(2, 22);
    EXPECT_EQ(t.parent_for(40), 22u);
    t.set(40, 40);
    EXPECT_EQ(t.parent_for(2), 11u) << "a shallower row forgets the deeper places";
    t.set(70000 % 65536, 5);
    EXPECT_EQ(t.top(), 70000 % 65536);
}

} // namespace
