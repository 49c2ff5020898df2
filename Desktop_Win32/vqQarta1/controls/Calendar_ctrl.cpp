#include "controls/Calendar_ctrl.h"

#include "controls/control_window.h"

#include "controls/Clock_ctrl.h"
#include "controls/popup_skin.h"

#include "mfc/afx_app.h"
#include "mfc/afx_gdi.h"
#include "mfc/afx_resource.h"
#include "vqcore/string_collate.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <cmath>
#include <optional>
#include <string>

namespace {

constexpr const char* class_name = "Calendar_ctrl";
constexpr int minutes_per_day = 24 * 60;
// The string resources of the today and clear areas' labels.
constexpr UINT today_label_id = 63000;
constexpr UINT clear_label_id = 63001;

// A label as the face draws it: at most 19 characters.
std::string face_label(UINT id) {
    char text[20] = {};
    AfxLoadString(id, text, sizeof text);
    return text;
}

void register_class() {
    // With a drop shadow.
    controls::register_control_class(class_name, CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | 0x20000, 15);
}

bool key_down(int vk) {
    return (::GetKeyState(vk) & 0x8000) != 0;
}

RECT rect_at(POINT p, SIZE s) {
    return RECT{p.x, p.y, p.x + s.cx, p.y + s.cy};
}

void scale_rect(RECT& r) {
    r = RECT{Calendar_layout::scale_value(r.left), Calendar_layout::scale_value(r.top),
             Calendar_layout::scale_value(r.right), Calendar_layout::scale_value(r.bottom)};
}

void text_at(HDC dc, int x, int y, const std::string& text) {
    ::TextOut(dc, x, y, text.c_str(), static_cast<int>(text.size()));
}

// Selects a new popup font and deletes the one it replaces (never the device context's own).
class Font_slot {
public:
    explicit Font_slot(HDC dc) : m_dc(dc) {}
    void use(int points, int weight, int pixel_height = 0) {
        win32::Font font = make_popup_font(m_dc, points, weight, pixel_height);
        if (m_selection)
            m_selection->select(font.get());
        else
            m_selection.emplace(m_dc, font.get());
        m_font = std::move(font);
    }

private:
    HDC m_dc;
    win32::Font m_font; // deleted after the selection put the DC's own font back
    std::optional<win32::Selection> m_selection;
};

Calendar_slide_in* g_slideIn = nullptr;

// The window system's names for the places above and below the topmost windows.
// NOLINTNEXTLINE(performance-no-int-to-ptr)
const HWND topmost = HWND_TOPMOST;
// NOLINTNEXTLINE(performance-no-int-to-ptr)
const HWND not_topmost = HWND_NOTOPMOST;

} // namespace

void install_calendar_slide_in(Calendar_slide_in* slide_in) noexcept {
    g_slideIn = slide_in;
}

Calendar_slide_in* calendar_slide_in() noexcept {
    return g_slideIn;
}

int Calendar_layout::scale_value(int v) {
    return static_cast<int>(std::lround(v * 0.75));
}

void Calendar_layout::scale() {
    auto s = [](int& v) { v = scale_value(v); };
    auto sp = [&](POINT& p) {
        s(p.x);
        s(p.y);
    };
    auto ss = [&](SIZE& z) {
        s(z.cx);
        s(z.cy);
    };
    s(width);
    s(height);
    scale_rect(close);
    scale_rect(today);
    scale_rect(clear);
    scale_rect(time);
    s(small_font);
    s(month_font);
    s(highlight_font);
    s(year_font);
    s(weekday_height);
    ss(year_box_size);
    sp(year_box_pos);
    ss(year_cell);
    for (POINT& p : year_cells)
        sp(p);
    for (int& x : month_separator_x)
        s(x);
    s(month_separator_top);
    s(month_separator_bottom);
    ss(month_cell);
    for (POINT& p : month_cells)
        sp(p);
    s(row_line_left);
    s(row_line_right);
    for (int& y : row_line_y)
        s(y);
    s(weekday_y);
    for (int& x : weekday_x)
        s(x);
    ss(weekday_cell);
    for (int& x : day_x)
        s(x);
    for (int& y : day_y)
        s(y);
    ss(day_cell);
}

