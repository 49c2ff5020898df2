#include "forms/CIconSetCtrl.h"

#include "forms/CIconSetEdit.h"

#include "controls/control_window.h"

#include "mfc/afx_gdi.h"
#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// The Alt bit of a key message's flags (the high word of its lParam).
constexpr UINT key_flag_alt_down = 0x2000;

int clamp_to(int value, int last) {
    return std::max(0, std::min(value, last));
}

int divide_up(int a, int b) {
    return b > 0 ? (a + b - 1) / b : 0;
}

} // namespace

// ---- Cells

CIconSetItem::CIconSetItem(CIconSetCtrl* owner, qItem* item) : CContainerItem(owner), m_iconSet(owner) {
    SetServerItem(item);
}

RECT CIconSetItem::GetRect() const {
    return m_iconSet->GetItemRect(m_column, m_row);
}

vq_string CIconSetItem::GetText() const {
    qItem* item = GetServerItem();
    return item != nullptr ? item->GetDisplayText() : vq_string();
}

std::string CIconSetItem::GetLabelText() const {
    const std::string text = GetText().str();
    return m_iconSet->GetRawListMode() < 1 ? " " + text + " " : text;
}

RECT CIconSetItem::GetLabelRect() const {
    RECT r = GetRect();
    const int s = m_iconSet->GetIconSize().cx;
    if (m_iconSet->GetListMode() > 0)
        r.top += s + 4;
    else
        r.left += s + 4;
    if (m_iconSet->GetRawListMode() < 1 && m_iconSet->GetSafeHwnd() != nullptr) {
        HDC dc = ::GetDC(m_iconSet->GetSafeHwnd());
        HGDIOBJ old = ::SelectObject(dc, m_iconSet->GetLabelFont());
        RECT measured = r;
        const std::string text = GetLabelText();
        ::DrawText(dc, text.c_str(), -1, &measured, DT_CALCRECT | DT_WORDBREAK | DT_WORD_ELLIPSIS);
        const int h = measured.bottom - measured.top;
        r.top += h <= r.bottom - r.top ? (r.bottom - r.top - h) / 2 : 4;
        ::SelectObject(dc, old);
        ::ReleaseDC(m_iconSet->GetSafeHwnd(), dc);
    }
    return r;
}

