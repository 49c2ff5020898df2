#include "script_ide/CDebuggerWnd.h"
#include "script_ide/Watch_frame.h"

#include "mfc/afx_app.h"
#include "mfc/afx_frame.h"
#include "mfc/afx_gdi.h"
#include "mfc/afx_menu.h"
#include "script_ide/debugger_pages.h"
#include "script_ide/error_reporters.h"
#include "vqframe/CVQPage.h"
#include "vqkernel/dataset/spreadsheet.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_controls.h"
#include "win32/win32_gdi.h"
#include "win32/win32_menus.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <strings.h>

int debugger_loop_active = 0;

namespace {

CDebuggerWnd::Watch_page_maker& watch_page_maker() {
    static CDebuggerWnd::Watch_page_maker maker;
    return maker;
}

constexpr const char* frame_class = "VQDebuggerWnd";
// Posted when a step leaves the loop: handled once the script has stopped running, it ends the break if
// no new stop came.
constexpr UINT WM_DBG_END_IF_IDLE = WM_APP + 0x1D0;
constexpr const char* source_class = "VQScriptSource";
constexpr int toolbar_height = 30;
constexpr int caption_height = 16;
constexpr int tab_height = 20;
constexpr int bottom_height = 120;

const char* const page_titles[] = {"Auto Watch", "Global Watch", "Context Watch"};

// NOLINTNEXTLINE(performance-no-int-to-ptr): system cursors are named by number
bool register_class(const char* name, WNDPROC proc, UINT style, int background, LPCSTR cursor = IDC_ARROW) {
    WNDCLASSA existing{};
    if (::GetClassInfoA(nullptr, name, &existing))
        return true;
    WNDCLASSA wc{};
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.hCursor = ::LoadCursorA(nullptr, cursor);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(background + 1));
    wc.lpszClassName = name;
    return ::RegisterClassA(&wc) != 0;
}

// A pane's own visibility, whether or not the window shows.
bool shown(HWND pane) {
    return pane && (::GetWindowLongA(pane, GWL_STYLE) & WS_VISIBLE) != 0;
}

bool key_down(int vk) {
    return (::GetKeyState(vk) & 0x8000) != 0;
}
} // namespace

int debugger_command_for(const MSG& msg, bool shift, bool ctrl, bool* end_break) {
    if (end_break)
        *end_break = false;
    switch (msg.message) {
    case WM_KEYDOWN:
        switch (msg.wParam) {
        case VK_PAUSE:
            if (end_break)
                *end_break = true;
            return 6;
        case VK_F5:
            return 2;
        case VK_F8:
            return shift ? (ctrl ? 4 : 1) : 3;
        case VK_F11:
            return shift ? 4 : 3;
        case VK_F12:
            return 5;
        default:
            return 0;
        }
    case WM_SYSKEYDOWN:
        return msg.wParam == VK_F10 ? 1 : 0;
    case WM_COMMAND:
        switch (LOWORD(msg.wParam)) {
        case ID_DBG_GO:
            return 2;
        case ID_DBG_STEP_OVER:
            return 1;
        case ID_DBG_STEP_INTO:
            return 3;
        case ID_DBG_STEP_OUT:
            return 4;
        case ID_DBG_BREAK:
            if (end_break)
                *end_break = true;
            return 6;
        default:
            return 0;
        }
    default:
        return 0;
    }
}

// --- source pane

Script_source_view::Script_source_view() {
    m_viewer.SetEditor(&m_editor);
    m_editor.set_viewer(&m_viewer);
    m_viewer.SetMsgInterface(this);
    SetEditor(&m_viewer);
    m_viewer.SetDrawBorder(false);
    // The gutter for the marks, then the text.
    m_viewer.SetMargins(Script_source_view::gutter * 2540 / 96 + 60, 50, 70, 50);
}

Script_source_view::~Script_source_view() {
    if (m_hWnd && ::IsWindow(m_hWnd)) {
        ::SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, 0);
        ::DestroyWindow(m_hWnd);
    }
}

