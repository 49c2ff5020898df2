// The row graphics of "Gantt" and "Sample" sheets: what a row shows in the table's first drawing, what
// it keeps when it is hidden and shown again, and the neutral answers without a drawing or an item.
#include "knobs_gantt_tools/Data_spreadsheet_knobs.h"

#include "sheet_view/Sheet_graphics_cells.h"
#include "sheet_view/Spredsheet_rect_do.h"

#include "presentation/tests/presentation_fixture.h"

#include "figura/CGraphicsManager.h"
#include "figura/CShape.h"
#include "figura/Shape_adapter.h"
#include "vqkernel/qEngine_resources.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

CShapeManager* make_plain_manager(CGraphicsManager* graphics) {
    return new CShapeManager(graphics);
}

class Row_graphics_knobs_test : public Presentation_fixture {
public:
    void SetUp() override {
        Presentation_fixture::SetUp();
        ASSERT_TRUE(RegisterDOManagerCreator(make_plain_manager, "RowGraphicsTestManager"));
        cells = std::make_unique<Sheet_graphics_cells>();
        ASSERT_NE(cells->find_or_create_column(1, 11, nullptr, "RowGraphicsTestManager", "", false, false, 0,
                                               10000),
                  nullptr);
        manager = cells->at(0).container->get_shape_manager();
        ASSERT_NE(manager, nullptr);
    }
    void TearDown() override {
        cells.reset();
        Presentation_fixture::TearDown();
    }
    Tree_data_item entry_of(qItem* item) {
        Tree_data_item e;
        e.item = item ? item->get_handle() : 0;
        return e;
    }
    bool held(const CShape* shape) const { return manager->HoldsShape(shape); }

    std::unique_ptr<Sheet_graphics_cells> cells;
    CShapeManager* manager = nullptr;
};

TEST_F(Row_graphics_knobs_test, TheGanttKnobAnswersTheLeastHeightWhereThereIsNothingToShow) {
    qItem* a = add_activity("A1", "Scavo");
    Tree_data_item group = entry_of(a);
    group.row_kind = Tree_data_item::row_kind_group;
    struct Case {
        const char* what;
        Tree_data_item entry;
        bool with_drawing;
    } cases[] = {
        {"a group row", group, true},
        {"a row without an item", entry_of(nullptr), true},
        {"no drawing", entry_of(a), false},
    };
    for (Case& c : cases) {
        Data_spreadsheet_gantt_knob knob(0, nullptr);
        if (c.with_drawing)
            knob.set_graphics_cells(cells.get());
        EXPECT_EQ(knob.show_row_graphics(c.entry, 900), 450) << c.what;
        EXPECT_EQ(knob.graphics_info(c.entry), nullptr) << c.what << ": no graphics made";
        EXPECT_EQ(manager->GetShapeCount(), 0) << c.what;
        EXPECT_EQ(knob.hide_row_graphics(c.entry), 0);
        EXPECT_EQ(knob.move_row_graphics(c.entry, 100), 0);
    }
}