void CIconSetItem::Draw(CDC* dc, bool) {
    const HDC hdc = dc->GetSafeHdc();
    const int saved = ::SaveDC(hdc);
    const RECT r = GetRect();
    const int s = m_iconSet->GetIconSize().cx;
    const int x = m_iconSet->GetListMode() == 0 ? r.left : r.left + (r.right - r.left - s) / 2;
    ::DrawIconEx(hdc, x, r.top, ::LoadIconA(nullptr, IDI_APPLICATION), s, s, 0, nullptr, DI_NORMAL);
    ::SelectObject(hdc, m_iconSet->GetLabelFont());
    if (IsSelected()) {
        const bool focused = ::GetFocus() == m_iconSet->GetSafeHwnd();
        ::SetBkMode(hdc, OPAQUE);
        ::SetBkColor(hdc, ::GetSysColor(focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
        ::SetTextColor(hdc, focused ? ::GetSysColor(COLOR_HIGHLIGHTTEXT) : RGB(0, 0, 0));
    } else {
        ::SetBkMode(hdc, TRANSPARENT);
        ::SetTextColor(hdc, m_iconSet->GetTextColour());
    }
    RECT label = GetLabelRect();
    const std::string text = GetLabelText();
    ::DrawText(hdc, text.c_str(), -1, &label,
                DT_WORDBREAK | DT_END_ELLIPSIS | (m_iconSet->GetRawListMode() >= 1 ? DT_CENTER : 0));
    ::RestoreDC(hdc, saved);
}

// ---- The control

BEGIN_MESSAGE_MAP(CIconSetCtrl, CContainerCtrl)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SIZE()
ON_WM_HSCROLL()
ON_WM_VSCROLL()
ON_WM_KEYDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

CIconSetCtrl::CIconSetCtrl() {
    LOGFONTA lf{};
    lf.lfHeight = -11;
    std::strcpy(lf.lfFaceName, "Arial CE");
    m_font = ::CreateFontIndirect(&lf);
    HDC screen = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(screen, m_font);
    SIZE size{};
    ::GetTextExtentPoint32(screen, "Wy", 2, &size);
    m_lineHeight = size.cy;
    ::SelectObject(screen, old);
    ::DeleteDC(screen);
    SetDataEntryKind(1);
}

CIconSetCtrl::~CIconSetCtrl() {
    if (m_labelEditor != nullptr && m_labelEditor->GetSafeHwnd() != nullptr)
        m_labelEditor->EndEdit(false);
    m_labelEditor.reset();
    CContainerCtrl::RemoveAllItems();
    ::DeleteObject(m_font);
}

void CIconSetCtrl::Setup(CVQSuperDoc* document, const std::string& dataExpression, DWORD style,
                         const Icon_set_settings& settings) {
    SetDocument(document);
    m_dataExpression = dataExpression;
    m_settings = settings;
    m_style = style;
    SetDataEntryKind((style & style_entry_kind_2) != 0 ? 2 : (style & style_entry_kind_1) != 0 ? 1 : 0);
}

BOOL CIconSetCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    controls::register_control_class(window_class, CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_GLOBALCLASS,
                                     COLOR_BTNFACE + 1);
    const DWORD exStyle = (m_style & style_no_border) == 0 ? WS_EX_STATICEDGE : 0;
    return CWnd::CreateEx(exStyle, window_class, "", style, rect, parent, id);
}

qCollection* CIconSetCtrl::BoundCollection() const {
    // The cells are a collection member of the shown item: "self.<Collection>".
    const std::string prefix = "self.";
    if (m_dataExpression.rfind(prefix, 0) != 0)
        return nullptr;
    const std::string name = m_dataExpression.substr(prefix.size());
    if (name.empty() ||
        !std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isalnum(c) || c == '_'; }))
        return nullptr;
    qItem* owner = GetEvaluatorItem();
    return owner != nullptr ? owner->get_collection(name) : nullptr;
}

void CIconSetCtrl::RebuildItems() {
    RemoveAllItems();
    if (qCollection* elements = BoundCollection())
        for (int i = 0; i < elements->GetElementsNo(); ++i)
            if (qItem* element = elements->GetAt(i))
                AddItem(std::make_unique<CIconSetItem>(this, element));
    MeasureLabels();
    ArrangeItems();
    if (GetItemCount() > 0) {
        SelectItem(GetItem(0), false);
        OnSelectionChanged(true, -1);
    }
    FullInvalidate();
}

void CIconSetCtrl::RemoveAllItems() {
    CContainerCtrl::RemoveAllItems();
}

void CIconSetCtrl::Activate() {
    if (GetMode() != mode_active)
        RebuildItems();
    CContainerCtrl::Activate();
}

void CIconSetCtrl::SetListMode(long mode) {
    m_settings.list_mode = mode;
    m_firstVisible = 0;
    MeasureLabels();
    ArrangeItems();
    FullInvalidate();
}

int CIconSetCtrl::GetListMode() const {
    return static_cast<int>(std::clamp(m_settings.list_mode, 0L, 2L));
}

SIZE CIconSetCtrl::GetIconSize() const {
    const int s = 16 * (GetListMode() == 0 ? 1 : GetListMode() == 1 ? 2 : 3);
    return SIZE{s, s};
}

SIZE CIconSetCtrl::GetCellSize() const {
    const int s = GetIconSize().cx;
    return GetListMode() == 0 ? SIZE{s + m_labelWidth + 4, s} : SIZE{3 * s, s + 2 * m_lineHeight + 4};
}

bool CIconSetCtrl::IsRowFlow() const {
    return (m_style & style_row_flow) != 0 || ((m_style & style_column_flow) == 0 && GetListMode() != 0);
}