bool Script_source_view::Create(HWND parent, int id, const RECT& rc) {
    register_class(source_class, &Script_source_view::proc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW,
                   COLOR_WINDOW);
    m_hWnd = ::CreateWindowExA(0, source_class, "", WS_CHILD | WS_VISIBLE | WS_BORDER, rc.left, rc.top,
                               rc.right - rc.left, rc.bottom - rc.top, parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    if (!m_hWnd)
        return false;
    ::SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    return true;
}

void Script_source_view::GetClientRect(RECT* rc) {
    if (m_hWnd)
        ::GetClientRect(m_hWnd, rc);
    else
        *rc = RECT{0, 0, 400, 300};
}

CDC* Script_source_view::CreateDC() {
    if (!m_hWnd)
        return CTextEditMsgInterface::CreateDC();
    HDC h = ::GetDC(m_hWnd);
    if (!h)
        return nullptr;
    auto* dc = new (std::nothrow) CDC;
    if (!dc) {
        ::ReleaseDC(m_hWnd, h);
        return nullptr;
    }
    dc->Attach(h);
    return dc;
}

bool Script_source_view::ReleaseDC(CDC* dc) {
    if (!dc)
        return false;
    if (!m_hWnd)
        return CTextEditMsgInterface::ReleaseDC(dc);
    ::ReleaseDC(m_hWnd, dc->Detach());
    delete dc;
    return true;
}

void Script_source_view::Invalidate(bool erase) {
    if (m_hWnd)
        ::InvalidateRect(m_hWnd, nullptr, erase ? TRUE : FALSE);
}

void Script_source_view::paint_gutter(HDC dc) {
    CDC cdc;
    cdc.Attach(dc);
    const int lh = m_viewer.GetLineHeight(&cdc) + m_viewer.GetLineSpacing();
    const RECT m = m_viewer.MarginsInPixels(&cdc);
    cdc.Detach();
    if (lh <= 0)
        return;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    RECT band{0, 0, gutter, client.bottom};
    win32::fill_solid(dc, band, RGB(236, 236, 236));
    const int module = m_editor.breakpoint_module();
    const int exec = m_editor.get_execution_line();
    for (int line = m_viewer.GetFirstVisibleLine(); line <= m_viewer.GetLastVisibleLine(); ++line) {
        const int top = (line - m_viewer.GetFirstVisibleLine()) * lh + m.top;
        if (top > client.bottom)
            break;
        const int cy = top + lh / 2;
        if (hooks && hooks->has_breakpoint(module, line + 1)) {
            const win32::Brush red{::CreateSolidBrush(RGB(200, 30, 30))};
            const win32::Selection brush(dc, red.get());
            const win32::Selection pen(dc, ::GetStockObject(NULL_PEN));
            ::Ellipse(dc, 3, cy - 6, 16, cy + 7);
        }
        if (line == exec) {
            POINT arrow[] = {{4, cy - 5}, {14, cy}, {4, cy + 5}};
            const win32::Brush yellow{::CreateSolidBrush(RGB(255, 220, 0))};
            const win32::Selection brush(dc, yellow.get());
            const win32::Selection pen(dc, ::GetStockObject(BLACK_PEN));
            ::Polygon(dc, arrow, 3);
        }
    }
}

LRESULT CALLBACK Script_source_view::proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = reinterpret_cast<Script_source_view*>(::GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (!self)
        return ::DefWindowProcA(hwnd, msg, wp, lp);
    return self->handle(msg, wp, lp);
}

LRESULT Script_source_view::handle(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps{};
        HDC h = ::BeginPaint(m_hWnd, &ps);
        RECT client{};
        ::GetClientRect(m_hWnd, &client);
        CDC dc;
        dc.Attach(h);
        // The execution line is the marked line while the script stands.
        m_viewer.SetMarkedLine(m_editor.get_execution_line());
        m_viewer.Paint(&dc, client, ps.rcPaint);
        dc.Detach();
        paint_gutter(h);
        ::EndPaint(m_hWnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_KEYDOWN: {
        const bool ctrl = (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
        m_bSwallowChar = key_hook && key_hook(static_cast<UINT>(wp), ctrl);
        if (m_bSwallowChar)
            return 0;
        OnKeyDown(static_cast<UINT>(wp), LOWORD(lp), HIWORD(lp));
        if (wp == VK_F9 && breakpoints_changed)
            breakpoints_changed();
        if (text_changed)
            text_changed();
        Invalidate(false);
        return 0;
    }
    case WM_CHAR:
        // The character of a key the hook took is not typed.
        if (m_bSwallowChar) {
            m_bSwallowChar = false;
            return 0;
        }
        OnChar(static_cast<UINT>(wp), LOWORD(lp), HIWORD(lp));
        if (text_changed)
            text_changed();
        return 0;
    case WM_LBUTTONDOWN:
        ::SetFocus(m_hWnd);
        OnLButtonDown(static_cast<UINT>(wp), static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)));
        Invalidate(false);
        return 0;
    case WM_LBUTTONUP:
        OnLButtonUp(static_cast<UINT>(wp), static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)));
        return 0;
    case WM_LBUTTONDBLCLK:
        OnLButtonDblClk(static_cast<UINT>(wp), static_cast<short>(LOWORD(lp)),
                        static_cast<short>(HIWORD(lp)));
        return 0;
    case WM_MOUSEMOVE:
        OnMouseMove(static_cast<UINT>(wp), static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)));
        return 0;
    case WM_SETFOCUS:
        if (CDC* dc = CreateDC()) {
            m_editor.on_set_focus(dc, reinterpret_cast<HWND>(wp));
            ReleaseDC(dc);
        }
        return 0;
    case WM_KILLFOCUS:
        if (CDC* dc = CreateDC()) {
            m_editor.on_kill_focus(dc, reinterpret_cast<HWND>(wp));
            ReleaseDC(dc);
        }
        return 0;
    case WM_CONTEXTMENU:
        show_context_menu(POINT{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))});
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTALLKEYS | DLGC_WANTCHARS | DLGC_WANTTAB;
    case WM_NCDESTROY:
        ::SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, 0);
        m_hWnd = nullptr;
        return 0;
    default:
        return ::DefWindowProcA(m_hWnd, msg, wp, lp);
    }
}

void Script_source_view::show_context_menu(POINT at) {
    // From the keyboard (no point) the menu opens at the caret.
    if (at.x == -1 && at.y == -1) {
        const Edit_caret& caret = m_editor.get_caret();
        at = POINT{caret.x + gutter - m_viewer.GetHorizontalScroll(),
                   caret.y + m_editor.get_line_height(nullptr, caret.display_line) -
                       m_editor.get_vertical_scroll(nullptr)};
        ::ClientToScreen(m_hWnd, &at);
    }
    CMenu menu;
    if (!menu.CreatePopupMenu())
        return;
    m_editor.add_context_menu_items(&menu);
    if (menu.GetMenuItemCount() <= 0)
        return;
    const UINT id = static_cast<UINT>(::TrackPopupMenu(menu.GetSafeHmenu(), TPM_RETURNCMD | TPM_RIGHTBUTTON,
                                                       at.x, at.y, 0, m_hWnd, nullptr));
    if (id != 0 && ::IsWindow(m_hWnd)) {
        m_editor.on_context_command(id);
        Invalidate(false);
    }
}

// --- window

CDebuggerWnd::CDebuggerWnd(CVQSuperDoc* doc, CBasicDebugger* debugger, Qvm_interpreter* interpreter)
    : m_pDocument(doc), m_pDebugger(debugger), m_pInterpreter(interpreter) {
    m_source.editor().set_document(m_pDocument);
    m_source.editor().SetInterpreter(interpreter);
    m_source.hooks = debugger ? &debugger->hooks() : nullptr;
    m_source.breakpoints_changed = [this] { RefreshBreakpoints(); };
    LOGFONT lf{};
    lf.lfHeight = -10;
    std::strcpy(lf.lfFaceName, "MS Sans Serif");
    m_hFont.reset(::CreateFontIndirect(&lf));
}

