#include "controls/Combo_box_base.h"

#include "controls/control_window.h"

#include "mfc/afx_gdi.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <cstring>

using Combo_box_list = Combo_box_base::Combo_box_list;

namespace {

constexpr const char* combo_class = "ComboBoxControl";
constexpr const char* list_class = "ComboBoxList";
constexpr const char* none_text = "<none>";
constexpr COLORREF hover_color = 0xEBEBEB;

void register_classes() {
    for (const char* name : {combo_class, list_class})
        controls::register_control_class(name, CS_VREDRAW | CS_HREDRAW | CS_GLOBALCLASS, COLOR_WINDOW + 1);
}

HFONT face_font() {
    static HFONT font = [] {
        LOGFONTA lf{};
        lf.lfHeight = 10;
        lf.lfWeight = FW_NORMAL;
        lf.lfCharSet = DEFAULT_CHARSET;
        lf.lfPitchAndFamily = 1;
        std::strncpy(lf.lfFaceName, "Arial", sizeof lf.lfFaceName - 1);
        return ::CreateFontIndirect(&lf);
    }();
    return font;
}

using controls::fill;

void text_at(HDC dc, int x, int y, const std::string& text) {
    ::TextOut(dc, x, y, text.c_str(), static_cast<int>(text.size()));
}

} // namespace

// The list.

BEGIN_MESSAGE_MAP(Combo_box_list, CWnd)
ON_WM_PAINT()
ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

Combo_box_list::~Combo_box_list() {
    if (GetSafeHwnd() != nullptr)
        DestroyWindow();
}

int Combo_box_list::row_count() const {
    return m_owner.GetItemCount() + (m_owner.HasNoneEntry() ? 1 : 0);
}

int Combo_box_list::row_height() const {
    return 16;
}

int Combo_box_list::index_at(POINT client) const {
    if (client.y < 0 || client.x < 0 || client.x >= width)
        return -2;
    const int row = client.y / row_height();
    if (row >= row_count())
        return -2;
    return m_owner.HasNoneEntry() ? row - 1 : row;
}

int Combo_box_list::run(POINT screen) {
    register_classes();
    if (GetSafeHwnd() == nullptr &&
        !CreateEx(WS_EX_TOOLWINDOW, list_class, "ComboList", WS_POPUP | WS_BORDER, screen.x, screen.y, width,
                  height, m_owner.GetSafeHwnd(), nullptr))
        return -2;
    m_result = -2;
    m_hover = -1;
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, screen.x, screen.y, width, height, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    Win_message_handler_contract contract;
    contract.hwnd = m_hWnd;
    run_app_message_loop(contract);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return m_result;
}

bool Combo_box_list::pre_translate_message(MSG* msg) {
    // Keys do nothing while the list is open, Escape apart.
    if (msg->message == WM_KEYDOWN || msg->message == WM_CHAR) {
        if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE)
            end_loop();
        return true;
    }
    if (msg->message != WM_LBUTTONDOWN || msg->hwnd == m_hWnd)
        return false;
    end_loop(); // a press elsewhere closes the list unchanged
    return true;
}

void Combo_box_list::on_l_button_down(POINT client_point) {
    const int index = index_at(client_point);
    if (index == -2)
        return;
    m_result = index;
    // The combo takes the pick and closes the list.
    ::SendMessageA(m_owner.GetSafeHwnd(), Combo_box_base::message_close_up, 0, index);
}

int Combo_box_list::focus_row() const {
    const int cur = m_owner.GetCurSel();
    return m_owner.HasNoneEntry() ? cur + 1 : cur;
}

void Combo_box_list::OnMouseMove(UINT, CPoint point) {
    const int row = point.y / row_height();
    const int hover = row >= 0 && row < row_count() ? row : -1;
    if (hover != m_hover) {
        m_hover = hover;
        Invalidate(FALSE);
    }
}

LRESULT Combo_box_list::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_LBUTTONDOWN || message == WM_MOUSEACTIVATE)
        return message == WM_MOUSEACTIVATE ? MA_NOACTIVATE : 0;
    return CWnd::WindowProc(message, wParam, lParam);
}

void Combo_box_list::OnPaint() {
    CPaintDC paint(this);
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    fill(paint.m_hDC, client, RGB(255, 255, 255));
    HGDIOBJ old_font = ::SelectObject(paint.m_hDC, face_font());
    ::SetBkMode(paint.m_hDC, TRANSPARENT);
    for (int row = 0; row < row_count(); ++row) {
        const RECT r{0, row * row_height(), client.right, (row + 1) * row_height()};
        if (row == m_hover)
            fill(paint.m_hDC, r, hover_color);
        text_at(paint.m_hDC, r.left + 2, r.top + 2, m_owner.GetRowText(row));
        // The list opens with the current entry focused.
        if (row == focus_row())
            ::DrawFocusRect(paint.m_hDC, &r);
    }
    ::SelectObject(paint.m_hDC, old_font);
}

// The combo.

