// The calendar and palette that drop down under date and palette cells: where they open, how a cell's
// refusal keeps them open, and what an accepted or cancelled drop-down leaves in the cell.
#include "forms_fixture.h"

#include "forms/CDateCmbDlg.h"
#include "forms/CPaletteCmbDlg.h"

#include "controls/CCalendarViewContainer.h"
#include "controls/CPaletteControl.h"
#include "entity_grids/entity_cells.h"

#include "mfc/afx_app.h"
#include "mfc/afx_doc.h"
#include "mfc/tests/modal_dialog_app.h"
#include "vqframe/CVQMDIFrame.h"
#include "win32/win32_user.h"

#include <cstdlib>
#include <functional>
#include <memory>

namespace {

using namespace formstest;

TEST(Cell_drop_down_position, OpensUnderTheCellOrAboveItWhenTheMainWindowEndsFirst) {
    struct Case {
        const char* name;
        RECT owner;
        RECT main;
        POINT date;
        POINT palette;
    };
    const SIZE size{120, 100};
    const Case cases[] = {
        {"room below: under the cell, right edges aligned",
         {200, 50, 300, 70},
         {0, 0, 800, 600},
         {180, 70},
         {180, 70}},
        {"no room below: above the cell", {200, 550, 300, 570}, {0, 0, 800, 600}, {180, 450}, {180, 450}},
        {"no room either way: at the top", {200, 60, 300, 80}, {0, 0, 800, 150}, {180, 0}, {180, 0}},
        {"left of a main window at the screen's edge: on its edge",
         {-50, 50, 20, 70},
         {0, 0, 800, 600},
         {0, 70},
         {0, 70}},
        // The calendar keeps a positive x even left of the main window; the palette stays inside.
        {"left of a main window away from the edge",
         {250, 50, 300, 70},
         {200, 0, 800, 600},
         {180, 70},
         {200, 70}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const POINT d = CDateCmbDlg::ComputePosition(c.owner, size, c.main);
        EXPECT_EQ(d.x, c.date.x);
        EXPECT_EQ(d.y, c.date.y);
        const POINT p = CPaletteCmbDlg::ComputePosition(c.owner, size, c.main);
        EXPECT_EQ(p.x, c.palette.x);
        EXPECT_EQ(p.y, c.palette.y);
    }
}

// Runs the steps one at a time inside the modal loop's idle time.
class Step_app : public testapp::Step_queue_app<> {
public:
    // The drop-down that is open now: the parent of the focused calendar or palette.
    static CWnd* open_dialog() {
        HWND focus = ::GetFocus();
        HWND parent = focus != nullptr ? ::GetParent(focus) : nullptr;
        return parent != nullptr ? CWnd::FromHandlePermanent(parent) : nullptr;
    }

protected:
    void no_step_left() override {
        if (CWnd* dlg = open_dialog()) {
            ::EndDialog(dlg->GetSafeHwnd(), -2); // a test that lost its way must not hang
            if (auto* d = dynamic_cast<CDialog*>(dlg))
                d->EndDialog(-2);
        }
    }
};

BOOL press(CWnd* dlg, UINT key) {
    MSG m{::GetFocus(), WM_KEYDOWN, key, 0, 0, {0, 0}};
    return dlg->PreTranslateMessage(&m);
}

class Refusing_date_cell : public CDateGridItem {
public:
    using CDateGridItem::CDateGridItem;
    bool CanCloseDropDown(bool accept) override {
        asked.push_back(accept);
        return accept ? accepts : true;
    }
    void OnDropDownCancel() override { ++cancelled; }
    bool accepts = true;
    std::vector<bool> asked;
    int cancelled = 0;
};

class Refusing_palette_cell : public CPaletteGridItem {
public:
    using CPaletteGridItem::CPaletteGridItem;
    bool CanCloseDropDown(bool accept) override { return accept ? accepts : true; }
    int BeginDropDown() override { return starts ? CPaletteGridItem::BeginDropDown() : 0; }
    CDocument* GetDocument() const override { return document; }
    bool IsUserPaletteMode() const override { return true; }
    bool IsLocalMode() const override { return true; }
    bool accepts = true;
    bool starts = true;
    CDocument* document = nullptr;
};

class Cell_drop_downs : public ::testing::Test {
public:
    void SetUp() override {
        app = std::make_unique<Step_app>();
        host.Attach(make_host(400, 300));
        CDateCmbDlg::InstallCellOpener();
        CPaletteCmbDlg::InstallCellOpener();
    }
    void TearDown() override {
        set_date_drop_down_opener(nullptr);
        set_color_drop_down_opener(nullptr);
        ::DestroyWindow(host.Detach());
        app.reset();
    }
    std::unique_ptr<Step_app> app;
    CWnd host;
    CDocument document;
};

TEST_F(Cell_drop_downs, AcceptedCalendarWritesItsDayIntoTheCell) {
    Refusing_date_cell cell(&host, RECT{20, 40, 140, 60}, "03/02/2025");
    cell.SetEditable(true);
    vq_date picked;
    picked.SetDate(2025, 3, 17);
    app->steps.push_back([&] {
        auto* dlg = dynamic_cast<CDateCmbDlg*>(Step_app::open_dialog());
        ASSERT_NE(dlg, nullptr);
        ASSERT_NE(dlg->GetCalendar(), nullptr);
        EXPECT_EQ(dlg->GetCalendar()->GetDay(), 3) << "the calendar starts on the cell's date";
        RECT r{};
        ::GetWindowRect(dlg->GetSafeHwnd(), &r);
        POINT under{20, 60};
        ::ClientToScreen(host.GetSafeHwnd(), &under);
        EXPECT_EQ(r.top, under.y) << "it drops under the cell";
        EXPECT_TRUE(win32::save_window_png(dlg->GetSafeHwnd(), png_path("forms_date_drop_down.png").c_str()));
        dlg->GetCalendar()->SetDate(picked);
        EXPECT_TRUE(press(dlg, VK_RETURN));
    });
    EXPECT_TRUE(cell.DropDown());
    EXPECT_EQ(cell.GetText(), "17/03/2025");
    EXPECT_EQ(cell.asked, std::vector<bool>{true});
}

TEST_F(Cell_drop_downs, ARefusingCellKeepsTheCalendarOpenUntilItMayClose) {
    Refusing_date_cell cell(&host, RECT{20, 40, 140, 60}, "03/02/2025");
    cell.SetEditable(true);
    cell.accepts = false;
    app->steps.push_back([&] {
        auto* dlg = dynamic_cast<CDateCmbDlg*>(Step_app::open_dialog());
        ASSERT_NE(dlg, nullptr);
        vq_date other;
        other.SetDate(2030, 1, 1);
        dlg->GetCalendar()->SetDate(other);
        EXPECT_TRUE(press(dlg, VK_RETURN)) << "the key is swallowed";
        EXPECT_TRUE(::IsWindowVisible(dlg->GetSafeHwnd())) << "the refused drop-down stays";
        EXPECT_TRUE(press(dlg, VK_ESCAPE));
    });
    EXPECT_TRUE(cell.DropDown());
    EXPECT_EQ(cell.GetText(), "03/02/2025") << "a cancelled calendar changes nothing";
    EXPECT_EQ(cell.asked, (std::vector<bool>{true, false}));
    EXPECT_EQ(cell.cancelled, 1);
}

TEST_F(Cell_drop_downs, APickedColourEndsThePaletteAndReachesTheCell) {
    struct Case {
        const char* name;
        bool accepts;
        bool pick; // a pick, else Escape
        COLORREF expected;
    };
    const COLORREF start = RGB(10, 20, 30), red = RGB(255, 0, 0);
    const Case cases[] = {
        {"a pick accepts", true, true, red},
        {"Escape cancels", true, false, start},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Refusing_palette_cell cell(&host, RECT{20, 40, 140, 60}, start);
        cell.SetEditable(true);
        cell.accepts = c.accepts;
        cell.document = &document;
        app->steps.push_back([&] {
            auto* dlg = dynamic_cast<CPaletteCmbDlg*>(Step_app::open_dialog());
            ASSERT_NE(dlg, nullptr);
            ASSERT_NE(dlg->GetPalette(), nullptr);
            EXPECT_TRUE(dlg->GetPalette()->IsDropDownMode());
            EXPECT_EQ(dlg->GetPalette()->GetPaletteItem(), &cell) << "the palette observes the cell";
            EXPECT_TRUE(cell.GetDropDownButton().IsDroppedDown()) << "the button is pushed while it runs";
            EXPECT_TRUE(CVQMDIFrame::s_bLockFocusPropagating) << "the focus stays while it runs";
            if (c.pick) {
                EXPECT_TRUE(win32::save_window_png(dlg->GetSafeHwnd(),
                                                   png_path("forms_palette_drop_down.png").c_str()));
                dlg->GetPalette()->SetPrimaryColor(red);
            } else {
                EXPECT_TRUE(press(dlg, VK_ESCAPE));
            }
        });
        EXPECT_TRUE(cell.DropDown());
        EXPECT_EQ(cell.GetColorValue(), c.expected);
        EXPECT_EQ(::GetCapture(), nullptr) << "the palette gives the mouse back";
        EXPECT_FALSE(cell.GetDropDownButton().IsDroppedDown());
        EXPECT_FALSE(CVQMDIFrame::s_bLockFocusPropagating);
    }
}

TEST_F(Cell_drop_downs, APaletteCellWithoutDocumentOrThatRefusesToStartKeepsItsButtonUp) {
    struct Case {
        const char* name;
        bool withDocument;
        bool starts;
    } cases[] = {{"no document", false, true}, {"refuses to start", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Refusing_palette_cell cell(&host, RECT{20, 40, 140, 60}, RGB(1, 2, 3));
        cell.SetEditable(true);
        cell.document = c.withDocument ? &document : nullptr;
        cell.starts = c.starts;
        // No dialog step is queued: a dialog that opened would find none and fail the run.
        EXPECT_FALSE(cell.DropDown());
        EXPECT_FALSE(cell.GetDropDownButton().IsDroppedDown());
        EXPECT_EQ(cell.GetColorValue(), RGB(1, 2, 3));
    }
}

TEST_F(Cell_drop_downs, ThePaletteButtonHandsTheCellsModesToTheDropDown) {
    Refusing_palette_cell cell(&host, RECT{20, 40, 140, 60}, RGB(1, 2, 3));
    cell.SetEditable(true);
    cell.document = &document;
    app->steps.push_back([&] {
        auto* dlg = dynamic_cast<CPaletteCmbDlg*>(Step_app::open_dialog());
        ASSERT_NE(dlg, nullptr);
        EXPECT_TRUE(cell.GetDropDownModes().userPalette);
        EXPECT_FALSE(cell.GetDropDownModes().lock);
        EXPECT_TRUE(cell.GetDropDownModes().localMode);
        EXPECT_EQ(dlg->GetCell(), &cell) << "set up with the cell it drops down for";
        EXPECT_TRUE(press(dlg, VK_ESCAPE));
    });
    // A click inside the button of the focused cell opens it through the button's DropDownAt.
    cell.SetFocus(true);
    const RECT& r = cell.GetRect();
    EXPECT_TRUE(cell.OnLButtonDown(MK_LBUTTON, POINT{r.right - 5, (r.top + r.bottom) / 2}));
    EXPECT_TRUE(app->steps.empty()) << "the drop-down ran";
}

} // namespace
