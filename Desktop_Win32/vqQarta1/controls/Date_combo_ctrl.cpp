#include "controls/Date_combo_ctrl.h"

#include "controls/Calendar_ctrl.h"
#include "controls/Modal_counter_guard.h"
#include "controls/control_window.h"

#include "figura/gdi_objects.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

namespace {

constexpr const char* time_format = "hh:nn";
constexpr const char* time_prefix = "2011-08-25 ";
constexpr const char* time_prefix_format = "yyyy-MM-dd hh:nn";

kernel::script::Value date_value(const vq_date& date) {
    return kernel::script::Value::from_date(static_cast<std::int64_t>(date.GetData()));
}

} // namespace

BEGIN_MESSAGE_MAP(Date_combo_ctrl, CVQEditBoxCtrl)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_SETFOCUS()
ON_WM_KEYDOWN()
END_MESSAGE_MAP()

Date_combo_ctrl::Date_combo_ctrl(iSensor_class* sensor_class) : CVQEditBoxCtrl(sensor_class) {
    SetKind(kind_date);
}

Date_combo_ctrl::~Date_combo_ctrl() {
    if (m_calendar && m_calendar->GetSafeHwnd() != nullptr)
        m_calendar->DestroyWindow();
}

void Date_combo_ctrl::SetKind(int kind) {
    const std::string date_format = vq_date::GetFormatString(9).c_str();
    switch (kind) {
    case kind_date:
        m_displayFormat = date_format;
        break;
    case kind_date_time:
        m_displayFormat = date_format + " " + time_format;
        break;
    case kind_time:
        m_displayFormat = time_format;
        break;
    default:
        return;
    }
    m_kind = kind;
    SetCtrlFormat(m_displayFormat);
}

bool Date_combo_ctrl::IsCalendarVisible() const {
    return m_calendar && m_calendar->GetSafeHwnd() != nullptr && ::IsWindowVisible(m_calendar->m_hWnd);
}

vq_date Date_combo_ctrl::GetDate() {
    if (GetSafeHwnd() == nullptr || !IsWindowVisible())
        return vq_date();
    const variant value = SensorGetValue(0);
    TakeValueFlags(value);
    return value.GetType() == variant::vt_date ? value.GetDate() : vq_date();
}

bool Date_combo_ctrl::ParseTyped(const std::string& text, const vq_date& current, vq_date& out) const {
    if (m_kind != kind_time && text.empty()) {
        out = vq_date();
        return true;
    }
    vq_date read;
    if (m_kind == kind_time) {
        const std::string full = time_prefix + text;
        if (!read.ScanByFormat(full.c_str(), time_prefix_format))
            return false;
        const vq_date base = current.IsNull() ? vq_date::Now() : current;
        out = vq_date(base.GetYear(), base.GetMonth() + 1, base.GetDay(), read.GetHour(), read.GetMinute());
        return true;
    }
    if (!read.ScanByFormat(text.c_str(), m_displayFormat.c_str()))
        return false;
    if (m_kind == kind_date && !current.IsNull())
        read = vq_date(read.GetYear(), read.GetMonth() + 1, read.GetDay(), current.GetHour(),
                       current.GetMinute());
    out = read;
    return true;
}

void Date_combo_ctrl::ApplyUserInput() {
    const variant current = SensorGetValue(0);
    const vq_date old = current.GetType() == variant::vt_date ? current.GetDate() : vq_date();
    vq_date typed;
    // Text that is no date writes nothing: the value stays and the next refresh shows it again.
    if (ParseTyped(GetShownText(), old, typed))
        AssignDate(typed);
}

std::optional<kernel::script::Value> Date_combo_ctrl::UserInputValue(const std::string& text) const {
    const variant current = const_cast<Date_combo_ctrl*>(this)->SensorGetValue(0);
    const vq_date old = current.GetType() == variant::vt_date ? current.GetDate() : vq_date();
    vq_date typed;
    if (IsDisabledOrHidden() || !ParseTyped(text, old, typed))
        return std::nullopt; // no date: nothing is written, the next refresh shows the value again
    return date_value(typed);
}

std::string Date_combo_ctrl::UserInputStatement() const {
    return combo_user_input_statement(GetDestData().str(), GetEditExpression(), GetSourceData().str());
}

bool Date_combo_ctrl::AssignDate(const vq_date& date) {
    if (IsDisabledOrHidden())
        return false;
    const std::string statement = UserInputStatement();
    if (statement.empty())
        return false;
    // The date goes to the statement as a date value, on the control's item or every item of its
    // collection (the first alone when the action aims at the item).
    const kernel::script::Value input = date_value(date);
    kernel::script::Value out;
    return control_on_target(*this, out, statement, true, &input);
}

RECT Date_combo_ctrl::GetDropButtonRect() const {
    RECT c{};
    if (GetSafeHwnd() != nullptr)
        ::GetClientRect(m_hWnd, &c);
    const int height = c.bottom - c.top;
    return RECT{c.right - 1 - height, c.top + 1, c.right - 1, c.bottom - 1};
}

