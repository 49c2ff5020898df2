#include "forms/CContextToolbarWnd.h"

#include "forms/CToolsGroup.h"

#include <algorithm>
#include <stdexcept>

#include "controls/control_window.h"
#include "document/CRureVevDoc.h"
#include "document/context_operations.h"

#include "figura/icon_manager.h"
#include "figura/ui_settings.h"
#include "mfc/afx_gdi.h"
#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/operations/UOKernel.h"
#include "vqkernel/qItem.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

namespace context_toolbar {

Layout layout(const std::vector<int>& entries, int width, const std::vector<int>& widths) {
    Layout result;
    int n = 0, x = 0, y = 0;
    enum { none, button, separator } last = none;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const int entry = entries[i];
        const int size = i < widths.size() && widths[i] > 0 ? widths[i] : button_size;
        if (entry != -1 && (entry == 2 || entry < 0)) {
            result.positions.push_back(POINT{-1, -1});
            continue;
        }
        if (entry == -1) {
            result.positions.push_back(POINT{-1, -1});
            if (last == button) {
                result.separators.push_back(RECT{x + 2, y + 1, x + 4, y + 21});
                x += separator_step;
                last = separator;
            }
            continue;
        }
        if (++n > 1) {
            x += button_gap;
            if (x + size > width) {
                n = 1;
                x = 0;
                y += row_step;
            }
        }
        result.positions.push_back(POINT{x, y});
        x += size;
        last = button;
    }
    if (last == separator)
        result.separators.pop_back();
    return result;
}

int caption_button_width(HDC dc, HFONT font, const std::string& caption) {
    constexpr int margin = 6;
    HGDIOBJ old = ::SelectObject(dc, font);
    SIZE size{};
    ::GetTextExtentPoint32(dc, caption.c_str(), static_cast<int>(caption.size()), &size);
    ::SelectObject(dc, old);
    return std::max(button_size, static_cast<int>(size.cx) + 2 * margin);
}

} // namespace context_toolbar

// ---- The toolbar

namespace {
// Posted to the toolbar itself when a postponed rebuild may run.
constexpr UINT context_toolbar_pending_rebuild = WM_USER + 0x7E9;
} // namespace

BEGIN_MESSAGE_MAP(CContextToolbarWnd, Common_wnd)
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_ERASEBKGND()
ON_MESSAGE(context_toolbar_pending_rebuild, OnPendingRebuild)
END_MESSAGE_MAP()

namespace {
iSensor_id g_contextToolbarOperationsSensor;

void on_context_toolbar_operations(CFitClient* client, long, long, long, void*) {
    if (auto* bar = dynamic_cast<CContextToolbarWnd*>(client); bar != nullptr)
        bar->Rebuild(false, true);
}

constexpr int context_toolbar_compact_mode = 4;

// The window class, registered as the program starts (Create registers it too, for a toolbar made
// before).
const bool g_contextToolbarClassRegistered = [] {
    controls::register_control_class(CContextToolbarWnd::window_class,
                                     CS_VREDRAW | CS_HREDRAW | CS_GLOBALCLASS, COLOR_BTNFACE + 1);
    return true;
}();
} // namespace

iSensor_class& CContextToolbarWnd::sensor_class() {
    static iSensor_class c(
        &CFitDlgControl::sensor_class(), 1, 1, "CContextToolbarWnd",
        {{sensor_operations, &g_contextToolbarOperationsSensor, 0x8, &on_context_toolbar_operations}});
    return c;
}

CContextToolbarWnd::CContextToolbarWnd(iSensor_class* sensor_class)
    : CFitDlgControl(sensor_class != nullptr ? sensor_class : &CContextToolbarWnd::sensor_class()) {}

CContextToolbarWnd::~CContextToolbarWnd() {
    Clear();
    m_targets.clear();
}

BOOL CContextToolbarWnd::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    controls::register_control_class(window_class, CS_VREDRAW | CS_HREDRAW | CS_GLOBALCLASS,
                                     COLOR_BTNFACE + 1);
    ChooseBackground();
    const int margin = (m_styleEx & style_raised) != 0 ? 4 : (m_styleEx & style_etched) != 0 ? 3 : 0;
    m_margins = SIZE{margin, margin};
    if (!CWnd::Create(window_class, "", style | WS_CLIPCHILDREN, rect, parent, id))
        return FALSE;
    // The frame takes its room from the client area once the window is ours.
    if (margin > 0)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                       SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

LRESULT CContextToolbarWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCALCSIZE && wParam != FALSE && lParam != 0) {
        RECT& client = reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0];
        ::InflateRect(&client, -m_margins.cx, -m_margins.cy);
        client.right = std::max(client.right, client.left);
        client.bottom = std::max(client.bottom, client.top);
        return Common_wnd::WindowProc(message, wParam, lParam);
    }
    if (message == WM_NCPAINT) {
        PaintFrame();
        return 0;
    }
    if (message == WM_SYSCOLORCHANGE) {
        const LRESULT result = Common_wnd::WindowProc(message, wParam, lParam);
        if ((GetUIMode() & context_toolbar_compact_mode) != 0) {
            ChooseBackground();
            ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
        }
        return result;
    }
    return Common_wnd::WindowProc(message, wParam, lParam);
}

