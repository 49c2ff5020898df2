#include "script_ide/CDebuggerWnd.h"

#include "script_ide/CBreakpointsPage.h"
#include "script_ide/Watch_frame.h"
#include "script_ide/window_handler.h"

#include "mfc/afx_app.h"
#include "mfc/afx_dock.h"
#include "mfc/afx_frame.h"
#include "mfc/afx_gdi.h"
#include "mfc/afx_menu.h"
#include "mfc/afx_resource.h"
#include "script_ide/CBasicDebugger.h"
#include "script_ide/debugger_pages.h"
#include "script_ide/error_reporters.h"
#include "vqframe/CVQPage.h"
#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/dataset/spreadsheet.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"
#include "vqutil/charset.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_controls.h"
#include "win32/win32_gdi.h"
#include "win32/win32_menus.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <strings.h>

int debugger_loop_active = 0;

namespace {

CDebuggerWnd::Watch_page_maker& watch_page_maker() {
    static CDebuggerWnd::Watch_page_maker maker;
    return maker;
}

CDebuggerWnd::Source_control_maker& source_control_maker() {
    static CDebuggerWnd::Source_control_maker maker;
    return maker;
}

CDebuggerWnd::Call_stack_page_maker& call_stack_page_maker() {
    static CDebuggerWnd::Call_stack_page_maker maker;
    return maker;
}

constexpr const char* frame_class = "VQDebuggerWnd";
// Posted when a step leaves the loop: handled once the script has stopped running, it ends the break if
// no new stop came.
constexpr UINT WM_DBG_END_IF_IDLE = WM_APP + 0x1D0;
constexpr const char* source_class = "VQScriptSource";

// The application's tooltip setting, given at start-up; tooltips show without one.
const bool* tooltip_setting = nullptr;

// A page identifier of the program's own pages (no context).
constexpr std::uint64_t page_identifier(std::int32_t page) {
    return static_cast<std::uint32_t>(page);
}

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
}

Ascii_editor* Script_source_view::SetEditor(CEditViewer* viewer) {
    // A host's pair is shown in place of the own one; the editor must be a script editor.
    auto* shown = dynamic_cast<CEditSyntaxViewer*>(viewer);
    auto* editor = shown != nullptr ? dynamic_cast<CBasicEditor*>(shown->GetEditor()) : nullptr;
    if (shown == nullptr || editor == nullptr) {
        shown = &m_viewer;
        editor = &m_editor;
    }
    m_pShownViewer = shown;
    m_pShownEditor = editor;
    m_pShownViewer->SetDrawBorder(false);
    // The gutter for the marks, then the text.
    m_pShownViewer->SetMargins(Script_source_view::gutter * 2540 / 96 + 60, 50, 70, 50);
    return CTextEditMsgInterface::SetEditor(m_pShownViewer);
}

BOOL Script_source_view::CreateEditWindow(DWORD, const RECT& rect, CWnd* parent, UINT id) {
    return Create(parent != nullptr ? parent->GetSafeHwnd() : nullptr, static_cast<int>(id), rect) ? TRUE
                                                                                                   : FALSE;
}

Script_source_view::~Script_source_view() {
    destroy_window_object(m_hWnd);
}

