// The report editor's grid on the offscreen display: a raster with a title row and a title column and
// 2 x 2 graphic cells, each showing two rectangles. Presses, drags, keys and Tab go in as a user gives
// them, through the window's message queue.
#include "desktop/CReportEditorCtrl.h"
#include "desktop/CReportGrid.h"
#include "desktop/CReportPointerTool.h"

#include "figura/CDrawArea.h"
#include "figura/CEntityGraphicClipboadUtil.h"
#include "figura/CGraphicsManager.h"
#include "figura/CShape.h"
#include "mfc/afx_menu.h"
#include "qvm_os/thread_heap.h"
#include "vqcore/update_request.h"
#include "vqgrid/CVQXYEntityFactory.h"
#include "vqgrid/CVQXYItemFactory.h"
#include "vqgrid/grid_items.h"
#include "win32/input_injection.h"
#include "win32/tests/test_host.h"
#include "win32/win32_clipboard.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Raster: a title column 40 wide and a title row 30 high, then two columns of 150 and two rows of 100.
constexpr int title_width = 40;
constexpr int title_height = 30;
constexpr int cell_width = 150;
constexpr int cell_height = 100;
// Each cell shows two rectangles side by side (logical units of the cell).
constexpr RECT left_shape{10, 10, 40, 40};
constexpr RECT right_shape{70, 10, 100, 40};

HWND make_report_parent() {
    return wtest::make_test_host("VQReportTestParent", "report", 400, 300);
}

// A tool other than the pointer that a cell may have chosen: it counts the presses it gets.
class Counting_tool : public CTool {
public:
    static constexpr long id = 60100;
    Counting_tool() : CTool(id) {}
    int OnLButtonDown(int, int, int convert) override {
        ++presses;
        last_convert = convert;
        last_area = GetContext().area;
        return 0;
    }
    int presses = 0;
    int last_convert = -1;
    CDrawArea* last_area = nullptr;
};

class ReportGrid : public ::testing::Test {
protected:
    void SetUp() override {
        parent = make_report_parent();
        ASSERT_TRUE(grid.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 300}, CWnd::FromHandle(parent), 1));
        grid.SetHeaderRowsNo(0);
        grid.ShowGridLines(false);
        factory.SetRaster({title_width, cell_width, cell_width}, {title_height, cell_height, cell_height});
        factory.AddItem(std::make_unique<CVQTextGridItem>(nullptr, RECT{}, "Band"), 0, 0);
        for (int row = 1; row <= 2; ++row)
            for (int col = 1; col <= 2; ++col) {
                auto item = std::make_unique<CGraphicItem>(nullptr, RECT{});
                auto manager = std::make_unique<CShapeManager>();
                for (const RECT& r : {left_shape, right_shape}) {
                    auto shape = std::make_unique<CRectShape>(manager.get());
                    shape->SetRect(r);
                    shape->SetShapeFlags(shape_flags::unbound, false);
                    manager->AddShape(std::move(shape));
                }
                item->SetShapeManager(std::move(manager));
                cells[row - 1][col - 1] = item.get();
                ASSERT_TRUE(factory.AddItem(std::move(item), col, row));
            }
        grid.Init(&factory);
        ::SetFocus(grid.m_hWnd);
        win32::pump_messages();
    }
    void TearDown() override {
        release_keys();
        grid.DestroyWindow();
        grid.Init(nullptr);
        DestroyWindow(parent);
        win32::pump_messages();
    }

    CDrawArea* area(int col, int row) const { return cells[row - 1][col - 1]->GetDrawArea(); }
    CShape* shape(int col, int row, int index) const {
        CShapeManager* m = area(col, row)->GetShapeManager();
        return index == 0 ? m->get_first() : m->get_last();
    }
    // A logical point of a cell in the grid's client pixels.
    static POINT client(int col, int row, POINT logical) {
        return POINT{title_width + (col - 1) * cell_width + logical.x,
                     title_height + (row - 1) * cell_height + logical.y};
    }
    static POINT centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
    static POINT on_shape(int col, int row, int index) {
        return client(col, row, centre(index == 0 ? left_shape : right_shape));
    }
    // The selection of each cell, row by row: "L" left shape, "R" right shape, "-" none.
    std::string selection() const {
        std::string out;
        for (int row = 1; row <= 2; ++row)
            for (int col = 1; col <= 2; ++col) {
                std::string cell;
                if (area(col, row)->IsSelected(shape(col, row, 0)))
                    cell += "L";
                if (area(col, row)->IsSelected(shape(col, row, 1)))
                    cell += "R";
                out += (cell.empty() ? "-" : cell) + (col == 2 && row == 1 ? " | " : col == 1 ? " " : "");
            }
        return out;
    }
    void click(POINT p) {
        win32::inject_click(p.x, p.y);
        win32::pump_messages();
    }
    void press(POINT p) {
        win32::inject_mouse_button(p.x, p.y, win32::Button::left, true);
        win32::pump_messages();
    }
    void move(POINT p) {
        win32::inject_mouse_move(p.x, p.y);
        win32::pump_messages();
    }
    void release(POINT p) {
        win32::inject_mouse_button(p.x, p.y, win32::Button::left, false);
        win32::pump_messages();
    }
    void hold(UINT key) {
        win32::inject_key(key, true);
        held.push_back(key);
        win32::pump_messages();
    }
    void release_keys() {
        for (UINT key : held)
            win32::inject_key(key, false);
        held.clear();
        win32::pump_messages();
    }
    void key(UINT k) {
        win32::inject_key(k, true);
        win32::inject_key(k, false);
        win32::pump_messages();
    }
    // Tab as the program's message loop gives it: the grid sees it before it is dispatched.
    bool tab() {
        MSG msg{grid.m_hWnd, WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
        return grid.PreTranslateMessage(&msg) != FALSE;
    }
    // Makes a cell current as a first click on it does.
    void make_current(int col, int row) { click(client(col, row, POINT{140, 90})); }

    HWND parent = nullptr;
    CReportGrid grid{nullptr};
    CVQXYItemFactory factory;
    CGraphicItem* cells[2][2] = {};
    std::vector<UINT> held;
};