void CContextToolbarWnd::ChooseBackground() {
    m_background = ::GetSysColor((m_styleEx & style_raised) != 0 ? COLOR_BTNSHADOW : COLOR_BTNFACE);
}

void CContextToolbarWnd::PaintFrame() {
    if (m_hWnd == nullptr)
        return;
    HDC dc = ::GetWindowDC(m_hWnd);
    if (dc == nullptr)
        return;
    PaintFrame(dc);
    ::ReleaseDC(m_hWnd, dc);
}

void CContextToolbarWnd::PaintFrame(HDC dc) {
    if (m_margins.cx <= 0 && m_margins.cy <= 0)
        return; // no frame
    RECT frame{};
    ::GetWindowRect(m_hWnd, &frame);
    ::OffsetRect(&frame, -frame.left, -frame.top);
    // Only the frame is painted: the client area is left out.
    const int saved = ::SaveDC(dc);
    ::ExcludeClipRect(dc, m_margins.cx, m_margins.cy, frame.right - m_margins.cx,
                      frame.bottom - m_margins.cy);
    if ((GetUIMode() & context_toolbar_compact_mode) != 0) {
        controls::fill(dc, frame, m_background);
        win32::frame_solid(dc, frame, ::GetSysColor(COLOR_BTNSHADOW));
    } else if ((m_styleEx & style_raised) != 0) {
        controls::fill(dc, frame, m_background);
        controls::fill(dc, RECT{0, 0, frame.right, 1}, RGB(0, 0, 0));
        controls::fill(dc, RECT{0, 0, 1, frame.bottom}, RGB(0, 0, 0));
        controls::fill(dc, RECT{0, frame.bottom - 1, frame.right, frame.bottom},
                       ::GetSysColor(COLOR_BTNHIGHLIGHT));
        controls::fill(dc, RECT{frame.right - 1, 0, frame.right, frame.bottom},
                       ::GetSysColor(COLOR_BTNHIGHLIGHT));
    } else {
        controls::fill(dc, frame, ::GetSysColor(COLOR_BTNFACE));
        ::DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    }
    ::RestoreDC(dc, saved);
}

void CContextToolbarWnd::Clear() {
    if (m_hWnd != nullptr)
        for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child != nullptr;
             child = ::GetWindow(child, GW_HWNDNEXT))
            ::ShowWindow(child, SW_HIDE);
    // The groups' buttons and the sub-groups read the map's servers: they go first.
    m_groups.clear();
    m_subGroups.clear();
    m_separators.clear();
}

void CContextToolbarWnd::AddSubGroup(std::unique_ptr<CSubGroup> sub_group) {
    m_subGroups.push_back(std::move(sub_group));
}

int CContextToolbarWnd::GetButtonCount() const {
    int count = 0;
    for (const auto& group : m_groups)
        count += group->GetEntryCount();
    return count;
}

CToolbarButton* CContextToolbarWnd::GetButton(int i) const {
    for (const auto& group : m_groups) {
        if (i < group->GetEntryCount())
            return group->GetEntry(i);
        i -= group->GetEntryCount();
    }
    throw std::out_of_range("CContextToolbarWnd::GetButton - no such place");
}

void CContextToolbarWnd::EndBusy() {
    if (m_busy > 0)
        --m_busy;
    if (m_busy == 0 && m_rebuildPending && m_hWnd != nullptr)
        ::PostMessageA(m_hWnd, context_toolbar_pending_rebuild, 0, 0);
}

LRESULT CContextToolbarWnd::OnPendingRebuild(WPARAM, LPARAM) {
    RefreshIfPending();
    return 0;
}

void CContextToolbarWnd::RefreshContent() {
    CursorItem::AddObserver(GetDocument(), this);
    Rebuild(false, true);
}

bool CContextToolbarWnd::IsMoreSectionVisible() const {
    // The more-operations switch is off in this program: the whole list is built.
    constexpr bool more_operations_held_back = false;
    return !more_operations_held_back || CursorItem::IsMoreSectionVisible(GetDocument());
}

void CContextToolbarWnd::RefreshIfPending() {
    if (m_rebuildPending && m_active)
        Rebuild(false, true);
}

bool CContextToolbarWnd::HasVisibleButtons() const {
    if (m_hWnd == nullptr)
        return false;
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT))
        if ((::GetWindowLongPtrA(child, GWL_STYLE) & WS_VISIBLE) != 0)
            return true;
    return false;
}