namespace {

RECT client_of(HWND hwnd) {
    RECT r{};
    if (hwnd != nullptr)
        ::GetClientRect(hwnd, &r);
    return r;
}

} // namespace

int CIconSetCtrl::GetVisibleRows() const {
    const RECT c = client_of(m_hWnd);
    return std::max<int>(1, (c.bottom - c.top) / std::max<LONG>(1, GetCellSize().cy));
}

int CIconSetCtrl::GetVisibleColumns() const {
    const RECT c = client_of(m_hWnd);
    return std::max<int>(1, (c.right - c.left) / std::max<LONG>(1, GetCellSize().cx));
}

int CIconSetCtrl::GetRowCount() const {
    return IsRowFlow() ? divide_up(GetItemCount(), GetVisibleColumns()) : GetVisibleRows();
}

int CIconSetCtrl::GetColumnCount() const {
    return IsRowFlow() ? GetVisibleColumns() : divide_up(GetItemCount(), GetVisibleRows());
}

RECT CIconSetCtrl::GetItemRect(int column, int row) const {
    const SIZE cell = GetCellSize();
    int x = column, y = row;
    if (IsRowFlow())
        y -= m_firstVisible;
    else
        x -= m_firstVisible;
    return RECT{x * cell.cx, y * cell.cy, (x + 1) * cell.cx, (y + 1) * cell.cy};
}

CIconSetItem* CIconSetCtrl::GetCellAt(int column, int row) const {
    for (int i = 0; i < GetItemCount(); ++i) {
        auto* cell = static_cast<CIconSetItem*>(GetItem(i));
        if (cell->GetColumn() == column && cell->GetRow() == row)
            return cell;
    }
    return nullptr;
}

void CIconSetCtrl::ArrangeItems() {
    const bool rowFlow = IsRowFlow();
    const int rows = GetRowCount(), columns = GetColumnCount();
    for (int i = 0; i < GetItemCount(); ++i) {
        auto* cell = static_cast<CIconSetItem*>(GetItem(i));
        if (rowFlow)
            cell->SetPosition(i % std::max(1, columns), i / std::max(1, columns));
        else
            cell->SetPosition(i / std::max(1, rows), i % std::max(1, rows));
    }
    UpdateScrollBars();
}

void CIconSetCtrl::MeasureLabels() {
    m_labelWidth = 0;
    if (GetItemCount() == 0)
        return;
    HDC dc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, m_font);
    for (int i = 0; i < GetItemCount(); ++i) {
        const std::string text = static_cast<CIconSetItem*>(GetItem(i))->GetLabelText();
        SIZE size{};
        ::GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
        m_labelWidth = std::max<int>(m_labelWidth, size.cx);
    }
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
}

void CIconSetCtrl::SetFirstColumn(int column) {
    m_firstVisible = clamp_to(column, GetColumnCount() - 1);
    FullInvalidate();
    UpdateScrollBars();
}

void CIconSetCtrl::SetFirstRow(int row) {
    m_firstVisible = clamp_to(row, GetRowCount() - 1);
    FullInvalidate();
    UpdateScrollBars();
}

void CIconSetCtrl::UpdateScrollBars() {
    if (m_hWnd == nullptr)
        return;
    const bool rowFlow = IsRowFlow();
    ::ShowScrollBar(m_hWnd, rowFlow ? SB_HORZ : SB_VERT, FALSE);
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    info.nMax = (rowFlow ? GetRowCount() : GetColumnCount()) - 1;
    info.nPage = static_cast<UINT>(rowFlow ? GetVisibleRows() : GetVisibleColumns());
    info.nPos = m_firstVisible;
    ::SetScrollInfo(m_hWnd, rowFlow ? SB_VERT : SB_HORZ, &info, TRUE);
}

void CIconSetCtrl::OnItemActivated(CContainerItem* item) {
    auto* cell = static_cast<CIconSetItem*>(item);
    if (cell == nullptr)
        return;
    const bool rowFlow = IsRowFlow();
    const int at = rowFlow ? cell->GetRow() : cell->GetColumn();
    const int visible = rowFlow ? GetVisibleRows() : GetVisibleColumns();
    if (at >= m_firstVisible && at <= m_firstVisible + visible)
        return;
    m_firstVisible = clamp_to(at, (rowFlow ? GetRowCount() : GetColumnCount()) - 1);
    FullInvalidate();
    UpdateScrollBars();
}

