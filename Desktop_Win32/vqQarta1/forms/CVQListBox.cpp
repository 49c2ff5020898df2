#include "forms/CVQListBox.h"

#include "controls/control_window.h"

#include "figura/icon_manager.h"
#include "mfc/afx_gdi.h"
#include "vqkernel/CTemplatesContainer.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/script_interpreter.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

kernel::script::Value evaluate_on(qItem* item, const std::string& expression, bool& ok) {
    Qvm_interpreter vm;
    const kernel::script::Value previous = vm.GetSelfRef();
    vm.SetSelfRef(kernel::script::Value::from_object(kernel::binding::item_object(item)));
    kernel::script::Value result;
    ok = vm.Evaluate(result, expression, VM_EVALUATE);
    vm.SetSelfRef(previous);
    return result;
}

// A number from an expression's value, or `fallback` when it gives none within [low, high].
int list_box_number(const kernel::script::Value& v, bool ok, int low, int high, int fallback) {
    if (!ok || v.is_invalid() || v.is_nullish())
        return fallback;
    const double n = kernel::script::to_double(v);
    return std::isfinite(n) && n >= low && n <= high ? static_cast<int>(n) : fallback;
}

} // namespace

BEGIN_MESSAGE_MAP(CVQListBox, Common_wnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SIZE()
ON_WM_VSCROLL()
ON_WM_KEYDOWN()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CVQListBox::CVQListBox(bool contextMenu) : CFitServer(1, -1, 0, 0, 0), m_contextMenu(contextMenu) {
    controls::register_control_class(window_class, CS_GLOBALCLASS | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW,
                                     COLOR_MENU + 1);
}

CVQListBox::~CVQListBox() {
    ReleaseRows();
    link(nullptr, 0, 0);
    if (GetSafeHwnd() != nullptr)
        DestroyWindow();
}

BOOL CVQListBox::Create(CWnd* parent, const RECT& rect, UINT id, DWORD style) {
    return CWnd::CreateEx(WS_EX_STATICEDGE, window_class, "", style, rect, parent, id);
}

void CVQListBox::Bind(CFitServer* server, const std::string& templateName, const std::string& collection) {
    const CTemplatesContainer& templates = qEngine_resources::instance().get_templates();
    m_collection = collection;
    m_textExpression = templates.GetTemplateField(templateName, "ItemText");
    m_iconExpression = templates.GetTemplateField(templateName, "ItemIcon");
    m_heightExpression = templates.GetTemplateField(templateName, "ItemHeight");
    m_headerTextExpression = templates.GetTemplateField(templateName, "HeaderText");
    m_headerHeightExpression = templates.GetTemplateField(templateName, "HeaderHeight");
    m_hasHeader = !m_headerTextExpression.empty();
    m_headerText.clear();
    m_headerHeight = header_height;
    Attach(server);
}

void CVQListBox::ReadHeader() {
    CFitServer* server = GetServer(0);
    qItem* item = server != nullptr ? server->GetServerItem() : nullptr;
    if (m_headerTextExpression.empty() || item == nullptr)
        return;
    bool ok = false;
    const kernel::script::Value text = evaluate_on(item, m_headerTextExpression, ok);
    m_headerText =
        ok && !text.is_invalid() && !text.is_nullish() ? kernel::script::to_text(text) : std::string();
    m_headerHeight = header_height;
    if (!m_headerHeightExpression.empty()) {
        const kernel::script::Value height = evaluate_on(item, m_headerHeightExpression, ok);
        m_headerHeight = list_box_number(height, ok, 0, 10000, header_height);
    }
}

void CVQListBox::BindExpressions(CFitServer* server, const std::string& collection,
                                 const std::string& textExpression, const std::string& heightExpression,
                                 const std::string& headerText) {
    m_collection = collection;
    m_textExpression = textExpression;
    m_iconExpression.clear();
    m_heightExpression = heightExpression;
    m_headerText = headerText;
    m_headerTextExpression.clear();
    m_headerHeightExpression.clear();
    m_hasHeader = !headerText.empty();
    m_headerHeight = header_height;
    Attach(server);
}

void CVQListBox::Attach(CFitServer* server) {
    link(server, 0, 0);
    m_scroll = 0;
    m_selected = -1;
    Refill();
}

qCollection* CVQListBox::BoundCollection() const {
    CFitServer* server = GetServer(0);
    qItem* item = server != nullptr ? server->GetServerItem() : nullptr;
    if (item == nullptr || m_collection.empty())
        return nullptr;
    if (qCollection* member = item->get_collection(m_collection))
        return member;
    bool ok = false;
    const kernel::script::Value v = evaluate_on(item, m_collection, ok);
    return ok && v.object() != nullptr ? kernel::binding::object_collection(v.object()) : nullptr;
}

int CVQListBox::EvaluateHeight(qItem* element) const {
    if (m_heightExpression.empty())
        return default_row_height;
    bool ok = false;
    const kernel::script::Value v = evaluate_on(element, m_heightExpression, ok);
    // A height that is no number, or none at all, keeps the row visible at the usual height.
    return list_box_number(v, ok, 1, 10000, default_row_height);
}

long CVQListBox::EvaluateIcon(qItem* element) const {
    if (m_iconExpression.empty())
        return 0;
    bool ok = false;
    const kernel::script::Value v = evaluate_on(element, m_iconExpression, ok);
    return list_box_number(v, ok, 0, 0x7FFFFFFF, 0);
}

std::string CVQListBox::EvaluateText(qItem* element) const {
    if (m_textExpression.empty())
        return std::string();
    bool ok = false;
    const kernel::script::Value v = evaluate_on(element, m_textExpression, ok);
    return ok && !v.is_invalid() && !v.is_nullish() ? kernel::script::to_text(v) : std::string();
}

void CVQListBox::ReleaseRows() {
    for (Row& r : m_rows)
        if (r.element != nullptr)
            r.element->release();
    m_rows.clear();
}

void CVQListBox::Refill() {
    ReadHeader();
    m_heights.clear();
    m_rowsHeight = 0;
    if (qCollection* c = BoundCollection())
        for (int i = 0; i < c->GetElementsNo(); ++i) {
            m_heights.push_back(EvaluateHeight(c->GetAt(i)));
            m_rowsHeight += m_heights.back();
        }
    if (m_selected >= GetElementCount())
        m_selected = GetElementCount() - 1;
    m_scroll = std::clamp(m_scroll, 0, std::max(0, m_rowsHeight - GetVisibleHeight()));
    MakeRowsInView();
    UpdateScrollBar();
}

int CVQListBox::GetVisibleHeight() const {
    if (GetSafeHwnd() == nullptr)
        return 0;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    return std::max(0, static_cast<int>(client.bottom) - GetHeaderHeight());
}

int CVQListBox::RowTop(int index) const {
    int top = 0;
    for (int i = 0; i < index && i < GetElementCount(); ++i)
        top += m_heights[static_cast<std::size_t>(i)];
    return top;
}

void CVQListBox::MakeRowsInView() {
    ReleaseRows();
    qCollection* c = BoundCollection();
    if (c == nullptr)
        return;
    const int visible = GetVisibleHeight();
    int top = 0;
    for (int i = 0; i < GetElementCount() && i < c->GetElementsNo(); ++i) {
        const int h = m_heights[static_cast<std::size_t>(i)];
        // Rows from the one the scroll position cuts to the one that crosses the bottom edge.
        if (top + h > m_scroll && top < m_scroll + std::max(visible, 1)) {
            Row r;
            r.element = c->GetAt(i);
            if (r.element != nullptr)
                r.element->add_ref();
            r.index = i;
            r.top = top;
            r.height = h;
            r.text = EvaluateText(r.element);
            r.icon = EvaluateIcon(r.element);
            m_rows.push_back(std::move(r));
        }
        top += h;
        if (top >= m_scroll + std::max(visible, 1))
            break;
    }
}

void CVQListBox::UpdateScrollBar() {
    if (GetSafeHwnd() == nullptr)
        return;
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    si.nMax = m_rowsHeight;
    si.nPage = static_cast<UINT>(GetVisibleHeight());
    si.nPos = m_scroll;
    ::SetScrollInfo(m_hWnd, SB_VERT, &si, TRUE);
}

void CVQListBox::SetScrollPos(int pixels) {
    const int pos = std::clamp(pixels, 0, std::max(0, m_rowsHeight - GetVisibleHeight()));
    if (pos != m_scroll || m_rows.empty()) {
        m_scroll = pos;
        MakeRowsInView();
    }
    UpdateScrollBar();
    if (GetSafeHwnd() != nullptr)
        Invalidate(FALSE);
}

void CVQListBox::ScrollIntoView(int index) {
    if (index < 0 || index >= GetElementCount())
        return;
    const int top = RowTop(index);
    const int h = m_heights[static_cast<std::size_t>(index)];
    if (top < m_scroll)
        SetScrollPos(top);
    else if (top + h > m_scroll + GetVisibleHeight())
        SetScrollPos(top);
}

void CVQListBox::SelectIndex(int index) {
    if (GetElementCount() == 0) {
        m_selected = -1;
        return;
    }
    m_selected = std::clamp(index, 0, GetElementCount() - 1);
    ScrollIntoView(m_selected);
    if (GetSafeHwnd() != nullptr)
        Invalidate(FALSE);
}

int CVQListBox::OnRun(long code, long index, CFitFace* sender, long extra) {
    if (code == run_changed || code == run_refill) {
        Refill();
        if (code == run_changed && GetSafeHwnd() != nullptr)
            Invalidate(FALSE);
        return 1;
    }
    return CFitServer::OnRun(code, index, sender, extra);
}

void CVQListBox::OnSize(UINT, int, int) {
    SetScrollPos(m_scroll);
}

void CVQListBox::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar*) {
    const int visible = GetVisibleHeight();
    switch (nSBCode) {
    case SB_LINEUP:
        SetScrollPos(m_scroll - line_step);
        break;
    case SB_LINEDOWN:
        SetScrollPos(m_scroll + line_step);
        break;
    case SB_PAGEUP:
        SetScrollPos(m_scroll - visible);
        break;
    case SB_PAGEDOWN:
        SetScrollPos(m_scroll + visible);
        break;
    case SB_THUMBTRACK:
        SetScrollPos(static_cast<int>(nPos));
        break;
    case SB_TOP:
        SetScrollPos(0);
        break;
    case SB_BOTTOM:
        SetScrollPos(m_rowsHeight - visible);
        break;
    default:
        break;
    }
}

