#include "controls/CCalendarViewContainer.h"

#include "controls/control_window.h"

#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <cstdio>
#include <string>

using CDateUnitView = CCalendarViewContainer::CDateUnitView;

using CYearView = CCalendarViewContainer::CYearView;

using CMonthView = CCalendarViewContainer::CMonthView;

using CDaysTableView = CCalendarViewContainer::CDaysTableView;

namespace {

constexpr const char* container_class = "CalendarViewContainer";
constexpr const char* days_class = "DaysTableView";
constexpr const char* month_class = "MonthView";
constexpr const char* year_class = "YearView";

void register_classes() {
    CCalendarViewContainer::RegisterWindowClasses();
}

std::string to_std(const vq_string& s) {
    return std::string(s.view());
}

SIZE text_size(HDC dc, const std::string& text) {
    SIZE s{};
    ::GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &s);
    return s;
}

// Selects the component's font for the lifetime of the object.
class Font_scope {
public:
    Font_scope(HDC dc, const LOGFONTA* font)
        : m_font(::CreateFontIndirect(font)), m_selected(dc, m_font.get()) {}

private:
    win32::Font m_font;
    win32::Selection m_selected;
};

void sunken_frame(HDC dc, const RECT& r) {
    CDC::FromHandle(dc)->Draw3dRect(&r, ::GetSysColor(COLOR_BTNSHADOW), ::GetSysColor(COLOR_BTNHIGHLIGHT));
}

void text_at(HDC dc, int x, int y, const RECT& clip, const std::string& text, bool opaque) {
    ::ExtTextOut(dc, x, y, ETO_CLIPPED | (opaque ? ETO_OPAQUE : 0), &clip, text.c_str(),
                 static_cast<UINT>(text.size()), nullptr);
}

} // namespace

// ---- CDaysTableView

CDaysTableView::CDaysTableView() {
    m_activeStateMask = CCalendarViewContainer::view_days;
    m_arrows = 0;
}

CCalendarViewContainer* CDaysTableView::Owner() const {
    return static_cast<CCalendarViewContainer*>(m_pOwner);
}

BOOL CDaysTableView::Create(DWORD style, int x, int y, int width, int height, CCalendarViewContainer* owner,
                            UINT id) {
    register_classes();
    m_pOwner = owner;
    m_position = RECT{x, y, x + width, y + height};
    if (owner != nullptr)
        m_day = owner->GetDay();
    m_bDayClicked = false;
    return CreateComponentWindow(days_class, style | WS_CHILD, m_position, owner, id);
}

void CDaysTableView::SetDefaultFont() {
    CCalendarComponent::SetDefaultFont();
    m_logFont.lfHeight = -10;
}

SIZE CDaysTableView::Measure(HDC dc) {
    const Font_scope font(dc, &m_logFont);
    int w = 0, h = 0;
    for (int d = 0; d < 7; ++d) {
        const SIZE s = text_size(dc, CCalendarViewContainer::GetDayName(d));
        w = std::max(w, static_cast<int>(s.cx));
        h = std::max(h, static_cast<int>(s.cy));
    }
    m_cellWidth = w + 8;
    m_cellHeight = h;
    return SIZE{7 * m_cellWidth + 8, 7 * m_cellHeight + 8};
}

controls::Day_grid CDaysTableView::GetGrid() const {
    controls::Day_grid g;
    g.cell_width = m_cellWidth;
    g.cell_height = m_cellHeight;
    g.first_day = vq_date::GetFirstDayOfWeek();
    if (const CCalendarViewContainer* owner = Owner(); owner != nullptr) {
        g.first_weekday = owner->GetFirstWeekday();
        g.days_in_month = owner->GetLastDay();
        g.adjacent = owner->GetSettings()->showAdjacentDays;
    } else {
        g.adjacent = false;
    }
    return g;
}

int CDaysTableView::HitTestDay(int x, int y) const {
    return GetGrid().hit_test(x, y);
}

void CDaysTableView::Step(int days) {
    if (CCalendarViewContainer* owner = Owner(); owner != nullptr) {
        owner->ChangeDate(CCalendarViewContainer::unit_day, days);
        m_day = owner->GetDay();
    }
}

void CDaysTableView::OnStateFlagChanged(WORD bits, bool on) {
    if (m_pOwner != nullptr)
        m_pOwner->OnStateFlagChanged(bits, on);
}

COLORREF CDaysTableView::GetBackgroundColor() const {
    const Calendar_settings* s = GetSettings();
    if (m_pOwner == nullptr || s == nullptr || !s->useSystemColors)
        return RGB(200, 200, 200);
    return ::GetSysColor(COLOR_ACTIVEBORDER);
}

