#include "sheet_grids/Open_combo_frame.h"

#include "sheet_presenter/Data_set_spreadsheet_presenter.h"
#include "sheet_view/Data_sheet_paint_source.h"
#include "sheet_view/Register_qarta_projectors.h"

#include "assistance/User_assistance_center.h"
#include "controls/control_window.h"
#include "presentation/Open_combo_presentation.h"
#include "presentation/Presentation_contract.h"
#include "presentation/Presentation_resolver.h"
#include "sheet_presenter/Data_set_spreadsheet_presenter.h"

#include "vqkernel/qItem.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <algorithm>

namespace {

Open_combo_frame* s_current = nullptr;

constexpr int wheel_px = 3 * 17; // three lines a notch
constexpr COLORREF ring_outer = RGB(100, 100, 100);
constexpr COLORREF ring_inner = RGB(232, 232, 232);

// A hit on a row's cell, whatever the cell offers (the current cell answers with its own codes).
bool on_row(const Sheet_hit& hit) {
    return hit.row >= 0 && !hit.beyond_rows && hit.code != sheet_hit_none &&
           (hit.code & (sheet_hit_header | sheet_hit_column_edge)) == 0;
}

bool inside(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

} // namespace

// The opened sheet: contract, resolver, the table's presenter and paint source.
struct Open_combo_frame::Content {
    ipointer<Presentation_contract> contract;
    std::unique_ptr<Presentation_resolver> resolver;
    // The sheet holds it; it goes with the resolver.
    Data_set_spreadsheet_presenter_with_sensors* presenter = nullptr;
    std::unique_ptr<Data_sheet_paint_source> source;
};

Open_combo_frame::Open_combo_frame() {
    m_table.hooks().invalidate = [this] {
        if (GetSafeHwnd() != nullptr)
            Invalidate(FALSE);
    };
    m_animator.set_scroll_bar_ids(Spreadsheet_table::horizontal_bar, Spreadsheet_table::vertical_bar);
}

Open_combo_frame::~Open_combo_frame() {
    if (s_current == this) {
        end_loop(0);
        s_current = nullptr;
    }
    m_table.detach();
    if (GetSafeHwnd() != nullptr)
        DestroyWindow();
}

Open_combo_frame* Open_combo_frame::current() noexcept {
    return s_current;
}

void Open_combo_frame::cancel_popup() {
    if (s_current != nullptr)
        s_current->end_loop(0);
}

bool Open_combo_frame::create_popup(HWND host, LONG width, LONG height) {
    if (GetSafeHwnd() != nullptr)
        return true;
    controls::register_control_class(window_class, CS_DBLCLKS | CS_SAVEBITS, COLOR_WINDOW + 1);
    if (!CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, window_class, window_title, WS_POPUP | WS_BORDER, 0, 0,
                  std::max<LONG>(width, 1), std::max<LONG>(height, 1), host, nullptr))
        return false;
    lay_out();
    return true;
}

bool Open_combo_frame::build(Open_combo_request& request) {
    m_table.detach();
    m_content.reset();
    m_built = false;
    m_error.clear();
    if (request.source.IsEmpty() && request.source_collection == nullptr) {
        m_error = "the combo has no choices to show";
        return false;
    }
    register_qarta_projectors();
    auto content = std::make_unique<Content>();
    content->contract = new Presentation_contract();
    vq_string name = request.knob_parameter_text;
    if (name.IsEmpty())
        name = request.second_text;
    content->contract->set_knob_parameter_text(name);
    if (request.source_collection != nullptr)
        content->contract->set_source_collection(request.source_collection);
    else
        content->contract->set_source(request.source);
    content->contract->set_force_synchronous(true);
    content->contract->set_combo_column_texts({request.presentation_texts[0], request.presentation_texts[1],
                                               request.presentation_texts[2], request.presentation_texts[3]});
    content->resolver = std::make_unique<Presentation_resolver>(content->contract.get());
    iData_set_spreadsheet* sheet = content->resolver->get_data_sheet();
    auto* presenter =
        static_cast<Data_set_spreadsheet_presenter_with_sensors*>(content->resolver->get_presenter());
    if (!sheet || !presenter || !presenter->column_preset()) {
        m_error = "the combo's choices give no sheet";
        return false;
    }
    content->presenter = presenter;
    content->source =
        std::make_unique<Data_sheet_paint_source>(sheet, presenter->window(), presenter->column_preset());
    m_content = std::move(content);
    m_table.attach(m_content->source.get(), m_content->presenter);
    m_table.set_choice_list_mode(true);
    m_table.settings().show_headlines = m_content->resolver->shows_headlines();
    lay_out();
    return true;
}

