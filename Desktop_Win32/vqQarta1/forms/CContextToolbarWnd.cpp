#include "forms/CContextToolbarWnd.h"

#include <algorithm>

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

using CToolbarButton = CContextToolbarWnd::CToolbarButton;

namespace context_toolbar {

std::vector<int> walk(const std::vector<const User_operation_info*>& operations,
                      const std::function<int(const User_operation_info&)>& headerState,
                      const std::function<bool(const User_operation_info&)>& offered) {
    std::vector<int> out;
    const int count = static_cast<int>(operations.size());
    for (int i = 0; i < count; ++i) {
        const User_operation_info& op = *operations[static_cast<std::size_t>(i)];
        if (!op.is_group_header() && !op.is_submenu()) {
            if ((!op.IconExpr.empty() || op.IconKey != 0) && offered(op))
                out.push_back(i);
            continue;
        }
        if (headerState(op) == 2) {
            ++i;
            if (op.is_submenu() && op.level == 0)
                while (i < count && operations[static_cast<std::size_t>(i)]->level > 0)
                    ++i;
        }
        // The layout shows one separator of two in a row, and none before the first button.
        if (i < count - 1)
            out.push_back(-1);
    }
    if (!out.empty() && out.back() == -1)
        out.pop_back();
    return out;
}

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

// ---- Buttons

CToolbarButton::CToolbarButton(CContextToolbarWnd* toolbar, const User_operation_info& operation,
                               qItem* target)
    : m_toolbar(toolbar), m_operation(operation), m_target(1, -1, 0, 0, 0) {
    m_target.SetServerItem(target);
    link(&m_target, 0, 0);
}

CToolbarButton::~CToolbarButton() {
    link(nullptr, 0, 0);
}

void CToolbarButton::OnClicked() {
    m_toolbar->BeginBusy();
    if (Multicontext_evaluator* evaluator = m_toolbar->GetEvaluator(m_operation.Id))
        UOKernel::instance().ExecuteOperation(m_operation, *evaluator);
    m_toolbar->EndBusy();
}

bool CToolbarButton::Evaluate(kernel::script::Value& result, const std::string& text, int flags) {
    m_toolbar->BeginBusy();
    const bool done = CBasicButton::Evaluate(result, text, flags);
    m_toolbar->EndBusy();
    return done;
}

HICON CToolbarButton::GetPicture() const {
    // An icon expression is evaluated per item; only a fixed key names a picture ahead of time.
    if (!m_operation.IconExpr.empty() || m_operation.IconKey == 0)
        return nullptr;
    return icon_manager.GetIconHandleById(m_operation.IconKey, 16, 16, CIconManager::fit_largest, nullptr);
}

int CToolbarButton::GetFittedWidth() const {
    if (GetPicture() != nullptr)
        return context_toolbar::button_size;
    const win32::Memory_dc dc(nullptr);
    const win32::Font font{::CreateFontIndirect(GetLogFont())};
    return context_toolbar::caption_button_width(dc.get(), font.get(), GetCaptionText());
}

void CToolbarButton::DrawContent(CDC* dc, int left, int top, int right, int bottom, int a, int b) {
    CBasicButton::DrawContent(dc, left, top, right, bottom, a, b);
    HICON picture = GetPicture();
    if (picture == nullptr || IsDrawingSuppressed())
        return;
    // The picture takes the caption's place inside the button's edge; the caption stays the tooltip.
    RECT face{left + 2, top + 2, right - 2, bottom - 2};
    win32::fill_solid(dc->m_hDC, face, m_faceColor);
    const int pressed = IsPressed() && IsHot() ? 1 : 0;
    ::DrawIconEx(dc->m_hDC, (left + right - 16) / 2 + pressed, (top + bottom - 16) / 2 + pressed, picture, 16,
                 16, 0, nullptr, DI_NORMAL);
}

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
    m_buttons.clear();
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
    for (auto& b : m_buttons)
        if (b != nullptr && b->GetSafeHwnd() != nullptr) {
            ::ShowWindow(b->GetSafeHwnd(), SW_HIDE);
            b->DestroyWindow();
        }
    m_buttons.clear();
    m_separators.clear();
    m_targets.clear();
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
    return std::any_of(m_buttons.begin(), m_buttons.end(), [](const auto& b) {
        return b != nullptr && b->GetSafeHwnd() != nullptr &&
               (::GetWindowLongPtrA(b->GetSafeHwnd(), GWL_STYLE) & WS_VISIBLE) != 0;
    });
}