RECT Calendar_layout::year_box() const {
    return RECT{year_cells.front().x, year_cells.front().y, year_cells.back().x + year_cell.cx,
                year_cells.back().y + year_cell.cy};
}

RECT Calendar_layout::month_box() const {
    return RECT{month_cells.front().x, month_cells.front().y, month_cells.back().x + month_cell.cx,
                month_cells.back().y + month_cell.cy};
}

RECT Calendar_layout::day_box() const {
    return RECT{day_x.front(), day_y.front(), day_x.back() + day_cell.cx, day_y.back() + day_cell.cy};
}

BEGIN_MESSAGE_MAP(Calendar_ctrl, CFrameWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONUP()
ON_WM_KEYDOWN()
ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

Calendar_ctrl::Calendar_ctrl() {
    m_layout.scale();
    register_class();
}

Calendar_ctrl::~Calendar_ctrl() {
    if (g_slideIn != nullptr)
        g_slideIn->forget(*this);
    m_clock.reset();
    if (GetSafeHwnd() != nullptr)
        DestroyWindow();
}

Clock_ctrl& Calendar_ctrl::ensure_clock() {
    if (!m_clock)
        m_clock = std::make_unique<Clock_ctrl>(*this);
    if (GetSafeHwnd() != nullptr && m_clock->GetSafeHwnd() == nullptr)
        m_clock->create();
    return *m_clock;
}

void Calendar_ctrl::update_clock_in_place() {
    if (m_timeMode == 2 && m_dateMode == 3 && !m_clock) {
        ensure_clock();
        m_clockInPlace = true;
    }
}

void Calendar_ctrl::set_date_mode(int mode) {
    m_dateMode = mode;
    update_clock_in_place();
}

void Calendar_ctrl::set_time_mode(int mode) {
    m_timeMode = mode;
    if (m_clock)
        m_clock->set_time_mode(mode);
    update_clock_in_place();
}

bool Calendar_ctrl::is_clock_popup_visible() const {
    return m_clock && m_clock->GetSafeHwnd() != nullptr && ::IsWindowVisible(m_clock->m_hWnd);
}

void Calendar_ctrl::toggle_clock() {
    if (m_timeMode != 2)
        return;
    ensure_clock().set_half_from_hour(m_date.GetHour());
    m_clockInPlace = !m_clockInPlace;
    repaint();
}

void Calendar_ctrl::show_time() {
    Clock_ctrl& clock = ensure_clock();
    if (m_timeMode == 2) {
        toggle_clock();
    } else if (is_clock_popup_visible()) {
        clock.hide();
    } else if (m_timeMode == 1) {
        place_clock_popup();
    }
}

void Calendar_ctrl::place_clock_popup() {
    if (GetSafeHwnd() == nullptr)
        return;
    RECT mine{};
    ::GetWindowRect(m_hWnd, &mine);
    ensure_clock().show_at(POINT{mine.right + 4, mine.top});
}

BOOL Calendar_ctrl::create(CWnd* parent, int date_mode, int time_mode) {
    set_date_mode(date_mode);
    set_time_mode(time_mode);
    if (!Create(class_name, "calendar_ctrl", WS_POPUP | WS_BORDER, CRect(0, 0, 0, 0), parent))
        return FALSE;
    // A window of a class with the default procedure joins its object only once it is made, so the
    // creation's own message never reaches it: the creation's step runs here.
    on_create();
    if (m_clock)
        ensure_clock();
    return TRUE;
}

void Calendar_ctrl::on_create() {
    ::SetWindowRgn(m_hWnd, make_popup_region(get_width(), get_height(), m_layout.corner_radius), FALSE);
}

LRESULT Calendar_ctrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_NCCALCSIZE: // the whole window is face
        return 0;
    case WM_NCPAINT:
        return 0;
    case WM_LBUTTONDOWN: // presses arrive as clicks through the popup's loop
        return 0;
    case WM_RBUTTONDOWN:
        return 0;
    default:
        return CFrameWnd::WindowProc(message, wParam, lParam);
    }
}