void CDaysTableView::Draw(CDC* dc) {
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    controls::fill(dc->m_hDC, client, ::GetSysColor(COLOR_BTNFACE));
    sunken_frame(dc->m_hDC, client);
    CCalendarComponent::Draw(dc);
}

void CDaysTableView::DrawContent(CDC* pdc, int left, int top, int right, int bottom, int, int) {
    HDC dc = pdc->m_hDC;
    const RECT content{left, top, right, bottom};
    const Font_scope font(dc, &m_logFont);
    ::SetTextAlign(dc, TA_RIGHT);
    ::SetBkMode(dc, TRANSPARENT);
    const controls::Day_grid grid = GetGrid();
    for (int w = 0; w < 7; ++w) {
        ::SetTextColor(dc, w == 0 ? RGB(255, 0, 0) : RGB(0, 0, 0));
        const int column = controls::weekday_column(w, grid.first_day);
        text_at(dc, (column + 1) * m_cellWidth, 3, content, CCalendarViewContainer::GetDayName(w), false);
    }
    const CCalendarViewContainer* owner = Owner();
    if (owner == nullptr)
        return;
    const Calendar_settings& settings = *owner->GetSettings();
    const int last = grid.days_in_month;
    const int previous_last = owner->GetLastDay((owner->GetMonth() + 11) % 12);
    const controls::Day_range range =
        controls::shown_days(grid.first_weekday, grid.first_day, last, grid.adjacent);
    for (int d = range.first; d <= range.last; ++d) {
        const bool outside = d < 1 || d > last;
        const bool red = controls::is_red_day(d, grid.first_weekday);
        ::SetBkColor(dc, GetBackgroundColor());
        if (settings.useSystemColors) {
            if (outside) {
                ::SetTextColor(dc, ::GetSysColor(COLOR_GRAYTEXT));
            } else if (d == m_day) {
                const bool active = IsActive();
                ::SetTextColor(dc, ::GetSysColor(active ? COLOR_HIGHLIGHTTEXT : COLOR_HIGHLIGHT));
                ::SetBkColor(dc, ::GetSysColor(active ? COLOR_HIGHLIGHT : COLOR_GRAYTEXT));
            } else {
                ::SetTextColor(dc, red ? RGB(255, 0, 0) : ::GetSysColor(COLOR_WINDOWTEXT));
            }
        } else if (outside) {
            ::SetTextColor(dc, RGB(100, 100, 100));
        } else if (d == m_day) {
            ::SetTextColor(dc, RGB(0, 0, 255));
        } else {
            ::SetTextColor(dc, red ? RGB(255, 0, 0) : RGB(0, 0, 0));
        }
        ::SetBkMode(dc, outside ? TRANSPARENT : OPAQUE);
        const int n = controls::shown_number(d, last, previous_last);
        std::snprintf(m_dayText, sizeof m_dayText, n < 10 ? "  %d" : "%d", n);
        const RECT cell = grid.cell_rect(d);
        text_at(dc, cell.right, cell.top, content, m_dayText, false);
    }
}

int CDaysTableView::OnLButtonDown(UINT flags, int x, int y) {
    const int part = CCalendarComponent::OnLButtonDown(flags, x, y);
    const int day = HitTestDay(x, y);
    CCalendarViewContainer* owner = Owner();
    if (day == controls::no_day || owner == nullptr)
        return part;
    if ((day < 1 || day > owner->GetLastDay()) && !owner->GetSettings()->showAdjacentDays)
        return part;
    owner->ChangeDate(CCalendarViewContainer::unit_day, day - m_day);
    m_day = owner->GetDay();
    m_bDayClicked = true;
    return part;
}

void CDaysTableView::OnDrag(int x, int y) {
    CCalendarViewContainer* owner = Owner();
    const int day = HitTestDay(x, y);
    if (owner == nullptr || day < 1 || day > owner->GetLastDay() || day == m_day)
        return;
    owner->ChangeDate(CCalendarViewContainer::unit_day, day - m_day);
    m_day = owner->GetDay();
}

LRESULT CDaysTableView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT r = CCalendarComponent::WindowProc(message, wParam, lParam);
    if (message == WM_MOUSEMOVE && (wParam & MK_LBUTTON) != 0)
        OnDrag(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
    return r;
}

void CDaysTableView::OnLButtonUp(UINT flags, int x, int y) {
    CCalendarComponent::OnLButtonUp(flags, x, y);
    if (m_bDayClicked) {
        m_bDayClicked = false;
        if (CCalendarViewContainer* owner = Owner(); owner != nullptr)
            owner->Close(CCalendarViewContainer::close_ok);
    }
}