int CContextToolbarWnd::GetTotalWidth() const {
    return static_cast<int>(m_buttons.size()) * context_toolbar::row_step + context_toolbar::separator_step;
}

BOOL CContextToolbarWnd::OnEraseBkgnd(CDC*) {
    return TRUE; // the paint fills the background
}

void CContextToolbarWnd::Rebuild(bool force, bool notifyOwner) {
    if (m_busy > 0 || (!m_active && !force)) {
        m_rebuildPending = true;
        return;
    }
    m_rebuildPending = false;
    Clear();
    RebuildButtons();
    RecalcLayout();
    if (notifyOwner && m_hWnd != nullptr)
        if (HWND parent = ::GetParent(m_hWnd); parent != nullptr)
            ::PostMessageA(parent, owner_notify_message, 0, 0);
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

void CContextToolbarWnd::RebuildButtons() {
    if (m_hWnd == nullptr)
        return;
    // The operations offered for the focused item in the focused context, as the document collects them.
    dynamic_array<User_operation_info*> found;
    build_context_operations(dynamic_cast<CRureVevDoc*>(GetDocument()), found, m_targets, context_ops_toolbar,
                             nullptr, nullptr);
    const std::vector<const User_operation_info*> operations(found.begin(), found.end());
    const auto target_of = [this](const User_operation_info& op) -> qItem* {
        const Multicontext_evaluator* e = m_targets.look_up(op.Id);
        return e != nullptr && e->item ? e->item.get() : nullptr;
    };
    const auto state_of = [&](const User_operation_info& op) {
        if (op.StateExpression.empty())
            return 0;
        kernel::script::Value v;
        return EvaluateOn(target_of(op), v, op.StateExpression, 0x20) ? kernel::script::to_long(v) : 0;
    };
    const auto offered = [&](const User_operation_info& op) {
        return m_targets.look_up(op.Id) != nullptr && op.is_available(target_of(op), nullptr);
    };
    for (const int index : context_toolbar::walk(operations, state_of, offered)) {
        if (index < 0) {
            m_buttons.push_back(nullptr);
            continue;
        }
        const User_operation_info& op = *operations[static_cast<std::size_t>(index)];
        auto button = std::make_unique<CToolbarButton>(this, op, target_of(op));
        button->SetDocument(GetDocument());
        button->SetFaceColor(m_background);
        if (!button->Create(op.Caption, WS_CHILD | WS_TABSTOP, RECT{0, 0, 22, 22}, this, 1))
            continue;
        ::SetWindowPos(button->GetSafeHwnd(), nullptr, 0, 0, button->GetFittedWidth(),
                       context_toolbar::button_size, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        button->SetStateExpression(op.StateExpression);
        button->SetIconExpression(!op.IconExpr.empty() ? op.IconExpr : std::to_string(op.IconKey));
        const long info[6] = {0, 0, 0, 3, 0, 4};
        button->SetButtonInfo(info, "", "");
        m_buttons.push_back(std::move(button));
    }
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
    std::vector<int> entries, widths;
    for (const auto& b : m_buttons) {
        entries.push_back(b == nullptr ? -1 : b->EvaluateState());
        RECT r{};
        if (b != nullptr && b->GetSafeHwnd() != nullptr)
            ::GetWindowRect(b->GetSafeHwnd(), &r);
        widths.push_back(r.right - r.left);
    }
    const context_toolbar::Layout placed =
        context_toolbar::layout(entries, client.right - client.left, widths);
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        CToolbarButton* b = m_buttons[i].get();
        if (b == nullptr)
            continue;
        const POINT at = placed.positions[i];
        if (at.x < 0) {
            ::ShowWindow(b->GetSafeHwnd(), SW_HIDE);
            continue;
        }
        ::SetWindowPos(b->GetSafeHwnd(), nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        ::ShowWindow(b->GetSafeHwnd(), SW_SHOW);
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