bool Script_source_view::Create(HWND parent, int id, const RECT& rc) {
    register_class(source_class, &Script_source_view::proc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW,
                   COLOR_WINDOW);
    m_hWnd = create_child_window_object(this, source_class, parent, id, rc);
    return m_hWnd != nullptr;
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
    const int lh = m_pShownViewer->GetLineHeight(&cdc) + m_pShownViewer->GetLineSpacing();
    const RECT m = m_pShownViewer->MarginsInPixels(&cdc);
    cdc.Detach();
    if (lh <= 0)
        return;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    RECT band{0, 0, gutter, client.bottom};
    win32::fill_solid(dc, band, RGB(236, 236, 236));
    const int module = m_pShownEditor->breakpoint_module();
    const int exec = m_pShownEditor->get_execution_line();
    for (int line = m_pShownViewer->GetFirstVisibleLine(); line <= m_pShownViewer->GetLastVisibleLine();
         ++line) {
        const int top = (line - m_pShownViewer->GetFirstVisibleLine()) * lh + m.top;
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
    return handled_by_window_object<Script_source_view, &Script_source_view::handle>(hwnd, msg, wp, lp);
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
        m_pShownViewer->SetMarkedLine(m_pShownEditor->get_execution_line());
        m_pShownViewer->Paint(&dc, client, ps.rcPaint);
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
            // NOLINTNEXTLINE(performance-no-int-to-ptr): the message carries the other window's handle
            m_pShownEditor->on_set_focus(dc, reinterpret_cast<HWND>(wp));
            ReleaseDC(dc);
        }
        return 0;
    case WM_KILLFOCUS:
        if (CDC* dc = CreateDC()) {
            // NOLINTNEXTLINE(performance-no-int-to-ptr): the message carries the other window's handle
            m_pShownEditor->on_kill_focus(dc, reinterpret_cast<HWND>(wp));
            ReleaseDC(dc);
        }
        return 0;
    case WM_CONTEXTMENU:
        show_context_menu(POINT{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))});
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTALLKEYS | DLGC_WANTCHARS | DLGC_WANTTAB;
    case WM_NCDESTROY:
        return forget_window_object(m_hWnd);
    default:
        return ::DefWindowProcA(m_hWnd, msg, wp, lp);
    }
}

void Script_source_view::show_context_menu(POINT at) {
    // From the keyboard (no point) the menu opens at the caret.
    if (at.x == -1 && at.y == -1) {
        const Edit_caret& caret = m_pShownEditor->get_caret();
        at = POINT{caret.x + gutter - m_pShownViewer->GetHorizontalScroll(),
                   caret.y + m_pShownEditor->get_line_height(nullptr, caret.display_line) -
                       m_pShownEditor->get_vertical_scroll(nullptr)};
        ::ClientToScreen(m_hWnd, &at);
    }
    CMenu menu;
    if (!menu.CreatePopupMenu())
        return;
    m_pShownEditor->add_context_menu_items(&menu);
    if (menu.GetMenuItemCount() <= 0)
        return;
    const UINT id = static_cast<UINT>(::TrackPopupMenu(menu.GetSafeHmenu(), TPM_RETURNCMD | TPM_RIGHTBUTTON,
                                                       at.x, at.y, 0, m_hWnd, nullptr));
    if (id != 0 && ::IsWindow(m_hWnd)) {
        m_pShownEditor->on_context_command(id);
        Invalidate(false);
    }
}

// --- window

CSize CDebuggerWatchSheet::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
    CSize size = CVQPropertySheet::CalcFixedLayout(bStretch, bHorz);
    if (IsFloating() || m_pDockSite == nullptr || m_pDockSite->m_hWnd == nullptr)
        return size;
    RECT client{};
    ::GetClientRect(m_pDockSite->m_hWnd, &client);
    if (bHorz) {
        size.cy = std::min<LONG>(size.cy, std::max<LONG>(60, client.bottom / 3));
    } else {
        size.cx = std::min<LONG>(size.cx, std::max<LONG>(100, client.right / 2));
        size.cy = std::min<LONG>(size.cy, std::max<LONG>(60, client.bottom / 3));
    }
    return size;
}

IMPLEMENT_DYNAMIC(CDebuggerWnd, CVQMDIFrame)

CDebuggerWnd::CDebuggerWnd(CVQSuperDoc* doc, CBasicDebugger* debugger, Qvm_interpreter* interpreter)
    : m_pDocument(doc),
      m_pDebugger(doc != nullptr && doc->GetDebugger() != nullptr ? doc->GetDebugger() : debugger),
      m_pInterpreter(interpreter), m_wndCallStackBar(&m_context), m_wndBreakpointsBar(&m_context),
      m_wndOutputBar(&m_context) {
    // The source control shows the window's editor through the window's viewer: it neither owns nor
    // commits the editor, its edits notify the debugger's data server.
    m_pSourceControl = source_control_maker() ? source_control_maker()() : nullptr;
    if (!m_pSourceControl) {
        auto own = std::make_unique<Script_source_view>();
        own->hooks = m_pDebugger ? &m_pDebugger->hooks() : nullptr;
        m_pSourceControl = std::move(own);
    }
    m_pSourceControl->SetOwnsEditor(false);
    m_pSourceControl->SetServerNotifyMode(true, 2);
    m_pSourceControl->SetShowHeader(true);
    m_pSourceControl->SetDocument(doc);
    CTextEditMsgInterface& glue = m_pSourceControl->GetMsgInterface();
    m_sourceViewer.SetMsgInterface(&glue);
    m_sourceViewer.SetEditor(&m_sourceEditor);
    m_sourceEditor.set_viewer(&m_sourceViewer);
    m_sourceEditor.set_document(m_pDocument);
    glue.SetEditor(&m_sourceViewer);
    // The debugger's own interpreter over the document's machine: the document makes its interpreter
    // anew with every project it opens, and the window outlives them.
    m_sourceEditor.SetInterpreter(interpreter);
    m_sourceEditor.breakpoint_switched = [this] { RefreshBreakpoints(); };
    LOGFONT lf{};
    lf.lfHeight = -10;
    std::strcpy(lf.lfFaceName, "MS Sans Serif");
    lf.lfCharSet = static_cast<BYTE>(vqGetDefaultCharSet());
    m_font.CreateFontIndirect(&lf);
}

