#include "win32/tests/ctl_fixture.h"
#include "win32/tests/png_picture.h"

#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using ctltest::ControlTest;
using ctltest::Picture;

fs::path out_dir() {
    const char* env = std::getenv("VQ_PNG_OUT");
    return env ? fs::path(env) : fs::temp_directory_path();
}

// Saves the window beside its final name and renames it over, so that test programs of other
// builds writing the same picture at the same time never hand each other a foreign or half file.
// Returns the picture read back from this process's own copy.
bool save_picture(HWND hwnd, const char* name, std::unique_ptr<Picture>& pic) {
    const fs::path final_path = out_dir() / name;
    fs::path own = final_path;
    own += "." + std::to_string(::getpid()) + ".tmp";
    if (!win32::save_window_png(hwnd, own.string().c_str()))
        return false;
    pic = std::make_unique<Picture>(own.string());
    std::error_code ec;
    fs::rename(own, final_path, ec);
    if (ec)
        fs::remove(own, ec);
    return pic->ok();
}

// Position of a control's client point inside its top-level window's picture.
POINT in_picture(HWND top, HWND ctl, int x, int y) {
    POINT p{x, y};
    ClientToScreen(ctl, &p);
    RECT wr;
    GetWindowRect(top, &wr);
    return POINT{p.x - wr.left, p.y - wr.top};
}

TEST_F(ControlTest, DialogWithEveryControlIsDrawn) {
    win32::DialogTemplateBuilder t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE, 20, 20,
                                   300, 200, "Task properties");
    t.add(WC_STATIC, "&Name:", 20, SS_LEFT, 7, 9, 30, 8)
        .add(WC_EDIT, "Excavation", 2, WS_TABSTOP | ES_AUTOHSCROLL, 40, 7, 110, 12, WS_EX_CLIENTEDGE)
        .add(WC_BUTTON, "Options", 3, BS_GROUPBOX, 7, 24, 143, 50)
        .add(WC_BUTTON, "&Critical", 4, BS_AUTOCHECKBOX | WS_TABSTOP, 14, 36, 60, 10)
        .add(WC_BUTTON, "&Early", 5, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 14, 48, 50, 10)
        .add(WC_BUTTON, "&Late", 6, BS_AUTORADIOBUTTON, 14, 59, 50, 10)
        .add(WC_LISTBOX, "", 7, WS_TABSTOP | WS_VSCROLL, 160, 7, 80, 60, WS_EX_CLIENTEDGE)
        .add(WC_COMBOBOX, "", 8, CBS_DROPDOWNLIST | WS_TABSTOP | WS_VSCROLL, 160, 72, 80, 60)
        .add(PROGRESS_CLASS, "", 9, 0, 7, 82, 143, 10)
        .add(WC_SCROLLBAR, "", 10, SBS_HORZ, 7, 97, 143, 10)
        .add(WC_TABCONTROL, "", 11, WS_TABSTOP, 7, 112, 143, 50)
        .add(WC_EDIT, "5", 12, WS_TABSTOP | ES_NUMBER, 160, 92, 40, 12, WS_EX_CLIENTEDGE)
        .add(UPDOWN_CLASS, "", 13, UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT, 0, 0, 10, 12)
        .add(WC_STATIC, "", 14, SS_ETCHEDHORZ, 7, 168, 286, 2)
        .add(WC_BUTTON, "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 186, 176, 50, 14)
        .add(WC_BUTTON, "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 243, 176, 50, 14);
    HWND dlg = CreateDialogIndirectParamA(nullptr, t.get(), parent_, nullptr, 0);
    ASSERT_TRUE(dlg);
    for (const char* s : {"Site", "Foundations", "Walls", "Roof"})
        SendDlgItemMessageA(dlg, 7, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    SendDlgItemMessageA(dlg, 7, LB_SETCURSEL, 1, 0);
    for (const char* s : {"Days", "Weeks"})
        SendDlgItemMessageA(dlg, 8, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    SendDlgItemMessageA(dlg, 8, CB_SETCURSEL, 0, 0);
    SendDlgItemMessageA(dlg, 9, PBM_SETPOS, 60, 0);
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 100, 20, 40, 0};
    SendDlgItemMessageA(dlg, 10, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&si));
    for (const char* s : {"General", "Costs"}) {
        TCITEMA it{};
        it.mask = TCIF_TEXT;
        it.pszText = const_cast<char*>(s);
        SendDlgItemMessageA(dlg, 11, TCM_INSERTITEM, 9, reinterpret_cast<LPARAM>(&it));
    }
    CheckDlgButton(dlg, 4, BST_CHECKED);
    CheckRadioButton(dlg, 5, 6, 5);
    SendDlgItemMessageA(dlg, 13, UDM_SETRANGE32, 0, 99);
    SendDlgItemMessageA(dlg, 13, UDM_SETPOS32, 0, 7);
    win32::pump_messages();
    UpdateWindow(dlg);
    win32::pump_messages();
    std::unique_ptr<Picture> shot;
    ASSERT_TRUE(save_picture(dlg, "vq_controls_dialog.png", shot));
    const Picture& pic = *shot;
    struct Probe {
        int id;
        int x, y;
        COLORREF expect;
        const char* what;
    } probes[] = {
        {0, 3, 3, GetSysColor(COLOR_BTNFACE), "dialog face"},
        {2, 100, 3, GetSysColor(COLOR_WINDOW), "edit field"},
        {7, 60, 0, GetSysColor(COLOR_HIGHLIGHT), "selected list item"},
        {9, 3, 5, GetSysColor(COLOR_HIGHLIGHT), "progress done"},
        {9, -3, 5, GetSysColor(COLOR_BTNFACE), "progress still to do"},
        {IDOK, 0, 0, GetSysColor(COLOR_WINDOWFRAME), "default button frame"},
        {IDCANCEL, 0, 0, GetSysColor(COLOR_BTNHIGHLIGHT), "raised button edge"},
    };
    for (const Probe& p : probes) {
        HWND ctl = p.id ? GetDlgItem(dlg, p.id) : dlg;
        int x = p.x, y = p.y;
        if (x < 0) {
            RECT r;
            GetClientRect(ctl, &r);
            x += r.right;
        }
        if (p.id == 7) {
            RECT r;
            SendMessageA(ctl, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
            y = r.top + 1;
        }
        const POINT at = in_picture(dlg, ctl, x, y);
        EXPECT_EQ(pic.at(at.x, at.y), p.expect) << p.what;
    }
    EXPECT_EQ(GetDlgItemInt(dlg, 12, nullptr, FALSE), 7u); // the up-down found its buddy
    DestroyWindow(dlg);
}

LRESULT CALLBACK frame_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    static HWND client = nullptr;
    if (msg == WM_USER + 1) {
        client = reinterpret_cast<HWND>(lp);
        return 0;
    }
    return DefFrameProcA(h, client, msg, wp, lp);
}

LRESULT CALLBACK doc_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    return DefMDIChildProcA(h, msg, wp, lp);
}