long CIconSetCtrl::ColourOf(const std::string& expression, long fallback) const {
    if (expression.empty())
        return fallback;
    kernel::script::Value v;
    auto* self = const_cast<CIconSetCtrl*>(this);
    return self->EvaluateOn(GetEvaluatorItem(), v, expression, 0x20) ? kernel::script::to_long(v) : fallback;
}

COLORREF CIconSetCtrl::GetBackgroundColor() const {
    return static_cast<COLORREF>(ColourOf(m_settings.background, 0xFFFFFF));
}

COLORREF CIconSetCtrl::GetTextColour() {
    return static_cast<COLORREF>(ColourOf(m_settings.text_colour, 0));
}

bool CIconSetCtrl::RunOn(qItem* item, const std::string& script) {
    if (script.empty())
        return false;
    kernel::script::Value result;
    return EvaluateOn(item, result, script, 0x10);
}

void CIconSetCtrl::OnSelectionChanged(bool delayed, int delay) {
    CContainerCtrl::OnSelectionChanged(delayed, delay);
    if (CContainerItem* first = GetItem(GetFirstSelectedIndex()))
        RunOn(first->GetServerItem(), m_settings.item_choice);
}

CIconSetItem* CIconSetCtrl::AddNewElement() {
    if (m_settings.new_element.empty())
        return nullptr;
    const int before = GetItemCount();
    RunOn(GetEvaluatorItem(), m_settings.new_element);
    RebuildItems();
    // The element the script added is the last one of the collection.
    if (GetItemCount() <= before)
        return nullptr;
    auto* added = static_cast<CIconSetItem*>(GetItem(GetItemCount() - 1));
    SelectItem(added, false);
    OnItemActivated(added);
    return added;
}

CIconSetItem* CIconSetCtrl::DeleteElement(CIconSetItem* cell) {
    if (m_settings.delete_element.empty() || cell == nullptr)
        return nullptr;
    const int index = FindItemIndex(cell);
    RunOn(cell->GetServerItem(), m_settings.delete_element);
    RebuildItems();
    if (GetItemCount() == 0)
        return nullptr;
    auto* next = static_cast<CIconSetItem*>(GetItem(clamp_to(index, GetItemCount() - 1)));
    SelectItem(next, false);
    OnItemActivated(next);
    return next;
}

void CIconSetCtrl::BeginLabelEdit(CIconSetItem* cell) {
    if (cell == nullptr || m_settings.label_change.empty() || m_hWnd == nullptr)
        return;
    // The editor of an earlier edit is let go only now: it ended inside its own message handling.
    if (m_labelEditor != nullptr && m_labelEditor->GetSafeHwnd() != nullptr)
        m_labelEditor->EndEdit(true);
    m_labelEditor = std::make_unique<CIconSetEdit>(*this);
    const RECT label = cell->GetLabelRect();
    m_labelEditor->Create(label.left, label.top, label.right, label.bottom, cell->GetText().c_str());
}

CIconSetEdit* CIconSetCtrl::GetLabelEditor() const {
    return m_labelEditor != nullptr && m_labelEditor->GetSafeHwnd() != nullptr ? m_labelEditor.get() : nullptr;
}

void CIconSetCtrl::CommitLabelChange(const std::string& text) {
    CContainerItem* selected = GetItem(GetFirstSelectedIndex());
    if (selected == nullptr || m_settings.label_change.empty())
        return;
    // The text is data for the script, never part of it.
    Qvm_interpreter local;
    Qvm_interpreter& vm = GetDocument() != nullptr ? *GetDocument()->GetBasicInterpreter() : local;
    using kernel::script::Value;
    vm.SetUserInputVal(Value::from_text(text));
    const Value previous = vm.GetSelfRef();
    qItem* item = selected->GetServerItem();
    vm.SetSelfRef(item != nullptr ? Value::from_object(kernel::binding::item_object(item)) : Value());
    Value result;
    vm.Evaluate(result, m_settings.label_change, 0x10);
    vm.SetSelfRef(previous);
    // The new label may be the widest one: the cells are measured and laid out again.
    MeasureLabels();
    ArrangeItems();
    FullInvalidate();
}

