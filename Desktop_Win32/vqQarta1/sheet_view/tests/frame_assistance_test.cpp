// What the spreadsheet frame answers the assistance engine while it animates: drawing straight into
// the window (a fill, a band scrolled by copying from a back buffer), and its questions before a
// presentation is open and about its owner.
#include "sheet_view/Spreadsheet_frame.h"

#include "sheet_fixture.h"

#include "figura/Scrollbar.h"
#include "mfc/afx_wnd.h"
#include "sheet_presenter/Sheet_table_presenter.h"
#include "sheet_view/Frame_update_batch.h"
#include "sheet_view/Sheet_refresh_planner.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include "vqcore/informer.h"
#include "vqcore/vq_string.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A frame given a back buffer, as the control that owns one gives it.
class Buffered_frame : public Spreadsheet_frame {
public:
    HDC get_capture_dc() override { return back; }
    HDC back = nullptr;
};

class Owner : public User_assistance_interface {
public:
    CWnd* get_host_window() override { return window; }
    CWnd* window = nullptr;
};

// A sheet that counts the cells the painter reads, over a presenter that stands still.
class Counting_sheet : public sheet_test::Memory_sheet {
public:
    variant cell_value(std::int32_t c, std::int32_t r) override {
        ++reads;
        return Memory_sheet::cell_value(c, r);
    }
    int reads = 0;
};

class Still_presenter : public Sheet_table_presenter {
public:
    State state() const override { return State{0, 0, 0, 0}; }
    void on_view_size_changed(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
    bool execute_navigation_command(std::uint32_t) override { return false; }
    bool is_cell_editable(std::int32_t, std::int32_t) override { return false; }
    void toggle_check_cell(std::int32_t, std::int32_t) override {}
    void select_cell(std::int32_t, std::int32_t, bool, std::uint32_t) override {}
    bool set_cell_value(std::int32_t, std::int32_t, const variant&) override { return false; }
    void set_column_width(int, std::int32_t) override {}
    std::int32_t scroll_rows(int, std::int32_t) override { return 0; }
    std::int32_t row_bar_position() const override { return 0; }
    std::int32_t row_bar_page() const override { return 10000; }
};

class FrameAssistance : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            parent.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr));
        ASSERT_TRUE(frame.CreateFrame(&parent, RECT{0, 0, 200, 100}, 1));
        paint(RECT{0, 0, 200, 100}, RGB(255, 255, 255));
    }
    void TearDown() override {
        frame.DestroyWindow();
        parent.DestroyWindow();
    }
    void paint(const RECT& r, COLORREF colour) {
        HDC dc = ::GetDC(frame.m_hWnd);
        win32::fill_solid(dc, r, colour);
        ::ReleaseDC(frame.m_hWnd, dc);
    }
    COLORREF pixel(int x, int y) {
        HDC dc = ::GetDC(frame.m_hWnd);
        const COLORREF c = ::GetPixel(dc, x, y);
        ::ReleaseDC(frame.m_hWnd, dc);
        return c;
    }
    // Six rows of one text column in the frame's table, painted once.
    void show_tasks() {
        sheet.add_column("Name", 3000, cell_text);
        for (int r = 0; r < 6; ++r) {
            sheet.add_row();
            sheet.set(0, r, variant("Task"));
        }
        frame.table().attach(&sheet, &presenter);
        frame.Invalidate(FALSE);
        frame.UpdateWindow();
    }
    Counting_sheet sheet;
    Still_presenter presenter;
    CWnd parent;
    Buffered_frame frame;
};