void CVQListBox::OnKeyDown(UINT nChar, UINT, UINT) {
    const int count = GetElementCount();
    if (count == 0)
        return;
    if (m_selected < 0) {
        SelectIndex(0);
        return;
    }
    const int visible = GetVisibleHeight();
    const auto first_visible = [this] { return m_rows.empty() ? 0 : m_rows.front().index; };
    const auto last_visible = [this, visible] {
        // The last row that is wholly in view (the one the bottom edge cuts, when none is).
        int last = m_rows.empty() ? 0 : m_rows.front().index;
        for (const Row& r : m_rows)
            if (r.top + r.height <= m_scroll + visible)
                last = r.index;
        return last;
    };
    switch (nChar) {
    case VK_PRIOR:
        SetScrollPos(m_scroll - visible);
        m_selected = first_visible();
        break;
    case VK_NEXT:
        SetScrollPos(m_scroll + visible);
        m_selected = last_visible();
        break;
    case VK_HOME:
        SetScrollPos(0);
        m_selected = first_visible();
        break;
    case VK_END:
        SetScrollPos(0x0FFFFFFF);
        m_selected = last_visible();
        break;
    case VK_UP:
        SelectIndex(m_selected - 1);
        break;
    case VK_DOWN:
        SelectIndex(m_selected + 1);
        break;
    default:
        return;
    }
    Invalidate(FALSE);
}

