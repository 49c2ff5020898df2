#include "charts/CDrawingControl.h"

#include "figura/CGraphicsManager.h"
#include "figura/CMLShapeManager.h"
#include "figura/CTool.h"
#include "figura/menu_manager.h"
#include "mfc/afx_frame.h"
#include "vqframe/CUIServer.h"
#include "vqframe/CVQApp.h"
#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/qThread.h"
#include "vqutil/CVQMenu.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"
#include "win32/win32_menus.h"
#include "win32/win32_user.h"

#include <algorithm>

namespace drawing_view {

POINT ClampTopLeft(POINT p, const RECT& drawing, const RECT& client) {
    const LONG max_x = drawing.right - client.right + client.left;
    const LONG max_y = drawing.bottom - client.bottom + client.top;
    p.x = std::max(drawing.left, std::min(max_x, p.x));
    p.y = std::max(drawing.top, std::min(max_y, p.y));
    return p;
}

POINT FitTopLeft(POINT p, const RECT& drawing, const RECT& client) {
    if (drawing.right - p.x < client.right)
        p.x = drawing.right - client.right + client.left;
    if (drawing.bottom - p.y < client.bottom)
        p.y = drawing.bottom - client.bottom + client.top;
    return ClampTopLeft(p, drawing, client);
}

POINT RevealTopLeft(POINT p, const RECT& shown, const RECT& drawing, const RECT& client) {
    const auto along = [](LONG at, LONG from, LONG to, LONG size) {
        if (from >= at && to <= at + size)
            return at;
        const LONG extent = to - from;
        return extent >= size ? from : from - (size - extent) / 2;
    };
    p.x = along(p.x, shown.left, shown.right, client.right - client.left);
    p.y = along(p.y, shown.top, shown.bottom, client.bottom - client.top);
    return ClampTopLeft(p, drawing, client);
}

int HimetricToPixels(long amount) {
    return ::MulDiv(static_cast<int>(amount), 96, 2540);
}

bool ScrollTarget(POINT& p, bool vertical, int mode, long amount, const RECT& drawing, const RECT& client) {
    if (mode == scroll_by_himetric) {
        (vertical ? p.y : p.x) += HimetricToPixels(amount);
        return true;
    }
    if (mode == scroll_to_fraction) {
        const LONG extent = vertical ? drawing.bottom - drawing.top : drawing.right - drawing.left;
        const LONG window = vertical ? client.bottom - client.top : client.right - client.left;
        const LONG at = ::MulDiv(extent, static_cast<int>(amount), 10000);
        // The upper bound first: a drawing lower than the window stays at 0.
        (vertical ? p.y : p.x) = std::max<LONG>(0, std::min(at, extent - window));
        return true;
    }
    return false;
}

namespace {
SCROLLINFO scroll_info(long minimum, long maximum, long page, long position) {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    info.nMin = static_cast<int>(minimum);
    info.nMax = static_cast<int>(maximum);
    info.nPage = static_cast<UINT>(std::max(0L, page));
    info.nPos = static_cast<int>(position);
    info.nTrackPos = info.nPos;
    return info;
}
} // namespace

SCROLLINFO HorizontalState(const RECT& drawing, const RECT& client, POINT p) {
    return scroll_info(drawing.left, drawing.right - 1, client.right - client.left, p.x);
}

SCROLLINFO VerticalState(const RECT& drawing, const RECT& client, POINT p) {
    return scroll_info(drawing.top, drawing.bottom - 1, client.bottom - client.top, p.y);
}

long ScrollFraction(long value, long maximum) {
    if (maximum <= 0)
        return 0;
    return static_cast<long>(static_cast<long long>(value) * 10000 / maximum);
}

RECT VisibleRect(const RECT& drawing, const RECT& client, POINT p) {
    RECT moved = drawing;
    ::OffsetRect(&moved, -p.x, -p.y);
    RECT visible{};
    if (!::IntersectRect(&visible, &moved, &client))
        visible = RECT{0, 0, 0, 0};
    return visible;
}

POINT TopLeftKeepingCentre(POINT p, SIZE visible, double ratio) {
    const LONG half_w = visible.cx / 2;
    const LONG half_h = visible.cy / 2;
    const double centre_x = static_cast<double>(p.x + half_w);
    const double centre_y = static_cast<double>(p.y + half_h);
    return POINT{std::max<LONG>(0, static_cast<LONG>(centre_x * ratio) - half_w),
                 std::max<LONG>(0, static_cast<LONG>(centre_y * ratio) - half_h)};
}

bool ZoomFillingRect(const RECT& rect, SIZE visible, double zoom, double& out) {
    const LONG w = rect.right - rect.left;
    const LONG h = rect.bottom - rect.top;
    if (w <= 10 || h <= 10)
        return false;
    const double by_width = visible.cx * zoom / w;
    const double by_height = visible.cy * zoom / h;
    out = std::clamp(std::min(by_width, by_height), 5.0, 20.0);
    return true;
}

} // namespace drawing_view