CDebuggerWnd::~CDebuggerWnd() {
    // The pages go before the window that holds them.
    for (auto& sheet : m_pWatchPages)
        for (auto& page : sheet)
            page.reset();
    if (m_hWnd && ::IsWindow(m_hWnd)) {
        ::SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, 0);
        ::DestroyWindow(m_hWnd);
    }
}

bool CDebuggerWnd::Create(DWORD style, const RECT& rc, HWND parent) {
    if (!register_class(frame_class, &CDebuggerWnd::proc, CS_VREDRAW | CS_HREDRAW | CS_GLOBALCLASS,
                        COLOR_BTNFACE))
        return false;
    const DWORD frame_style = WS_POPUP | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME |
                              WS_MINIMIZEBOX | WS_MAXIMIZEBOX | (style & ~WS_VISIBLE);
    m_strError.clear();
    m_hWnd = ::CreateWindowExA(0, frame_class, "", frame_style, rc.left, rc.top, rc.right - rc.left,
                               rc.bottom - rc.top, parent == ::GetDesktopWindow() ? nullptr : parent, nullptr,
                               nullptr, nullptr);
    if (!m_hWnd) {
        m_strError = "Debugger window - the window could not be created";
        return false;
    }
    ::SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    m_hMenu = ::CreateMenu();
    if (HMENU view = ::CreatePopupMenu()) {
        ::AppendMenuA(view, MF_STRING, ID_DBG_WATCHES, "&Watches");
        ::AppendMenuA(view, MF_STRING, ID_DBG_CALL_STACK, "&Call stack");
        ::AppendMenuA(view, MF_STRING, ID_DBG_OUTPUT, "&Output");
        ::AppendMenuA(view, MF_STRING | MF_GRAYED, ID_DBG_DISASSEMBLY_MENU, "&Disasembly");
        ::AppendMenuA(view, MF_SEPARATOR, 0, nullptr);
        ::AppendMenuA(view, MF_STRING, ID_DBG_DOCK_LEFT, "Dock bars left");
        ::AppendMenuA(view, MF_STRING, ID_DBG_DOCK_BOTTOM, "Dock bars bottom");
        ::AppendMenuA(view, MF_SEPARATOR, 0, nullptr);
        ::AppendMenuA(view, MF_STRING, ID_DBG_HIDE, "Hide debugger window");
        ::AppendMenuA(m_hMenu, MF_POPUP, reinterpret_cast<UINT_PTR>(view), "&View");
    }
    ::SetMenu(m_hWnd, m_hMenu);
    if (!m_source.Create(m_hWnd, 0, RECT{0, 0, 1, 1}) || !CreatePanes()) {
        if (m_strError.empty())
            m_strError = "Debugger window - its panes could not be created";
        // Without its panes the window cannot show a break: it answers no command.
        ::SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, 0);
        ::DestroyWindow(m_hWnd);
        m_hWnd = nullptr;
        return false;
    }
    if (style & WS_VISIBLE)
        ::ShowWindow(m_hWnd, SW_SHOWNORMAL);
    RecalcLayout();
    return true;
}

bool CDebuggerWnd::CreatePanes() {
    struct Button {
        UINT id;
        const char* text;
        int width;
    };
    static const Button buttons[] = {
        {ID_DBG_WATCHES, "Watch", 48},     {ID_DBG_CALL_STACK, "Stack", 44},
        {ID_DBG_BREAKPOINTS, "Bkpts", 44}, {ID_DBG_GO, "Go", 34},
        {ID_DBG_STEP_OVER, "Over", 40},    {ID_DBG_STEP_INTO, "Into", 38},
        {ID_DBG_STEP_OUT, "Out", 34},      {ID_DBG_BREAK, "Break", 44},
        {ID_DBG_KEEP_VISIBLE, "Keep", 40}, {ID_DBG_TOGGLE_DISASSEMBLY, "Asm", 36},
    };
    int x = 4;
    for (const Button& b : buttons) {
        HWND h =
            ::CreateWindowExA(0, "BUTTON", b.text, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, x, 4, b.width, 22,
                              m_hWnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(b.id)), nullptr, nullptr);
        if (!h)
            return false;
        ::SendMessageA(h, WM_SETFONT, reinterpret_cast<WPARAM>(m_hFont.get()), TRUE);
        m_buttons.emplace_back(h, b.id);
        x += b.width + 2;
    }
    m_hModuleBox = ::CreateWindowExA(
        0, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_READONLY, x + 6, 5, 300, 20, m_hWnd,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(ID_DBG_MODULE_BOX)), nullptr, nullptr);
    if (m_hModuleBox)
        ::SendMessageA(m_hModuleBox, WM_SETFONT, reinterpret_cast<WPARAM>(m_hFont.get()), TRUE);
    try {
        kernel::script::Script_machine& machine =
            m_pDebugger ? m_pDebugger->machine() : kernel::script::Script_machine::current();
        m_pCallStack = std::make_unique<CCallStackPage>(machine);
        m_pCallStack->show_row = [this](const std::string& row) {
            std::string module;
            int line = 0;
            if (CBasicEditor::find_message_source(row, module, line) && m_pDebugger)
                show_module_line(m_pDebugger->machine().ns().find_module(module), line);
        };
        m_pBreakpointsServer = std::make_unique<CFitBasicModuleBreakpointsServer>(
            m_pDebugger ? &m_pDebugger->hooks() : nullptr,
            m_pDebugger ? &m_pDebugger->machine().ns() : nullptr);
        m_pBreakpointsServer->show = [this](int module, int line) { show_module_line(module, line); };
        m_pBreakpoints = std::make_unique<CBreakpointsGrid>(*m_pBreakpointsServer);
        for (int sheet = 0; sheet < 2; ++sheet)
            for (int page = 0; page < (sheet == 0 ? 3 : 1); ++page)
                m_pWatch[sheet][page] = std::make_unique<Watch_variable_grid>(
                    machine, "_watch" + std::to_string(sheet) + std::to_string(page + 1));
    } catch (const std::bad_alloc&) {
        m_strError = "Debugger window - not enough memory for its panes";
        return false;
    }
    const RECT none{0, 0, 1, 1};
    if (!m_pCallStack->Create(m_hWnd, 1202, none) || !m_pBreakpoints->Create(m_hWnd, 1294, none))
        return false;
    for (int sheet = 0; sheet < 2; ++sheet)
        for (int page = 0; page < 3; ++page)
            if (m_pWatch[sheet][page]) {
                if (!m_pWatch[sheet][page]->Create(m_hWnd, 1300 + sheet * 10 + page, none))
                    return false;
                m_pWatch[sheet][page]->Show(false);
                if (!watch_page_maker())
                    continue;
                // The sheet's page shows the same variable; the grid stays out of sight.
                std::unique_ptr<CVQPage> shown = watch_page_maker()(
                    "_watch" + std::to_string(sheet) + std::to_string(page + 1), m_pDocument);
                if (shown && shown->CreateAsChild(CWnd::FromHandle(m_hWnd),
                                                  static_cast<UINT>(1320 + sheet * 10 + page))) {
                    shown->ShowWindow(SW_HIDE);
                    m_pWatchPages[sheet][page] = std::move(shown);
                }
            }
    m_hOutput =
        ::CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 0, 0, 1, 1,
                          m_hWnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(1238)), nullptr, nullptr);
    m_pBreakpoints->refresh();
    return true;
}