void Open_combo_frame::refresh_content(Open_combo_request& request) {
    const bool refresh = (request.options & Open_combo_request::option_refresh) != 0;
    const bool partial = (request.options & Open_combo_request::option_partial) != 0;
    if (!refresh) {
        build(request);
    } else if (m_built && partial && m_content) {
        m_content->presenter->refresh(0);
    } else if (!m_built || !m_content) {
        build(request);
    }
    if (!m_content)
        return;
    m_built = true;

    // The popup's size: the requested width widened to the remembered one (Ctrl forgets it), the
    // content's height up to the popup's.
    const LONG ratio = forms::screen_pixels_to_himetric_ratio();
    const bool ctrl = ::GetKeyState(VK_CONTROL) < 0;
    const open_combo::Popup_size size =
        open_combo::choose_popup_size(*m_content->resolver, request.anchor_width, ctrl, ratio);
    request.popup_width = size.width;
    request.popup_height = size.height;
    if (GetSafeHwnd() != nullptr)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, size.width, size.height,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    lay_out();
    const SIZE content = m_table.get_content_size(); // HIMETRIC
    const LONG inner_width = std::max<LONG>(size.width - 2 * ring, 1);
    const LONG inner_height = std::max<LONG>(size.height - 2 * ring, 1);
    request.content_width = open_combo::pixels_to_himetric(inner_width, ratio);
    request.content_height = std::min<LONG>(content.cy + open_combo::pixels_to_himetric(2, ratio),
                                            open_combo::pixels_to_himetric(inner_height, ratio));
    if (request.current_item != nullptr)
        m_content->presenter->select_item(request.current_item);
}

std::int32_t Open_combo_frame::row_count() const {
    return m_content ? m_content->presenter->row_count() : 0;
}

qItem* Open_combo_frame::item_at(std::int32_t row) const {
    return m_content ? m_content->presenter->item_at(row) : nullptr;
}

bool Open_combo_frame::choose_row(std::int32_t row) {
    qItem* item = item_at(row);
    if (item == nullptr || m_request == nullptr)
        return false;
    m_request->current_item = item;
    m_request->current_row = item;
    m_request->result_text = item->GetDisplayText();
    end_loop(1);
    return true;
}

void Open_combo_frame::track(POINT client) {
    if (!m_content)
        return;
    const Sheet_hit hit = m_table.hit_test(client);
    if (!on_row(hit))
        return;
    if (m_table.presenter()->state().active_row == hit.row)
        return;
    m_table.presenter()->select_cell(std::max(hit.column, 0), hit.row, false);
    if (GetSafeHwnd() != nullptr)
        Invalidate(FALSE);
}

int Open_combo_frame::run_popup(HWND, const RECT& screen_rect, Open_combo_request& request) {
    // One open-combo popup at a time, and none without choices to show.
    if (GetSafeHwnd() == nullptr || s_current != nullptr || !m_content)
        return 0;
    request.popup_window = m_hWnd;
    m_request = &request;
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, screen_rect.left, screen_rect.top,
                   screen_rect.right - screen_rect.left, screen_rect.bottom - screen_rect.top,
                   SWP_SHOWWINDOW | SWP_NOACTIVATE);
    lay_out();
    Invalidate(FALSE);
    s_current = this;
    Win_message_handler_contract contract;
    contract.hwnd = m_hWnd;
    const int result = run_app_message_loop(contract);
    s_current = nullptr;
    end_popup();
    m_request = nullptr;
    return result == 1 ? 1 : 0;
}

void Open_combo_frame::end_popup() {
    if (GetSafeHwnd() != nullptr)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                       SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (s_current == this)
        s_current = nullptr;
}