void CIconSetCtrl::FullInvalidate() {
    if (m_hWnd != nullptr)
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CIconSetCtrl::DrawContent(HDC dc, const RECT& client) {
    const HBRUSH background = ::CreateSolidBrush(GetBackgroundColor());
    ::FillRect(dc, &client, background);
    ::DeleteObject(background);
    const int mode = ::SetBkMode(dc, TRANSPARENT);
    CDC* wrapped = CDC::FromHandle(dc);
    for (int i = 0; i < GetItemCount(); ++i)
        GetItem(i)->Draw(wrapped, false);
    ::SetBkMode(dc, mode);
}

void CIconSetCtrl::OnPaint() {
    PAINTSTRUCT ps{};
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    const RECT client = client_of(m_hWnd);
    if (client.right > client.left && client.bottom > client.top) {
        // Through a memory picture, so the cells never flicker.
        HDC memory = ::CreateCompatibleDC(dc);
        HBITMAP bitmap = ::CreateCompatibleBitmap(dc, client.right - client.left, client.bottom - client.top);
        HGDIOBJ old = ::SelectObject(memory, bitmap);
        DrawContent(memory, client);
        ::BitBlt(dc, client.left, client.top, client.right - client.left, client.bottom - client.top, memory, 0,
                 0, SRCCOPY);
        ::SelectObject(memory, old);
        ::DeleteObject(bitmap);
        ::DeleteDC(memory);
    }
    ::EndPaint(m_hWnd, &ps);
}

BOOL CIconSetCtrl::OnEraseBkgnd(CDC*) {
    return TRUE;
}

void CIconSetCtrl::OnSize(UINT nType, int cx, int cy) {
    CContainerCtrl::OnSize(nType, cx, cy);
    ArrangeItems();
}

void CIconSetCtrl::Scroll(int code, int position, int limit) {
    const int page = IsRowFlow() ? GetVisibleRows() : GetVisibleColumns();
    const auto set_first = [&](int first) {
        if (IsRowFlow())
            SetFirstRow(first);
        else
            SetFirstColumn(first);
    };
    switch (code) {
    case SB_LINEUP:
        m_firstVisible = clamp_to(m_firstVisible - 1, limit);
        break;
    case SB_LINEDOWN:
        m_firstVisible = clamp_to(m_firstVisible + 1, limit);
        break;
    case SB_THUMBTRACK:
        m_firstVisible = clamp_to(position, limit);
        break;
    case SB_PAGEUP:
        set_first(m_firstVisible - page);
        return;
    case SB_PAGEDOWN:
        set_first(m_firstVisible + page);
        return;
    default:
        return;
    }
    FullInvalidate();
    UpdateScrollBars();
}

void CIconSetCtrl::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar*) {
    Scroll(static_cast<int>(nSBCode), static_cast<int>(nPos), GetColumnCount() - 1);
}

void CIconSetCtrl::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar*) {
    Scroll(static_cast<int>(nSBCode), static_cast<int>(nPos), GetRowCount() - 1);
}

void CIconSetCtrl::OnLButtonDblClk(UINT, CPoint point) {
    ::SetFocus(m_hWnd);
    if (CContainerItem* cell = HitTest(POINT{point.x, point.y}))
        RunOn(cell->GetServerItem(), m_settings.item_dbl_click);
}

void CIconSetCtrl::OnSetFocus(CWnd* pOldWnd) {
    CContainerCtrl::OnSetFocus(pOldWnd);
    if (CContainerItem* first = GetItem(GetFirstSelectedIndex()))
        first->Invalidate();
}