// ---- CDateUnitView

CDateUnitView::CDateUnitView(int unit, WORD active_mask) : m_unit(unit) {
    m_activeStateMask = active_mask;
    m_arrows = arrow_left | arrow_right;
    m_partSize = 9;
}

CCalendarViewContainer* CDateUnitView::Owner() const {
    return static_cast<CCalendarViewContainer*>(m_pOwner);
}

BOOL CDateUnitView::Create(DWORD style, int x, int y, int width, int height, CCalendarViewContainer* owner,
                           UINT id) {
    register_classes();
    m_pOwner = owner;
    m_position = RECT{x, y, x + width, y + height};
    return CreateComponentWindow(m_unit == CCalendarViewContainer::unit_year ? year_class : month_class,
                                 style | WS_CHILD, m_position, owner, id);
}

SIZE CDateUnitView::Measure(HDC dc) {
    const Font_scope font(dc, &m_logFont);
    int w = 0, h = 0;
    if (m_unit == CCalendarViewContainer::unit_year) {
        const SIZE s = text_size(dc, "0000");
        w = s.cx;
        h = s.cy;
    } else {
        for (int m = 0; m < 12; ++m) {
            const SIZE s = text_size(dc, CCalendarViewContainer::GetMonthName(m));
            w = std::max(w, static_cast<int>(s.cx));
            h = std::max(h, static_cast<int>(s.cy));
        }
    }
    return SIZE{w + 18, h + 2};
}

std::string CDateUnitView::GetText() const {
    const CCalendarViewContainer* owner = Owner();
    if (m_unit == CCalendarViewContainer::unit_year)
        return std::to_string(owner != nullptr ? owner->GetYear() : 1600);
    return owner != nullptr ? owner->GetMonthName() : std::string();
}

void CDateUnitView::OnStateFlagChanged(WORD bits, bool on) {
    if (m_pOwner != nullptr)
        m_pOwner->OnStateFlagChanged(bits, on);
}

void CDateUnitView::OnStepLeft() {
    if (CCalendarViewContainer* owner = Owner(); owner != nullptr)
        owner->ChangeDate(m_unit, -1);
}

void CDateUnitView::OnStepRight() {
    if (CCalendarViewContainer* owner = Owner(); owner != nullptr)
        owner->ChangeDate(m_unit, 1);
}