void Calendar_ctrl::run(POINT& position, const vq_date& date, Win_message_handler_contract& contract) {
    SetFocus();
    m_date = date.IsNull() ? vq_date::Now() : date;
    m_cancelled = 1;

    fit_to_screen(position, contract.owner_height);
    constexpr UINT show = SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS;
    const POINT from{position.x, position.y - 100};
    if (m_animated && g_slideIn != nullptr) {
        ::SetWindowPos(m_hWnd, topmost, from.x, from.y, get_width(), get_height(), show);
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        if (!g_slideIn->start(*this, from, position))
            ::SetWindowPos(m_hWnd, not_topmost, position.x, position.y, get_width(), get_height(), show);
    } else {
        ::SetWindowPos(m_hWnd, not_topmost, position.x, position.y, get_width(), get_height(), show);
    }
    ::SetFocus(m_hWnd);
    contract.hwnd = m_hWnd;
    contract.flags = 0x10;
    run_app_message_loop(contract);
    if (is_clock_popup_visible())
        m_clock->hide();
    if (m_timeMode == 2 && m_dateMode != 3)
        m_clockInPlace = false; // the next opening starts with the days
    hide();
}

void Calendar_ctrl::fit_to_screen(POINT& position, int owner_height) const {
    RECT area{};
    CWnd* main = AfxGetMainWnd();
    if (main != nullptr && main->GetSafeHwnd() != nullptr && main != this)
        ::GetWindowRect(main->GetSafeHwnd(), &area);
    else
        ::GetWindowRect(::GetDesktopWindow(), &area);
    if (position.x < area.left)
        position.x = area.left + 2;
    if (position.y + get_height() >= area.bottom)
        position.y = position.y - owner_height - get_height();
}

void Calendar_ctrl::hide() {
    if (GetSafeHwnd() != nullptr)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                       SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS);
}

int Calendar_ctrl::animation_step(Calendar_animation_step& job) {
    if (job.done)
        return 0;
    job.previous = job.current;
    job.current = job.mover;
    if (GetSafeHwnd() != nullptr)
        ::SetWindowPos(m_hWnd, topmost, job.current.x, job.current.y, get_width(), get_height(),
                       SWP_SHOWWINDOW | SWP_NOACTIVATE);
    if (job.arrived)
        job.done = true;
    return 0;
}

void Calendar_ctrl::set_hour(int hour) {
    if (!m_date.IsNull())
        m_date.SetDate(m_date.GetYear(), m_date.GetMonth() + 1, m_date.GetDay(), hour, m_date.GetMinute());
    repaint();
}

void Calendar_ctrl::set_minute(int minute) {
    if (!m_date.IsNull())
        m_date.SetDate(m_date.GetYear(), m_date.GetMonth() + 1, m_date.GetDay(), m_date.GetHour(), minute);
    repaint();
}

void Calendar_ctrl::end_popup(int cancelled) {
    m_cancelled = cancelled;
    end_loop(0);
}

bool Calendar_ctrl::pre_translate_message(MSG* msg) {
    if (msg->message != WM_LBUTTONDOWN || m_hWnd == nullptr)
        return false;
    const POINT p = controls::screen_point_of(*msg);
    if (controls::window_holds(m_hWnd, p) ||
        (is_clock_popup_visible() && controls::window_holds(m_clock->m_hWnd, p)))
        return false;
    end_popup(1);
    return true;
}

void Calendar_ctrl::on_l_button_down(POINT client_point) {
    on_click(client_point);
}