void CDebuggerWnd::SetWatchPageMaker(Watch_page_maker maker) {
    watch_page_maker() = std::move(maker);
}

CVQPage* CDebuggerWnd::watch_page(int sheet, int page) const {
    if (sheet < 0 || sheet > 1 || page < 0 || page > 2)
        return nullptr;
    return m_pWatchPages[sheet][page].get();
}

HWND CDebuggerWnd::watch_window(int sheet, int page) const {
    if (CVQPage* shown = watch_page(sheet, page))
        return shown->GetSafeHwnd();
    Watch_variable_grid* grid = watch(sheet, page);
    return grid != nullptr ? grid->hwnd() : nullptr;
}

Watch_variable_grid* CDebuggerWnd::watch(int sheet, int page) const {
    if (sheet < 0 || sheet > 1 || page < 0 || page > 2)
        return nullptr;
    return m_pWatch[sheet][page].get();
}

void CDebuggerWnd::set_watch_page(int sheet, int page) {
    if (!watch(sheet, page))
        return;
    m_nWatchPage[sheet] = page;
    RecalcLayout();
}

SIZE CDebuggerWnd::watch_sheet_size(int client_width) {
    return client_width <= 1024 ? SIZE{300, 300} : SIZE{client_width - 800, 300};
}

RECT CDebuggerWnd::tab_rect(int sheet, int page) const {
    RECT r{};
    if (!watch(sheet, page) || !watch_window(sheet, page))
        return r;
    RECT grid{};
    ::GetWindowRect(watch_window(sheet, m_nWatchPage[sheet]), &grid);
    POINT p{grid.left, grid.top};
    ::ScreenToClient(m_hWnd, &p);
    return RECT{p.x + page * 92, p.y - tab_height, p.x + page * 92 + 90, p.y};
}