TEST_F(Row_graphics_knobs_test, AGanttRowKeepsItsAdapterAcrossShowingsAndTheAdapterKeepsItsShapes) {
    qItem* a = add_activity("A1", "Scavo");
    qItem* b = add_activity("A2", "Getto");
    Data_spreadsheet_gantt_knob knob(0, nullptr);
    knob.set_graphics_cells(cells.get());
    Tree_data_item first = entry_of(a), second = entry_of(b);

    const std::int32_t height = knob.show_row_graphics(first, 1000);
    EXPECT_GT(height, 0);
    Tree_activity_graphics_info* info = knob.graphics_info(first);
    ASSERT_NE(info, nullptr);
    ASSERT_NE(info->extra, nullptr);
    Shape_adapter* adapter = info->extra.get();
    EXPECT_EQ(adapter->item(), a);
    EXPECT_EQ(adapter->kind(), Shape_adapter::kind_item) << "an activity's type is not ActivityShape";
    EXPECT_EQ(adapter->get_shapes_bottom_position(), 1000 + height);
    ASSERT_EQ(adapter->shapes().size(), 1u);
    const CShape* shape = adapter->shapes().front();
    EXPECT_TRUE(held(shape));

    // Shown again lower: the same record, adapter and shape, at the new depth.
    knob.show_row_graphics(first, 3000);
    EXPECT_EQ(knob.graphics_info(first), info);
    EXPECT_EQ(info->extra.get(), adapter);
    EXPECT_EQ(adapter->shapes().front(), shape);
    EXPECT_EQ(manager->GetShapeCount(), 1);
    EXPECT_EQ(adapter->get_shapes_bottom_position(), 3000 + height);

    knob.move_row_graphics(first, -500);
    EXPECT_EQ(adapter->get_shapes_bottom_position(), 2500 + height);

    // The next row goes under it.
    knob.show_row_graphics_below(second, first, 0);
    ASSERT_NE(knob.graphics_info(second), nullptr);
    EXPECT_EQ(knob.graphics_info(second)->extra->get_shapes_bottom_position(), 2500 + 2 * height);

    // Hidden, the shape leaves the drawing and stays with the adapter; shown, it comes back.
    knob.hide_row_graphics(first);
    EXPECT_FALSE(held(shape));
    EXPECT_EQ(manager->GetShapeCount(), 1);
    EXPECT_EQ(adapter->shapes().front(), shape);
    knob.show_row_graphics(first, 0);
    EXPECT_TRUE(held(shape));
    EXPECT_EQ(manager->GetShapeCount(), 2);

    // A row below one with nothing shown gets nothing.
    Tree_data_item lone = entry_of(add_activity("A3", "Tetto"));
    knob.show_row_graphics_below(lone, entry_of(nullptr), 0);
    EXPECT_EQ(knob.graphics_info(lone), nullptr);
}

TEST_F(Row_graphics_knobs_test, AnItemOfTheActivityShapeTypeShowsAsAnActivity) {
    // The system repository's type of an activity drawn by itself; its name decides, not its code.
    qEngine_resources& engine = qEngine_resources::instance();
    qType* type = engine.get_qtype("ActivityShape");
    if (!type)
        type = engine.create_type(0x4048000D, "ActivityShape");
    ASSERT_NE(type, nullptr);
    qItem* shaped = engine.create_item(thread, type);
    ASSERT_NE(shaped, nullptr);
    Data_spreadsheet_gantt_knob knob(0, nullptr);
    knob.set_graphics_cells(cells.get());
    Tree_data_item e = entry_of(shaped);
    knob.show_row_graphics(e, 0);
    ASSERT_NE(knob.graphics_info(e), nullptr);
    EXPECT_EQ(knob.graphics_info(e)->extra->kind(), Shape_adapter::kind_activity);
}

TEST_F(Row_graphics_knobs_test, SampleRectanglesDifferInColourAndPlaceButNotInSize) {
    Data_spreadsheet_graphic_knob knob(0, nullptr);
    knob.set_graphics_cells(cells.get());
    std::set<COLORREF> colours;
    std::set<LONG> lefts;
    std::vector<Tree_data_item> rows(8, entry_of(nullptr));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(knob.show_row_graphics(rows[i], static_cast<std::int32_t>(i * 450)), 450);
        Tree_activity_graphics_info* info = knob.graphics_info(rows[i]);
        ASSERT_NE(info, nullptr);
        auto* rect = dynamic_cast<Spredsheet_rect_do*>(info->shape);
        ASSERT_NE(rect, nullptr);
        EXPECT_TRUE(held(rect));
        EXPECT_STREQ(rect->caption().c_str(), "nop") << "a row without an item";
        const RECT r = rect->GetHimetricRect();
        EXPECT_EQ(r.top, static_cast<LONG>(i * 450));
        EXPECT_EQ(r.right - r.left, 15000);
        EXPECT_EQ(r.bottom - r.top, 400);
        EXPECT_GE(r.left, 500);
        EXPECT_LT(r.left, 1500);
        const COLORREF c = rect->fill_color();
        for (int component : {GetRValue(c), GetGValue(c), GetBValue(c)}) {
            EXPECT_GE(component, 100);
            EXPECT_LE(component, 254);
        }
        EXPECT_EQ(rect->GetShapeFlags() & 8u, 0u);
        colours.insert(c);
        lefts.insert(r.left);
    }
    EXPECT_GT(colours.size(), 1u);
    EXPECT_GT(lefts.size(), 1u);
}