void Calendar_ctrl::on_click(POINT p) {
    if (::PtInRect(&m_layout.close, p))
        end_popup(1); // the other areas are still tested, as for any click
    if (m_timeMode == 2 && m_clockInPlace) {
        ensure_clock().on_click(p);
        return;
    }
    if (::PtInRect(&m_layout.today, p))
        go_to_today();
    if (::PtInRect(&m_layout.clear, p))
        clear_date();
    if (::PtInRect(&m_layout.time, p))
        show_time();
    const RECT years = m_layout.year_box();
    if (::PtInRect(&years, p)) {
        pick_year(p);
        repaint();
    }
    const RECT months = m_layout.month_box();
    if (::PtInRect(&months, p)) {
        pick_month(p);
        repaint();
    }
    const RECT days = m_layout.day_box();
    if (::PtInRect(&days, p)) {
        pick_day(p);
        repaint();
    }
}

bool Calendar_ctrl::pick_year(POINT p) {
    for (int cell = 0; cell < 12; ++cell) {
        const RECT r = rect_at(m_layout.year_cells[static_cast<std::size_t>(cell)], m_layout.year_cell);
        if (::PtInRect(&r, p)) {
            set_year(year_of_cell(cell));
            return true;
        }
    }
    return false;
}

bool Calendar_ctrl::pick_month(POINT p) {
    for (int cell = 0; cell < 12; ++cell) {
        const RECT r = rect_at(m_layout.month_cells[static_cast<std::size_t>(cell)], m_layout.month_cell);
        if (::PtInRect(&r, p)) {
            set_month(cell);
            return true;
        }
    }
    return false;
}

bool Calendar_ctrl::pick_day(POINT p) {
    const int day = hit_day(p);
    if (day > 0)
        set_day(day);
    return day > 0;
}

void Calendar_ctrl::go_to_today() {
    const int minute_of_day = m_date.IsNull() ? 0 : m_date.GetHour() * 60 + m_date.GetMinute();
    m_date = vq_date::Now().GetDatePart() + minute_of_day;
    repaint();
}

void Calendar_ctrl::clear_date() {
    m_date.SetNull();
    end_popup(0);
}

int Calendar_ctrl::year_of_cell(int cell) const {
    const int year = m_date.GetYear();
    return cell < 6 ? year - 6 + cell : year + cell - 5;
}

int Calendar_ctrl::first_column() const {
    const vq_date first(m_date.GetYear(), m_date.GetMonth() + 1, 1);
    const int column = first.GetDayOfWeek() - 1;
    return column < 0 ? 6 : column;
}

RECT Calendar_ctrl::day_rect(int day) const {
    const int k = first_column() + day - 1;
    const int x = m_layout.day_x[static_cast<std::size_t>(k % 7)];
    const int y = m_layout.day_y[static_cast<std::size_t>(k / 7)];
    return RECT{x, y, x + m_layout.day_cell.cx, y + m_layout.day_cell.cy};
}

int Calendar_ctrl::hit_day(POINT p) const {
    const int last = vq_date::DaysInMonth(m_date.GetYear(), m_date.GetMonth());
    for (int day = 1; day <= last; ++day) {
        const RECT r = day_rect(day);
        if (::PtInRect(&r, p))
            return day;
    }
    return 0;
}

void Calendar_ctrl::set_day(int day) {
    m_date.SetDate(m_date.GetYear(), m_date.GetMonth() + 1, day, m_date.GetHour(), m_date.GetMinute());
}

void Calendar_ctrl::set_year(int year) {
    m_date.AddYears(year - m_date.GetYear());
}

void Calendar_ctrl::set_month(int month0) {
    m_date.AddMonths(month0 - m_date.GetMonth());
}

void Calendar_ctrl::OnLButtonUp(UINT, CPoint point) {
    if (m_timeMode == 2 && m_clockInPlace)
        return;
    const int day = hit_day(point);
    if (day > 0 && day == m_date.GetDay())
        end_popup(0);
}

