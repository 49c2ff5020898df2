// The grid engine over a sample factory: row numbering, the layout pass, item reuse, focus, keys,
// selection, clipboard, in-place edits and painting.
#include "grid_fixture.h"

#include "vqgrid/CVQTextObject.h"
#include "vqgrid/cell_binding.h"

#include "mfc/afx_gdi.h"
#include "mfc/afx_menu.h"
#include "win32/ctl_common.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_dialogs.h"
#include "win32/win32_gdi.h"
#include "win32/win32_menus.h"

using gridtest::make_parent;

namespace {

// A sample factory that counts what the grid asks of it.
class Counting_factory : public CVQSampleItemFactory {
public:
    explicit Counting_factory(int rows, int cols = 2) {
        InitCustomColumns(cols, 0);
        for (int r = 0; r < rows; ++r) {
            RowInfo* info = AddRowInfo();
            for (int c = 0; c < cols; ++c)
                info->m_texts[c] = std::string(1, static_cast<char>('a' + c)) + std::to_string(r);
        }
    }
    CVQGridItem* GetItem(int shown, long row) override {
        ++made;
        return CVQSampleItemFactory::GetItem(shown, row);
    }
    bool UpdateItem(CVQGridItem* item, int shown, long row) override {
        ++reused;
        return CVQSampleItemFactory::UpdateItem(item, shown, row);
    }
    void FreeItem(CVQGridItem* item) override {
        ++freed;
        CVQSampleItemFactory::FreeItem(item);
    }
    int made = 0;
    int reused = 0;
    int freed = 0;
};

// A grid that records its pass hooks and may start a re-read from inside one.
class Hooked_grid : public CVQClassicGrid {
public:
    void OnStartSizesCalculating() override { ++starts; }
    void OnEndCalculating() override {
        ++ends;
        if (reread_inside)
            RereadRows(-1, 1, 1);
    }
    void OnBeginScrollDown() override { events.push_back("down"); }
    void OnBeginScrollPageDown() override { events.push_back("page-down"); }
    int starts = 0;
    int ends = 0;
    bool reread_inside = false;
    std::vector<std::string> events;
};

class SampleGrid : public ::testing::Test {
protected:
    void make(int rows, int height, int header = 1, int footer = 0) {
        parent = make_parent(300, height);
        factory = std::make_unique<Counting_factory>(rows);
        grid = std::make_unique<Hooked_grid>();
        ASSERT_TRUE(grid->Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL, RECT{0, 0, 300, height},
                                 CWnd::FromHandle(parent), 1));
        grid->SetRowSize(-1, 20);
        grid->SetHeaderRowsNo(header);
        grid->SetFooterRowsNo(footer);
        grid->Init(factory.get());
    }
    void TearDown() override {
        grid.reset();
        factory.reset();
        if (parent)
            DestroyWindow(parent);
    }
    void key(UINT vk) { SendMessageA(grid->m_hWnd, WM_KEYDOWN, vk, 0); }
    void click(int x, int y, UINT flags = 0) {
        SendMessageA(grid->m_hWnd, WM_LBUTTONDOWN, flags, MAKELPARAM(x, y));
        SendMessageA(grid->m_hWnd, WM_LBUTTONUP, flags, MAKELPARAM(x, y));
    }

    HWND parent = nullptr;
    std::unique_ptr<Counting_factory> factory;
    std::unique_ptr<Hooked_grid> grid;
};