bool Open_combo_frame::pre_translate_message(MSG* msg) {
    using User_assistance::User_assistance_center;
    User_assistance_center* centre = User_assistance_center::instance();
    switch (msg->message) {
    case User_assistance_center::kick_idle:
        // The popup's loop stands in for the program's while it runs: the smooth scroll's steps and the
        // bar's light come through the idle service.
        if (centre)
            for (int i = 0; i < 64 && centre->on_idle(); ++i) {
            }
        return true;
    case WM_KEYDOWN: {
        const UINT key = static_cast<UINT>(msg->wParam);
        if (centre)
            m_animator.handle_message(WM_KEYDOWN, msg->wParam, 0,
                                      static_cast<std::uint32_t>(::GetTickCount()), POINT{0, 0});
        if (key == VK_ESCAPE) {
            end_loop(0);
        } else if (key == VK_RETURN) {
            if (!m_content || !choose_row(m_table.presenter()->state().active_row))
                end_loop(0);
        } else if (m_content) {
            Sheet_key_state mods;
            mods.shift = ::GetKeyState(VK_SHIFT) < 0;
            mods.ctrl = ::GetKeyState(VK_CONTROL) < 0;
            m_table.on_key_down(key, mods);
            Invalidate(FALSE);
        }
        return true;
    }
    case WM_CHAR:
        return true; // the keys above did the work
    case WM_MOUSEWHEEL:
        // With the assistance's animator running, the list glides; otherwise it jumps.
        if (m_content && centre && centre->animator_running() &&
            m_animator.handle_message(WM_MOUSEWHEEL, msg->wParam, 0,
                                      static_cast<std::uint32_t>(::GetTickCount()),
                                      POINT{GET_X_LPARAM(msg->lParam), GET_Y_LPARAM(msg->lParam)}))
            return true;
        if (m_content) {
            const int notches = GET_WHEEL_DELTA_WPARAM(msg->wParam) / WHEEL_DELTA;
            m_table.scroll_bar(Spreadsheet_table::vertical_bar, 0, -notches * m_table.to_sheet(wheel_px));
            Invalidate(FALSE);
        }
        return true;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_LBUTTONUP: {
        if (m_hWnd == nullptr)
            return false;
        POINT p{GET_X_LPARAM(msg->lParam), GET_Y_LPARAM(msg->lParam)};
        ::ClientToScreen(msg->hwnd, &p);
        RECT mine{};
        ::GetWindowRect(m_hWnd, &mine);
        const bool in = inside(mine, p);
        if (centre && in && msg->message != WM_LBUTTONUP)
            m_animator.handle_message(msg->message, msg->wParam, 0,
                                      static_cast<std::uint32_t>(::GetTickCount()), p);
        ::ScreenToClient(m_hWnd, &p);
        if (msg->message == WM_MOUSEMOVE) {
            if (m_vertical.is_pressed())
                m_vertical.OnMouseMove(0, p.x, p.y);
            else if (in)
                track(p);
            return true;
        }
        if (msg->message == WM_LBUTTONUP) {
            if (m_vertical.is_pressed())
                m_vertical.OnLButtonUp(0, p.x, p.y);
            return true;
        }
        if (!in) {
            // A press elsewhere leaves the popup; it is not handed on, as the popup goes away under it.
            end_loop(0);
            return true;
        }
        if (msg->message == WM_LBUTTONDOWN) {
            // A click handed on from the popup: the table under it starts no delayed editor.
            Ascii_editor_delayed_runner::instance().cancel();
            if (m_vertical.is_visible() && inside(m_vertical.get_rect(), p)) {
                m_vertical.OnLButtonDown(0, p.x, p.y);
                return true;
            }
            const Sheet_hit hit = m_table.hit_test(p);
            if (on_row(hit))
                choose_row(hit.row);
        }
        return true;
    }
    default:
        return false;
    }
}

void Open_combo_frame::lay_out() {
    if (GetSafeHwnd() == nullptr)
        return;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const int t = Scrollbar::thickness;
    RECT inner{client.left + ring, client.top + ring, client.right - ring, client.bottom - ring};
    const bool bar = m_content && m_table.is_attached() &&
                     m_table.get_scroll_page(Spreadsheet_table::vertical_bar) < 10000;
    m_vertical.set_visible(bar);
    if (bar) {
        m_vertical.set_rect(RECT{inner.right - t, inner.top, inner.right, inner.bottom});
        inner.right -= t;
    }
    m_table.set_client(
        RECT{inner.left, inner.top, std::max(inner.left, inner.right), std::max(inner.top, inner.bottom)});
}

