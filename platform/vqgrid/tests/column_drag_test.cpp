// Moving columns with the mouse: a title pressed and dragged past the no-drag radius moves its
// column between two others or out of the grid; a press that stays put is a click on the title.
#include "grid_fixture.h"

#include "mfc/afx_gdi.h"
#include "win32/win32_gdi.h"

#include <string>
#include <vector>

using gridtest::make_parent;

namespace {

// Four 60-pixel columns "A" to "D", "A" fixed; records what the grid tells it.
class Column_drag_factory : public CVQSampleItemFactory {
public:
    Column_drag_factory() {
        for (const char* name : {"A", "B", "C", "D"})
            AddColumn(Grid_column{name, name, 60, true, name[0] == 'A'});
        for (int r = 0; r < 6; ++r) {
            RowInfo* info = AddRowInfo();
            for (int c = 0; c < 4; ++c)
                info->m_texts[c] = std::string(1, static_cast<char>('a' + c)) + std::to_string(r);
        }
    }
    void ColumnMovedOnPlaceOf(int moved, int target) override { moves.push_back({moved, target}); }
    bool ColumnDragOut(int shown) override {
        dragged_out.push_back(shown);
        return CVQSampleItemFactory::ColumnDragOut(shown);
    }
    void OnHeaderClick(int shown) override { clicks.push_back(shown); }
    bool IsStopColumn() const override { return stop; }

    std::string Order() const {
        std::string out;
        for (int s = 0; s < GetShownColsNumber(); ++s)
            out += GetColumn(ColumnsShownToAll(s))->name;
        return out;
    }

    std::vector<std::pair<int, int>> moves;
    std::vector<int> dragged_out;
    std::vector<int> clicks;
    bool stop = true;
};

class ColumnDrag : public ::testing::Test {
protected:
    void SetUp() override {
        parent = make_parent(300, 200);
        grid = std::make_unique<CVQClassicGrid>();
        ASSERT_TRUE(grid->Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 200}, CWnd::FromHandle(parent), 1));
        grid->SetRowSize(-1, 20);
        grid->Init(&factory);
    }
    void TearDown() override {
        grid.reset();
        if (parent)
            DestroyWindow(parent);
    }
    void send(UINT message, int x, int y, UINT flags = 0) {
        SendMessageA(grid->m_hWnd, message, flags, MAKELPARAM(x, y));
    }
    // Presses the title of a shown column, moves through `path` and releases at the last point.
    void drag(int shown, std::vector<POINT> path) {
        send(WM_LBUTTONDOWN, grid->ColToX(shown) + 30, 5, MK_LBUTTON);
        for (const POINT& p : path)
            send(WM_MOUSEMOVE, p.x, p.y, MK_LBUTTON);
        send(WM_LBUTTONUP, path.back().x, path.back().y);
    }

    HWND parent = nullptr;
    Column_drag_factory factory;
    std::unique_ptr<CVQClassicGrid> grid;
};

TEST_F(ColumnDrag, ATitleDroppedBetweenColumnsTakesThatPlace) {
    struct Case {
        int shown;
        int x; // where the drag ends on the title row
        const char* order;
        int target; // -1: no move told
    } cases[] = {
        {1, 230, "ACDB", 3},  // right half of the last column: after it
        {3, 70, "ADBC", 1},   // left half of B: before it
        {2, 5, "ACBD", 1},    // over the fixed column: just after it
        {1, 400, "ACDB", 3},  // right of every column, beside the window: the end
        {2, 150, "ABCD", -1}, // its own place
        {1, 130, "ABCD", -1}, // the slot right after itself is its own place too
    };
    for (const Case& c : cases) {
        Column_drag_factory fresh;
        grid->Init(&fresh);
        send(WM_LBUTTONDOWN, grid->ColToX(c.shown) + 30, 5, MK_LBUTTON);
        send(WM_MOUSEMOVE, grid->ColToX(c.shown) + 40, 5, MK_LBUTTON);
        send(WM_MOUSEMOVE, c.x, 8, MK_LBUTTON);
        send(WM_LBUTTONUP, c.x, 8);
        EXPECT_EQ(fresh.Order(), c.order) << "column " << c.shown << " to x " << c.x;
        if (c.target < 0)
            EXPECT_TRUE(fresh.moves.empty()) << "column " << c.shown << " to x " << c.x;
        else
            EXPECT_EQ(fresh.moves, (std::vector<std::pair<int, int>>{{c.shown, c.target}}));
        EXPECT_TRUE(fresh.clicks.empty()) << "a drag is no click";
        EXPECT_EQ(grid->GetDraggedColumn(), -1);
        grid->Init(nullptr);
    }
    grid->Init(&factory);
}