bool Calendar_ctrl::on_key(UINT key, bool shift, bool ctrl, bool alt) {
    if (m_timeMode == 2 && m_clockInPlace && key != VK_RETURN && key != VK_ESCAPE)
        return false;
    if (ctrl || alt)
        return false;
    bool ok = true;
    switch (key) {
    case VK_RETURN:
        end_popup(0);
        break;
    case VK_ESCAPE:
        end_popup(1);
        break;
    case VK_PRIOR:
        ok = m_date.AddMonths(-1);
        break;
    case VK_NEXT:
        ok = m_date.AddMonths(1);
        break;
    case VK_HOME:
        go_to_today();
        break;
    case VK_LEFT:
        ok = shift ? m_date.AddYears(-1) : (m_date -= minutes_per_day, true);
        break;
    case VK_RIGHT:
        ok = shift ? m_date.AddYears(1) : (m_date += minutes_per_day, true);
        break;
    case VK_UP:
        ok = shift ? m_date.AddMonths(-1) : (m_date -= 7 * minutes_per_day, true);
        break;
    case VK_DOWN:
        ok = shift ? m_date.AddMonths(1) : (m_date += 7 * minutes_per_day, true);
        break;
    default:
        return false;
    }
    repaint();
    return ok;
}

void Calendar_ctrl::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
    CFrameWnd::OnKeyDown(nChar, nRepCnt, nFlags);
    on_key(nChar, key_down(VK_SHIFT), key_down(VK_CONTROL), key_down(VK_MENU));
}

void Calendar_ctrl::on_wheel(short delta, bool shift) {
    const int step = delta > 0 ? -1 : 1;
    if (m_timeMode == 2 && m_clockInPlace) {
        const int hour = m_date.GetHour();
        if (shift)
            set_minute(m_date.GetMinute() + step);
        else
            set_hour(hour + step);
        if (!shift || m_date.GetHour() != hour)
            ensure_clock().set_half_from_hour(m_date.GetHour());
        repaint();
        return;
    }
    if (shift)
        m_date.AddYears(step);
    else
        m_date.AddMonths(step);
    repaint();
}

BOOL Calendar_ctrl::OnMouseWheel(UINT nFlags, short zDelta, CPoint) {
    on_wheel(zDelta, (nFlags & MK_SHIFT) != 0 || key_down(VK_SHIFT));
    return TRUE;
}

void Calendar_ctrl::repaint() {
    if (GetSafeHwnd() != nullptr)
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

BOOL Calendar_ctrl::OnEraseBkgnd(CDC*) {
    return TRUE;
}

void Calendar_ctrl::OnPaint() {
    paint_double_buffered(m_hWnd, [this](HDC dc, const RECT& face) { paint_face(dc, face); });
}

vq_string Calendar_ctrl::weekday_label(int column) {
    return vq_string_to_upper(vq_date::GetAbbrevDayName((column + 1) % 7));
}

void Calendar_ctrl::paint_face(HDC dc, const RECT& face) {
    if (m_timeMode == 2 && m_clockInPlace && m_clock) {
        m_clock->paint_face(dc, face);
        return;
    }
    paint_popup_skin(dc, face, m_layout.corner_radius);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, controls::popup_text_color);
    paint_header(dc);
    paint_years(dc);
    paint_months(dc);
    paint_days(dc);
}

void Calendar_ctrl::paint_header(HDC dc) {
    Font_slot font(dc);
    font.use(m_layout.small_font, FW_NORMAL);
    ::SetTextAlign(dc, TA_LEFT | TA_TOP);
    text_at(dc, m_layout.close.left + 1, m_layout.close.top + 1, "[X]");
    text_at(dc, m_layout.today.left + 1, m_layout.today.top + 1, face_label(today_label_id));
    text_at(dc, m_layout.clear.left + 1, m_layout.clear.top + 1, face_label(clear_label_id));
    if (m_date.IsNull())
        return;
    const int minute_of_day = m_date.GetHour() * 60 + m_date.GetMinute();
    const int minutes = minute_of_day % 60;
    const std::string time =
        std::to_string(minute_of_day / 60) + ":" + (minutes < 10 ? "0" : "") + std::to_string(minutes);
    font.use(m_layout.highlight_font, FW_BOLD);
    ::SetTextAlign(dc, TA_RIGHT | TA_TOP);
    text_at(dc, m_layout.time.right - 1, m_layout.time.top + 1, time);
}