void CVQListBox::OnLButtonDown(UINT, CPoint point) {
    SetFocus();
    const int y = point.y - GetHeaderHeight() + m_scroll;
    if (point.y < GetHeaderHeight())
        return;
    for (const Row& r : m_rows)
        if (y >= r.top && y < r.top + r.height) {
            SelectIndex(r.index);
            return;
        }
}

BOOL CVQListBox::OnEraseBkgnd(CDC*) {
    return TRUE;
}

void CVQListBox::OnPaint() {
    CPaintDC paint(this);
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const HDC screen = paint.m_hDC;
    const HDC dc = ::CreateCompatibleDC(screen);
    HBITMAP bitmap =
        ::CreateCompatibleBitmap(screen, std::max<LONG>(1, client.right), std::max<LONG>(1, client.bottom));
    HGDIOBJ oldBitmap = ::SelectObject(dc, bitmap);
    controls::fill(dc, client, RGB(255, 255, 255));
    LOGFONTA lf{};
    lf.lfHeight = -11;
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", "Arial CE");
    HFONT font = ::CreateFontIndirect(&lf);
    HGDIOBJ oldFont = ::SelectObject(dc, font);
    ::SetBkMode(dc, TRANSPARENT);
    const int headerBottom = GetHeaderHeight();
    HBRUSH shadow = ::CreateSolidBrush(::GetSysColor(COLOR_3DSHADOW));
    for (const Row& r : m_rows) {
        RECT rr{0, r.top - m_scroll + headerBottom, client.right, r.top - m_scroll + headerBottom + r.height};
        if (rr.top < headerBottom)
            rr.top = headerBottom;
        if (rr.bottom <= rr.top)
            continue;
        RECT text = rr;
        text.left += 2;
        if (!m_iconExpression.empty()) {
            // The icon 3 pixels in and 2 down, then 5 pixels of space before the text.
            const int y = r.top - m_scroll + headerBottom + 2;
            if (HICON icon = icon_manager.GetIconHandleById(r.icon, icon_width, icon_height,
                                                            CIconManager::scale_to_size, nullptr))
                ::DrawIconEx(dc, 3, y, icon, icon_width, icon_height, 0, nullptr, DI_NORMAL);
            text.left = 3 + icon_width + 5;
        }
        ::DrawText(dc, r.text.c_str(), -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        ::FrameRect(dc, &rr, shadow);
        if (r.index == m_selected) {
            RECT inner = rr;
            ::InflateRect(&inner, -1, -1);
            HBRUSH black = ::CreateSolidBrush(RGB(0, 0, 0));
            ::FrameRect(dc, &inner, black);
            ::DeleteObject(black);
        }
    }
    if (HasHeader()) {
        RECT h{0, 0, client.right, headerBottom};
        controls::fill(dc, h, ::GetSysColor(COLOR_3DFACE));
        RECT text = h;
        text.left += 2;
        ::DrawText(dc, m_headerText.c_str(), -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        ::FrameRect(dc, &h, shadow);
    }
    ::DeleteObject(shadow);
    ::SelectObject(dc, oldFont);
    ::DeleteObject(font);
    ::BitBlt(screen, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    ::SelectObject(dc, oldBitmap);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
}