TEST_F(FrameAssistance, ABandScrollsByCopyingFromTheBackBufferAndFillsItsSides) {
    const COLORREF grey = RGB(90, 90, 90), white = RGB(255, 255, 255), green = RGB(0, 160, 0);
    // The band 10..190 x 20..60: the source 50 wide goes to x 60, so 10..60 and 110..190 are filled.
    const RECT band{10, 20, 190, 60};
    const RECT source{0, 0, 50, 40};
    const POINT to{60, 20};

    // Without a back buffer (the frame's own answer) only the sides are filled.
    frame.scroll_band(band, source, to, grey);
    EXPECT_EQ(pixel(20, 30), grey);
    EXPECT_EQ(pixel(80, 30), white) << "no pixels copied";
    EXPECT_EQ(pixel(150, 30), grey);
    EXPECT_EQ(pixel(5, 30), white) << "nothing outside the band";

    sheet_test::Offscreen buffer(100, 100);
    const RECT all{0, 0, 100, 100};
    win32::fill_solid(buffer.dc, all, green);
    frame.back = buffer.dc;
    paint(RECT{0, 0, 200, 100}, white);
    frame.scroll_band(band, source, POINT{10, 20}, grey);
    EXPECT_EQ(pixel(30, 30), green) << "copied at the destination";
    EXPECT_EQ(pixel(100, 30), grey) << "the right part after the copy";
    EXPECT_EQ(pixel(10, 70), white) << "a destination at the band's left leaves no left part";
    frame.back = nullptr;

    frame.fill_rect(RECT{0, 80, 200, 100}, green);
    EXPECT_EQ(pixel(100, 90), green);
}

// The bars lie along the right and bottom edges, so the box of the two is the whole client: a step of
// their highlight repaints them alone, and a part of the table only that part.
TEST_F(FrameAssistance, TheBarsRepaintAloneAndTheTableOnlyWhereItIsInvalid) {
    show_tasks();
    ASSERT_GT(sheet.reads, 0) << "the table painted its cells";
    const COLORREF red = RGB(200, 0, 0);
    const int t = Scrollbar::thickness;
    paint(RECT{0, 0, 200, 100}, red);
    sheet.reads = 0;
    // The bars' repaints wait in the frame's update request, handed over when the thread is idle.
    frame.InvalidateScrollbars();
    frame.UpdateWindow();
    EXPECT_EQ(pixel(200 - t / 2, 40), red) << "not before the request is handed over";
    if (std::unique_ptr<Update_content_commands> due = thread_update_requests()->take(&frame))
        EXPECT_EQ(frame.update_content(0, due.get()), 0);
    EXPECT_EQ(sheet.reads, 0) << "no cell painted for the bars";
    EXPECT_EQ(pixel(50, 40), red) << "the table stays as it was";
    EXPECT_NE(pixel(200 - t / 2, 40), red) << "the vertical bar is painted";
    EXPECT_NE(pixel(50, 100 - t / 2), red) << "the horizontal bar is painted";
    // A part of the table waiting to be painted when the bars' repaints come is painted with them:
    // their paint validates the whole window.
    RECT waiting{10, 10, 30, 30};
    frame.InvalidateRect(&waiting, FALSE);
    frame.InvalidateScrollbars();
    if (std::unique_ptr<Update_content_commands> due = thread_update_requests()->take(&frame))
        EXPECT_EQ(frame.update_content(0, due.get()), 0);
    EXPECT_GT(sheet.reads, 0) << "the part waiting";
    EXPECT_NE(pixel(20, 20), red);
    EXPECT_EQ(pixel(50, 40), red) << "and nothing else of the table";
    paint(RECT{0, 0, 200, 100}, red);
    sheet.reads = 0;
    RECT part{10, 10, 30, 30};
    frame.InvalidateRect(&part, FALSE);
    frame.UpdateWindow();
    EXPECT_GT(sheet.reads, 0) << "the table where it was invalid";
    EXPECT_NE(pixel(20, 20), red);
    EXPECT_EQ(pixel(50, 40), red) << "and nowhere else";
    frame.table().detach();
}