TEST_F(SampleGrid, HeaderAndFooterRowsAreNumberedAroundTheData) {
    make(7, 400, 3, 1);
    ASSERT_EQ(grid->GetRowNo(), 10);
    struct Case {
        int row;
        int cls;
        long data;
    } cases[] = {
        {0, CVQGrid::row_header, -1}, {1, CVQGrid::row_header, -1}, {2, CVQGrid::row_item, 0},
        {8, CVQGrid::row_item, 6},    {9, CVQGrid::row_footer, -1}, {10, CVQGrid::row_none, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(grid->GetRowClass(c.row), c.cls) << "row " << c.row;
        EXPECT_EQ(grid->GridRowToDataRow(c.row), c.data) << "row " << c.row;
    }
    // The footer sits at the bottom of the client area, the data under the two header rows.
    EXPECT_EQ(grid->RowToY(9), 400 - 20);
    EXPECT_EQ(grid->RowToY(2), 40);
}

TEST_F(SampleGrid, ANavigationViewerWhoseWindowWentCountsAsNone) {
    make(3, 100);
    EXPECT_EQ(grid->GetNavigationViewer(), nullptr);
    HWND viewer = make_parent(50, 50);
    grid->SetNavigationViewer(viewer);
    EXPECT_EQ(grid->GetNavigationViewer(), viewer);
    DestroyWindow(viewer);
    EXPECT_EQ(grid->GetNavigationViewer(), nullptr);
}

TEST_F(SampleGrid, FootersNeverTakeTheTitleRow) {
    make(3, 200, 2, 5);
    EXPECT_EQ(grid->GetFooterRowsNo(), 1);
    EXPECT_EQ(grid->GetRowClass(0), CVQGrid::row_header);
    ASSERT_NE(grid->GetGridItem(0, 0), nullptr);
    EXPECT_STREQ(grid->GetGridItem(0, 0)->GetClassName(), "CVQHeaderRowGridItem");
    grid->SetHeaderRowsNo(1);
    EXPECT_EQ(grid->GetFooterRowsNo(), 0);
}

// A factory that gives every special row cells naming their row, and may refuse to update them.
class Special_factory : public Counting_factory {
public:
    Special_factory() : Counting_factory(4) {}
    CVQGridItem* CreateSpecialRowItem(int shown, int special) override {
        if (special == 0)
            return Counting_factory::CreateSpecialRowItem(shown, special);
        ++specials_made;
        auto* cell =
            new CVQTextGridItem(nullptr, RECT{}, "s" + std::to_string(special) + "c" + std::to_string(shown));
        cell->SetEditable(true);
        return cell;
    }
    bool UpdateSpecialRowItem(CVQGridItem*, int, int special) override {
        specials_updated += special != 0;
        return special != refused;
    }
    int specials_made = 0;
    int specials_updated = 0;
    int refused = -1;
};

TEST_F(SampleGrid, SpecialRowsGetTheirFactorysCellsAndReadAgainOnReread) {
    parent = make_parent(300, 300);
    Special_factory special;
    grid = std::make_unique<Hooked_grid>();
    ASSERT_TRUE(grid->Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 300}, CWnd::FromHandle(parent), 1));
    grid->SetRowSize(-1, 20);
    grid->SetHeaderRowsNo(4); // the title row, two upper rows and one footer
    grid->SetFooterRowsNo(1);
    grid->Init(&special);
    const int footer = grid->GetRowNo() - 1;
    struct Case {
        int row;
        const char* text;
    } cases[] = {{1, "s1c0"}, {2, "s2c0"}, {footer, "s3c0"}};
    for (const Case& c : cases) {
        ASSERT_NE(grid->GetGridItem(0, c.row), nullptr) << c.row;
        EXPECT_EQ(grid->GetGridItem(0, c.row)->GetItemText(), c.text) << c.row;
        EXPECT_EQ(grid->GetGridItem(1, c.row)->GetItemText(), std::string(c.text, 3) + "1") << c.row;
    }
    EXPECT_STREQ(grid->GetGridItem(0, 0)->GetClassName(), "CVQHeaderRowGridItem");
    EXPECT_EQ(special.specials_made, 6);
    // A reread asks the cells to read again; a cell its factory refuses is made anew.
    special.refused = 3;
    CVQGridItem* upper = grid->GetGridItem(0, 1);
    grid->RereadRows(-1, 1, 1);
    EXPECT_EQ(grid->GetGridItem(0, 1), upper);
    EXPECT_EQ(special.specials_made, 8);
    EXPECT_EQ(special.specials_updated, 6);
    // A double click on a footer cell edits it.
    const RECT r = grid->GetGridItem(1, footer)->GetRect();
    SendMessageA(grid->m_hWnd, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(r.left + 5, r.top + 5));
    ASSERT_NE(CVQTextObject::GetActiveEdit(), nullptr);
    CVQTextObject::GetActiveEdit()->EndEdit(false);
    grid.reset();
}

TEST_F(SampleGrid, FactoryAndGridLetGoOfEachOther) {
    make(20, 210);
    const std::size_t live = CVQGridItem::GetLiveItemCount();
    ASSERT_GT(grid->GetLoadedRowsNo(), 0);
    factory.reset();
    EXPECT_EQ(grid->GetFactory(), nullptr);
    EXPECT_EQ(grid->GetLoadedRowsNo(), 0);
    EXPECT_LT(CVQGridItem::GetLiveItemCount(), live) << "the factory's items went with it";
    grid->RepaintNow();
    grid->RereadRows(-1, 1, 1);

    auto other = std::make_unique<Counting_factory>(5);
    grid->Init(other.get());
    EXPECT_EQ(other->GetGrid(), grid.get());
    grid.reset();
    EXPECT_EQ(other->GetGrid(), nullptr);
    EXPECT_NE(other->GetFactoryId(), 0);
}