namespace {

// Registered once, before the first control is made.
bool register_drawing_control_class() {
    WNDCLASSA existing{};
    if (::GetClassInfoA(nullptr, CDrawingControl::window_class, &existing))
        return true;
    WNDCLASSA wc{};
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_GLOBALCLASS;
    wc.lpfnWndProc = ::DefWindowProcA;
    wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_APPWORKSPACE + 1));
    wc.lpszClassName = CDrawingControl::window_class;
    return ::RegisterClassA(&wc) != 0;
}

const bool g_drawingControlClassRegistered = register_drawing_control_class();

POINT drawing_control_point(LPARAM lParam) {
    return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

} // namespace

// ---- the draw area ----

bool CDrawingControlArea::OnAreaEvent(long nEvent, long, long) {
    if (nEvent != draw_area_event::layout)
        return false;
    if (m_pControl != nullptr)
        m_pControl->UpdateLayout();
    return true;
}

bool CDrawingControlArea::IsInAutoScrollZone(POINT point, long& zone) {
    if (m_pControl == nullptr)
        return false;
    const POINT logical = Medium2AreaLP(point);
    RECT inner = GetLogicalRect();
    ::InflateRect(&inner, -4, -4);
    if (!::PtInRect(&inner, logical))
        return false;
    RECT client{};
    ::GetClientRect(m_pControl->GetSafeHwnd(), &client);
    return _IsInScrollZone(point, client, 4, zone);
}

void CDrawingControlArea::OnAutoScroll(long) {}

void CDrawingControlArea::SetLinks() {
    if (m_pControl != nullptr && !m_pControl->GetKeepLinks())
        m_pControl->LinkDataEntry();
    CWinArea::SetLinks();
}

// ---- the control ----

CDrawingControl::CDrawingControl(iSensor_class* sensor_class)
    : CFitDlgControl(sensor_class), m_dataEntry(std::make_unique<CFitServer>(1, -1, 0, 0, 0)) {
    if (!g_drawingControlClassRegistered)
        register_drawing_control_class();
    m_horizontal.cbSize = m_vertical.cbSize = sizeof(SCROLLINFO);
    m_horizontal.fMask = m_vertical.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
}

CDrawingControl::~CDrawingControl() {
    // The server must not reach an entry that is going.
    if (CVQApp* app = CVQApp::GetVQApp(); app != nullptr && app->GetUIServer() != nullptr)
        app->GetUIServer()->ForgetObject(m_dataEntry.get());
    ReleaseDrawing();
    m_dataEntry.reset();
    DeleteScrollbars();
    if (m_hWnd != nullptr)
        DestroyWindow();
}

void CDrawingControl::ReleaseDrawing() {
    if (m_dataEntry)
        m_dataEntry->link(nullptr, 0, 0);
    m_area.reset();
    if (m_pManager != nullptr) {
        if (CGraphicsManager* graphics = m_pManager->GetGraphManager();
            graphics != nullptr && graphics->DeleteShapeManRef(m_pManager, true) >= 0) {
            // The graphics manager held it shared and has let it go or kept it for others.
        } else {
            delete m_pManager;
        }
        m_pManager = nullptr;
    }
}

void CDrawingControl::LinkDataEntry() {
    if (IsDataEntryOff() || !m_dataEntry)
        return;
    m_dataEntry->link(m_area.get(), 0, 0);
}