TEST_F(Row_graphics_knobs_test, ASampleRectangleMovesOnlyInADrawingAndComesBackWhereItWasAsked) {
    Data_spreadsheet_graphic_knob knob(0, nullptr);
    knob.set_graphics_cells(cells.get());
    Tree_data_item row = entry_of(add_activity("A1", "Scavo")), next = entry_of(nullptr);
    knob.show_row_graphics(row, 900);
    auto* rect = dynamic_cast<Spredsheet_rect_do*>(knob.graphics_info(row)->shape);
    ASSERT_NE(rect, nullptr);
    knob.move_row_graphics(row, 100);
    EXPECT_EQ(rect->GetHimetricRect().top, 1000);

    knob.show_row_graphics_below(next, row, 450);
    ASSERT_NE(knob.graphics_info(next), nullptr);
    EXPECT_EQ(knob.graphics_info(next)->shape->GetHimetricRect().top, 1450);

    knob.hide_row_graphics(row);
    EXPECT_FALSE(held(rect));
    knob.move_row_graphics(row, 100);
    EXPECT_EQ(rect->GetHimetricRect().top, 1000) << "out of the drawing it stays";
    knob.show_row_graphics(row, 2000);
    EXPECT_EQ(knob.graphics_info(row)->shape, rect) << "the same rectangle";
    EXPECT_TRUE(held(rect));
    EXPECT_EQ(rect->GetHimetricRect().top, 2000);
}

TEST_F(Row_graphics_knobs_test, TheRowsShapesGoWithTheKnobAndOutliveNoDrawing) {
    Tree_data_item row = entry_of(add_activity("A1", "Scavo"));
    {
        Data_spreadsheet_gantt_knob gantt(0, nullptr);
        Data_spreadsheet_graphic_knob sample(0, nullptr);
        gantt.set_graphics_cells(cells.get());
        sample.set_graphics_cells(cells.get());
        gantt.show_row_graphics(row, 0);
        Tree_data_item other = row;
        sample.show_row_graphics(other, 0);
        EXPECT_EQ(manager->GetShapeCount(), 2);
    }
    EXPECT_EQ(manager->GetShapeCount(), 0) << "a knob that goes takes its rows' shapes out";

    // The drawing goes first: the knob lets go of what went with it.
    Data_spreadsheet_graphic_knob sample(0, nullptr);
    sample.set_graphics_cells(cells.get());
    sample.show_row_graphics(row, 0);
    cells->refresh({}, 0, 10000);
    ASSERT_EQ(cells->count(), 0);
    sample.set_graphics_cells(cells.get());
    EXPECT_EQ(sample.show_row_graphics(row, 0), 450);
    EXPECT_EQ(sample.hide_row_graphics(row), 0);
}