CDebuggerWnd::~CDebuggerWnd() {
    // The bars, their pages and the source go with the frame's window, before the objects behind them.
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) {
        // The menu is the CMenu's to destroy.
        ::SetMenu(m_hWnd, nullptr);
        DestroyWindow();
    }
    m_pMenu.reset();
    m_pCallStackPage.reset();
    m_pBreakpointsPage.reset();
    m_hiddenWindows.clear();
}

bool CDebuggerWnd::Create(DWORD style, const RECT& rc, HWND parent) {
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc{};
        wc.style = CS_VREDRAW | CS_HREDRAW | CS_GLOBALCLASS;
        wc.lpfnWndProc = &::DefWindowProcA;
        // NOLINTBEGIN(performance-no-int-to-ptr): resources, system cursors and colours are named by number
        LPCSTR icon = MAKEINTRESOURCE(IDI_DEBUGGER);
        wc.hIcon = ::LoadIconA(AfxFindResourceHandle(icon, MAKEINTRESOURCE(3)), icon);
        wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
        // NOLINTEND(performance-no-int-to-ptr)
        wc.lpszClassName = frame_class;
        WNDCLASSA existing{};
        registered = ::GetClassInfoA(nullptr, frame_class, &existing) || ::RegisterClassA(&wc) != 0;
    }
    m_strError.clear();
    const DWORD frame_style = WS_POPUP | WS_CLIPCHILDREN | WS_MAXIMIZE | WS_CAPTION | WS_SYSMENU |
                              WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | (style & ~WS_VISIBLE);
    // The desktop is no owner: the window is a top-level window of its own.
    CWnd* owner = parent != nullptr && parent != ::GetDesktopWindow() ? CWnd::FromHandle(parent) : nullptr;
    if (!registered || !CFrameWnd::Create(frame_class, "", frame_style, rc, owner, nullptr, 0, nullptr)) {
        m_strError = "Debugger window - the window could not be created";
        return false;
    }
    if (style & WS_VISIBLE)
        ShowWindow(SW_SHOWNORMAL);
    m_pMenu = std::make_unique<CMenu>();
    if (m_pMenu->LoadMenu(IDR_DEBUGGER_MENU))
        ::SetMenu(m_hWnd, m_pMenu->GetSafeHmenu());
    SetDebugger(m_pDebugger);
    if (!m_pSourceControl->CreateEditWindow(WS_VSCROLL | WS_HSCROLL, RECT{0, 0, 1, 1}, this, 0) ||
        !CreatePanes()) {
        if (m_strError.empty())
            m_strError = "Debugger window - its panes could not be created";
        // Without its panes the window cannot show a break: it answers no command.
        DestroyWindow();
        return false;
    }
    place_source();
    m_wndToolBar.OnUpdateCmdUI(this, TRUE);
    return true;
}