void CDrawingControl::AdoptDrawArea(std::unique_ptr<CDrawingControlArea> area, CShapeManager* manager) {
    m_area = std::move(area);
    m_pManager = manager;
    m_area->SetOwner(this);
    m_area->SetShapeManager(manager, true);
    m_area->SetBkgroundColor(0xFFFFFF);
    m_area->SetWindowHandle(m_hWnd);
    m_area->SetLogicalRect(RECT{0, 0, 4000, 4000});
    m_area->SetLogTopLeft(POINT{0, 0});
}

bool CDrawingControl::CreateDrawArea() {
    Graph_resources* resources = Graph_resources::get_instance();
    CGraphicsManager* graphics = resources != nullptr ? resources->m_pGraphicsManager : nullptr;
    AdoptDrawArea(std::make_unique<CDrawingControlArea>(0, 0), new CMLShapeManager(graphics));
    m_pManager->UpdateAllAreas(0, 0, nullptr);
    FitView();
    return true;
}

RECT CDrawingControl::ViewRect() const {
    RECT client{0, 0, 0, 0};
    if (m_hWnd != nullptr)
        ::GetClientRect(m_hWnd, &client);
    // The bars lie along the right and bottom edges; the drawing shows in what they leave.
    if (FindScrollbar(drawing_view::vertical_bar_id) != nullptr)
        client.right = std::max(client.left, client.right - Scrollbar::thickness);
    if (FindScrollbar(drawing_view::horizontal_bar_id) != nullptr)
        client.bottom = std::max(client.top, client.bottom - Scrollbar::thickness);
    return client;
}

void CDrawingControl::FitView() {
    if (!m_area)
        return;
    if (m_followDrawing)
        m_area->SetPhysicalRect(m_area->GetLogicalRect(), true);
    POINT p = drawing_view::FitTopLeft(m_area->GetLogTopLeft(), m_area->GetLogicalRect(), ViewRect());
    m_area->SetLogTopLeft(p);
    UpdateScrollBars(false);
}

void CDrawingControl::ClampTopLeft(POINT& p) const {
    if (m_area)
        p = drawing_view::ClampTopLeft(p, m_area->GetLogicalRect(), ViewRect());
}

void CDrawingControl::ScrollTo(long x, long y) {
    if (!m_area)
        return;
    POINT p{static_cast<LONG>(x), static_cast<LONG>(y)};
    ClampTopLeft(p);
    m_area->SetLogTopLeft(p);
    UpdateScrollBars(true);
    if (m_pManager != nullptr)
        m_pManager->DispatchEvent2Shapes(0, 50, m_area.get(), 0);
}

void CDrawingControl::UpdateScrollBars(bool redraw) {
    if (!m_area)
        return;
    const RECT view = ViewRect();
    const RECT& drawing = m_area->GetLogicalRect();
    POINT p = m_area->GetLogTopLeft();
    m_area->SetPhysicalVisibleRect(drawing_view::VisibleRect(drawing, view, p), true);
    ClampTopLeft(p);
    m_area->SetLogTopLeft(p);
    const auto store = [](SCROLLINFO& info, const SCROLLINFO& state) {
        info.nMin = state.nMin;
        info.nMax = state.nMax;
        info.nPage = state.nPage;
        info.nPos = state.nPos;
        info.nTrackPos = state.nTrackPos;
    };
    store(m_horizontal, drawing_view::HorizontalState(drawing, view, p));
    store(m_vertical, drawing_view::VerticalState(drawing, view, p));
    if (redraw)
        m_area->UpdateArea(0, 0, nullptr);
}

bool CDrawingControl::CreateDrawingWindow(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    if (!CWnd::Create(window_class, "", style, rect, parent, id))
        return false;
    // The window is subclassed once made, so its creation message may not have reached the control.
    AddStandardScrollbars();
    return true;
}

void CDrawingControl::AddStandardScrollbars() {
    AddScrollbar(std::make_unique<Scrollbar>(this, drawing_view::vertical_bar_id, true));
    AddScrollbar(std::make_unique<Scrollbar>(this, drawing_view::horizontal_bar_id, false));
}