void Date_combo_ctrl::OpenCalendar() {
    if (IsCalendarVisible())
        return;
    if (!m_calendar) {
        m_calendar = std::make_unique<Calendar_ctrl>();
        if (!m_calendar->create(this, m_kind, 2)) {
            m_calendar.reset();
            return;
        }
    }
    RECT w{};
    GetWindowRect(&w);
    POINT at{w.right - m_calendar->get_width(), w.bottom};
    vq_date start = GetDate();
    if (start.IsNull())
        start = vq_date::Now();
    Win_message_handler_contract contract;
    contract.hwnd = m_calendar->m_hWnd;
    contract.owner_height = w.bottom - w.top;
    {
        // The main window counts a modal state while the popup runs.
        const Modal_counter_guard modal;
        m_calendar->run(at, start, contract);
    }
    if (GetSafeHwnd() == nullptr)
        return;
    SetFocus();
    if (m_calendar->is_cancelled() == 0) {
        const vq_date chosen = m_calendar->get_date();
        // The chosen date shows at once in the box's format; the write then brings the stored value.
        CancelEdit();
        ShowText(chosen.GetFormattedDate(m_displayFormat.c_str()).str());
        AssignDate(chosen);
    }
    InvalidateRect(nullptr, TRUE);
}

void Date_combo_ctrl::CommitIfEditing() {
    CVQEditBoxCtrl::CommitIfEditing();
    InvalidateRect(nullptr, TRUE);
}

void Date_combo_ctrl::OnSetFocus(CWnd*) {
    Default();
    InvalidateRect(nullptr, TRUE); // focus only shows: editing starts with a digit or F2
}

void Date_combo_ctrl::OnLButtonDown(UINT, CPoint point) {
    if (::GetFocus() != m_hWnd)
        SetFocus();
    const RECT button = GetDropButtonRect();
    if (!IsDisabledOrHidden() && ::PtInRect(&button, POINT{point.x, point.y}))
        OpenCalendar();
}

void Date_combo_ctrl::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
    CVQEditBoxCtrl::OnKeyDown(nChar, nRepCnt, nFlags);
    if (IsDisabledOrHidden())
        return;
    if (nChar == VK_RETURN || nChar == VK_SPACE) {
        if (!IsCalendarVisible())
            OpenCalendar();
        return;
    }
    if (nChar == VK_ESCAPE) {
        CommitIfEditing();
        return;
    }
    if (nChar == VK_F2) {
        RequestEdit();
        return;
    }
    if (IsEditing())
        return;
    UINT digit = nChar;
    if (digit >= VK_NUMPAD0 && digit <= VK_NUMPAD0 + 9)
        digit = '0' + (digit - VK_NUMPAD0);
    if (digit < '0' || digit > '9' || !RequestEdit())
        return;
    if (CEdit* edit = GetInPlaceEdit(); edit != nullptr) {
        const char text[2] = {static_cast<char>(digit), '\0'};
        edit->SetWindowText(text);
        edit->SetSel(-1, -1);
        edit->SendMessage(EM_SCROLLCARET, 0, 0);
    }
}

void Date_combo_ctrl::OnPaint() {
    PAINTSTRUCT ps{};
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    RECT c{};
    ::GetClientRect(m_hWnd, &c);
    COLORREF back = ::GetSysColor(COLOR_WINDOW), text = ::GetSysColor(COLOR_WINDOWTEXT);
    if (::GetFocus() == m_hWnd) {
        back = ::GetSysColor(COLOR_HIGHLIGHT);
        text = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
    } else if (IsDisabledOrHidden()) {
        back = ::GetSysColor(COLOR_BTNFACE);
    }
    controls::fill(dc, c, back);
    CDC::FromHandle(dc)->Draw3dRect(&c, ::GetSysColor(COLOR_BTNSHADOW), ::GetSysColor(COLOR_BTNHIGHLIGHT));
    const std::string shown = GetPaintedText();
    RECT t = c;
    ::OffsetRect(&t, 1, 1);
    // The shared dialog font, the stock one before the shared objects are made.
    HFONT font = g_GDIObjects.GetFont(0);
    HGDIOBJ old = ::SelectObject(dc, font != nullptr ? font : ::GetStockObject(DEFAULT_GUI_FONT));
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, text);
    ::DrawText(dc, shown.c_str(), static_cast<int>(shown.size()), &t, DT_EXPANDTABS | DT_NOPREFIX);
    ::SelectObject(dc, old);
    RECT button = GetDropButtonRect();
    const bool open = IsCalendarVisible();
    UINT state = DFCS_SCROLLCOMBOBOX | DFCS_FLAT;
    if (IsDisabledOrHidden())
        state |= DFCS_INACTIVE;
    if (open)
        state |= DFCS_PUSHED;
    ::DrawFrameControl(dc, &button, DFC_SCROLL, state);
    CDC::FromHandle(dc)->Draw3dRect(&button, ::GetSysColor(open ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT),
                                    ::GetSysColor(open ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW));
    ::EndPaint(m_hWnd, &ps);
}