bool CDebuggerWnd::CreatePanes() {
    EnableDocking(CBRS_ALIGN_ANY);
    if (!m_wndToolBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM,
                             AFX_IDW_TOOLBAR) ||
        !m_wndToolBar.LoadToolBar(IDR_DEBUGGER_TOOLBAR)) {
        m_strError = "Debugger window - its toolbar could not be made";
        return false;
    }
    DWORD bar_style = m_wndToolBar.GetBarStyle() | CBRS_FLYBY | CBRS_FLOAT_MULTI | CBRS_SIZE_DYNAMIC;
    if (tooltip_setting == nullptr || *tooltip_setting)
        bar_style |= CBRS_TOOLTIPS;
    m_wndToolBar.SetBarStyle(bar_style);
    // The module box sits in the toolbar, where its button was.
    if (const int index = m_wndToolBar.CommandToIndex(ID_DBG_MODULE_BOX); index >= 0) {
        m_wndToolBar.SetButtonInfo(index, ID_DBG_MODULE_BOX, TBSTYLE_SEP, 400);
        RECT r{};
        m_wndToolBar.GetItemRect(index, &r);
        r.top = 3;
        if (m_wndModuleBox.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_READONLY, r, &m_wndToolBar,
                                  ID_DBG_MODULE_BOX))
            m_wndModuleBox.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(static_cast<HFONT>(m_font)),
                                       TRUE);
    }
    m_wndToolBar.EnableDocking(CBRS_ALIGN_ANY);
    CVQMDIFrame::DockControlBar(&m_wndToolBar);

    if (!m_wndCallStackBar.Create(this, "CallStack", IDW_CALL_STACK_BAR,
                                  WS_CHILD | WS_VISIBLE | CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT) ||
        !m_wndBreakpointsBar.Create(this, "Breakpoints", IDW_BREAKPOINTS_BAR,
                                    WS_CHILD | WS_VISIBLE | CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP))
        return false;
    // A page that cannot be allocated stays null: its bar then shows no page.
    const auto allocated = [](auto make) -> decltype(make()) {
        try {
            return make();
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    };
    kernel::script::Script_machine& machine =
        m_pDebugger ? m_pDebugger->machine() : kernel::script::Script_machine::current();
    if (call_stack_page_maker())
        m_pCallStackPage = allocated([&] { return call_stack_page_maker()(m_pDocument); });
    if (!m_pCallStackPage) {
        m_pCallStack = allocated([&] { return std::make_unique<Call_stack_grid>(machine); });
        if (m_pCallStack) {
            m_pCallStack->show_row = [this](const std::string& row) {
                std::string module;
                int line = 0;
                if (CBasicEditor::find_message_source(row, module, line) && m_pDebugger)
                    show_module_line(m_pDebugger->machine().ns().find_module(module), line);
            };
            m_pCallStackPage = allocated([&]() -> std::unique_ptr<CVQPage> {
                return std::make_unique<Debugger_grid_page>(IDD_DBG_CALL_STACK, page_identifier(-28),
                                                            m_pCallStack.get(), IDC_DBG_CALL_STACK_GRID);
            });
        }
    }
    m_pBreakpointsPage = allocated([&] { return std::make_unique<CBreakpointsPage>(m_pDocument); });
    if (m_pBreakpointsPage) {
        CFitBasicModuleBreakpointsServer& breakpoints = *m_pBreakpointsPage->GetServer();
        breakpoints.SetDebugger(m_pDebugger ? &m_pDebugger->hooks() : nullptr,
                                m_pDebugger ? &m_pDebugger->machine().ns() : nullptr);
        breakpoints.SetInterpreter(m_pInterpreter);
        breakpoints.show = [this](int module, int line) { show_module_line(module, line); };
    }
    for (int sheet = 0; sheet < 2; ++sheet)
        for (int page = 0; page < (sheet == 0 ? 3 : 1); ++page)
            m_pWatch[sheet][page] = allocated([&] {
                return std::make_unique<Watch_variable_grid>(machine, "_watch" + std::to_string(sheet) +
                                                                          std::to_string(page + 1));
            });
    m_pOutputPage =
        allocated([]() -> std::unique_ptr<CVQPage> { return std::make_unique<CBasicOutput>(nullptr); });
    if (m_pCallStackPage)
        m_wndCallStackBar.LoadDialog(m_pCallStackPage.get(), m_pCallStackPage->GetTemplate());
    if (m_pBreakpointsPage)
        m_wndBreakpointsBar.LoadDialog(m_pBreakpointsPage.get(), m_pBreakpointsPage->GetTemplate());
    m_wndCallStackBar.SetBarStyle(m_wndCallStackBar.GetBarStyle() | CBRS_SIZE_DYNAMIC);
    m_wndCallStackBar.EnableDocking(CBRS_ALIGN_ANY);
    m_wndBreakpointsBar.EnableDocking(CBRS_ALIGN_ANY);
    CVQMDIFrame::DockControlBar(CBRS_ALIGN_LEFT, &m_wndCallStackBar, 0, 0);
    CVQMDIFrame::DockControlBar(CBRS_ALIGN_BOTTOM, &m_wndBreakpointsBar, 0, 0);
    ShowControlBar(&m_wndCallStackBar, TRUE, FALSE);

    if (!CreateWatchSheet(m_wndWatch1, true) || !CreateWatchSheet(m_wndWatch2, false))
        return false;
    // The window is a client of the document's data server and a data server itself.
    CFitServer::link(m_pDocument != nullptr ? m_pDocument->GetDataServerPart() : nullptr, 0, 1);
    CFitServer::SetDataServer(1);

    if (!m_wndOutputBar.Create(this, "Diagnostic output", IDW_OUTPUT_BAR,
                               WS_CHILD | WS_VISIBLE | CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT))
        return false;
    if (m_pOutputPage)
        m_wndOutputBar.LoadDialog(m_pOutputPage.get(), m_pOutputPage->GetTemplate());
    m_wndOutputBar.SetBarStyle(m_wndOutputBar.GetBarStyle() | CBRS_SIZE_DYNAMIC);
    m_wndOutputBar.EnableDocking(CBRS_ALIGN_ANY);
    CVQMDIFrame::DockControlBar(CBRS_ALIGN_BOTTOM, &m_wndOutputBar, 0, 1);
    if (m_pBreakpointsPage)
        m_pBreakpointsPage->Refresh();
    return true;
}