TEST_F(Row_graphics_knobs_test, AnEntrysStampIsItsGraphicsInformationsAndZeroWithoutOne) {
    Tree_data_memos memos, others;
    Tree_data_item bare, no_graphics, stamped, dropped, elsewhere;
    memos.attach(no_graphics, std::make_unique<Tree_graphic_item_memo>());
    auto memo_with_stamp = [](std::uint32_t stamp) {
        auto memo = std::make_unique<Tree_graphic_item_memo>();
        auto info = std::make_unique<Tree_activity_graphics_info>();
        info->memo = memo.get();
        info->stamp = stamp;
        memo->graphics = std::move(info);
        return memo;
    };
    memos.attach(stamped, memo_with_stamp(7));
    memos.attach(dropped, memo_with_stamp(8));
    memos.drop(dropped);
    others.attach(elsewhere, memo_with_stamp(9));
    const struct {
        const char* what;
        const Tree_data_item& entry;
        std::uint32_t stamp;
    } cases[] = {
        {"an entry without memo", bare, 0},      {"a memo without graphics information", no_graphics, 0},
        {"a memo with it", stamped, 7},          {"a memo let go of", dropped, 0},
        {"a memo of another set", elsewhere, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stamp_of_entry(memos, c.entry), c.stamp) << c.what;
    EXPECT_EQ(stamp_of_entry(others, elsewhere), 9u);
}

TEST_F(Row_graphics_knobs_test, DeletingAGraphicsInformationDeletesItsShapeAndItsAdapterWhereverTheyAre) {
    qItem* a = add_activity("A1", "Scavo");
    Graphics_container& drawing = *cells->at(0).container;
    // One placed in the drawing, one kept out of it, each beside an adapter showing its item.
    auto placed = std::make_unique<Tree_activity_graphics_info>();
    auto kept = std::make_unique<Tree_activity_graphics_info>();
    for (auto* info : {placed.get(), kept.get()}) {
        auto shape = std::make_unique<CShape>(manager);
        info->shape = shape.get();
        info->kept = std::move(shape);
        info->place(drawing);
        ASSERT_EQ(info->placed_in(), &drawing);
        info->extra = std::make_unique<Shape_adapter>(nullptr, a, Shape_adapter::kind_item);
        ASSERT_GT(info->extra->add_shapes_to_container(drawing, 0), 0);
    }
    kept->take_out();
    ASSERT_EQ(kept->placed_in(), nullptr);
    ASSERT_NE(kept->kept, nullptr);
    EXPECT_EQ(manager->GetShapeCount(), 3) << "two adapters' shapes and the placed shape";

    // Through the memo that owns it, as the kernel lets a row's memo go.
    Tree_data_memos memos;
    Tree_data_item row;
    auto memo = std::make_unique<Tree_graphic_item_memo>();
    memo->graphics = std::move(placed);
    memos.attach(row, std::move(memo));
    memos.drop(row);
    EXPECT_EQ(manager->GetShapeCount(), 1) << "its shape and its adapter's left the drawing";
    kept.reset();
    EXPECT_EQ(manager->GetShapeCount(), 0);
}

TEST_F(Row_graphics_knobs_test, AMissingPresentationGetsItsColumnsFromTheItemsGanttDataObject) {
    qItem* presented = add_activity("A1", "Scavo");
    // The item is its own data object; its setup fails, so the error tells whether it ran.
    activity->add_operation("GetGanttDAC", "self");
    activity->add_operation("SetupInitialColumns", "self.NoSuchMember");
    Data_spreadsheet_gantt_knob knob(0, nullptr);
    EXPECT_EQ(knob.prepare_presentation(7, presented, vq_string("Activity shapes")), 0);
    EXPECT_TRUE(knob.last_error().empty()) << "a presentation of the library: nothing to build";
    EXPECT_EQ(knob.prepare_presentation(7, nullptr, vq_string("No such sheet")), 0);
    EXPECT_TRUE(knob.last_error().empty()) << "no item: nothing to build";
    EXPECT_EQ(knob.prepare_presentation(7, presented, vq_string("No such sheet")), 0);
    EXPECT_NE(knob.last_error().find("NoSuchMember"), std::string::npos) << knob.last_error();
}

} // namespace