TEST_F(ControlTest, FrameWithMenuToolbarStatusAndMdiChildrenIsDrawn) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = frame_proc;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    wc.lpszClassName = "PngFrame";
    RegisterClassA(&wc);
    wc.lpfnWndProc = doc_proc;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    wc.lpszClassName = "PngDoc";
    RegisterClassA(&wc);

    HMENU bar = CreateMenu();
    for (const char* t : {"&File", "&Edit", "&View", "&Window", "&Help"}) {
        HMENU sub = CreatePopupMenu();
        AppendMenuA(sub, MF_STRING, 100, "&Item");
        AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), t);
    }
    HWND frame = CreateWindowExA(0, "PngFrame", "Planner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 640, 420,
                                 nullptr, bar, nullptr, nullptr);
    ASSERT_TRUE(frame);
    made_.push_back(frame);
    SetMenu(frame, bar); // the bar comes through SetMenu until creation takes it
    HWND tb = CreateWindowExA(0, TOOLBARCLASSNAME, "", WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT, 0, 0, 0, 0,
                              frame, reinterpret_cast<HMENU>(1), nullptr, nullptr);
    HBITMAP bm = CreateBitmap(16 * 3, 15, 1, 32, nullptr);
    {
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, bm);
        RECT all{0, 0, 48, 15};
        HBRUSH grey = CreateSolidBrush(RGB(192, 192, 192));
        FillRect(dc, &all, grey);
        DeleteObject(grey);
        const COLORREF colors[3] = {RGB(0, 0, 160), RGB(0, 140, 0), RGB(200, 0, 0)};
        for (int i = 0; i < 3; ++i) {
            HBRUSH b = CreateSolidBrush(colors[i]);
            RECT r{i * 16 + 2, 2, i * 16 + 14, 13};
            FillRect(dc, &r, b);
            DeleteObject(b);
        }
        SelectObject(dc, old);
        DeleteDC(dc);
    }
    TBADDBITMAP ab{nullptr, reinterpret_cast<UINT_PTR>(bm)};
    SendMessageA(tb, TB_ADDBITMAP, 3, reinterpret_cast<LPARAM>(&ab));
    TBBUTTON buttons[] = {{0, 1, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0},
                          {1, 2, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0},
                          {0, 0, 0, TBSTYLE_SEP, {}, 0, 0},
                          {2, 3, TBSTATE_ENABLED | TBSTATE_CHECKED, TBSTYLE_CHECK, {}, 0, 0}};
    SendMessageA(tb, TB_ADDBUTTONS, 4, reinterpret_cast<LPARAM>(buttons));
    HWND sb = CreateWindowExA(0, STATUSCLASSNAME, "Ready", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0,
                              frame, reinterpret_cast<HMENU>(2), nullptr, nullptr);
    int parts[] = {300, 450, -1};
    SendMessageA(sb, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(parts));
    SendMessageA(sb, SB_SETTEXTA, 1, reinterpret_cast<LPARAM>("Week 12"));
    RECT fc, tr, sr;
    GetClientRect(frame, &fc);
    GetWindowRect(tb, &tr);
    GetWindowRect(sb, &sr);
    const int top = tr.bottom - tr.top, bottom = sr.bottom - sr.top;
    CLIENTCREATESTRUCT ccs{nullptr, 0xFF00};
    HWND client =
        CreateWindowExA(WS_EX_CLIENTEDGE, WC_MDICLIENT, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0,
                        top, fc.right, fc.bottom - top - bottom, frame, nullptr, nullptr, &ccs);
    ASSERT_TRUE(client);
    SendMessageA(frame, WM_USER + 1, 0, reinterpret_cast<LPARAM>(client));
    MDICREATESTRUCTA m1{"PngDoc", "Site plan", nullptr, 10, 10, 300, 200, 0, 0};
    MDICREATESTRUCTA m2{"PngDoc", "Schedule", nullptr, 120, 60, 300, 200, 0, 0};
    HWND d1 = reinterpret_cast<HWND>(SendMessageA(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&m1)));
    HWND d2 = reinterpret_cast<HWND>(SendMessageA(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&m2)));
    ASSERT_TRUE(d1 && d2);
    win32::pump_messages();
    UpdateWindow(frame);
    win32::pump_messages();
    std::unique_ptr<Picture> shot;
    ASSERT_TRUE(save_picture(frame, "vq_controls_frame.png", shot));
    const Picture& pic = *shot;
    // The menu bar lies between caption and client area, in the menu colour.
    RECT wr;
    GetWindowRect(frame, &wr);
    POINT c0{0, 0};
    ClientToScreen(frame, &c0);
    EXPECT_EQ(pic.at(c0.x - wr.left + fc.right - 5, c0.y - wr.top - 3), GetSysColor(COLOR_MENU));
    // A toolbar image, the status bar face, the workspace and a document's white client area.
    RECT b0;
    SendMessageA(tb, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&b0));
    POINT img = in_picture(frame, tb, (b0.left + b0.right) / 2, (b0.top + b0.bottom) / 2);
    EXPECT_EQ(pic.at(img.x, img.y), RGB(0, 0, 160));
    POINT face = in_picture(frame, sb, 5, 1);
    EXPECT_EQ(pic.at(face.x, face.y), GetSysColor(COLOR_BTNFACE));
    RECT cc;
    GetClientRect(client, &cc);
    POINT ws = in_picture(frame, client, cc.right - 4, cc.bottom - 4);
    EXPECT_EQ(pic.at(ws.x, ws.y), GetSysColor(COLOR_APPWORKSPACE));
    POINT doc = in_picture(frame, d2, 20, 20);
    EXPECT_EQ(pic.at(doc.x, doc.y), GetSysColor(COLOR_WINDOW));
    // Only the active document's caption is drawn active.
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, 0)), d2);
    for (HWND d : {d1, d2}) {
        RECT dr;
        GetWindowRect(d, &dr);
        POINT inside{0, 0};
        ClientToScreen(d, &inside);
        const int x = dr.left + 200 - wr.left, y = (dr.top + inside.y) / 2 - wr.top;
        EXPECT_EQ(pic.at(x, y), GetSysColor(d == d2 ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    }
    DestroyWindow(frame);
    DestroyMenu(bar);
    DeleteObject(bm);
}

} // namespace