TEST(ReportEditor, ItsPanesAreReportGridsOverXYFactories) {
    HWND parent = make_report_parent();
    {
        CReportEditorCtrl control(nullptr);
        ASSERT_TRUE(control.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 200}, CWnd::FromHandle(parent), 7));
        auto* pane = dynamic_cast<CReportGrid*>(control.GetPaneGrid(0, 0));
        ASSERT_NE(pane, nullptr);
        EXPECT_NE(pane->GetPointerTool(), nullptr) << "the pointer comes with the grid's window";
        EXPECT_EQ(pane->GetHeaderRowsNo(), 0);
        EXPECT_TRUE(pane->HasGridLines()) << "lines part the layout's bands and columns";
        ASSERT_NE(control.GetXYFactory(0, 0), nullptr);
        EXPECT_EQ(pane->GetFactory(), control.GetXYFactory(0, 0));
    }
    DestroyWindow(parent);
}

TEST_F(ReportGrid, AreasAreFoundByPointAndNeighboursStopAtTheTitlesAndTheEdge) {
    const std::vector<CDrawArea*> areas = grid.GetAreas();
    ASSERT_EQ(areas.size(), 4u);
    EXPECT_EQ(areas[1], area(2, 1)) << "row by row";
    EXPECT_EQ(areas[2], area(1, 2));
    EXPECT_EQ(grid.area_at(on_shape(2, 2, 0).x, on_shape(2, 2, 0).y), area(2, 2));
    EXPECT_EQ(grid.area_at(10, 10), nullptr) << "the title cell shows no drawing";
    struct Case {
        const char* what;
        int col, row;
        bool next;
        CDrawArea* expected;
    } cases[] = {
        {"down from the first row", 1, 1, true, area(1, 2)},
        {"up from the second row", 2, 2, false, area(2, 1)},
        {"up from the first row meets the title row", 1, 1, false, nullptr},
        {"down from the last row meets the edge", 2, 2, true, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(grid.neighbour_area(area(c.col, c.row), c.next), c.expected) << c.what;
}

TEST_F(ReportGrid, APressGoesNowhereUntilACellIsCurrent) {
    click(on_shape(1, 1, 0));
    EXPECT_EQ(selection(), "- - | - -");
    EXPECT_EQ(grid.GetCurrentItem(), cells[0][0]) << "the release makes the cell current";
    // Away from the first click, which a second one there would make a double click.
    click(client(1, 1, POINT{left_shape.left + 4, left_shape.top + 4}));
    EXPECT_EQ(selection(), "L - | - -");
}

TEST_F(ReportGrid, APressSelectsAcrossCellsAndCtrlUnselects) {
    make_current(1, 1);
    struct Case {
        const char* what;
        POINT at;
        UINT modifier;
        const char* expected;
    } cases[] = {
        {"a shape of the first cell", on_shape(1, 1, 0), 0, "L - | - -"},
        {"a shape of a second cell clears the first", on_shape(2, 1, 1), 0, "- R | - -"},
        {"Shift adds in the same cell", on_shape(2, 1, 0), VK_SHIFT, "- LR | - -"},
        {"Shift adds from another cell", on_shape(1, 2, 0), VK_SHIFT, "- LR | L -"},
        {"Ctrl on a selected shape unselects it", on_shape(2, 1, 1), VK_CONTROL, "- L | L -"},
        {"a plain press on an unselected shape clears the rest", on_shape(2, 2, 1), 0, "- - | - R"},
        {"Ctrl on an unselected shape selects it alone", on_shape(1, 2, 1), VK_CONTROL, "- - | R -"},
    };
    for (const Case& c : cases) {
        if (c.modifier != 0)
            hold(c.modifier);
        click(c.at);
        release_keys();
        EXPECT_EQ(selection(), c.expected) << c.what;
    }
}

TEST_F(ReportGrid, APressOnAnEmptyPlaceClearsEveryCellAndItsBandSelectsAcrossCells) {
    make_current(1, 1);
    area(1, 1)->SelectShape(shape(1, 1, 0));
    area(2, 2)->SelectShape(shape(2, 2, 1));
    const POINT start = client(1, 1, POINT{60, 5});
    press(start);
    EXPECT_EQ(selection(), "- - | - -") << "every cell's selection went";
    EXPECT_TRUE(grid.GetPointerTool()->IsBanding());
    // Down and right across the border of the two upper cells, round the right shape of the first and
    // the left shape of the second.
    const POINT end = client(2, 1, POINT{45, 45});
    move(client(1, 1, POINT{140, 60}));
    move(end);
    EXPECT_EQ(grid.GetPointerTool()->GetBandEnd().x, end.x);
    release(end);
    EXPECT_FALSE(grid.GetPointerTool()->IsBanding());
    EXPECT_EQ(selection(), "R L | - -");
    EXPECT_EQ(::GetCapture(), nullptr) << "the grid lets the mouse go";
}

TEST_F(ReportGrid, TheShapeUnderTheMouseIsHighlightedInOneCellOnly) {
    // The highlighted shape of each cell, row by row: "L", "R" or "-".
    const auto highlights = [&] {
        std::string out;
        for (CDrawArea* a : grid.GetAreas()) {
            const CShape* lit = a->GetHiLightedFig();
            const CShape* first = a->GetShapeManager()->get_first();
            out += lit == nullptr ? "-" : lit == first ? "L" : "R";
        }
        return out;
    };
    struct Case {
        const char* what;
        POINT at;
        const char* expected;
    } cases[] = {
        {"over a shape", on_shape(1, 1, 0), "L---"},
        {"over a shape of another cell", on_shape(2, 2, 1), "---R"},
        {"over an empty place of that cell", client(2, 2, POINT{60, 80}), "----"},
        {"back over a shape", on_shape(2, 1, 1), "-R--"},
        {"over the title cell nothing changes", POINT{10, 10}, "-R--"},
    };
    for (const Case& c : cases) {
        move(c.at);
        EXPECT_EQ(highlights(), c.expected) << c.what;
    }
}

TEST_F(ReportGrid, TheBandIsDrawnInvertedAndTakenAwayAsItMoves) {
    make_current(1, 1);
    // Dark pixels on the window along a horizontal or vertical run of client pixels.
    const auto dark_between = [&](POINT from, POINT to) {
        HDC dc = ::GetDC(grid.m_hWnd);
        int dark = 0;
        for (int x = from.x; x <= to.x; ++x)
            for (int y = from.y; y <= to.y; ++y)
                if (GetRValue(::GetPixel(dc, x, y)) < 0x80)
                    ++dark;
        ::ReleaseDC(grid.m_hWnd, dc);
        return dark;
    };
    // Below the rectangles the cell is blank.
    const POINT start = client(1, 1, POINT{20, 55});
    const POINT wide = client(1, 1, POINT{120, 90});
    const POINT narrow = client(1, 1, POINT{90, 80});
    press(start);
    move(wide);
    EXPECT_GT(dark_between(POINT{start.x + 1, start.y}, POINT{wide.x - 1, start.y}), 10)
        << "the top edge shows";
    EXPECT_GT(dark_between(POINT{wide.x, start.y + 1}, POINT{wide.x, wide.y - 1}), 5)
        << "the right edge shows";
    move(narrow);
    EXPECT_EQ(dark_between(POINT{narrow.x + 1, start.y}, POINT{wide.x, start.y}), 0)
        << "the old top edge beyond the new band went";
    EXPECT_EQ(dark_between(POINT{wide.x, start.y + 1}, POINT{wide.x, wide.y}), 0)
        << "the old right edge went";
    EXPECT_GT(dark_between(POINT{narrow.x, start.y + 1}, POINT{narrow.x, narrow.y - 1}), 5);
    release(narrow);
    EXPECT_EQ(dark_between(POINT{start.x, start.y}, POINT{narrow.x, narrow.y}), 0)
        << "no band after the release";
}

TEST_F(ReportGrid, DraggingTheSelectionMovesTheShapesOfEveryCell) {
    make_current(1, 1);
    area(1, 1)->SelectShape(shape(1, 1, 0));
    area(2, 2)->SelectShape(shape(2, 2, 1));
    const POINT from = on_shape(1, 1, 0);
    win32::inject_mouse_button(from.x, from.y, win32::Button::left, true);
    win32::inject_mouse_move(from.x + 5, from.y + 3);
    win32::inject_mouse_move(from.x + 12, from.y + 7);
    win32::inject_mouse_button(from.x + 12, from.y + 7, win32::Button::left, false);
    win32::pump_messages();
    const RECT moved_left = shape(1, 1, 0)->GetRect(area(1, 1));
    const RECT moved_right = shape(2, 2, 1)->GetRect(area(2, 2));
    EXPECT_EQ(moved_left.left, left_shape.left + 12);
    EXPECT_EQ(moved_left.top, left_shape.top + 7);
    EXPECT_EQ(moved_right.left, right_shape.left + 12) << "the other cell's selected shape moved along";
    EXPECT_EQ(shape(2, 1, 0)->GetRect(area(2, 1)).left, left_shape.left) << "unselected shapes stay";
    EXPECT_EQ(selection(), "L - | - R");
}

TEST_F(ReportGrid, APressOnAnUnselectedShapeSelectsItAndDragsItInTheSamePress) {
    make_current(1, 1);
    area(2, 2)->SelectShape(shape(2, 2, 1));
    const POINT from = on_shape(2, 1, 0);
    win32::inject_mouse_button(from.x, from.y, win32::Button::left, true);
    win32::inject_mouse_move(from.x + 6, from.y + 4);
    win32::inject_mouse_move(from.x + 9, from.y + 5);
    win32::inject_mouse_button(from.x + 9, from.y + 5, win32::Button::left, false);
    win32::pump_messages();
    EXPECT_EQ(selection(), "- L | - -") << "the press selected the shape alone";
    const RECT moved = shape(2, 1, 0)->GetRect(area(2, 1));
    EXPECT_EQ(moved.left, left_shape.left + 9);
    EXPECT_EQ(moved.top, left_shape.top + 5);
    EXPECT_EQ(shape(2, 2, 1)->GetRect(area(2, 2)).left, right_shape.left) << "the cleared selection stays";

    // A shape that cannot be tracked is selected by the press and stays where it is.
    shape(1, 2, 0)->SetShapeFlags(shape_flags::not_trackable, true);
    const POINT fixed = on_shape(1, 2, 0);
    win32::inject_mouse_button(fixed.x, fixed.y, win32::Button::left, true);
    win32::inject_mouse_move(fixed.x + 9, fixed.y + 5);
    win32::inject_mouse_button(fixed.x + 9, fixed.y + 5, win32::Button::left, false);
    win32::pump_messages();
    EXPECT_EQ(selection(), "- - | L -");
    EXPECT_EQ(shape(1, 2, 0)->GetRect(area(1, 2)).left, left_shape.left);
}

TEST_F(ReportGrid, AnotherToolOfTheCurrentCellGetsThePressAndThePointerStaysOut) {
    CGraphicsManager* manager = Graph_resources::get_instance()->m_pGraphicsManager;
    manager->AddTool(std::make_unique<Counting_tool>());
    auto* tool = dynamic_cast<Counting_tool*>(manager->GetTool(Counting_tool::id));
    ASSERT_NE(tool, nullptr);
    tool->presses = 0;
    make_current(1, 1);
    ASSERT_TRUE(area(1, 1)->force_select_tool(Counting_tool::id));
    area(1, 1)->SelectShape(shape(1, 1, 0));
    click(client(1, 1, POINT{60, 70}));
    EXPECT_EQ(tool->presses, 1);
    EXPECT_EQ(tool->last_convert, 1) << "client pixels, for the tool to convert";
    EXPECT_EQ(tool->last_area, area(1, 1));
    EXPECT_FALSE(grid.GetPointerTool()->IsBanding());
    EXPECT_EQ(selection(), "L - | - -") << "the pointer's press would have cleared it";
    area(1, 1)->force_select_tool(CDrawArea::pointer_tool_id);
}

TEST_F(ReportGrid, TabWalksShapesThenTheCellsOfTheSameColumn) {
    make_current(1, 1);
    struct Case {
        const char* what;
        int col, row, index; // the shape selected before
        bool back;
        const char* expected;
    } cases[] = {
        {"to the next shape of the cell", 1, 1, 0, false, "R - | - -"},
        {"from the last shape to the first of the cell below", 1, 1, 1, false, "- - | L -"},
        {"back from the first shape to the last of the cell above", 2, 2, 0, true, "- R | - -"},
        {"at the last row the selection only clears", 2, 2, 1, false, "- - | - -"},
        {"back at the first row the selection only clears", 1, 1, 0, true, "- - | - -"},
    };
    for (const Case& c : cases) {
        for (CDrawArea* a : grid.GetAreas())
            a->UnselectAll();
        area(c.col, c.row)->SelectShape(shape(c.col, c.row, c.index));
        if (c.back)
            hold(VK_SHIFT);
        EXPECT_TRUE(tab()) << c.what << ": Tab is the grid's";
        release_keys();
        EXPECT_EQ(selection(), c.expected) << c.what;
    }
    for (CDrawArea* a : grid.GetAreas())
        a->UnselectAll();
    EXPECT_FALSE(tab()) << "without a selection the grid's base decides";
}

TEST_F(ReportGrid, WhileAScriptRunsTheGridIsPaintedAtOnceAllTheSame) {
    make_current(1, 1);
    area(1, 1)->SelectShape(shape(1, 1, 1));
    // A script running on the thread defers painting into one update request per window.
    int script_context = 0;
    thread_heap()->vm = &script_context;
    EXPECT_TRUE(tab());
    grid.RepaintGrid();
    const bool pending = grid.HasPendingUpdate();
    const bool queued =
        thread_update_requests()->find(static_cast<User_assistance_interface*>(&grid)) != nullptr;
    thread_heap()->vm = nullptr;
    EXPECT_EQ(selection(), "- - | L -");
    EXPECT_FALSE(pending) << "the grid's damage was painted";
    EXPECT_FALSE(queued) << "its request was taken and carried out";
}

TEST_F(ReportGrid, CopyAndCutTakeTheShapesOfOneCellOnly) {
    make_current(1, 1);
    ::OpenClipboard(nullptr);
    ::EmptyClipboard();
    ::CloseClipboard();
    area(1, 1)->SelectShape(shape(1, 1, 0));
    area(2, 1)->SelectShape(shape(2, 1, 0));
    hold(VK_CONTROL);
    key('C');
    release_keys();
    EXPECT_FALSE(CEntityGraphicClipboadUtil::CanPaste()) << "two cells with a selection copy nothing";
    area(2, 1)->UnselectAll();
    hold(VK_CONTROL);
    key('C');
    release_keys();
    EXPECT_TRUE(CEntityGraphicClipboadUtil::CanPaste());
    // The paste lands in the current cell.
    make_current(2, 2);
    hold(VK_CONTROL);
    key('V');
    release_keys();
    EXPECT_EQ(area(2, 2)->GetShapeManager()->GetShapeCount(), 3);

    // Shift+Delete cuts: with two cells selected it neither copies nor deletes anything.
    for (CDrawArea* a : grid.GetAreas())
        a->UnselectAll();
    area(1, 2)->SelectShape(shape(1, 2, 0));
    area(2, 1)->SelectShape(shape(2, 1, 1));
    hold(VK_SHIFT);
    key(VK_DELETE);
    release_keys();
    EXPECT_EQ(area(1, 2)->GetShapeManager()->GetShapeCount(), 2);
    EXPECT_EQ(area(2, 1)->GetShapeManager()->GetShapeCount(), 2);
    area(2, 1)->UnselectAll();
    hold(VK_SHIFT);
    key(VK_DELETE);
    release_keys();
    EXPECT_EQ(area(1, 2)->GetShapeManager()->GetShapeCount(), 1) << "one cell's selection is cut";
    std::vector<Shape_clip_record> records;
    ::OpenClipboard(nullptr);
    const UINT format = ::RegisterClipboardFormatA(CEntityGraphicClipboadUtil::format_name);
    HANDLE data = ::GetClipboardData(format);
    const char* text = data != nullptr ? static_cast<const char*>(::GlobalLock(data)) : nullptr;
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(CEntityGraphicClipboadUtil::Decode(text, records));
    ::GlobalUnlock(data);
    ::CloseClipboard();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].rect.left, left_shape.left);
}