bool CDebuggerWnd::CreateWatchSheet(CDebuggerWatchSheet& sheet, bool first) {
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const SIZE size = watch_sheet_size(client.right - client.left);
    sheet.SetDockedSize(FALSE, CSize(size.cx, size.cy), TRUE);
    sheet.SetDockedSize(TRUE, CSize(size.cx, size.cy), TRUE);
    // A sheet shows the watches of no data server.
    sheet.CFitServer::link(nullptr, 0, 1);
    if (!sheet.Create(this, first ? "Watch" : "Watch 2", first ? IDW_WATCH_SHEET : IDW_WATCH_SHEET2,
                      WS_CHILD | WS_VISIBLE | CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT))
        return false;
    sheet.SetBarStyle(sheet.GetBarStyle() | CBRS_SIZE_DYNAMIC);
    sheet.EnableDocking(CBRS_ALIGN_ANY);
    const int index = first ? 0 : 1;
    for (int n = 1; n <= (first ? 3 : 1); ++n) {
        const std::string variable = "_watch" + std::to_string(index) + std::to_string(n);
        std::unique_ptr<CVQPage> page;
        if (watch_page_maker())
            page = watch_page_maker()(variable, m_pDocument);
        if (!page)
            page =
                std::make_unique<Debugger_grid_page>(IDD_DBG_CALL_STACK, page_identifier(-25),
                                                     m_pWatch[index][n - 1].get(), IDC_DBG_CALL_STACK_GRID);
        if (sheet.AddPage(page.get(), 1, 0, page_titles[n - 1]) < 0)
            continue;
        m_pWatchPages[index][n - 1] = page.release();
    }
    if (CFitDlgTabCtrl* tabs = sheet.GetTabCtrl()) {
        tabs->SetShowAllPages(TRUE);
        tabs->PutPages(0, TRUE);
    }
    CVQMDIFrame::DockControlBar(CBRS_ALIGN_LEFT, &sheet, first ? 1 : 2, 0);
    sheet.SetDockedSize(FALSE, CSize(size.cx, size.cy), TRUE);
    ShowControlBar(&sheet, first ? TRUE : FALSE, FALSE);
    return true;
}

void CDebuggerWnd::SetSourceControlMaker(Source_control_maker maker) {
    source_control_maker() = std::move(maker);
}

void CDebuggerWnd::invalidate_source(bool erase) {
    // The frame too: the control draws its gutter (breakpoints, the execution arrow) there.
    if (const HWND source = source_hwnd(); source != nullptr)
        ::RedrawWindow(source, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | (erase ? RDW_ERASE : 0U));
}