// A batch's repaint paints at once: the bar repaints first (one for a bar that is gone draws nothing),
// then the table paints the areas the sheet's repaint commands name, in their order, and no other.
TEST_F(FrameAssistance, ABatchsRepaintPaintsTheAreasItsCommandsNameInTheirOrder) {
    show_tasks();
    std::vector<Sheet_paint_record> drawn;
    frame.table().set_paint_log(&drawn);
    Update_content_commands batch(&frame);
    batch.add_command(std::make_unique<Sheet_repaint_command>(Sheet_rect{60, 40, 80, 60}, 0));
    batch.add_command(std::make_unique<Spreadsheet_frame::Bar_repaint_command>(777));
    batch.add_command(
        std::make_unique<Spreadsheet_frame::Bar_repaint_command>(Spreadsheet_table::vertical_bar));
    batch.add_command(std::make_unique<Sheet_repaint_command>(Sheet_rect{10, 10, 30, 30}, 0));
    batch.add_command(Frame_update_batch::code_repaint);
    EXPECT_EQ(frame.update_content(0, &batch), 0);
    frame.table().set_paint_log(nullptr);
    EXPECT_EQ(frame.paint_commands(), nullptr) << "the paint list lives as long as the paint";
    EXPECT_EQ(frame.get_paint_flags(), 0u);
    std::vector<Sheet_rect> areas;
    for (const Sheet_paint_record& r : drawn)
        if (r.op == "area")
            areas.push_back(r.rect);
    ASSERT_EQ(areas.size(), 2u) << "the two areas named, not the update rectangle";
    const auto holds = [](const Sheet_rect& r, LONG x, LONG y) {
        return r.left <= x && x < r.right && r.top <= y && y < r.bottom;
    };
    EXPECT_TRUE(holds(areas[0], 70, 50)) << "the first command's area first";
    EXPECT_TRUE(holds(areas[1], 20, 20));
    EXPECT_FALSE(holds(areas[0], 20, 20) || holds(areas[1], 70, 50)) << "each its own";
    const win32::Region left_over{::CreateRectRgn(0, 0, 0, 0)};
    ::GetUpdateRgn(frame.m_hWnd, left_over.get(), FALSE);
    const RECT rows = frame.table().client();
    EXPECT_FALSE(::RectInRegion(left_over.get(), &rows)) << "nothing of the table left to paint";
    frame.table().detach();
}

// A repaint code alone, with no paint commands, draws the whole window again before the batch
// returns: nothing is left waiting for a later paint.
TEST_F(FrameAssistance, ARepaintWithoutCommandsPaintsTheWholeWindowAtOnce) {
    show_tasks();
    sheet.reads = 0;
    Update_content_commands batch(&frame);
    batch.add_command(Frame_update_batch::code_repaint);
    EXPECT_EQ(frame.update_content(0, &batch), 0);
    EXPECT_GT(sheet.reads, 0) << "painted within the batch";
    const win32::Region left_over{::CreateRectRgn(0, 0, 0, 0)};
    EXPECT_EQ(::GetUpdateRgn(frame.m_hWnd, left_over.get(), FALSE), NULLREGION) << "nothing left to paint";
    frame.table().detach();
}

// What was waiting to be painted when a batch's scroll moves the pixels is painted where it was and
// where the scroll moved it: the moved pixels of a part never painted are no picture of anything.
TEST_F(FrameAssistance, APartWaitingToBePaintedIsPaintedWhereABatchsScrollMovesIt) {
    show_tasks();
    RECT waiting{10, 50, 60, 60};
    frame.InvalidateRect(&waiting, FALSE);
    std::vector<Sheet_paint_record> drawn;
    frame.table().set_paint_log(&drawn);
    Update_content_commands batch(&frame);
    const Sheet_rect rows{0, 0, 180, 80};
    batch.add_command(std::make_unique<Sheet_scroll_command>(0, -30, rows, rows));
    batch.add_command(Frame_update_batch::code_repaint);
    EXPECT_EQ(frame.update_content(0, &batch), 0);
    frame.table().set_paint_log(nullptr);
    const win32::Region painted{::CreateRectRgn(0, 0, 0, 0)};
    for (const Sheet_paint_record& r : drawn)
        if (r.op == "area") {
            const win32::Region area{::CreateRectRgn(r.rect.left, r.rect.top, r.rect.right, r.rect.bottom)};
            ::CombineRgn(painted.get(), painted.get(), area.get(), RGN_OR);
        }
    const RECT moved{10, 20, 60, 30};
    EXPECT_TRUE(::RectInRegion(painted.get(), &waiting)) << "where it was";
    EXPECT_TRUE(::RectInRegion(painted.get(), &moved)) << "where the scroll moved it";
    frame.table().detach();
}