TEST_F(ColumnDrag, APressThatStaysInsideTheRadiusOrOnAFixedColumnIsAClick) {
    grid->SetColumnDragRadius(6);
    drag(1, {POINT{grid->ColToX(1) + 36, 9}});
    drag(0, {POINT{200, 5}});
    EXPECT_EQ(factory.Order(), "ABCD");
    EXPECT_TRUE(factory.moves.empty());
    EXPECT_EQ(factory.clicks, (std::vector<int>{1, 0}));
    // The cells under the titles still show their own columns after a move.
    drag(3, {POINT{100, 5}, POINT{70, 5}});
    EXPECT_EQ(factory.Order(), "ADBC");
    EXPECT_EQ(grid->GetGridItem(1, 1)->GetItemText(), "d0");
}

TEST_F(ColumnDrag, ReleasedAboveOrBelowTheWindowTheColumnLeavesTheGrid) {
    drag(2, {POINT{150, 5}, POINT{150, -40}});
    EXPECT_EQ(factory.dragged_out, std::vector<int>{2});
    EXPECT_EQ(factory.Order(), "ABD");
    EXPECT_EQ(grid->GetGridItem(2, 1)->GetItemText(), "d0");
    drag(1, {POINT{100, 5}, POINT{100, 260}});
    EXPECT_EQ(factory.Order(), "AD");
    // The last shown column that may go stays, the fixed one never moves.
    drag(1, {POINT{100, 5}, POINT{100, -10}});
    EXPECT_EQ(factory.Order(), "A");
    drag(0, {POINT{100, 5}, POINT{100, -10}});
    EXPECT_EQ(factory.Order(), "A");
    EXPECT_EQ(factory.dragged_out.size(), 3U);
}

TEST_F(ColumnDrag, EscapeOrALostCaptureDropsNothing) {
    send(WM_LBUTTONDOWN, 100, 5, MK_LBUTTON);
    send(WM_MOUSEMOVE, 230, 5, MK_LBUTTON);
    ASSERT_EQ(grid->GetDraggedColumn(), 1);
    EXPECT_EQ(grid->GetColumnDropSlot(), 4);
    SendMessageA(grid->m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(grid->GetDraggedColumn(), -1);
    send(WM_LBUTTONUP, 230, 5);

    send(WM_LBUTTONDOWN, 100, 5, MK_LBUTTON);
    send(WM_MOUSEMOVE, 230, 5, MK_LBUTTON);
    ReleaseCapture();
    send(WM_LBUTTONUP, 230, 5);
    EXPECT_EQ(factory.Order(), "ABCD");
    EXPECT_TRUE(factory.moves.empty());
    EXPECT_TRUE(factory.clicks.empty());
}

TEST_F(ColumnDrag, TheDraggedTitleAndTheInsertionMarkArePainted) {
    send(WM_LBUTTONDOWN, 90, 5, MK_LBUTTON);
    send(WM_MOUSEMOVE, 200, 5, MK_LBUTTON); // over D's left half: before D, at x 180
    ASSERT_EQ(grid->GetColumnDropSlot(), 3);
    CDC* back = grid->get_back_buffer();
    ASSERT_NE(back, nullptr);
    grid->DrawGrid(back);
    HDC hdc = back->GetSafeHdc();
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT) & 0xFFFFFF;
    EXPECT_EQ(GetPixel(hdc, 180, 10), highlight) << "the mark between C and D";
    // The image follows the pointer, grabbed where the title was pressed (30 from its left).
    EXPECT_EQ(GetPixel(hdc, 200 - 30, 2), highlight) << "the image's frame";
    EXPECT_NE(GetPixel(hdc, 200 - 30, 30), highlight) << "only the title row";
    send(WM_LBUTTONUP, 200, 5);
    grid->DrawGrid(back);
    EXPECT_NE(GetPixel(hdc, 180, 10), highlight);
}

TEST_F(ColumnDrag, WithoutAStopColumnTheFocusGoesOnIntoTheNextRow) {
    struct Case {
        bool stop;
        int from_col;
        long from_row;
        UINT key;
        int col;
        long row;
    } cases[] = {
        {true, 3, 0, VK_RIGHT, 3, 0}, {false, 3, 0, VK_RIGHT, 0, 1}, {false, 3, 0, VK_TAB, 0, 1},
        {false, 0, 2, VK_LEFT, 3, 1}, {false, 0, 0, VK_LEFT, 0, 0},  {false, 3, 5, VK_RIGHT, 3, 5},
    };
    for (const Case& c : cases) {
        factory.stop = c.stop;
        ASSERT_TRUE(grid->SetFocusToData(c.from_col, c.from_row));
        SendMessageA(grid->m_hWnd, WM_KEYDOWN, c.key, 0);
        EXPECT_EQ(grid->GetFocusShownCol(), c.col) << c.from_col << "," << c.from_row << " key " << c.key;
        EXPECT_EQ(grid->GetFocusDataRow(), c.row) << c.from_col << "," << c.from_row << " key " << c.key;
    }
}

} // namespace