void Calendar_ctrl::paint_years(HDC dc) {
    Font_slot font(dc);
    ::SetTextAlign(dc, TA_LEFT | TA_TOP);
    font.use(m_layout.year_font, FW_NORMAL);
    text_at(dc, m_layout.year_box_pos.x + 1, m_layout.year_box_pos.y + 1, std::to_string(m_date.GetYear()));
    font.use(m_layout.small_font, FW_NORMAL);
    for (int cell = 0; cell < 12; ++cell) {
        const POINT p = m_layout.year_cells[static_cast<std::size_t>(cell)];
        text_at(dc, p.x + 1, p.y + 1, std::to_string(year_of_cell(cell)));
    }
}

void Calendar_ctrl::paint_months(HDC dc) {
    {
        const win32::Pen separator{::CreatePen(PS_SOLID, 1, controls::popup_text_color)};
        const win32::Selection pen(dc, separator.get());
        for (int x : m_layout.month_separator_x) {
            ::MoveToEx(dc, x, m_layout.month_separator_top, nullptr);
            ::LineTo(dc, x, m_layout.month_separator_bottom);
        }
    }

    Font_slot font(dc);
    ::SetTextAlign(dc, TA_RIGHT | TA_BOTTOM);
    for (int cell = 0; cell < 12; ++cell) {
        const RECT r = rect_at(m_layout.month_cells[static_cast<std::size_t>(cell)], m_layout.month_cell);
        if (cell == m_date.GetMonth()) {
            font.use(m_layout.highlight_font, FW_BOLD);
            text_at(dc, r.right + 1, r.bottom + 1, std::to_string(cell + 1));
        } else {
            font.use(m_layout.month_font, FW_NORMAL);
            text_at(dc, r.right - 1, r.bottom - 1, std::to_string(cell + 1));
        }
    }
}

void Calendar_ctrl::paint_days(HDC dc) {
    Font_slot font(dc);
    font.use(0, FW_NORMAL, m_layout.weekday_height);
    ::SetTextAlign(dc, TA_LEFT | TA_TOP);
    for (int column = 0; column < 7; ++column) {
        ::SetTextColor(dc, column >= 5 ? controls::popup_weekend_color : controls::popup_text_color);
        text_at(dc, m_layout.weekday_x[static_cast<std::size_t>(column)] + 1, m_layout.weekday_y + 1,
                weekday_label(column).c_str());
    }
    ::SetTextColor(dc, controls::popup_text_color);
    {
        const win32::Pen row_line{::CreatePen(PS_SOLID, 1, controls::popup_text_color)};
        const win32::Selection pen(dc, row_line.get());
        for (int y : m_layout.row_line_y) {
            ::MoveToEx(dc, m_layout.row_line_left, y, nullptr);
            ::LineTo(dc, m_layout.row_line_right, y);
        }
    }

    ::SetTextAlign(dc, TA_RIGHT | TA_BOTTOM);
    const int first = first_column();
    const int last = vq_date::DaysInMonth(m_date.GetYear(), m_date.GetMonth());
    const int selected = m_date.IsNull() ? 0 : m_date.GetDay();
    for (int day = 1; day <= last; ++day) {
        const int column = (first + day - 1) % 7;
        ::SetTextColor(dc, column >= 5 ? controls::popup_weekend_color : controls::popup_text_color);
        const RECT r = day_rect(day);
        if (day == selected) {
            font.use(m_layout.highlight_font, FW_BOLD);
            text_at(dc, r.right + 3, r.bottom + 2, std::to_string(day));
        } else {
            font.use(m_layout.month_font, FW_NORMAL);
            text_at(dc, r.right - 1, r.bottom - 1, std::to_string(day));
        }
    }
}