BOOL CDrawingControl::PreCreateWindow(CREATESTRUCT& cs) {
    cs.dwExStyle |= WS_EX_STATICEDGE;
    return CWnd::PreCreateWindow(cs);
}

void CDrawingControl::SetFlag(int which, bool on) {
    if (which == 1 || which == 0)
        SetOption(which == 1, on);
    else
        CFitDlgControl::SetFlag(static_cast<long>(which), on);
}

void CDrawingControl::SetBlockedOperations(bool cut, bool copy, bool paste) {
    m_blocked = (cut ? block_cut : 0) | (copy ? block_copy : 0) | (paste ? block_paste : 0);
}

void CDrawingControl::SetZoom(double zoom, bool keep_centre) {
    if (!m_area)
        return;
    const double old_zoom = m_area->GetZoom();
    if (static_cast<float>(zoom) == static_cast<float>(old_zoom))
        return;
    const RECT visible = m_area->GetPhysicalVisibleRect();
    const SIZE size{visible.right - visible.left, visible.bottom - visible.top};
    m_area->SetZoom(static_cast<float>(zoom));
    if (m_pManager != nullptr)
        if (CMultiLayerCalcManager* calc = m_pManager->GetCalcManager())
            calc->OnInvalidateLayer(CMultiLayerCalcManager::layer_logical);
    const double ratio = old_zoom != 0 ? zoom / old_zoom : 1.0;
    if (keep_centre) {
        m_area->SetLogTopLeft(drawing_view::TopLeftKeepingCentre(m_area->GetLogTopLeft(), size, ratio));
        UpdateScrollBars(true);
    }
    InvalidateAll();
}

void CDrawingControl::ZoomToRect(const RECT& rect) {
    if (!m_area)
        return;
    const RECT visible = m_area->GetPhysicalVisibleRect();
    const SIZE size{visible.right - visible.left, visible.bottom - visible.top};
    const double old_zoom = m_area->GetZoom();
    double zoom = old_zoom;
    if (!drawing_view::ZoomFillingRect(rect, size, old_zoom, zoom))
        return;
    m_area->SetZoom(static_cast<float>(zoom));
    if (m_pManager != nullptr)
        if (CMultiLayerCalcManager* calc = m_pManager->GetCalcManager())
            calc->OnInvalidateLayer(CMultiLayerCalcManager::layer_logical);
    const double ratio = old_zoom != 0 ? zoom / old_zoom : 1.0;
    RECT drawing = m_area->GetLogicalRect();
    drawing.right = drawing.left + static_cast<LONG>((drawing.right - drawing.left) * ratio);
    drawing.bottom = drawing.top + static_cast<LONG>((drawing.bottom - drawing.top) * ratio);
    m_area->SetLogicalRect(drawing);
    const POINT p = m_area->GetLogTopLeft();
    m_area->SetLogTopLeft(POINT{static_cast<LONG>(p.x * ratio), static_cast<LONG>(p.y * ratio)});
    InvalidateAll();
    UpdateScrollBars(true);
}

CTool* CDrawingControl::GetReadyTool() {
    if (!m_area)
        return nullptr;
    // The planner may have picked another tool since the last press.
    m_area->select_tool_from_expressions();
    CTool* tool = m_area->GetSelectedTool();
    if (tool == nullptr)
        return nullptr;
    SToolInitInfo context;
    context.window = m_hWnd;
    context.area = m_area.get();
    context.control = this;
    tool->InitContext(context);
    tool->Reset();
    return tool;
}

// ---- scroll bars ----

bool CDrawingControl::AddScrollbar(std::unique_ptr<Scrollbar> bar) {
    if (!bar || FindScrollbar(bar->get_id()) != nullptr)
        return false;
    m_bars.push_back(std::move(bar));
    return true;
}

Scrollbar* CDrawingControl::FindScrollbar(long id) const {
    for (const auto& bar : m_bars)
        if (bar->get_id() == id)
            return bar.get();
    return nullptr;
}

Scrollbar* CDrawingControl::ScrollbarAtClientPoint(POINT point) const {
    for (const auto& bar : m_bars) {
        const RECT r = bar->get_rect();
        if (bar->is_visible() && ::PtInRect(&r, point))
            return bar.get();
    }
    return nullptr;
}