TEST_F(ReportGrid, EscapeAndCtrlAPublishTheSelectionAndDeleteDoesNot) {
    make_current(1, 1);
    EXPECT_EQ(grid.GetServer(0), cells[0][0]) << "nothing selected: the grid shows the current cell";
    hold(VK_CONTROL);
    key('A');
    release_keys();
    EXPECT_EQ(grid.selection_count(), 8);
    CFitServer* published = grid.GetSelectionServer();
    ASSERT_NE(published, nullptr);
    EXPECT_EQ(grid.GetServer(0), published);
    EXPECT_EQ(published->GetServer(3), area(2, 2)) << "every area with a selection, in order";

    area(1, 1)->UnselectAll();
    area(2, 1)->UnselectAll();
    area(1, 2)->UnselectAll();
    key(VK_DELETE);
    EXPECT_EQ(area(2, 2)->GetShapeManager()->GetShapeCount(), 0);
    EXPECT_EQ(area(1, 1)->GetShapeManager()->GetShapeCount(), 2);
    EXPECT_EQ(grid.GetSelectionServer(), published) << "Delete leaves what is published";

    area(1, 1)->SelectShape(shape(1, 1, 0));
    key(VK_ESCAPE);
    EXPECT_EQ(grid.selection_count(), 0);
    EXPECT_EQ(grid.GetServer(0), cells[0][0]) << "Escape publishes the current cell again";

    // The keypad's 1 shares its code with a small a; it selects nothing.
    hold(VK_CONTROL);
    key(VK_NUMPAD0 + 1);
    release_keys();
    EXPECT_EQ(grid.selection_count(), 0);

    // A busy program reads Ctrl+A after Ctrl is up again: the key's own moment counts.
    for (const auto& [k, down] : {std::pair{VK_CONTROL, true}, {UINT('A'), true}, {UINT('A'), false},
                                  {VK_CONTROL, false}})
        win32::inject_key(k, down);
    win32::pump_messages();
    EXPECT_EQ(grid.selection_count(), 6) << "Ctrl+A read late selects every shape left";
    key(VK_ESCAPE);

    area(1, 2)->SelectShape(shape(1, 2, 0));
    key('A');
    EXPECT_EQ(grid.selection_count(), 1) << "A alone selects nothing more";
    EXPECT_NE(grid.GetSelectionServer(), nullptr);
    EXPECT_EQ(grid.GetSelectionServer()->GetServer(0), area(1, 2)) << "but publishes the selection";
}

CBaseGrid* report_test_properties_asked = nullptr;

TEST_F(ReportGrid, TheContextMenuAsksForThePropertiesSheet) {
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    CBaseGrid::SetPropertiesHandler([](CBaseGrid* asking) { report_test_properties_asked = asking; });
    grid.BuildContextMenu(&menu, POINT{60, 60});
    ASSERT_EQ(menu.GetMenuItemCount(), 1);
    CString text;
    menu.GetMenuString(0, text, MF_BYPOSITION);
    EXPECT_STREQ(static_cast<const char*>(text), "Proprietà");
    EXPECT_TRUE(grid.OnCommand(CBaseGrid::properties_command));
    CBaseGrid::SetPropertiesHandler(nullptr);
    EXPECT_EQ(report_test_properties_asked, &grid);
}

} // namespace