void Open_combo_frame::paint_border(HDC dc, const RECT& client) const {
    controls::fill(dc, RECT{client.left, client.top, client.right, client.top + ring}, ring_inner);
    controls::fill(dc, RECT{client.left, client.bottom - ring, client.right, client.bottom}, ring_inner);
    controls::fill(dc, RECT{client.left, client.top, client.left + ring, client.bottom}, ring_inner);
    controls::fill(dc, RECT{client.right - ring, client.top, client.right, client.bottom}, ring_inner);
    const win32::Pen outer{::CreatePen(PS_SOLID, 1, ring_outer)};
    const win32::Selection pen(dc, outer.get());
    const win32::Selection brush(dc, ::GetStockObject(NULL_BRUSH));
    ::Rectangle(dc, client.left + ring - 1, client.top + ring - 1, client.right - ring + 1,
                client.bottom - ring + 1);
}

void Open_combo_frame::draw(HDC dc) {
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    controls::fill(dc, client, RGB(255, 255, 255));
    if (m_content && m_table.is_attached()) {
        m_table.set_row_colour_focus(true);
        m_table.paint(dc, m_table.client());
        m_table.set_row_colour_focus(false);
    }
    if (m_vertical.is_visible())
        m_vertical.draw(dc);
    paint_border(dc, client);
}

long Open_combo_frame::GetScrollPosition(long nId) {
    return m_table.is_attached() ? m_table.get_scroll_position(static_cast<int>(nId)) : 0;
}

long Open_combo_frame::GetScrollPage(long nId) {
    return m_table.is_attached() ? m_table.get_scroll_page(static_cast<int>(nId)) : 10000;
}

long Open_combo_frame::Scroll(long nId, long nMode, long nAmount) {
    if (!m_table.is_attached())
        return 0;
    const int bar = static_cast<int>(nId);
    const long before = GetScrollPosition(nId);
    const auto rows_at = [this] {
        Sheet_table_presenter* p = m_table.presenter();
        return p ? std::pair<std::int32_t, std::int32_t>(p->row_bar_position(), p->state().row_scroll)
                 : std::pair<std::int32_t, std::int32_t>(0, 0);
    };
    const auto rows_before = rows_at();
    m_table.scroll_bar(bar, static_cast<int>(nMode), static_cast<std::int32_t>(nAmount));
    // The bar asks in ten-thousandths; a step too small to show still moves a line that way.
    if (nMode == scroll_mode::absolute && nAmount != before && GetScrollPosition(nId) == before)
        m_table.scroll_bar(bar, scroll_mode::relative,
                           nAmount > before ? Scrollbar::thickness : -Scrollbar::thickness);
    if (GetSafeHwnd() != nullptr)
        Invalidate(FALSE);
    // A relative scroll that moved nothing ran into the end: the whole amount is left over.
    if (nMode == scroll_mode::relative && nAmount != 0 && rows_at() == rows_before &&
        GetScrollPosition(nId) == before)
        return nAmount;
    return 0;
}

Scrollbar* Open_combo_frame::ScrollbarAtScreenPoint(POINT screen) {
    if (GetSafeHwnd() == nullptr || !m_vertical.is_visible())
        return nullptr;
    ::ScreenToClient(m_hWnd, &screen);
    return inside(m_vertical.get_rect(), screen) ? &m_vertical : nullptr;
}

void Open_combo_frame::SetScrollbarsState(std::uint8_t level, bool redraw) {
    const bool changed = m_vertical.get_state() != level;
    m_vertical.set_state(level);
    if (changed || redraw)
        InvalidateScrollbars();
}

void Open_combo_frame::InvalidateScrollbars() {
    if (GetSafeHwnd() != nullptr && m_vertical.is_visible()) {
        RECT r = m_vertical.get_rect();
        ::InvalidateRect(m_hWnd, &r, FALSE);
    }
}

void Open_combo_frame::RedrawScrollbar(long nId, bool bNow) {
    InvalidateScrollbar(nId);
    if (bNow && GetSafeHwnd() != nullptr)
        UpdateWindow();
}

void Open_combo_frame::GetScrollbarFrame(RECT& rect, long) {
    rect = RECT{0, 0, 0, 0};
    if (GetSafeHwnd() != nullptr)
        ::GetClientRect(m_hWnd, &rect);
}

void Open_combo_frame::InvalidateScrollbar(long) {
    if (GetSafeHwnd() != nullptr)
        Invalidate(FALSE);
}

LRESULT Open_combo_frame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        controls::paint_buffered(m_hWnd, [this](HDC buffer) { draw(buffer); });
        return 0;
    case WM_SIZE:
        lay_out();
        break;
    default:
        break;
    }
    return Common_wnd::WindowProc(message, wParam, lParam);
}