void CDrawingControl::DeleteScrollbars() {
    m_bars.clear();
}

long CDrawingControl::GetScrollPosition(long id) {
    if (id == drawing_view::vertical_bar_id && FindScrollbar(id))
        return drawing_view::ScrollFraction(m_vertical.nPos, m_vertical.nMax);
    if (id == drawing_view::horizontal_bar_id && FindScrollbar(id))
        return drawing_view::ScrollFraction(m_horizontal.nPos, m_horizontal.nMax);
    return 0;
}

long CDrawingControl::GetScrollPage(long id) {
    if (id == drawing_view::vertical_bar_id && FindScrollbar(id))
        return drawing_view::ScrollFraction(static_cast<long>(m_vertical.nPage), m_vertical.nMax);
    if (id == drawing_view::horizontal_bar_id && FindScrollbar(id))
        return drawing_view::ScrollFraction(static_cast<long>(m_horizontal.nPage), m_horizontal.nMax);
    return 0;
}

long CDrawingControl::Scroll(long id, long mode, long amount) {
    if (FindScrollbar(id) == nullptr || !m_area)
        return 0;
    POINT p = m_area->GetLogTopLeft();
    if (drawing_view::ScrollTarget(p, id == drawing_view::vertical_bar_id, static_cast<int>(mode), amount,
                                   m_area->GetLogicalRect(), ViewRect()))
        ScrollTo(p.x, p.y);
    RedrawScrollbar(id, true);
    return 0;
}

void CDrawingControl::RedrawScrollbar(long id, bool now) {
    Scrollbar* bar = FindScrollbar(id);
    if (bar == nullptr || m_hWnd == nullptr)
        return;
    const RECT r = bar->get_rect();
    InvalidateRect(&r, TRUE);
    if (now)
        RepaintNow();
}

void CDrawingControl::GetScrollbarFrame(RECT& rect, long) {
    rect = RECT{0, 0, 0, 0};
    if (m_hWnd != nullptr)
        ::GetClientRect(m_hWnd, &rect);
}

void CDrawingControl::InvalidateScrollbar(long id) {
    RedrawScrollbar(id, false);
}

Scrollbar* CDrawingControl::ScrollbarAtScreenPoint(POINT point) {
    if (m_hWnd == nullptr)
        return nullptr;
    ::ScreenToClient(m_hWnd, &point);
    for (const auto& bar : m_bars) {
        const RECT r = bar->get_rect();
        if (bar->IsEnabled() && ::PtInRect(&r, point))
            return bar.get();
    }
    return nullptr;
}

void CDrawingControl::SetScrollbarsState(std::uint8_t state, bool invalidate) {
    for (const auto& bar : m_bars) {
        bar->set_state(state);
        if (invalidate)
            InvalidateScrollbar(bar->get_id());
    }
}

void CDrawingControl::InvalidateScrollbars() {
    for (const auto& bar : m_bars)
        InvalidateScrollbar(bar->get_id());
}

void CDrawingControl::RepaintNow() {
    if (m_hWnd != nullptr)
        Common_wnd::UpdateWindow();
}

void CDrawingControl::InvalidateAll() {
    if (m_hWnd == nullptr)
        return;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    InvalidateRect(&client, TRUE);
}

// ---- data entry ----

int CDrawingControl::GetLongData(long& out, long id) {
    if (id == data_entry_query) {
        if (IsDataEntryOff() || !m_dataEntry)
            return 0;
        // A handle, not an address: whoever asks finds the object through the handle table.
        out = static_cast<long>(m_dataEntry->get_fit_handle());
        return static_cast<int>(m_dataEntryKind);
    }
    return CFitClient::GetLongData(out, id);
}

CFitServer* CDrawingControl::GetLinkServer() {
    // A detached control answers for itself: its data-entry object is nobody's server then.
    return m_dataEntry && !IsDataEntryOff() ? m_dataEntry.get() : CFitDlgControl::GetLinkServer();
}

// ---- messages ----