BEGIN_MESSAGE_MAP(Combo_box_base, Common_wnd)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_MESSAGE(Combo_box_base::message_close_up, OnCloseUpMessage)
END_MESSAGE_MAP()

Combo_box_base::Combo_box_base(CVQSuperDoc* document) {
    SetDocument(document);
}

Combo_box_base::~Combo_box_base() {
    if (GetSafeHwnd() != nullptr)
        DestroyWindow();
}

BOOL Combo_box_base::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    register_classes();
    RECT r = rect;
    r.bottom = r.top + 20;
    if (r.right - r.left < 50)
        r.right = r.left + 50;
    return CreateEx(WS_EX_CLIENTEDGE, combo_class, nullptr, style | 0x50011000, r.left, r.top,
                    r.right - r.left, r.bottom - r.top, parent != nullptr ? parent->GetSafeHwnd() : nullptr,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)));
}

void Combo_box_base::SetNoneEntry(bool on) {
    m_bHasNoneEntry = on;
    if (!on && m_nCurSel == -1) {
        m_nCurSel = 0;
        if (GetSafeHwnd() != nullptr)
            Invalidate(TRUE);
    }
}

void Combo_box_base::SetCurSel(int index) {
    if (index == -2)
        return;
    m_nCurSel = index;
    NotifySelChange(m_nCurSel);
    if (GetSafeHwnd() != nullptr)
        Invalidate(TRUE);
}

std::string Combo_box_base::GetRowText(int row) const {
    if (m_bHasNoneEntry)
        return row == 0 ? std::string(none_text) : GetItemText(row - 1);
    return GetItemText(row);
}

void Combo_box_base::NotifySelChange(int index) {
    if (CWnd* parent = GetParent())
        ::PostMessageA(parent->GetSafeHwnd(), message_sel_change, 0, index);
}

int Combo_box_base::DropDown() {
    RECT face{};
    ::GetWindowRect(m_hWnd, &face);
    m_bDroppedDown = true;
    Invalidate(FALSE);
    const int index = m_list.run(POINT{face.left, face.bottom});
    // However the list ended (a pick closed it up, a press elsewhere or Escape left it), the combo is
    // closed again.
    if (m_bDroppedDown) {
        m_bDroppedDown = false;
        if (GetSafeHwnd() != nullptr)
            Invalidate(TRUE);
    }
    return index;
}

LRESULT Combo_box_base::OnCloseUpMessage(WPARAM, LPARAM lParam) {
    OnCloseUp(static_cast<int>(lParam));
    return 0;
}

void Combo_box_base::OnCloseUp(int index) {
    m_bDroppedDown = false;
    if (index != -2)
        m_nCurSel = index;
    m_list.close();
    if (GetSafeHwnd() != nullptr) {
        SetFocus();
        Invalidate(TRUE);
    }
    NotifySelChange(m_nCurSel);
}

void Combo_box_base::OnLButtonDown(UINT, CPoint) {
    if (::GetFocus() != m_hWnd)
        SetFocus();
    if (BlocksDropDown())
        return;
    if (!m_bDroppedDown)
        DropDown();
}

void Combo_box_base::OnPaint() {
    CPaintDC paint(this);
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    fill(paint.m_hDC, client, RGB(255, 255, 255));
    HGDIOBJ old_font = ::SelectObject(paint.m_hDC, face_font());
    ::SetBkMode(paint.m_hDC, TRANSPARENT);
    if (m_nDisplayMode == display_text)
        text_at(paint.m_hDC, client.left + 2, client.top + 1, GetItemText(m_nCurSel));
    ::SelectObject(paint.m_hDC, old_font);
    RECT button{client.right - 20, client.top, client.right, client.bottom};
    ::DrawFrameControl(paint.m_hDC, &button, DFC_SCROLL,
                       DFCS_SCROLLCOMBOBOX | (m_bDroppedDown ? DFCS_FLAT : 0));
    paint.Draw3dRect(&button, ::GetSysColor(COLOR_BTNSHADOW), ::GetSysColor(COLOR_BTNHIGHLIGHT));
}

// The combo over plain values.

void Combo_box_sys::InsertItem(const variant& value, int position) {
    if (position < 0 || position > GetItemCount())
        position = GetItemCount();
    m_entries.insert(m_entries.begin() + position, value);
}

bool Combo_box_sys::RemoveItem(int index) {
    if (index < 0 || index >= GetItemCount())
        return false;
    m_entries.erase(m_entries.begin() + index);
    return true;
}

int Combo_box_sys::Clear() {
    if (m_entries.empty())
        return -1;
    while (!m_entries.empty())
        RemoveItem(0);
    return 0;
}

std::string Combo_box_sys::GetItemText(int index) const {
    if (index == -1)
        return HasNoneEntry() ? std::string(none_text) : std::string();
    if (index < 0 || index >= GetItemCount())
        return std::string();
    return m_entries[static_cast<std::size_t>(index)].ToString().c_str();
}

variant Combo_box_sys::GetItemValue(int index) const {
    if (index < 0 || index >= GetItemCount())
        return variant();
    return m_entries[static_cast<std::size_t>(index)];
}