void CDebuggerWnd::SetToolTipsSetting(const bool* setting) {
    tooltip_setting = setting;
}

void CDebuggerWnd::SetCallStackPageMaker(Call_stack_page_maker maker) {
    call_stack_page_maker() = std::move(maker);
}

void CDebuggerWnd::SetWatchPageMaker(Watch_page_maker maker) {
    watch_page_maker() = std::move(maker);
}

CVQPage* CDebuggerWnd::watch_page(int sheet, int page) const {
    if (sheet < 0 || sheet > 1 || page < 0 || page > 2)
        return nullptr;
    return m_pWatchPages[sheet][page];
}

Watch_variable_grid* CDebuggerWnd::watch(int sheet, int page) const {
    if (sheet < 0 || sheet > 1 || page < 0 || page > 2)
        return nullptr;
    return m_pWatch[sheet][page].get();
}

SIZE CDebuggerWnd::watch_sheet_size(int client_width) {
    return client_width <= 1024 ? SIZE{300, 300} : SIZE{client_width - 800, 300};
}

void CDebuggerWnd::place_source() {
    if (!is_window() || source_hwnd() == nullptr)
        return;
    const CRect free = CalcNoControlBarArea();
    ::SetWindowPos(source_hwnd(), nullptr, free.left, free.top, free.Width(), free.Height(),
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

void CDebuggerWnd::RecalcLayout(BOOL bNotify) {
    CVQMDIFrame::RecalcLayout(bNotify);
    place_source();
}

CControlBar* CDebuggerWnd::bar_of(UINT command) {
    switch (command) {
    case ID_DBG_OUTPUT:
        return &m_wndOutputBar;
    case ID_DBG_WATCHES:
        return &m_wndWatch1;
    case ID_DBG_WATCHES2:
        return &m_wndWatch2;
    case ID_DBG_CALL_STACK:
        return &m_wndCallStackBar;
    case ID_DBG_BREAKPOINTS:
        return &m_wndBreakpointsBar;
    default:
        return nullptr;
    }
}

void CDebuggerWnd::toggle(CControlBar* bar) {
    if (bar == nullptr || bar->m_hWnd == nullptr)
        return;
    ShowControlBar(bar, (bar->GetStyle() & WS_VISIBLE) == 0, FALSE);
}

bool CDebuggerWnd::pane_visible(UINT command) {
    CControlBar* bar = bar_of(command);
    return bar != nullptr && bar->m_hWnd != nullptr && (bar->GetStyle() & WS_VISIBLE) != 0;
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

void CDebuggerWnd::dock_side_bars(DWORD edge) {
    m_bBarsLeft = edge == CBRS_ALIGN_LEFT;
    CVQMDIFrame::DockControlBar(edge, &m_wndCallStackBar, 0, 0);
    CVQMDIFrame::DockControlBar(edge, &m_wndWatch1, 1, 0);
    CVQMDIFrame::DockControlBar(edge, &m_wndWatch2, 2, 0);
    RecalcLayout();
}

bool CDebuggerWnd::RunCommand(UINT id) {
    if (CControlBar* bar = bar_of(id)) {
        toggle(bar);
        // The window is no main window: its toolbar follows its commands here, not at idle.
        m_wndToolBar.OnUpdateCmdUI(this, TRUE);
        return true;
    }
    switch (id) {
    case ID_DBG_KEEP_VISIBLE:
        m_bKeepVisible = !m_bKeepVisible;
        m_wndToolBar.OnUpdateCmdUI(this, TRUE);
        return true;
    case ID_DBG_HIDE:
        if (m_pInterpreter && m_pInterpreter->IsDebugModeLocked())
            return true;
        m_bKeepVisible = false;
        EndBreak();
        if (is_window())
            ShowWindow(SW_HIDE);
        return true;
    case ID_DBG_DOCK_LEFT:
        dock_side_bars(CBRS_ALIGN_LEFT);
        return true;
    case ID_DBG_DOCK_BOTTOM:
        dock_side_bars(CBRS_ALIGN_BOTTOM);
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

BOOL CDebuggerWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (nCode == CN_UPDATE_COMMAND_UI && pExtra != nullptr) {
        auto* ui = static_cast<CCmdUI*>(pExtra);
        if (bar_of(nID) != nullptr) {
            ui->Enable(TRUE);
            ui->SetCheck(pane_visible(nID) ? 1 : 0);
            return TRUE;
        }
        switch (nID) {
        case ID_DBG_KEEP_VISIBLE:
            ui->Enable(TRUE);
            ui->SetCheck(m_bKeepVisible ? 1 : 0);
            return TRUE;
        case ID_DBG_GO:
        case ID_DBG_STEP_OVER:
        case ID_DBG_STEP_INTO:
        case ID_DBG_STEP_OUT:
        case ID_DBG_BREAK:
            ui->Enable(m_bStopped ? TRUE : FALSE);
            return TRUE;
        case ID_DBG_HIDE:
        case ID_DBG_DOCK_LEFT:
        case ID_DBG_DOCK_BOTTOM:
        case ID_DBG_TOGGLE_DISASSEMBLY:
            ui->Enable(TRUE);
            return TRUE;
        default:
            break;
        }
    } else if (nCode == CN_COMMAND && pHandlerInfo == nullptr && RunCommand(nID)) {
        return TRUE;
    }
    return CVQMDIFrame::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

LRESULT CDebuggerWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        // The frame makes its bars itself: no MDI client, no view.
        return 0;
    case WM_SIZE: {
        const LRESULT r = CVQMDIFrame::WindowProc(message, wParam, lParam);
        place_source();
        return r;
    }
    case WM_CLOSE:
        RunCommand(ID_DBG_HIDE);
        return 0;
    case WM_SYSKEYUP:
        // F10 steps in this window; its release does not open the menu.
        if (wParam == VK_F10)
            return 0;
        break;
    case WM_DBG_END_IF_IDLE:
        if (!debugger_loop_active && m_bStopped)
            EndBreak();
        return 0;
    default:
        break;
    }
    return CVQMDIFrame::WindowProc(message, wParam, lParam);
}

void CDebuggerWnd::toggle_disassembly() {
    if (!m_pDebugger)
        return;
    m_pDebugger->disassembly = !m_pDebugger->disassembly;
    // The debug tool of the calling thread's machine, for as long as the switch takes.
    const Qvm_debug_tool tool(kernel::script::Script_machine::current());
    // With no module under way there is nothing to show either way.
    if (m_pDebugger->current_module == 0)
        return;
    const int module = static_cast<int>(m_sourceEditor.get_caller_word());
    const vq_string name = m_pDebugger->current_module_name;
    SetModuleCaption(m_strModuleCaption);
    if (!m_pDebugger->disassembly) {
        const std::string text = tool.get_module_source_code(module);
        LoadModuleSource(name, text.c_str(), 0, 0, 1, 0);
        const int line = m_pDebugger->current_line;
        ShowLine(line <= 2 ? 1 : line - 2, 1, 0);
        SetExecutionLine(line - 1, true);
    }
}

void CDebuggerWnd::show_module_line(int module, int line) {
    if (!m_pDebugger || module <= 0 || line <= 0)
        return;
    auto& ns = m_pDebugger->machine().ns();
    if (m_sourceEditor.get_caller_word() != module)
        m_sourceEditor.load_text_with_item(vq_string(ns.module_source(module)), kernel::script::Value(),
                                           vq_string(), module,
                                           vq_string("Module:" + ns.module_name(module)));
    m_sourceEditor.show_line(line - 1, true, false, -1, 0, nullptr);
    invalidate_source(false);
}

// --- viewer side

char* CDebuggerWnd::GetSourceText() {
    int length = 0;
    return m_sourceEditor.copy_text_to_heap(&length);
}

void CDebuggerWnd::GetWorkspaceName(vq_string& out) {
    out = m_sourceEditor.get_workspace_name();
}

void CDebuggerWnd::SetWorkspaceName(const vq_string& name) {
    m_sourceEditor.set_name(name);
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
    // No idle pass runs while the break waits: the buttons follow the state now.
    if (m_wndToolBar.m_hWnd != nullptr)
        m_wndToolBar.OnUpdateCmdUI(this, TRUE);
    if (source_hwnd())
        ::SetFocus(source_hwnd());
}

int CDebuggerWnd::RunCommandLoop() {
    if (!is_window())
        return 0;
    debugger_loop_active = 1;
    RefreshAfterStep();
    invalidate_source(true);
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
            if (msg.wParam == VK_F4 && ::GetFocus() == source_hwnd())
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
    else if (m_pCallStackPage && m_pCallStackPage->GetSafeHwnd() != nullptr)
        m_pCallStackPage->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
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
    m_sourceEditor.set_execution_line(line, show);
    invalidate_source(false);
}

void CDebuggerWnd::ShowLine(int a, int b, int c) {
    m_sourceEditor.show_line(a, b != 0, c != 0, -1, 0, nullptr);
}

void CDebuggerWnd::SetTitle(const vq_string& title) {
    if (is_window())
        ::SetWindowTextA(m_hWnd, title.IsEmpty() ? "" : title.c_str());
}

void CDebuggerWnd::EndBreak() {
    Ascii_editor::commit_modified_editor();
    m_sourceEditor.clear_module_id();
    if (!m_bLocked && (!is_window() || !::IsWindowVisible(m_hWnd)))
        return;
    m_bStopped = false;
    if (m_wndToolBar.m_hWnd != nullptr)
        m_wndToolBar.OnUpdateCmdUI(this, TRUE);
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
    invalidate_source(true);
    if (m_pBreakpointsPage)
        m_pBreakpointsPage->Refresh();
}

void CDebuggerWnd::RepaintBreakpoints() {
    if (m_pBreakpointsPage && m_pBreakpointsPage->GetSafeHwnd())
        ::RedrawWindow(m_pBreakpointsPage->GetSafeHwnd(), nullptr, nullptr,
                       RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

bool CDebuggerWnd::side_bars_docked_in(UINT dock_bar_id) const {
    for (const CControlBar* bar :
         {static_cast<const CControlBar*>(&m_wndCallStackBar), static_cast<const CControlBar*>(&m_wndWatch1),
          static_cast<const CControlBar*>(&m_wndWatch2)}) {
        const CDockBar* dock = bar->m_pDockBar;
        if (!bar->GetSafeHwnd() || bar->IsFloating() || !dock || !dock->GetSafeHwnd() ||
            static_cast<UINT>(::GetDlgCtrlID(dock->GetSafeHwnd())) != dock_bar_id)
            return false;
    }
    return true;
}

bool CDebuggerWnd::AreSideBarsDockedLeft() const {
    return side_bars_docked_in(AFX_IDW_DOCKBAR_LEFT);
}

bool CDebuggerWnd::AreSideBarsDockedBottom() const {
    return side_bars_docked_in(AFX_IDW_DOCKBAR_BOTTOM);
}

bool CDebuggerWnd::PreTranslateAndDispatch(MSG& message) {
    if (CWinApp* app = AfxGetApp(); app && app->PreTranslateMessage(&message))
        return true;
    ::TranslateMessage(&message);
    ::DispatchMessageA(&message);
    return false;
}

CFitBasicModuleBreakpointsServer* CDebuggerWnd::GetBreakpointsServer() const {
    return m_pBreakpointsPage ? m_pBreakpointsPage->GetServer() : nullptr;
}

CBreakpointsGrid* CDebuggerWnd::breakpoints() const {
    return m_pBreakpointsPage ? &m_pBreakpointsPage->GetGrid() : nullptr;
}

bool CDebuggerWnd::IsModified() {
    return m_sourceEditor.is_modified();
}

void CDebuggerWnd::SetModuleCaption(const vq_string& name) {
    m_strModuleCaption = name;
    std::string text = " " + name.str();
    if (m_pDebugger && m_pDebugger->disassembly)
        text += "  [disassembly]";
    if (m_wndModuleBox.GetSafeHwnd() != nullptr)
        m_wndModuleBox.SetWindowText(text.c_str());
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
    if (!m_sourceEditor.is_modified())
        return false;
    // Writing the text back is the module editor's (compile): the window finds the module's item
    // and leaves text and item as they are.
    const variant text(m_sourceEditor.get_text());
    (void)text;
    (void)FindModuleItem(name);
    return false;
}

void CDebuggerWnd::LoadText(const vq_string& text, const kernel::script::Value& item,
                            const vq_string& input_code, int module, const vq_string& workspace_name) {
    m_sourceEditor.load_text_with_item(text, item, input_code, module, workspace_name);
    invalidate_source(true);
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