TEST_F(FrameAssistance, WithoutAPresentationOrOwnerTheAnswersAreEmpty) {
    Presentation_info_record record;
    EXPECT_EQ(frame.get_presentation_info(&record), 0);
    EXPECT_EQ(record.contract, nullptr);
    RECT area{1, 2, 3, 4};
    EXPECT_FALSE(frame.copy_rect(area));
    EXPECT_EQ(area.left, 1) << "left alone";
    EXPECT_EQ(frame.get_host_window(), nullptr);
    Owner owner;
    owner.window = &parent;
    frame.set_owner_assistance(&owner);
    EXPECT_EQ(frame.get_host_window(), &parent);
}

// Records the tooltips the frame asks for and closes.
class Hint_informer : public Stderr_informer {
public:
    Hint_informer() : m_previous(informer) { informer = this; }
    ~Hint_informer() override { informer = m_previous; }
    Hint_informer(const Hint_informer&) = delete;
    Hint_informer& operator=(const Hint_informer&) = delete;
    void show_tooltip(int id, int delay, int x, int y, vq_string& text) override {
        shown.push_back({id, delay, x, y, text.str()});
    }
    void close_tooltip(int id) override { closed.push_back(id); }
    struct Tip {
        int id, delay, x, y;
        std::string text;
    };
    std::vector<Tip> shown;
    std::vector<int> closed;

private:
    User_informer* m_previous;
};

TEST_F(FrameAssistance, TheHintIsATooltipAtTheFrameCornerClosedByHideAndByTheFrameEnd) {
    Hint_informer tips;
    ::SetWindowPos(parent.m_hWnd, nullptr, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    RECT corner{};
    ::GetWindowRect(frame.m_hWnd, &corner);
    ASSERT_EQ(corner.left, 300);
    ASSERT_EQ(corner.top, 200);
    const DWORD before = ::GetTickCount();
    const std::uint32_t due = frame.show_hint(250, 15, 7, vq_string("Durata: 5 giorni"));
    ASSERT_EQ(tips.shown.size(), 1u);
    EXPECT_EQ(tips.shown[0].id, Spreadsheet_frame::hint_tooltip_id);
    EXPECT_EQ(tips.shown[0].id, 9102);
    EXPECT_EQ(tips.shown[0].delay, 250);
    EXPECT_EQ(tips.shown[0].x, 315) << "the frame's corner on the screen plus the offsets";
    EXPECT_EQ(tips.shown[0].y, 207);
    EXPECT_EQ(tips.shown[0].text, "Durata: 5 giorni");
    EXPECT_GE(due, before + 250) << "due after the delay";
    EXPECT_LE(due, ::GetTickCount() + 250);
    EXPECT_TRUE(tips.closed.empty());
    frame.hide_hint();
    EXPECT_EQ(tips.closed, std::vector<int>{9102});
    // The tools of the sheet's drawings ask the frame, their window, as their observer.
    Tool_action_observer& observer = frame;
    observer.show_tooltip(100, 4, 5, vq_string("Inizio"));
    ASSERT_EQ(tips.shown.size(), 2u);
    EXPECT_EQ(tips.shown[1].id, 9102);
    EXPECT_EQ(tips.shown[1].delay, 100);
    EXPECT_EQ(tips.shown[1].x, 304);
    EXPECT_EQ(tips.shown[1].y, 205);
    EXPECT_EQ(tips.shown[1].text, "Inizio");
    observer.close_tooltip();
    EXPECT_EQ(tips.closed, (std::vector<int>{9102, 9102}));
    long top = 1, bottom = 2;
    EXPECT_FALSE(observer.get_row_top_bottom(nullptr, top, bottom)) << "it answers nothing else";
    EXPECT_EQ(observer.get_header_height(nullptr), 0);

    auto other = std::make_unique<Spreadsheet_frame>();
    ASSERT_TRUE(other->CreateFrame(&parent, RECT{0, 0, 50, 50}, 2));
    other->show_hint(0, 0, 0, vq_string("x"));
    tips.closed.clear();
    other->DestroyWindow();
    other.reset();
    EXPECT_EQ(tips.closed, std::vector<int>{9102}) << "a frame that goes takes its hint along";
}

} // namespace