BOOL CDrawingControl::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (menu_manager.ExecuteAction(LOWORD(wParam), 1))
        return TRUE;
    return CWnd::OnCommand(wParam, lParam);
}

BOOL CDrawingControl::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_TAB && m_area && m_tabToArea) {
        m_area->OnKeyDown(VK_TAB, 1);
        return TRUE;
    }
    return CWnd::PreTranslateMessage(pMsg);
}

void CDrawingControl::OnKeyDownAction(UINT key, UINT, UINT) {
    const bool ctrl = (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
    const bool shift = (::GetKeyState(VK_SHIFT) & 0x8000) != 0;
    if (ctrl) {
        if (key == VK_INSERT || key == 'C') {
            Copy();
            return;
        }
        if (key == 'V') {
            Paste();
            return;
        }
        if (key == 'X') {
            Cut();
            return;
        }
    }
    if (shift) {
        if (key == VK_INSERT) {
            Paste();
            return;
        }
        if (key == VK_DELETE) {
            Cut();
            return;
        }
    }
    if (m_area)
        m_area->OnKeyDown(key, 1);
}

void CDrawingControl::Paint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    if (m_area) {
        RECT client{};
        ::GetClientRect(m_hWnd, &client);
        const RECT visible = m_area->GetPhysicalVisibleRect();
        // The corner and the bars' background, around the drawing.
        {
            const win32::Saved_dc saved(dc);
            ::ExcludeClipRect(dc, visible.left, visible.top, visible.right, visible.bottom);
            win32::fill_solid(dc, client, ::GetSysColor(COLOR_BTNSHADOW));
        }
        m_area->SetOutputDC(dc);
        m_area->Draw(0);
        HGDIOBJ old_pen = ::SelectObject(dc, ::GetStockObject(BLACK_PEN));
        ::MoveToEx(dc, 0, visible.bottom, nullptr);
        ::LineTo(dc, visible.right, visible.bottom);
        ::LineTo(dc, visible.right, 0);
        ::SelectObject(dc, old_pen);
        m_area->SetOutputDC(nullptr);
        for (const auto& bar : m_bars) {
            bar->set_drawing_with_outline(false);
            bar->draw(dc);
        }
    }
    ::EndPaint(m_hWnd, &ps);
}

void CDrawingControl::OnSetFocusMessage() {
    if (IsDataEntryOff() || !m_dataEntry || !::IsWindowVisible(m_hWnd))
        return;
    if (CVQApp* app = CVQApp::GetVQApp(); app != nullptr && app->GetUIServer() != nullptr)
        app->GetUIServer()->LoginDataEntry(m_dataEntry.get(), m_dataEntryKind, FALSE);
}

void CDrawingControl::OnKillFocusMessage(HWND taker) {
    RememberMainViewFocus(CWnd::FromHandle(taker));
}

void CDrawingControl::OnLButtonDownMessage(UINT flags, POINT point) {
    ::SetFocus(m_hWnd);
    m_buttonDown = true;
    ::SetCapture(m_hWnd);
    if (Scrollbar* bar = ScrollbarAtClientPoint(point)) {
        bar->OnLButtonDown(flags, point.x, point.y);
        return;
    }
    CTool* tool = GetReadyTool();
    if (tool == nullptr)
        return;
    // What the press changes becomes one step of the undo history.
    qThread* thread = Qarta_server::get_current_calling_thread();
    const std::size_t open_before = thread != nullptr ? thread->open_changes() : 0;
    tool->OnLButtonDown(point.x, point.y, 1);
    if (thread != nullptr && thread->open_changes() > open_before)
        thread->commit_transaction();
}

void CDrawingControl::OnRButtonDownMessage(POINT point) {
    ::SetFocus(m_hWnd);
    m_buttonDown = true;
    ::SetCapture(m_hWnd);
    if (CTool* tool = GetReadyTool())
        tool->OnRButtonDown(point.x, point.y, 1);
}