void CIconSetCtrl::OnKillFocus(CWnd* pNewWnd) {
    CContainerCtrl::OnKillFocus(pNewWnd);
    if (CContainerItem* first = GetItem(GetFirstSelectedIndex()))
        first->Invalidate();
}

void CIconSetCtrl::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
    if (OnSearchKey(nChar))
        return;
    if (!m_settings.on_key_down.empty()) {
        std::int32_t modifier = ::GetKeyState(VK_CONTROL) < 0 ? 2 : 0;
        if (::GetKeyState(VK_SHIFT) < 0)
            modifier |= 4;
        if ((nFlags & key_flag_alt_down) != 0)
            modifier |= 1;
        // The key reaches the script as variables of the document's interpreter, never as text.
        if (Qvm_interpreter* vm = GetDocument() != nullptr ? GetDocument()->GetBasicInterpreter() : nullptr) {
            vm->SetValue(kernel::script::Value::from_long(static_cast<std::int32_t>(nChar)), "_nKey");
            vm->SetValue(kernel::script::Value::from_long(modifier), "_nKeyModifier");
            vm->SetValue(kernel::script::Value::from_long(static_cast<std::int32_t>(nRepCnt)), "_nKeyRepeat");
        }
        CContainerItem* selected = GetItem(GetFirstSelectedIndex());
        kernel::script::Value result;
        if (EvaluateOn(selected != nullptr ? selected->GetServerItem() : GetEvaluatorItem(), result,
                       m_settings.on_key_down, 0x10) &&
            kernel::script::to_long(result) != 0)
            return;
    }
    auto* current = static_cast<CIconSetItem*>(GetItem(GetFirstSelectedIndex()));
    if (current == nullptr && GetItemCount() > 0) {
        current = static_cast<CIconSetItem*>(GetItem(0));
        current->SetSelected(true, false, true);
    }
    const bool rowFlow = IsRowFlow();
    const int rows = GetRowCount(), columns = GetColumnCount();
    const int c = current != nullptr ? current->GetColumn() : 0, r = current != nullptr ? current->GetRow() : 0;
    CIconSetItem* target = nullptr;
    switch (nChar) {
    case VK_PRIOR:
    case VK_NEXT: {
        const int page = rowFlow ? GetVisibleRows() : GetVisibleColumns();
        const int first = m_firstVisible + (nChar == VK_NEXT ? page : -page);
        if (rowFlow)
            SetFirstRow(first);
        else
            SetFirstColumn(first);
        return;
    }
    case VK_HOME:
        target = static_cast<CIconSetItem*>(GetItem(0));
        m_firstVisible = 0;
        FullInvalidate();
        UpdateScrollBars();
        break;
    case VK_END:
        target = static_cast<CIconSetItem*>(GetItem(GetItemCount() - 1));
        m_firstVisible = std::max(0, (rowFlow ? rows : columns) - 1);
        FullInvalidate();
        UpdateScrollBars();
        break;
    case VK_UP:
        target = GetCellAt(c, r - 1);
        if (target == nullptr && m_settings.list_mode <= 0 && c >= 1)
            target = GetCellAt(c - 1, rows - 1);
        break;
    case VK_DOWN:
        target = GetCellAt(c, r + 1);
        if (target == nullptr && m_settings.list_mode <= 0 && c < columns - 1)
            target = GetCellAt(c + 1, 0);
        break;
    case VK_LEFT:
        target = GetCellAt(c - 1, r);
        break;
    case VK_RIGHT:
        target = GetCellAt(c + 1, r);
        break;
    case VK_DELETE:
    case VK_F3:
        // Both rebuild the cells, the current one with them, and select the cell they leave in front.
        if (nChar == VK_DELETE)
            DeleteElement(current);
        else
            AddNewElement();
        UpdateScrollBars();
        return;
    case VK_F2:
        BeginLabelEdit(current);
        return;
    default:
        return;
    }
    if (target == nullptr || target == current)
        return;
    current->SetSelected(false, false, true);
    target->SetSelected(true, false, true);
    OnItemActivated(target);
    UpdateScrollBars();
}