void CDateUnitView::Draw(CDC* dc) {
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    controls::fill(dc->m_hDC, client, ::GetSysColor(IsActive() ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
    sunken_frame(dc->m_hDC, client);
    CCalendarComponent::Draw(dc);
}

void CDateUnitView::DrawContent(CDC* pdc, int left, int top, int right, int bottom, int, int) {
    HDC dc = pdc->m_hDC;
    const RECT content{left, top, right, bottom};
    const Font_scope font(dc, &m_logFont);
    ApplyTextColors(dc);
    ::SetBkMode(dc, TRANSPARENT);
    const std::string text = GetText();
    if (text.empty())
        return;
    if (m_unit == CCalendarViewContainer::unit_year) {
        text_at(dc, left, top, content, text, false);
        return;
    }
    const SIZE s = text_size(dc, text);
    text_at(dc, left + (right - left - s.cx) / 2, top, content, text, false);
}

// ---- CCalendarViewContainer

void CCalendarViewContainer::RegisterWindowClasses() {
    for (const char* name : {container_class, days_class, month_class, year_class})
        controls::register_control_class(name, CS_HREDRAW | CS_VREDRAW | CS_GLOBALCLASS, COLOR_WINDOW + 1);
}

CCalendarViewContainer::CCalendarViewContainer() {
    m_activeStateMask = 1;
    m_daysView.SetOwner(this);
    m_monthView.SetOwner(this);
    m_yearView.SetOwner(this);
}

CCalendarViewContainer::~CCalendarViewContainer() {
    if (GetSafeHwnd() != nullptr && ::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    for (CCalendarComponent* view :
         {static_cast<CCalendarComponent*>(&m_yearView), static_cast<CCalendarComponent*>(&m_monthView),
          static_cast<CCalendarComponent*>(&m_daysView)})
        if (view->GetSafeHwnd() != nullptr)
            view->DestroyWindow();
}

void CCalendarViewContainer::Close(int result) {
    m_closeResult = result;
    if (GetSafeHwnd() == nullptr)
        return;
    if (HWND parent = ::GetParent(m_hWnd); parent != nullptr)
        ::SendMessageA(parent, WM_CLOSE, static_cast<WPARAM>(result), 0);
}

BOOL CCalendarViewContainer::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    register_classes();
    if (!CreateComponentWindow(container_class, style | 0x52010100, rect, parent, id))
        return FALSE;
    return CalculateLayout() ? TRUE : FALSE;
}

bool CCalendarViewContainer::CalculateLayout() {
    ModifyStyle(0, WS_CLIPCHILDREN);
    const DWORD style = GetStyle();
    const UINT id = static_cast<UINT>(GetDlgCtrlID());
    HDC dc = ::GetDC(m_hWnd);
    m_yearView.SetDefaultFont();
    m_monthView.SetDefaultFont();
    m_daysView.SetDefaultFont();
    const SIZE year = m_yearView.Measure(dc);
    SIZE days = m_daysView.Measure(dc);
    SIZE month = m_monthView.Measure(dc);
    ::ReleaseDC(m_hWnd, dc);
    month.cx = std::max(static_cast<int>(days.cx - year.cx - 2), static_cast<int>(month.cx));
    if (days.cx < year.cx + month.cx + 2)
        days.cx = year.cx + month.cx + 2;
    const int top_height = std::max(year.cy, month.cy);
    m_layout = View_layout{
        year, month, days, POINT{2, 2}, POINT{days.cx - month.cx + 2, 2}, POINT{2, top_height + 4}};
    if (!m_yearView.Create(style, m_layout.year_at.x, m_layout.year_at.y, year.cx, year.cy, this, id + 1) ||
        !m_monthView.Create(style, m_layout.month_at.x, m_layout.month_at.y, month.cx, month.cy, this,
                            id + 2) ||
        !m_daysView.Create(style, m_layout.days_at.x, m_layout.days_at.y, days.cx, days.cy, this, id + 3))
        return false;
    const int width = days.cx + 4, height = days.cy + top_height + 6;
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_position = RECT{0, 0, width, height};
    ::SetCapture(m_hWnd);
    return true;
}

void CCalendarViewContainer::SetDate(const vq_date& date) {
    m_date = date;
    if (m_daysView.GetSafeHwnd() != nullptr) {
        ChangeDate(unit_day, 0);
        m_monthView.Invalidate(TRUE);
        m_yearView.Invalidate(TRUE);
    }
}

std::string CCalendarViewContainer::GetDateText() const {
    return to_std(m_date.GetFormattedDate());
}

std::string CCalendarViewContainer::GetMonthName(int month0) {
    return to_std(vq_date::GetMonthName(month0));
}

std::string CCalendarViewContainer::GetDayName(int weekday) {
    return to_std(vq_date::GetAbbrevDayName(weekday));
}

int CCalendarViewContainer::GetLastDay(int month0) const {
    return vq_date::DaysInMonth(m_date.GetYear(), month0);
}

int CCalendarViewContainer::GetFirstWeekday() const {
    return controls::first_weekday_of_month(m_date.GetDay(), m_date.GetDayOfWeek());
}

void CCalendarViewContainer::ChangeDate(int unit, int delta) {
    const int month = m_date.GetMonth(), year = m_date.GetYear();
    vq_date next = m_date;
    switch (unit) {
    case unit_month:
        if (!next.AddMonths(delta))
            return;
        break;
    case unit_day:
        next = m_date + delta * 24 * 60;
        break;
    case unit_year:
        if (!next.AddYears(delta))
            return;
        break;
    default:
        return;
    }
    m_date = next;
    // The days view measures clicks and steps from the day it shows as chosen.
    m_daysView.SetDay(m_date.GetDay());
    if (m_daysView.GetSafeHwnd() != nullptr)
        m_daysView.Invalidate(TRUE);
    if (m_date.GetMonth() != month && m_monthView.GetSafeHwnd() != nullptr)
        m_monthView.Invalidate(TRUE);
    if (m_date.GetYear() != year && m_yearView.GetSafeHwnd() != nullptr)
        m_yearView.Invalidate(TRUE);
}

bool CCalendarViewContainer::HasFocusWithin() const {
    return IsWindowInTree(::GetFocus());
}

void CCalendarViewContainer::OnStateFlagChanged(WORD bits, bool on) {
    m_stateFlags = static_cast<WORD>(on ? (m_stateFlags | bits) : (m_stateFlags & ~bits));
}

CCalendarComponent* CCalendarViewContainer::View(WORD view) {
    switch (view) {
    case view_year:
        return &m_yearView;
    case view_month:
        return &m_monthView;
    default:
        return &m_daysView;
    }
}

WORD CCalendarViewContainer::GetActiveView() const {
    if (m_stateFlags & view_year)
        return view_year;
    if (m_stateFlags & view_month)
        return view_month;
    return view_days;
}

void CCalendarViewContainer::ActivateView(WORD view) {
    const WORD old = GetActiveView();
    if (old != view || !HasStateFlag(view)) {
        View(old)->SetStateFlag(old, false);
        View(old)->Redraw(false);
    }
    View(view)->SetStateFlag(view, true);
    View(view)->Redraw(false);
}

void CCalendarViewContainer::OnTabKey(bool backwards) {
    if (backwards)
        return;
    const WORD active = GetActiveView();
    ActivateView(active == view_year ? view_month : active == view_month ? view_days : view_year);
}

COLORREF CCalendarViewContainer::GetBackgroundColor() const {
    if (!m_settings.useSystemColors)
        return RGB(100, 100, 100);
    return ::GetSysColor(HasFocusWithin() ? COLOR_BTNFACE : COLOR_INACTIVECAPTION);
}

void CCalendarViewContainer::Draw(CDC* dc) {
    controls::fill(dc->m_hDC, m_position, GetBackgroundColor());
}

CCalendarComponent* CCalendarViewContainer::ViewAt(POINT& point) {
    for (CCalendarComponent* view :
         {static_cast<CCalendarComponent*>(&m_yearView), static_cast<CCalendarComponent*>(&m_monthView),
          static_cast<CCalendarComponent*>(&m_daysView)}) {
        if (view->GetSafeHwnd() != nullptr && view->PointInPosition(point)) {
            point.x -= view->GetPosition().left;
            point.y -= view->GetPosition().top;
            return view;
        }
    }
    return nullptr;
}

int CCalendarViewContainer::OnLButtonDown(UINT flags, int x, int y) {
    m_bViewSwitchedOnPress = false;
    POINT p{x, y};
    CCalendarComponent* view = ViewAt(p);
    if (view == nullptr) {
        RECT client{};
        ::GetClientRect(m_hWnd, &client);
        if (!(x >= client.left && x < client.right && y >= client.top && y < client.bottom))
            Close(close_cancel);
        return 0;
    }
    const WORD pressed = view == &m_yearView ? view_year : view == &m_monthView ? view_month : view_days;
    const WORD active = GetActiveView();
    if (active != pressed) {
        View(active)->SetStateFlag(active, false);
        View(active)->Redraw(false);
        m_bViewSwitchedOnPress = true;
    }
    view->SetStateFlag(pressed, true);
    view->Redraw(false);
    if (pressed == view_days)
        m_bViewSwitchedOnPress = false; // a press on a day always counts
    return view->OnLButtonDown(flags, p.x, p.y);
}

void CCalendarViewContainer::OnLButtonUp(UINT flags, int x, int y) {
    POINT p{x, y};
    CCalendarComponent* view = ViewAt(p);
    const bool switched = m_bViewSwitchedOnPress;
    m_bViewSwitchedOnPress = false;
    if (view != nullptr && !switched)
        view->OnLButtonUp(flags, p.x, p.y);
}

LRESULT CCalendarViewContainer::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS | DLGC_BUTTON;
    case WM_SETFOCUS: {
        const LRESULT r = Common_wnd::WindowProc(message, wParam, lParam);
        m_daysView.SetStateFlag(view_days, true);
        m_daysView.Redraw(false);
        return r;
    }
    case WM_KEYDOWN: {
        // Tab reaches OnTabKey from the view: a view passes it to its owner.
        CCalendarComponent* view = View(GetActiveView());
        if (view->GetSafeHwnd() != nullptr)
            return view->SendMessage(message, wParam, lParam);
        return 0;
    }
    case WM_MOUSEMOVE: {
        const LRESULT r = CCalendarComponent::WindowProc(message, wParam, lParam);
        // The container keeps the capture: dragging over the days reaches the days table from here.
        POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        if ((wParam & MK_LBUTTON) != 0 && ViewAt(p) == &m_daysView)
            m_daysView.OnDrag(p.x, p.y);
        return r;
    }
    case WM_KILLFOCUS: {
        const LRESULT r = CCalendarComponent::WindowProc(message, wParam, lParam);
        // Focus moving into one of the views is no loss.
        if (!IsWindowInTree(reinterpret_cast<HWND>(wParam)))
            Close(m_closeResult);
        return r;
    }
    default:
        return CCalendarComponent::WindowProc(message, wParam, lParam);
    }
}