TEST_F(SampleGrid, LoadsTheRowsThatFitAndOnePartialRow) {
    // 200 pixels: a 20-pixel title row and 9 whole rows; a 190-pixel data area keeps a tenth, partial.
    make(100, 210);
    EXPECT_EQ(grid->GetLoadedRowsNo(), 10);
    EXPECT_EQ(grid->GetPageRows(), 9);
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(grid->m_hWnd, SB_VERT, &si));
    EXPECT_EQ(si.nMin, 0);
    EXPECT_EQ(si.nMax, 99);
    EXPECT_EQ(static_cast<int>(si.nPage), 9);
}

TEST_F(SampleGrid, ScrollingHandsTheLeavingRowsItemsToTheComingRows) {
    make(100, 210);
    const int made = factory->made;
    const std::size_t live = CVQGridItem::GetLiveItemCount();
    ASSERT_TRUE(grid->ScrollDown(1));
    EXPECT_EQ(factory->made, made) << "no new item for one row scrolled";
    EXPECT_EQ(factory->reused, 2);
    EXPECT_EQ(CVQGridItem::GetLiveItemCount(), live);
    EXPECT_EQ(grid->GetGridItem(0, 1)->GetItemText(), "a1");
    EXPECT_EQ(grid->GetGridItem(1, 10)->GetItemText(), "b10");
    ASSERT_TRUE(grid->ScrollPage(true));
    EXPECT_EQ(grid->GetTopRow(), 10);
    EXPECT_EQ(grid->events, (std::vector<std::string>{"down", "page-down"}));
    ASSERT_TRUE(grid->ScrollTo(1000));
    EXPECT_EQ(grid->GetTopRow(), 99) << "scrolling stops at the last row";
}

TEST_F(SampleGrid, ATriggerInsideAPassStartsNoSecondPass) {
    make(20, 210);
    grid->reread_inside = true;
    const int starts = grid->starts;
    grid->RereadRows(-1, 1, 1);
    EXPECT_EQ(grid->starts, starts + 1);
    EXPECT_EQ(grid->ends, grid->starts);
    EXPECT_TRUE(grid->IsGridLookValid());
}

TEST_F(SampleGrid, KeysMoveTheFocusAndKeepItInView) {
    make(100, 210);
    ASSERT_EQ(grid->GetFocusDataRow(), 0);
    struct Case {
        UINT key;
        long row;
        int col;
    } cases[] = {
        {VK_DOWN, 1, 0}, {VK_RIGHT, 1, 1}, {VK_RIGHT, 1, 1}, {VK_NEXT, 10, 1},
        {VK_UP, 9, 1},   {VK_LEFT, 9, 0},  {VK_PRIOR, 0, 0}, {VK_UP, 0, 0},
    };
    for (const Case& c : cases) {
        key(c.key);
        EXPECT_EQ(grid->GetFocusDataRow(), c.row) << "key " << c.key;
        EXPECT_EQ(grid->GetFocusShownCol(), c.col) << "key " << c.key;
        EXPECT_GE(grid->GetFocusDataRow(), grid->GetTopRow());
        EXPECT_LT(grid->GetFocusDataRow(), grid->GetTopRow() + grid->GetPageRows());
    }
    for (int i = 0; i < 12; ++i)
        key(VK_DOWN);
    EXPECT_EQ(grid->GetFocusDataRow(), 12);
    EXPECT_EQ(grid->GetTopRow(), 12 - grid->GetPageRows() + 1);
    ASSERT_NE(grid->GetFocusItem(), nullptr);
    EXPECT_TRUE(grid->GetFocusItem()->HasFocus());
}