int CContextToolbarWnd::GetTotalWidth() const {
    int width = 0;
    for (const auto& group : m_groups)
        width += group->GetEntryCount() * context_toolbar::row_step + context_toolbar::separator_step;
    return width;
}

BOOL CContextToolbarWnd::OnEraseBkgnd(CDC*) {
    return TRUE; // the paint fills the background
}

void CContextToolbarWnd::Rebuild(bool force, bool notifyOwner) {
    if (m_busy > 0 || (!m_active && !force)) {
        m_rebuildPending = true;
        return;
    }
    Clear();
    m_operationList.set_size(0);
    m_targets.clear();
    if (m_hWnd != nullptr) {
        // The operations offered for the focused item in the focused context, as the document
        // collects them; the list keeps copies, so a click never reads a menu the model dropped since.
        dynamic_array<User_operation_info*> found;
        auto* document = dynamic_cast<CRureVevDoc*>(GetDocument());
        build_context_operations(document, found, m_targets, context_ops_toolbar, nullptr, nullptr);
        for (const User_operation_info* record : found)
            m_operationList.insert_at(*record);
        auto group = std::make_unique<CToolsGroup>(nullptr, nullptr, this);
        m_groups.push_back(std::move(group));
        m_groups.back()->BuildFromUserOperations(m_operationList, m_targets, document);
    }
    RecalcLayout();
    if (notifyOwner && m_hWnd != nullptr)
        if (HWND parent = ::GetParent(m_hWnd); parent != nullptr)
            ::PostMessageA(parent, owner_notify_message, 0, 0);
    m_rebuildPending = false;
}

void CContextToolbarWnd::OnCursorItemChanged() {
    // A popup that a control opened (a combo's list, a date popup) is part of that control: the item
    // it focuses is not one the toolbar offers operations for, and the buttons stay as they are.
    if (IsFocusInControlPopup())
        return;
    Rebuild(false, true);
}

bool CContextToolbarWnd::IsFocusInControlPopup() const {
    const HWND focus = ::GetFocus();
    if (focus == nullptr || m_hWnd == nullptr)
        return false;
    const HWND root = ::GetAncestor(focus, GA_ROOT);
    const HWND own_root = ::GetAncestor(m_hWnd, GA_ROOT);
    if (root == nullptr || root == own_root)
        return false;
    // A drop-down has no caption, unlike a dialog or a floating bar, and belongs to the window of the
    // control that opened it.
    const auto style = static_cast<DWORD>(::GetWindowLongPtrA(root, GWL_STYLE));
    if ((style & WS_POPUP) == 0 || (style & WS_CAPTION) == WS_CAPTION)
        return false;
    return ::GetAncestor(root, GA_ROOTOWNER) == ::GetAncestor(own_root, GA_ROOTOWNER);
}

void CContextToolbarWnd::Activate() {
    if (GetMode() != mode_active)
        Rebuild();
    CFitDlgControl::Activate();
}

void CContextToolbarWnd::RecalcLayout() {
    RECT client{};
    if (m_hWnd != nullptr)
        ::GetClientRect(m_hWnd, &client);
    std::vector<CToolbarButton*> places;
    std::vector<int> entries, widths;
    for (const auto& group : m_groups)
        for (int i = 0; i < group->GetEntryCount(); ++i) {
            CToolbarButton* b = group->GetEntry(i);
            places.push_back(b);
            entries.push_back(b == nullptr ? -1 : b->EvaluateState());
            RECT r{};
            if (b != nullptr && b->GetSafeHwnd() != nullptr)
                ::GetWindowRect(b->GetSafeHwnd(), &r);
            widths.push_back(r.right - r.left);
        }
    const context_toolbar::Layout placed =
        context_toolbar::layout(entries, client.right - client.left, widths);
    for (std::size_t i = 0; i < places.size(); ++i) {
        const POINT at = placed.positions[i];
        // A hidden button keeps its window where it was; its state shows and hides it.
        if (places[i] != nullptr && at.x >= 0)
            ::SetWindowPos(places[i]->GetSafeHwnd(), nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    m_separators = placed.separators;
    if (m_hWnd != nullptr)
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CContextToolbarWnd::OnPaint() {
    PAINTSTRUCT ps{};
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    win32::fill_solid(dc, client, m_background);
    // Each separator is an etched bar two pixels wide: a 3-D frame, shadow at the top and left.
    const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW), light = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    for (const RECT& r : m_separators) {
        win32::fill_solid(dc, RECT{r.left, r.top, r.right - 1, r.top + 1}, shadow);
        win32::fill_solid(dc, RECT{r.left, r.top, r.left + 1, r.bottom - 1}, shadow);
        win32::fill_solid(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, light);
        win32::fill_solid(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, light);
    }
    ::EndPaint(m_hWnd, &ps);
}

void CContextToolbarWnd::OnSize(UINT nType, int cx, int cy) {
    Common_wnd::OnSize(nType, cx, cy);
    RecalcLayout();
}