void CDebuggerWnd::RecalcLayout() {
    if (!is_window())
        return;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const int w = client.right, h = client.bottom;
    const int body_top = toolbar_height;
    const int bottom_top = std::max(body_top + 100, h - bottom_height);
    const bool stack_on = m_pCallStack && m_pCallStack->IsVisible();
    // Panes that go beside the source (left) or along the bottom.
    struct Side {
        int kind; // 0 call stack, 1 and 2 the watch sheets
    };
    std::vector<Side> sides;
    if (stack_on)
        sides.push_back({0});
    for (int s = 0; s < 2; ++s)
        if (m_bSheetVisible[s])
            sides.push_back({s + 1});
    const SIZE sheet = watch_sheet_size(w);
    const int side_width = std::min<int>(sheet.cx, w / 2);
    RECT source_rc{0, body_top, w, bottom_top};
    RECT bottom_rc{0, bottom_top, w, h};
    auto place = [&](const Side& s, RECT r) {
        r.top += caption_height;
        if (s.kind == 0) {
            m_pCallStack->Move(r);
            return;
        }
        const int sheet_index = s.kind - 1;
        r.top += tab_height;
        for (int p = 0; p < 3; ++p)
            if (auto* g = watch(sheet_index, p)) {
                if (CVQPage* shown = watch_page(sheet_index, p)) {
                    g->Show(false);
                    shown->MoveWindow(r.left, r.top, r.right - r.left, r.bottom - r.top);
                    shown->ShowWindow(p == m_nWatchPage[sheet_index] ? SW_SHOW : SW_HIDE);
                    continue;
                }
                g->Move(r);
                g->Show(p == m_nWatchPage[sheet_index]);
            }
    };
    if (m_bBarsLeft) {
        if (!sides.empty()) {
            source_rc.left = side_width;
            const int each = (bottom_top - body_top) / static_cast<int>(sides.size());
            for (std::size_t i = 0; i < sides.size(); ++i)
                place(sides[i], RECT{0, body_top + static_cast<int>(i) * each, side_width - 2,
                                     body_top + static_cast<int>(i + 1) * each - 2});
        }
    } else if (!sides.empty()) {
        const int band = 170;
        source_rc.bottom = std::max(body_top + 60, bottom_top - band);
        const int each = w / static_cast<int>(sides.size());
        for (std::size_t i = 0; i < sides.size(); ++i)
            place(sides[i], RECT{static_cast<int>(i) * each, source_rc.bottom + 2,
                                 static_cast<int>(i + 1) * each - 2, bottom_top - 2});
    }
    for (int s = 0; s < 2; ++s)
        if (!m_bSheetVisible[s])
            for (int p = 0; p < 3; ++p) {
                if (auto* g = watch(s, p))
                    g->Show(false);
                if (CVQPage* shown = watch_page(s, p))
                    shown->ShowWindow(SW_HIDE);
            }
    if (m_source.hwnd())
        ::MoveWindow(m_source.hwnd(), source_rc.left, source_rc.top, source_rc.right - source_rc.left,
                     source_rc.bottom - source_rc.top, TRUE);
    const int split = bottom_rc.right * 3 / 5;
    if (m_pBreakpoints)
        m_pBreakpoints->Move(RECT{0, bottom_rc.top + caption_height, split - 2, bottom_rc.bottom});
    if (m_hOutput)
        ::MoveWindow(m_hOutput, split, bottom_rc.top + caption_height, bottom_rc.right - split,
                     bottom_rc.bottom - bottom_rc.top - caption_height, TRUE);
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CDebuggerWnd::paint_frame(HDC dc) {
    HGDIOBJ old_font = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
    ::SetBkMode(dc, TRANSPARENT);
    auto caption = [&](HWND pane, const char* text, int extra) {
        if (!pane || !::IsWindowVisible(pane))
            return;
        RECT r{};
        ::GetWindowRect(pane, &r);
        POINT p{r.left, r.top};
        ::ScreenToClient(m_hWnd, &p);
        RECT band{p.x, p.y - caption_height - extra, p.x + (r.right - r.left), p.y - extra};
        win32::fill_solid(dc, band, RGB(90, 110, 150));
        ::SetTextColor(dc, RGB(255, 255, 255));
        band.left += 4;
        ::DrawText(dc, text, -1, &band, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    };
    caption(m_pCallStack ? m_pCallStack->hwnd() : nullptr, "CallStack", 0);
    caption(m_pBreakpoints ? m_pBreakpoints->hwnd() : nullptr, "Breakpoints", 0);
    caption(m_hOutput, "Diagnostic output", 0);
    for (int s = 0; s < 2; ++s) {
        const HWND shown = watch_window(s, m_nWatchPage[s]);
        if (!m_bSheetVisible[s] || !shown || !::IsWindowVisible(shown))
            continue;
        caption(shown, s == 0 ? "Watch" : "Watch 2", tab_height);
        for (int p = 0; p < (s == 0 ? 3 : 1); ++p) {
            RECT t = tab_rect(s, p);
            win32::fill_solid(dc, t, p == m_nWatchPage[s] ? RGB(255, 255, 255) : RGB(215, 215, 215));
            ::FrameRect(dc, &t, static_cast<HBRUSH>(::GetStockObject(GRAY_BRUSH)));
            ::SetTextColor(dc, RGB(0, 0, 0));
            ::DrawText(dc, page_titles[p], -1, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
    }
    ::SelectObject(dc, old_font);
}

void CDebuggerWnd::toggle(HWND pane) {
    if (!pane)
        return;
    ::ShowWindow(pane, shown(pane) ? SW_HIDE : SW_SHOW);
    RecalcLayout();
}

bool CDebuggerWnd::pane_visible(UINT command) const {
    switch (command) {
    case ID_DBG_WATCHES:
        return m_bSheetVisible[0];
    case ID_DBG_WATCHES2:
        return m_bSheetVisible[1];
    case ID_DBG_CALL_STACK:
        return m_pCallStack && m_pCallStack->IsVisible();
    case ID_DBG_BREAKPOINTS:
        return m_pBreakpoints && m_pBreakpoints->IsVisible();
    case ID_DBG_OUTPUT:
        return shown(m_hOutput);
    default:
        return false;
    }
}

bool CDebuggerWnd::is_command_enabled(UINT id) const {
    switch (id) {
    case ID_DBG_GO:
    case ID_DBG_STEP_OVER:
    case ID_DBG_STEP_INTO:
    case ID_DBG_STEP_OUT:
    case ID_DBG_BREAK:
        return m_bStopped;
    case ID_DBG_DISASSEMBLY_MENU:
    case ID_DBG_SET_BREAKPOINT:
        return false;
    default:
        return true;
    }
}

bool CDebuggerWnd::OnCommand(UINT id) {
    switch (id) {
    case ID_DBG_OUTPUT:
        toggle(m_hOutput);
        return true;
    case ID_DBG_WATCHES:
    case ID_DBG_WATCHES2:
        m_bSheetVisible[id == ID_DBG_WATCHES ? 0 : 1] = !m_bSheetVisible[id == ID_DBG_WATCHES ? 0 : 1];
        RecalcLayout();
        return true;
    case ID_DBG_CALL_STACK:
        toggle(m_pCallStack ? m_pCallStack->hwnd() : nullptr);
        return true;
    case ID_DBG_BREAKPOINTS:
        toggle(m_pBreakpoints ? m_pBreakpoints->hwnd() : nullptr);
        return true;
    case ID_DBG_KEEP_VISIBLE:
        m_bKeepVisible = !m_bKeepVisible;
        return true;
    case ID_DBG_HIDE:
        if (m_pInterpreter && m_pInterpreter->IsDebugModeLocked())
            return true;
        m_bKeepVisible = false;
        EndBreak();
        if (is_window())
            ::ShowWindow(m_hWnd, SW_HIDE);
        return true;
    case ID_DBG_DOCK_LEFT:
    case ID_DBG_DOCK_BOTTOM:
        m_bBarsLeft = id == ID_DBG_DOCK_LEFT;
        RecalcLayout();
        return true;
    case ID_DBG_TOGGLE_DISASSEMBLY:
        toggle_disassembly();
        return true;
    case ID_DBG_GO:
    case ID_DBG_STEP_OVER:
    case ID_DBG_STEP_INTO:
    case ID_DBG_STEP_OUT:
    case ID_DBG_BREAK:
        // Taken by the command loop when one runs; nothing otherwise.
        if (debugger_loop_active && m_bStopped)
            m_nPendingCommand =
                debugger_command_for(MSG{m_hWnd, WM_COMMAND, id, 0, 0, {}}, false, false, nullptr);
        return true;
    default:
        return false;
    }
}

void CDebuggerWnd::toggle_disassembly() {
    if (!m_pDebugger)
        return;
    m_pDebugger->disassembly = !m_pDebugger->disassembly;
    // With no module under way there is nothing to show either way.
    if (m_pDebugger->current_module == 0)
        return;
    SetModuleCaption(m_strModuleCaption);
    if (!m_pDebugger->disassembly) {
        const int line = m_pDebugger->current_line;
        ShowLine(line <= 2 ? 1 : line - 2, 1, 0);
        SetExecutionLine(line - 1, true);
    }
}

void CDebuggerWnd::show_module_line(int module, int line) {
    if (!m_pDebugger || module <= 0 || line <= 0)
        return;
    auto& ns = m_pDebugger->machine().ns();
    if (m_source.editor().get_caller_word() != module)
        m_source.editor().load_text_with_item(vq_string(ns.module_source(module)), kernel::script::Value(),
                                              vq_string(), module,
                                              vq_string("Module:" + ns.module_name(module)));
    m_source.editor().show_line(line - 1, true, false, -1, 0, nullptr);
    m_source.Invalidate(false);
}

LRESULT CALLBACK CDebuggerWnd::proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = reinterpret_cast<CDebuggerWnd*>(::GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (!self)
        return ::DefWindowProcA(hwnd, msg, wp, lp);
    return self->handle(msg, wp, lp);
}

LRESULT CDebuggerWnd::handle(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_SIZE:
        RecalcLayout();
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps{};
        HDC dc = ::BeginPaint(m_hWnd, &ps);
        paint_frame(dc);
        ::EndPaint(m_hWnd, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN: {
        const POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        for (int s = 0; s < 2; ++s)
            for (int page = 0; page < (s == 0 ? 3 : 1); ++page) {
                RECT t = tab_rect(s, page);
                if (m_bSheetVisible[s] && ::PtInRect(&t, p))
                    set_watch_page(s, page);
            }
        return 0;
    }
    case WM_COMMAND:
        if (OnCommand(LOWORD(wp)))
            return 0;
        break;
    case WM_INITMENUPOPUP: {
        HMENU menu = reinterpret_cast<HMENU>(wp);
        for (UINT id : {ID_DBG_WATCHES, ID_DBG_CALL_STACK, ID_DBG_OUTPUT})
            ::CheckMenuItem(menu, id, MF_BYCOMMAND | (pane_visible(id) ? MF_CHECKED : MF_UNCHECKED));
        return 0;
    }
    case WM_CLOSE:
        OnCommand(ID_DBG_HIDE);
        return 0;
    case WM_SYSKEYUP:
        // F10 steps in this window; its release does not open the menu.
        if (wp == VK_F10)
            return 0;
        break;
    case WM_DBG_END_IF_IDLE:
        if (!debugger_loop_active && m_bStopped)
            EndBreak();
        return 0;
    default:
        break;
    }
    return ::DefWindowProcA(m_hWnd, msg, wp, lp);
}

// --- viewer side

char* CDebuggerWnd::GetSourceText() {
    int length = 0;
    return m_source.editor().copy_text_to_heap(&length);
}

void CDebuggerWnd::GetWorkspaceName(vq_string& out) {
    out = m_source.editor().get_workspace_name();
}

void CDebuggerWnd::SetWorkspaceName(const vq_string& name) {
    m_source.editor().set_name(name);
}

void CDebuggerWnd::BeginBreak(int reason) {
    m_bStopped = true;
    m_bWasVisible = is_window() && ::IsWindowVisible(m_hWnd);
    m_nBreakReason = reason;
    if (!is_window())
        return;
    ::SetWindowTextA(m_hWnd, "Debugger window");
    if (!m_bWasVisible)
        ::ShowWindow(m_hWnd, SW_SHOWNORMAL);
    ::SetForegroundWindow(m_hWnd);
    if (HWND capture = ::GetCapture(); capture && capture != m_hWnd)
        ::ReleaseCapture();
    for (auto& [h, id] : m_buttons)
        ::EnableWindow(h, is_command_enabled(id));
    if (m_source.hwnd())
        ::SetFocus(m_source.hwnd());
}

int CDebuggerWnd::RunCommandLoop() {
    if (!is_window())
        return 0;
    debugger_loop_active = 1;
    RefreshAfterStep();
    m_source.Invalidate(true);
    m_nPendingCommand = 0;
    if (break_shown)
        break_shown();
    MSG msg{};
    for (;;) {
        const BOOL got = ::GetMessageA(&msg, nullptr, 0, 0);
        if (got == -1) {
            debugger_loop_active = 0;
            return 0;
        }
        if (got == 0) {
            // The application is closing: leave the quit for its own loop and stop the script, so that
            // the program can end while a break waits.
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            EndBreak();
            debugger_loop_active = 0;
            return 6;
        }
        bool end_break = false;
        int code = debugger_command_for(msg, key_down(VK_SHIFT), key_down(VK_CONTROL), &end_break);
        if (code) {
            if (end_break)
                EndBreak();
            else if (code != 2)
                ::PostMessageA(m_hWnd, WM_DBG_END_IF_IDLE, 0, 0);
            debugger_loop_active = 0;
            return code;
        }
        switch (msg.message) {
        case WM_KEYDOWN:
            if (msg.wParam == VK_F4 && ::GetFocus() == m_source.hwnd())
                break;
            // The application sees the key first (its accelerators); the characters follow the key.
            if (CWinApp* app = AfxGetApp(); app != nullptr && app->PreTranslateMessage(&msg))
                break;
            ::DispatchMessageA(&msg);
            ::TranslateMessage(&msg);
            break;
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
        case WM_SYSCHAR:
        case WM_COMMAND:
            // Alt keys and their releases are lost during a break: F10's release would otherwise open
            // the menu and take the next key.
            break;
        case WM_PAINT:
        case WM_ERASEBKGND:
        case WM_NCPAINT:
            ::DispatchMessageA(&msg);
            break;
        default:
            if (msg.hwnd &&
                (msg.hwnd == m_hWnd || ::IsChild(m_hWnd, msg.hwnd) ||
                 (m_hBreakInput && (msg.hwnd == m_hBreakInput || ::IsChild(m_hBreakInput, msg.hwnd)))))
                ::DispatchMessageA(&msg);
            break;
        }
        if (m_nPendingCommand) {
            code = m_nPendingCommand;
            m_nPendingCommand = 0;
            if (code == 6)
                EndBreak();
            else if (code != 2)
                ::PostMessageA(m_hWnd, WM_DBG_END_IF_IDLE, 0, 0);
            debugger_loop_active = 0;
            return code;
        }
    }
}

void CDebuggerWnd::RefreshAfterStep() {
    FlushSheetRefreshes();
}

void CDebuggerWnd::FlushSheetRefreshes() {
    // The sheets the program shows repaint what the step changed; the panes read their values again.
    if (spreadsheet_interface != nullptr)
        spreadsheet_interface->FlushPendingInvalidations();
    if (m_pCallStack)
        m_pCallStack->refresh();
    for (auto& sheet : m_pWatch)
        for (auto& page : sheet)
            if (page)
                page->refresh();
    for (auto& sheet : m_pWatchPages)
        for (auto& page : sheet)
            if (page && page->GetSafeHwnd() != nullptr)
                page->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void CDebuggerWnd::SetExecutionLine(int line, bool show) {
    m_source.editor().set_execution_line(line, show);
    m_source.Invalidate(false);
}

void CDebuggerWnd::ShowLine(int a, int b, int c) {
    m_source.editor().show_line(a, b != 0, c != 0, -1, 0, nullptr);
}

void CDebuggerWnd::SetTitle(const vq_string& title) {
    if (is_window())
        ::SetWindowTextA(m_hWnd, title.IsEmpty() ? "" : title.c_str());
}

void CDebuggerWnd::EndBreak() {
    Ascii_editor::commit_modified_editor();
    m_source.editor().clear_module_id();
    if (!m_bLocked && (!is_window() || !::IsWindowVisible(m_hWnd)))
        return;
    m_bStopped = false;
    for (auto& [h, id] : m_buttons)
        ::EnableWindow(h, is_command_enabled(id));
    if (!m_bKeepVisible && is_window())
        ::ShowWindow(m_hWnd, SW_HIDE);
    LockAppWindow(false);
    if (CWnd* main = AfxGetMainWnd(); main != nullptr && main->GetSafeHwnd() != nullptr)
        ::SetWindowPos(main->GetSafeHwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

namespace {

// The dock bars of a frame: top, left, right, bottom.
constexpr int dock_bar_ids[] = {59419, 59420, 59421, 59422};

std::vector<HWND> child_windows(HWND parent) {
    std::vector<HWND> out;
    for (HWND c = ::GetWindow(parent, GW_CHILD); c != nullptr; c = ::GetWindow(c, GW_HWNDNEXT))
        out.push_back(c);
    return out;
}

bool is_frame(HWND h) {
    return dynamic_cast<CFrameWnd*>(CWnd::FromHandlePermanent(h)) != nullptr;
}

} // namespace

void CDebuggerWnd::LockAppWindow(bool lock) {
    if (lock == m_bLocked)
        return;
    CWnd* main_wnd = AfxGetMainWnd();
    HWND main = main_wnd != nullptr ? main_wnd->GetSafeHwnd() : nullptr;
    // A frame's children are hidden one level down: the frame itself stays as it is.
    std::function<void(HWND)> hide_children = [&](HWND w) {
        if (w == nullptr)
            return;
        if (is_frame(w)) {
            for (HWND c : child_windows(w))
                hide_children(c);
            return;
        }
        for (HWND c : child_windows(w)) {
            if (m_hiddenWindows.count(c) != 0 || !::IsWindowVisible(c))
                continue;
            m_hiddenWindows[c] = true;
            ::ShowWindow(c, SW_HIDE);
        }
    };
    try {
        if (lock) {
            m_hiddenWindows.clear();
            if (main != nullptr) {
                for (int id : dock_bar_ids)
                    hide_children(::GetDlgItem(main, id));
                for (HWND c : child_windows(main)) {
                    char name[16] = {};
                    ::GetClassNameA(c, name, sizeof name);
                    if (strcasecmp(name, "MDICLIENT") == 0)
                        for (HWND child : child_windows(c))
                            hide_children(child);
                }
                struct Owned {
                    HWND main, self;
                    std::vector<HWND> found;
                } owned{main, m_hWnd, {}};
                ::EnumWindows(
                    [](HWND h, LPARAM p) -> BOOL {
                        // NOLINTNEXTLINE(performance-no-int-to-ptr): the walk's record, by address
                        auto* o = reinterpret_cast<Owned*>(p);
                        if (h != o->self &&
                            (::GetWindow(h, GW_OWNER) == o->main || ::GetParent(h) == o->main))
                            o->found.push_back(h);
                        return TRUE;
                    },
                    reinterpret_cast<LPARAM>(&owned));
                for (HWND h : owned.found)
                    hide_children(h);
                m_bMainWasEnabled = ::IsWindowEnabled(main) != FALSE;
                ::ShowWindow(main, SW_HIDE);
            }
            m_bLocked = true;
        } else {
            for (const auto& [h, visible] : m_hiddenWindows)
                if (visible && ::IsWindow(h))
                    ::ShowWindow(h, SW_SHOW);
            m_hiddenWindows.clear();
            if (main != nullptr) {
                ::ShowWindow(main, SW_SHOW);
                if (auto* frame = dynamic_cast<CFrameWnd*>(main_wnd))
                    frame->RecalcLayout(TRUE);
            }
            m_bLocked = false;
        }
    } catch (const basic_exeption&) {
        AfxMessageBox("Internal error - basic exception on CDebuggerWnd::LockAppWindow)");
    } catch (...) {
        AfxMessageBox("Internal error - nonbasic exception on CDebuggerWnd::LockAppWindow)");
    }
    if (main != nullptr)
        ::InvalidateRect(main, nullptr, TRUE);
}

void CDebuggerWnd::RefreshBreakpoints() {
    m_source.Invalidate(true);
    if (m_pBreakpoints)
        m_pBreakpoints->refresh();
}

bool CDebuggerWnd::IsModified() {
    return m_source.editor().is_modified();
}

void CDebuggerWnd::SetModuleCaption(const vq_string& name) {
    m_strModuleCaption = name;
    std::string text = " " + name.str();
    if (m_pDebugger && m_pDebugger->disassembly)
        text += "  [disassembly]";
    if (m_hModuleBox)
        ::SetWindowTextA(m_hModuleBox, text.c_str());
}

qItem* CDebuggerWnd::FindModuleItem(const vq_string& name) {
    const std::string n = name.str();
    auto& engine = qEngine_resources::instance();
    // "#INV_<type>": the invariants module of a type lives on the type's own item.
    if (const std::size_t at = n.find("#INV_"); at != std::string::npos) {
        qType* type = engine.get_qtype(n.substr(5));
        return type != nullptr ? type->GetTypeQItem() : nullptr;
    }
    qType* modules = engine.get_qtype(module_item_type);
    qCollection* all = modules != nullptr ? modules->GetQAllItemCollection() : nullptr;
    if (all == nullptr)
        return nullptr;
    // The name is compared as a value, never spliced into a filter text.
    return all->find_item([&](qItem* item) {
        variant v;
        return item != nullptr && item->GetProperty(nullptr, "Name", v) && v.ToString().str() == n;
    });
}

bool CDebuggerWnd::SaveModuleSource(const vq_string& name) {
    if (!m_source.editor().is_modified())
        return false;
    // Writing the text back is the module editor's (compile): the window finds the module's item
    // and leaves text and item as they are.
    const variant text(m_source.editor().get_text());
    (void)text;
    (void)FindModuleItem(name);
    return false;
}

void CDebuggerWnd::LoadText(const vq_string& text, const kernel::script::Value& item,
                            const vq_string& input_code, int module, const vq_string& workspace_name) {
    m_source.editor().load_text_with_item(text, item, input_code, module, workspace_name);
    m_source.Invalidate(true);
}

// --- manager

CDbgWndManager::CDbgWndManager(CVQSuperDoc* doc, CBasicDebugger* debugger, Qvm_interpreter* interpreter)
    : m_pDocument(doc), m_pDebugger(debugger), m_pInterpreter(interpreter) {}

CDbgWndManager::~CDbgWndManager() = default;

kernel::script::Script_machine* CDbgWndManager::machine() const {
    return m_pDebugger ? &m_pDebugger->machine() : &kernel::script::Script_machine::current();
}

HWND CDbgWndManager::context_watch_window() const {
    return m_pContextWatch ? m_pContextWatch->GetSafeHwnd() : nullptr;
}

CWatchGrid* CDbgWndManager::context_watch() const {
    return m_pContextWatch ? &m_pContextWatch->grid() : nullptr;
}

void CDbgWndManager::ShowContextWatch(bool show) {
    m_bContextWatchShown = show;
    if (!m_pContextWatch && show) {
        auto frame = std::make_unique<CWatchFrameWnd>(nullptr, m_pDocument, this);
        if (!frame->CreateWatchWindow()) {
            CToFileReporter().report_text("Context watch - the window cannot be made");
            return;
        }
        m_pContextWatch = std::move(frame);
    }
    if (m_pContextWatch) {
        if (show)
            m_pContextWatch->refresh();
        m_pContextWatch->Show(show);
    }
}

CAbstractDebugViewer* CDbgWndManager::GetViewer() {
    if (!m_pWindow) {
        if (m_pDebugger)
            m_pDebugger->creating_window = true;
        try {
            m_pWindow = std::make_unique<CDebuggerWnd>(m_pDocument, m_pDebugger, m_pInterpreter);
            // A window that cannot be made answers no command, so breaks go on; the log says why.
            if (!m_pWindow->Create(0, RECT{200, 200, 800, 700}, ::GetDesktopWindow()))
                CToFileReporter().report_text(m_pWindow->creation_error().c_str());
            m_pWindow->EndBreak();
        } catch (const basic_exeption&) {
            if (m_pWindow)
                m_pWindow->EndBreak();
            if (m_pDebugger)
                m_pDebugger->creating_window = false;
            throw;
        } catch (const std::bad_alloc&) {
            m_pWindow.reset();
            CToFileReporter().report_text("Debugger window - not enough memory");
        }
        if (m_pDebugger)
            m_pDebugger->creating_window = false;
    }
    return m_pWindow.get();
}

int CDbgWndManager::Show(int) {
    GetViewer();
    if (!m_pWindow || !m_pWindow->is_window())
        return 0;
    ::SetWindowTextA(m_pWindow->hwnd(), "Debugger window");
    ::ShowWindow(m_pWindow->hwnd(), SW_SHOWNORMAL);
    ::SetForegroundWindow(m_pWindow->hwnd());
    return 1;
}

bool CDbgWndManager::ActivateForBreak(int reason) {
    CAbstractDebugViewer* viewer = GetViewer();
    if (!viewer)
        return true;
    m_pWindow->CFitServer::Run(break_request, 0, nullptr, 0);
    m_pWindow->BeginBreak(reason);
    m_pWindow->SetBreakInputWindow(m_bContextWatchShown ? context_watch_window() : nullptr);
    if (m_bContextWatchShown && m_pContextWatch)
        m_pContextWatch->refresh();
    return true;
}