TEST_F(SampleGrid, ControlAndShiftClicksSelectRowsThatSurviveScrolling) {
    make(100, 210);
    grid->EnableMultiSelection(true);
    click(10, 30);             // row 0
    click(10, 70, MK_CONTROL); // row 2
    click(10, 110, MK_SHIFT);  // rows 2..4
    EXPECT_EQ(grid->GetSelectedRows(), (std::vector<long>{2, 3, 4}));
    grid->ScrollTo(50);
    grid->ScrollTo(0);
    EXPECT_EQ(grid->GetSelectedRows(), (std::vector<long>{2, 3, 4}));
    EXPECT_TRUE(grid->GetGridItem(0, 4)->IsSelected());
    EXPECT_FALSE(grid->GetGridItem(0, 1)->IsSelected());
    click(10, 30); // a plain click starts again
    EXPECT_TRUE(grid->GetSelectedRows().empty());
}

TEST_F(SampleGrid, CopyAndPasteMoveTabSeparatedRows) {
    make(10, 210);
    grid->EnableMultiSelection(true);
    grid->SelectDataRow(1, true);
    grid->SelectDataRow(2, true);
    EXPECT_EQ(grid->GetCopyText(), "a1\tb1\r\na2\tb2\r\n");
    ASSERT_TRUE(grid->CopyToClipboard());
    EXPECT_EQ(win32::detail::clipboard_text(), "a1\tb1\r\na2\tb2\r\n");

    grid->ClearSelection();
    grid->SetFocusToData(0, 5);
    win32::detail::clipboard_set_text("x\ty\r\nz");
    ASSERT_TRUE(grid->PasteFromClipboard());
    EXPECT_EQ(factory->GetRowInfo(5)->m_texts, (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(factory->GetRowInfo(6)->m_texts, (std::vector<std::string>{"z", "b6"}));
    EXPECT_EQ(grid->GetGridItem(0, 6)->GetItemText(), "x") << "the cells show what was pasted";
    EXPECT_EQ(grid->GetGridItem(0, 7)->GetItemText(), "z");
}

TEST_F(SampleGrid, AReadOnlyGridTakesNoPaste) {
    make(10, 210);
    grid->SetUIMode(3);
    grid->SetFocusToData(0, 1);
    win32::detail::clipboard_set_text("changed");
    EXPECT_FALSE(grid->PasteFromClipboard());
    EXPECT_EQ(factory->GetRowInfo(1)->m_texts[0], "a1");
}

TEST_F(SampleGrid, InPlaceEditCommitsWithEnterAndKeepsTheTextOnEscape) {
    make(10, 210);
    grid->SetFocusToData(0, 2);
    key(VK_F2);
    CVQTextObject* edit = CVQTextObject::GetActiveEdit();
    ASSERT_NE(edit, nullptr);
    HWND box = edit->GetEditWindow();
    SetWindowTextA(box, "changed");
    SendMessageA(box, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(CVQTextObject::GetActiveEdit(), nullptr);
    EXPECT_FALSE(IsWindow(box));
    EXPECT_EQ(factory->GetRowInfo(2)->m_texts[0], "changed");

    key(VK_F2);
    box = CVQTextObject::GetActiveEdit()->GetEditWindow();
    SetWindowTextA(box, "lost");
    SendMessageA(box, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(CVQTextObject::GetActiveEdit(), nullptr);
    EXPECT_EQ(factory->GetRowInfo(2)->m_texts[0], "changed");
}

TEST_F(SampleGrid, LeavingTheEditKeepsWhatWasTyped) {
    make(10, 210);
    grid->SetFocusToData(1, 3);
    key(VK_F2);
    CVQTextObject* edit = CVQTextObject::GetActiveEdit();
    ASSERT_NE(edit, nullptr);
    HWND box = edit->GetEditWindow();
    ASSERT_EQ(GetFocus(), box);
    SetWindowTextA(box, "typed");
    SetFocus(grid->m_hWnd);
    EXPECT_EQ(CVQTextObject::GetActiveEdit(), nullptr);
    EXPECT_FALSE(IsWindow(box));
    EXPECT_EQ(factory->GetRowInfo(3)->m_texts[1], "typed");
    EXPECT_EQ(GetFocus(), grid->m_hWnd);
}

TEST_F(SampleGrid, OpeningASecondEditCommitsTheFirst) {
    make(10, 210);
    grid->SetFocusToData(0, 1);
    SendMessageA(grid->m_hWnd, WM_CHAR, 'q', 0); // typing opens the edit with the character
    CVQTextObject* first = CVQTextObject::GetActiveEdit();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(win32::detail::window_text(first->GetEditWindow()), "q");
    auto* other = dynamic_cast<CVQTextGridItem*>(grid->GetGridItem(1, 4));
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(other->BeginEdit());
    EXPECT_EQ(factory->GetRowInfo(1)->m_texts[0], "q");
    EXPECT_EQ(CVQTextObject::GetActiveEdit(), &other->GetTextObject());
    // Scrolling the edited cell away keeps what was typed.
    SetWindowTextA(other->GetTextObject().GetEditWindow(), "kept");
    grid->ScrollTo(5);
    EXPECT_EQ(CVQTextObject::GetActiveEdit(), nullptr);
    EXPECT_EQ(factory->GetRowInfo(3)->m_texts[1], "kept");
}

TEST_F(SampleGrid, ClicksOnTheTitleRowBorderResizeTheColumn) {
    make(10, 210);
    const int right = grid->ColToX(0) + factory->GetShownColumnWidth(0);
    ASSERT_TRUE(grid->IsInResizeZone(POINT{right, 5}));
    SendMessageA(grid->m_hWnd, WM_LBUTTONDOWN, 0, MAKELPARAM(right, 5));
    EXPECT_TRUE(grid->InDragging());
    SendMessageA(grid->m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(right + 30, 5));
    SendMessageA(grid->m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(right + 30, 5));
    EXPECT_FALSE(grid->InDragging());
    EXPECT_EQ(factory->GetShownColumnWidth(0), 110);
    EXPECT_EQ(grid->ColToX(1), 110);
}

TEST_F(SampleGrid, PaintsSelectionAndFocusThroughTheBackBuffer) {
    make(10, 210);
    grid->EnableMultiSelection(true);
    grid->SelectDataRow(3, true);
    grid->SetFocusToData(1, 5);
    CDC* back = grid->get_back_buffer();
    ASSERT_NE(back, nullptr);
    grid->DrawGrid(back);
    HDC hdc = back->GetSafeHdc();
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT) & 0xFFFFFF;
    const RECT selected = grid->GetGridItem(0, 4)->GetRect();
    EXPECT_EQ(GetPixel(hdc, selected.right - 5, selected.top + 3), highlight);
    const RECT plain = grid->GetGridItem(0, 2)->GetRect();
    EXPECT_EQ(GetPixel(hdc, plain.right - 5, plain.top + 3), GetSysColor(COLOR_WINDOW) & 0xFFFFFF);
    const RECT focus = grid->GetFocusItem()->GetRect();
    EXPECT_NE(GetPixel(hdc, focus.left, focus.top + 8), GetSysColor(COLOR_WINDOW) & 0xFFFFFF);
}

// A resized grid makes a new back buffer; the old one's DC and bitmap are gone, not kept by a detached
// handle.
TEST_F(SampleGrid, AResizedGridGivesItsOldBackBufferBack) {
    make(10, 210);
    CDC* back = grid->get_back_buffer();
    ASSERT_NE(back, nullptr);
    const HDC old_dc = back->GetSafeHdc();
    const HGDIOBJ old_bitmap = GetCurrentObject(old_dc, OBJ_BITMAP);
    ASSERT_EQ(GetObjectType(old_dc), static_cast<DWORD>(OBJ_MEMDC));
    ASSERT_EQ(GetObjectType(old_bitmap), static_cast<DWORD>(OBJ_BITMAP));
    grid->MoveWindow(0, 0, 280, 190);
    back = grid->get_back_buffer();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(GetObjectType(old_bitmap), 0u);
    EXPECT_EQ(GetObjectType(old_dc), 0u);
}

TEST(TextObject, APasswordIsNeverPaintedNorHandedOut) {
    HWND parent = make_parent(200, 40);
    HDC screen = GetDC(parent);
    const win32::Memory_bitmap page_a{screen, 120, 20};
    const win32::Memory_bitmap page_b{screen, 120, 20};
    HDC a = page_a.dc();
    HDC b = page_b.dc();
    const RECT r{0, 0, 120, 20};
    for (HDC dc : {a, b}) {
        SetBkColor(dc, RGB(255, 255, 255));
        ExtTextOut(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
    }
    CVQTextGridItem cell(nullptr, r, "Wolf99");
    cell.SetPasswordMode(true);
    CDC wrap;
    wrap.Attach(a);
    cell.Draw(&wrap);
    wrap.Detach();
    CVQTextGridItem stars(nullptr, r, "******");
    wrap.Attach(b);
    stars.Draw(&wrap);
    wrap.Detach();
    int differing = 0;
    int inked = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 120; ++x) {
            differing += GetPixel(a, x, y) != GetPixel(b, x, y);
            inked += GetPixel(a, x, y) != RGB(255, 255, 255);
        }
    EXPECT_EQ(differing, 0) << "the cell paints one mark per character";
    EXPECT_GT(inked, 0);
    EXPECT_EQ(cell.GetItemText(), "") << "copying a password cell gives nothing";
    EXPECT_EQ(cell.GetTextObject().GetDisplayText(), "******");
    ReleaseDC(parent, screen);
    DestroyWindow(parent);
}

TEST(Factory, PresetsOrderTheShownColumnsAndKeepFixedOnesFirst) {
    CVQSampleItemFactory f;
    f.AddColumn(Grid_column{"Code", "Code", 40, true, true});
    f.AddColumn(Grid_column{"Name", "Name", 100, true, false});
    f.AddColumn(Grid_column{"Start", "Start", 80, true, false});
    f.AddColumn(Grid_column{"End", "End", 80, false, false});
    EXPECT_FALSE(f.SetPresetString("bad", "Nothing:10"));
    ASSERT_TRUE(f.SetPresetString("p", "End:90;Name:120;Code:5"));
    ASSERT_TRUE(f.ReadPreset("p"));
    EXPECT_EQ(f.GetPresetString(), "Code:40;End:90;Name:120");
    EXPECT_EQ(f.ColumnsAllToShown(2), -1) << "Start is hidden by the preset";
    EXPECT_EQ(f.ColumnsShownToAll(1), 3);
    EXPECT_FALSE(f.MoveColToPosition(1, 0)) << "a fixed column keeps its place";
    EXPECT_TRUE(f.MoveColToPosition(2, 1));
    EXPECT_EQ(f.GetPresetString(), "Code:40;Name:120;End:90");
}

TEST(CellBinding, DestinationsAreMadeOnlyForMemberPaths) {
    struct Case {
        const char* expression;
        const char* destination;
    } cases[] = {
        {"self.Name", "self.Name = UserInput"},
        {" Name ", "Name = UserInput"},
        {"self.Calendar.Name", "self.Calendar.Name = UserInput"},
        {"self.End - self.Start", ""},
        {"self.Name; system.Quit", ""},
        {"self.", ""},
        {".Name", ""},
        {"1Name", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vqgrid::default_destination(c.expression), c.destination) << c.expression;
}

TEST(CellBinding, OnlyOnePlainNumberConversionMayFormatAValue) {
    struct Case {
        const char* format;
        char conversion;
    } cases[] = {
        {"%d h", 'd'}, {"%05d", 'd'}, {"%.2f", 'f'}, {"EUR %-8.2f", 'f'}, {"%g", 'f'},  {"%s", 0},
        {"%n", 0},     {"%d%d", 0},   {"%*d", 0},    {"%ld", 0},          {"%100d", 0}, {"no", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vqgrid::number_conversion(c.format), c.conversion) << c.format;
}

} // namespace

namespace {

// A cell that takes presses in its column when asked to, and notes every mouse and key call it hears.
class Pressable_item : public CVQGridItem {
public:
    Pressable_item(CWnd* grid, bool takes, std::vector<std::string>& heard)
        : CVQGridItem(grid, RECT{}), m_takes(takes), m_heard(heard) {}
    bool OnLButtonDown(unsigned, POINT) override { return note("down", m_takes); }
    bool OnMouseMove(unsigned, POINT) override { return note("move", true); }
    bool OnLButtonUp(unsigned, POINT) override { return note("up", true); }
    bool OnKeyUp(unsigned, unsigned) override { return note("key-up", true); }
    bool OnSysKeyDown(unsigned, unsigned) override { return note("alt-key", true); }

private:
    bool note(const char* what, bool answer) {
        m_heard.push_back(what);
        return answer;
    }
    bool m_takes;
    std::vector<std::string>& m_heard;
};

class Pressable_factory : public Counting_factory {
public:
    explicit Pressable_factory(bool takes) : Counting_factory(10), m_takes(takes) {}
    CVQGridItem* GetItem(int shown, long row) override {
        if (shown == 1)
            return new Pressable_item(GetGrid(), m_takes, heard);
        return Counting_factory::GetItem(shown, row);
    }
    bool UpdateItem(CVQGridItem* item, int shown, long row) override {
        return shown != 1 && Counting_factory::UpdateItem(item, shown, row);
    }
    std::vector<std::string> heard;

private:
    bool m_takes;
};

} // namespace

TEST(GridItemInput, AnItemThatTakesThePressHearsTheMovesAndTheReleaseThatFollow) {
    struct Case {
        bool takes;
        std::vector<std::string> heard;
    } cases[] = {
        {true, {"down", "move", "up", "key-up", "alt-key"}},
        {false, {"down", "key-up", "alt-key"}},
    };
    for (const auto& c : cases) {
        HWND parent = make_parent(300, 210);
        Pressable_factory factory(c.takes);
        {
            CVQClassicGrid grid;
            ASSERT_TRUE(grid.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 210}, CWnd::FromHandle(parent), 1));
            grid.SetRowSize(-1, 20);
            grid.SetHeaderRowsNo(1);
            grid.Init(&factory);
            const int x = grid.ColToX(1) + 10;
            SendMessageA(grid.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, 50));
            SendMessageA(grid.m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + 5, 52));
            SendMessageA(grid.m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(x + 5, 52));
            SendMessageA(grid.m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(x + 9, 52)); // no button: nobody's
            SendMessageA(grid.m_hWnd, WM_KEYUP, VK_SHIFT, 0);
            SendMessageA(grid.m_hWnd, WM_SYSKEYDOWN, 'E', 0);
        }
        EXPECT_EQ(factory.heard, c.heard) << "takes the press: " << c.takes;
        DestroyWindow(parent);
    }
}