void CDrawingControl::OnMouseMoveMessage(UINT flags, POINT point) {
    if (Scrollbar* bar = ScrollbarAtClientPoint(point)) {
        bar->OnMouseMove(flags, point.x, point.y);
        return;
    }
    for (const auto& bar : m_bars)
        if (bar->is_pressed()) {
            // A thumb being dragged follows the mouse wherever it goes.
            bar->OnMouseMove(flags, point.x, point.y);
            return;
        }
    if (!m_leaveTracked) {
        TRACKMOUSEEVENT leave{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
        m_leaveTracked = ::TrackMouseEvent(&leave) != FALSE;
    }
    if (m_area)
        m_area->NotifyMouseMove(point.x, point.y);
    if (CTool* tool = GetReadyTool())
        tool->OnMouseMove(point.x, point.y, 1);
}

void CDrawingControl::OnMouseLeaveMessage() {
    m_leaveTracked = false;
    if (m_area)
        m_area->NotifyMouseReset();
}

void CDrawingControl::OnLButtonUpMessage(UINT flags, POINT point) {
    Scrollbar* bar = ScrollbarAtClientPoint(point);
    if (bar == nullptr)
        for (const auto& each : m_bars)
            if (each->is_pressed())
                bar = each.get();
    if (bar != nullptr) {
        bar->OnLButtonUp(flags, point.x, point.y);
        return;
    }
    if (CTool* tool = GetReadyTool())
        tool->OnLButtonUp(point.x, point.y, 1);
    m_buttonDown = false;
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    ::ClipCursor(nullptr);
}

void CDrawingControl::OnLButtonDblClkMessage(UINT flags, POINT point) {
    CTool* tool = GetReadyTool();
    if (tool != nullptr && tool->OnLButtonDblClk(point.x, point.y, 1) != tool_result::none)
        return;
    // A second press soon after a click is still a press: a line clicked and at once pressed again
    // selects and drags as with any other press.
    OnLButtonDownMessage(flags, point);
}

void CDrawingControl::OnCaptureChangedMessage(HWND taker) {
    if (taker != m_hWnd) {
        m_buttonDown = false;
        ::ClipCursor(nullptr);
    }
}

void CDrawingControl::OnKeyDownMessage(UINT key, UINT repeat, UINT flags) {
    OnKeyDownAction(key, repeat, flags);
}

bool CDrawingControl::FillContextMenu(CVQMenu& menu, POINT client) {
    CTool* tool = GetReadyTool();
    if (tool == nullptr || GetDocument() == nullptr)
        return false;
    menu_manager.ResetPopupContextMenus();
    menu_manager.setMenuLockStatus(GetContextMenuLock());
    tool->BuildContextMenu(client.x, client.y, &menu, 1);
    if (menu.GetMenuItemCount() <= 0 && m_dataEntry) {
        m_dataEntry->CallServer(static_cast<long>(0xB0000000), 1, &menu, nullptr, 0, 0, 0);
        if (menu.GetMenuItemCount() > 0)
            menu.AppendMenu(MF_SEPARATOR, 0, nullptr);
    }
    return true;
}

void CDrawingControl::OnContextMenuMessage(POINT screen) {
    if (screen.x == -1 && screen.y == -1)
        ::GetCursorPos(&screen);
    POINT client = screen;
    ::ScreenToClient(m_hWnd, &client);
    CVQMenu menu(this);
    if (!menu.CreatePopupMenu())
        return;
    if (FillContextMenu(menu, client) && menu.GetMenuItemCount() > 0) {
        menu.CheckMenu(1);
        m_trackedMenu = &menu;
        menu.TrackPopupMenu(TPM_RIGHTBUTTON, screen.x, screen.y, this);
        m_trackedMenu = nullptr;
    }
    menu.DestroyMenu();
}

LRESULT CDrawingControl::OnMenuSelectMessage(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    const UINT flags = HIWORD(wParam);
    HMENU menu = reinterpret_cast<HMENU>(lParam);
    if (id >= 1 && id <= 254)
        if (CWnd* main = AfxGetMainWnd(); main != nullptr)
            if (auto* frame = dynamic_cast<CFrameWnd*>(main)) {
                const std::string hint = flags == (MF_POPUP | MF_HILITE | MF_MOUSESELECT)
                                             ? std::string()
                                             : menu_manager.GetHintString(id);
                frame->SetMessageText(hint.c_str());
            }
    if (menu != nullptr)
        menu_manager.onInitMenuAssocjatedWith(id, menu, flags & MF_POPUP);
    return 0;
}

LRESULT CDrawingControl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: {
        const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
        if (result != -1)
            AddStandardScrollbars();
        return result;
    }
    case WM_SIZE: {
        const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
        FitView();
        return result;
    }
    case WM_PAINT:
        Paint();
        return 0;
    case WM_ERASEBKGND:
        return TRUE;
    case WM_SETCURSOR:
        if (LOWORD(lParam) == HTCLIENT)
            return TRUE;
        break;
    case WM_GETDLGCODE:
        return CWnd::WindowProc(message, wParam, lParam) | DLGC_WANTARROWS | DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
        OnKeyDownMessage(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_KEYUP:
        if (m_area)
            m_area->OnKeyUp(static_cast<UINT>(wParam), LOWORD(lParam));
        return 0;
    case WM_LBUTTONDOWN:
        OnLButtonDownMessage(static_cast<UINT>(wParam), drawing_control_point(lParam));
        return 0;
    case WM_RBUTTONDOWN:
        OnRButtonDownMessage(drawing_control_point(lParam));
        return 0;
    case WM_MOUSEMOVE:
        OnMouseMoveMessage(static_cast<UINT>(wParam), drawing_control_point(lParam));
        return 0;
    case WM_MOUSELEAVE:
        OnMouseLeaveMessage();
        return 0;
    case WM_LBUTTONUP:
        OnLButtonUpMessage(static_cast<UINT>(wParam), drawing_control_point(lParam));
        return 0;
    case WM_LBUTTONDBLCLK:
        OnLButtonDblClkMessage(static_cast<UINT>(wParam), drawing_control_point(lParam));
        return 0;
    case WM_CAPTURECHANGED:
        OnCaptureChangedMessage(reinterpret_cast<HWND>(lParam));
        break;
    case WM_SETFOCUS: {
        const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
        OnSetFocusMessage();
        return result;
    }
    case WM_KILLFOCUS: {
        const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
        OnKillFocusMessage(reinterpret_cast<HWND>(wParam));
        return result;
    }
    case WM_MOUSEWHEEL: {
        const bool shift = (LOWORD(wParam) & MK_SHIFT) != 0 || (::GetKeyState(VK_SHIFT) & 0x8000) != 0;
        const int delta = static_cast<short>(HIWORD(wParam));
        Scroll(shift ? drawing_view::horizontal_bar_id : drawing_view::vertical_bar_id,
               drawing_view::scroll_by_himetric, drawing_view::WheelAmount(delta));
        return TRUE;
    }
    case WM_CONTEXTMENU:
        OnContextMenuMessage(drawing_control_point(lParam));
        return 0;
    case WM_MEASUREITEM: {
        auto* item = reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam);
        if (item == nullptr || item->CtlType != ODT_MENU)
            break;
        if (!menu_manager.MeasureItem(item) && m_trackedMenu != nullptr)
            m_trackedMenu->MeasureItem(item);
        return TRUE;
    }
    case WM_DRAWITEM: {
        auto* item = reinterpret_cast<LPDRAWITEMSTRUCT>(lParam);
        if (item == nullptr || item->CtlType != ODT_MENU)
            break;
        if (!menu_manager.DrawItem(item) && m_trackedMenu != nullptr)
            m_trackedMenu->DrawItem(item);
        return TRUE;
    }
    case WM_MENUCHAR: {
        unsigned index = 0;
        const int action = menu_manager.OnMenuChar(LOWORD(wParam), HIWORD(wParam),
                                                   reinterpret_cast<HMENU>(lParam), 1, index);
        return MAKELONG(index, action);
    }
    case WM_INITMENUPOPUP: {
        const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
        if (HIWORD(lParam) == 0)
            menu_manager.onInitSubMenu(reinterpret_cast<HMENU>(wParam), 1);
        return result;
    }
    case WM_MENUSELECT: {
        const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
        OnMenuSelectMessage(wParam, lParam);
        return result;
    }
    case WM_EXITMENULOOP:
        menu_manager.OnExitMenuLoop(wParam == FALSE);
        return 0;
    default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