// On a dialog, the keys that end a cell's edit are the edit's: Enter commits the cell and Escape takes
// it back, instead of the dialog's OK or Cancel closing the dialog with the edit half done.
TEST_F(SampleGrid, EnterAndEscapeInACellsEditAreNotTheDialogsKeys) {
    make(10, 210);
    HWND dialog = GetParent(grid->m_hWnd);
    ASSERT_NE(dialog, nullptr);
    const struct {
        WPARAM vk;
        const char* typed;
        const char* kept;
    } cases[] = {{VK_RETURN, "typed", "typed"}, {VK_ESCAPE, "lost", "typed"}, {VK_TAB, "tabbed", "tabbed"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        grid->SetFocusToData(1, 3);
        key(VK_F2);
        CVQTextObject* edit = CVQTextObject::GetActiveEdit();
        ASSERT_NE(edit, nullptr);
        HWND box = edit->GetEditWindow();
        SetWindowTextA(box, c.typed);
        // The dialog's message loop sees the key first.
        MSG m{box, WM_KEYDOWN, c.vk, 0, 0, {}};
        IsDialogMessageA(dialog, &m);
        EXPECT_EQ(CVQTextObject::GetActiveEdit(), nullptr) << "the key did not reach the edit";
        EXPECT_EQ(factory->GetRowInfo(3)->m_texts[1], c.kept);
    }
}

namespace {

// The program names the context menu's entry that edits a cell; the entry is there only over a cell
// that takes typing in a grid that may be changed, and choosing it opens the cell's editor.
TEST_F(SampleGrid, TheContextMenuEditsTheCellUnderThePointerWithTheProgramsWord) {
    make(10, 210);
    const POINT over_row_2{10, 70};
    struct Case {
        const char* word;
        int ui_mode;
        bool entry;
    };
    const Case cases[] = {{"Modifica", 0, true}, {"Modifica", 3, false}, {"", 0, false}};
    for (const Case& c : cases) {
        CVQGrid::SetMenuEditStr(c.word);
        grid->SetUIMode(c.ui_mode);
        CMenu menu;
        ASSERT_TRUE(menu.CreatePopupMenu());
        grid->BuildContextMenu(&menu, over_row_2);
        ASSERT_EQ(menu.GetMenuItemCount(), c.entry ? 1 : 0) << c.word << " " << c.ui_mode;
        if (!c.entry)
            continue;
        CString text;
        menu.GetMenuString(0, text, MF_BYPOSITION);
        EXPECT_EQ(std::string(text), "Modifica");
        EXPECT_EQ(menu.GetMenuItemID(0), grid_menu_edit_id);
        ASSERT_TRUE(grid->OnCommand(grid_menu_edit_id));
        CVQTextObject* edit = CVQTextObject::GetActiveEdit();
        ASSERT_NE(edit, nullptr);
        edit->EndEdit(false);
    }
    CVQGrid::SetMenuEditStr("");
}

} // namespace
