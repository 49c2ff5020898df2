#include "sheet_grids/Open_combo_frame.h"

#include "sheet_presenter/Data_set_spreadsheet_presenter.h"
#include "sheet_view/Data_sheet_paint_source.h"
#include "sheet_view/Register_qarta_projectors.h"

#include "assistance/User_assistance_center.h"
#include "controls/control_window.h"
#include "figura/blend.h"
#include "mfc/afx_app.h"
#include "mfc/afx_cmdtarget.h"
#include "presentation/Open_combo_presentation.h"
#include "presentation/Presentation_contract.h"
#include "presentation/Presentation_resolver.h"
#include "presentation/Spreadsheet_manipulator_knob.h"
#include "sheet_presenter/Data_set_spreadsheet_presenter.h"

#include "vqkernel/qItem.h"
#include "win32/gdi_scoped.h"
#include "win32/mouse_messages.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

Open_combo_frame* s_current = nullptr;

constexpr int wheel_px = 3 * 17; // three lines a notch
// Every drawing switch but the grid lines.
constexpr std::uint32_t combo_drawing_mask = 0xFFD;
// Hue 160, saturation 0, lightness 226: without saturation the hue goes, a light grey stays.
constexpr COLORREF border_colour = RGB(226, 226, 226);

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
    // The rows and preset of a sheet brought ready, which the presenter shows as they are.
    Tree_data_index_set* ready_rows = nullptr;
    Column_preset_definition* ready_preset = nullptr;
    bool ready_bound = false;
};

// The popup's rows as the search sees them: the presenter's matching, the popup's choice and end.
class Open_combo_frame::Search_target final : public Shown_presenter_search_target {
public:
    Search_target(Open_combo_frame& frame, Data_set_spreadsheet_presenter_with_sensors& presenter)
        : Shown_presenter_search_target(presenter), m_frame(frame) {}
    bool in_popup() const override { return true; }
    void choose_current_cell() override { m_frame.m_table.choose_current_cell(); }
    void end_popup() override { m_frame.end_loop(0); }
    bool press_in_choice_list(POINT client) override { return m_frame.m_table.press_in_choice_list(client); }
    HWND table_window() const override { return m_frame.GetSafeHwnd(); }

private:
    void repaint() override {
        if (m_frame.GetSafeHwnd() != nullptr)
            m_frame.Invalidate(FALSE);
    }
    // The status line of the window the popup drops from.
    HWND status_window() const override {
        return m_frame.m_host ? ::GetAncestor(m_frame.m_host, GA_ROOT) : nullptr;
    }
    Open_combo_frame& m_frame;
};

Open_combo_frame::Open_combo_frame() {
    // The popup's table lists the choices: a cell it chooses ends the popup with that row.
    m_table.hooks().choose_cell = [this](Spreadsheet_table&, std::int32_t, std::int32_t row) {
        return choose_row(row);
    };
    m_table.hooks().invalidate = [this] {
        if (GetSafeHwnd() != nullptr)
            Invalidate(FALSE);
    };
    m_animator.set_scroll_bar_ids(Spreadsheet_table::horizontal_bar, Spreadsheet_table::vertical_bar);
}

Open_combo_frame::~Open_combo_frame() {
    if (running_combo_popup() == this)
        set_running_combo_popup(nullptr);
    if (s_current == this) {
        end_loop(0);
        s_current = nullptr;
    }
    m_table.detach();
    m_table.set_contract(nullptr);
    if (GetSafeHwnd() != nullptr)
        DestroyWindow();
}

namespace {
bool s_class_registered = false;
} // namespace

bool Open_combo_frame::register_window_class_unheld() {
    WNDCLASSA wc{};
    wc.style = class_style;
    wc.lpfnWndProc = ::DefWindowProcA;
    wc.lpszClassName = window_class;
    return ::RegisterClassA(&wc) != 0;
}

bool Open_combo_frame::register_window_class() {
    if (!s_class_registered)
        s_class_registered = register_window_class_unheld();
    return s_class_registered;
}

bool Open_combo_frame::is_window_class_registered() noexcept {
    return s_class_registered;
}

Presentation_contract* Open_combo_frame::contract() const noexcept {
    return m_content ? m_content->contract.get() : nullptr;
}

Open_combo_frame* Open_combo_frame::current() noexcept {
    return s_current;
}

void Open_combo_frame::cancel_popup() {
    if (s_current != nullptr)
        s_current->end_loop(0);
}

void Open_combo_frame::cancel_loop() {
    if (s_current == this)
        end_loop(0);
}

bool Open_combo_frame::create_popup(HWND host, LONG width, LONG height) {
    if (GetSafeHwnd() != nullptr)
        return true;
    register_window_class();
    if (!CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, window_class, window_title, WS_POPUP | WS_BORDER, 0, 0,
                  std::max<LONG>(width, 1), std::max<LONG>(height, 1), host, nullptr))
        return false;
    lay_out();
    return true;
}

bool Open_combo_frame::build_contract(Open_combo_request& request) {
    m_table.detach();
    m_table.set_contract(nullptr); // the contract goes with the content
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
    Presentation_contract& k = *content->contract.get();
    if (request.source_collection != nullptr)
        k.set_source_collection(request.source_collection);
    else
        k.set_source(request.source);
    k.set_presentation_id(id_value);
    vq_string name = request.knob_parameter_text;
    if (name.IsEmpty())
        name = request.second_text;
    k.set_knob_parameter_text(name);
    k.set_owner(0);
    k.set_combo_column_texts({request.presentation_texts[0], request.presentation_texts[1],
                              request.presentation_texts[2], request.presentation_texts[3]});
    // The rows are of the collection's element type.
    k.set_combo_source_type(
        request.source_collection != nullptr ? request.source_collection->get_element_type() : nullptr);
    k.set_typed_item_ids(request.typed_item_ids);
    // The popup runs its own loop: its rows are there when it opens.
    k.set_force_synchronous(true);
    k.set_drawing_mask(combo_drawing_mask);
    k.set_combo_list((request.options & Open_combo_request::option_contract_1) != 0);
    k.set_combo_preset_option((request.options & Open_combo_request::option_contract_2) != 0);
    k.set_none_row((request.options & Open_combo_request::option_contract_3) != 0);
    k.set_layout_words(7, 7);
    k.set_combo_current_item(
        request.current_item != nullptr ? static_cast<std::int32_t>(request.current_item->get_handle()) : 0);
    // What the list selects when it opens: the typed text, the current row, or nothing.
    if (request.has_start_text) {
        k.request_refresh(request_refresh_select_text);
        k.set_select_text(request.start_text);
    } else if (request.current_row == nullptr &&
               (request.options & Open_combo_request::option_select_current) == 0) {
        k.request_refresh(request_refresh_select_nothing);
    } else {
        auto* row_item = dynamic_cast<qItem*>(request.current_row);
        k.request_refresh(request_refresh_select_item);
        k.set_select_item(row_item != nullptr ? static_cast<std::int32_t>(row_item->get_handle()) : 0);
    }
    k.request_measure(request_measure);
    content->resolver = std::make_unique<Presentation_resolver>(content->contract.get());
    m_content = std::move(content);
    return show_contract(request);
}

bool Open_combo_frame::build_contract_from_ready_parts(Open_combo_request& request) {
    m_table.detach();
    m_table.set_contract(nullptr); // the contract goes with the content
    m_content.reset();
    m_built = false;
    m_error.clear();
    if (request.table == nullptr || request.table_preset == nullptr) {
        m_error = "the combo's list brings no sheet";
        return false;
    }
    register_qarta_projectors();
    auto content = std::make_unique<Content>();
    content->contract = new Presentation_contract();
    Presentation_contract& k = *content->contract.get();
    // The parts stay the opener's: the contract only points at them.
    k.set_column_preset(request.table_preset);
    k.set_data_sheet(request.table);
    k.set_layout_words(7, 7);
    k.request_measure(request_measure);
    k.set_combo_incremental(request.incremental_value, request.incremental_object);
    if (request.has_start_text) {
        k.request_refresh(request_refresh_select_text);
        k.set_select_text(request.start_text);
    }
    content->resolver = std::make_unique<Presentation_resolver>(content->contract.get());
    // A ready sheet holds its rows itself: the presenter shows them as they are.
    content->ready_rows = request.table->get_active_set();
    content->ready_preset = request.table_preset;
    m_content = std::move(content);
    if (!show_contract(request))
        return false;
    m_built = true;
    return true;
}

bool Open_combo_frame::refresh_contract(Open_combo_request& request) {
    Presentation_contract& k = *m_content->contract.get();
    m_content->presenter->clear_rows();
    k.set_select_text(vq_string());
    k.request_refresh(0);
    k.set_combo_incremental(request.incremental_value, request.incremental_object);
    if (request.has_start_text) {
        k.request_refresh(request_refresh_select_text);
        k.set_select_text(request.start_text);
    }
    m_table.detach();
    return show_contract(request);
}

// Steps every opening shares: the popup's size, the view area, the table bound to the contract and the
// measures handed back.
bool Open_combo_frame::show_contract(Open_combo_request& request) {
    Presentation_resolver& r = *m_content->resolver;
    iData_set_spreadsheet* sheet = r.get_data_sheet();
    auto* presenter = static_cast<Data_set_spreadsheet_presenter_with_sensors*>(r.get_presenter());
    if (!sheet || !presenter || !presenter->column_preset()) {
        m_error = "the combo's choices give no sheet";
        m_table.detach();
        m_table.set_contract(nullptr);
        m_content.reset();
        return false;
    }
    if (m_content->ready_rows && !m_content->ready_bound) {
        presenter->bind(m_content->ready_rows, m_content->ready_preset, nullptr);
        m_content->ready_bound = true;
    }
    choose_popup_size(request);
    const LONG ratio = forms::screen_pixels_to_himetric_ratio();
    const SIZE inner = content_size_in_himetric_size(SIZE{request.popup_width, request.popup_height}, ratio);
    // The view owner is a 32-bit word: a window handle does not fit it here.
    m_content->contract->set_view_area(nullptr, nullptr, {0, 0, inner.cx, inner.cy});
    if (GetSafeHwnd() != nullptr)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, request.popup_width, request.popup_height,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_content->presenter = presenter;
    m_content->source =
        std::make_unique<Data_sheet_paint_source>(sheet, presenter->window(), presenter->column_preset());
    m_table.attach_combo_presentation(*m_content->contract.get(), r, m_content->source.get(),
                                      m_content->presenter);
    m_table.set_choice_list_mode(true);
    m_table.settings().show_headlines = r.shows_headlines();
    lay_out();
    // The measure: the room inside the ring across, the rows' height up to that room down.
    const SIZE content = m_table.get_content_size(); // HIMETRIC
    m_content->contract->set_measured_extent(
        inner.cx, std::min<LONG>(content.cy + open_combo::pixels_to_himetric(2, ratio), inner.cy));
    copy_back_measures(request);
    return true;
}

void Open_combo_frame::choose_popup_size(Open_combo_request& request) {
    const open_combo::Popup_size size = open_combo::choose_popup_size(
        *m_content->resolver, request.anchor_width, ::GetKeyState(VK_CONTROL) < 0,
        forms::screen_pixels_to_himetric_ratio());
    request.popup_width = size.width;
    request.popup_height = size.height;
}

void Open_combo_frame::copy_back_measures(Open_combo_request& request) {
    const std::array<std::int32_t, 2>& measured = m_content->contract->get_measured_extent();
    request.content_width = measured[0];
    request.content_height = measured[1];
    Presentation_resolver& r = *m_content->resolver;
    m_measures.remembered_width = r.get_remembered_popup_width();
    // The display column as a signed byte: 255, none, reads -1.
    const std::uint8_t display = r.get_display_column();
    m_measures.display_column = display == 255 ? -1 : display;
}

void Open_combo_frame::refresh_content(Open_combo_request& request) {
    const bool ready_parts = (request.options & Open_combo_request::option_refresh) != 0;
    const bool reuse = (request.options & Open_combo_request::option_partial) != 0;
    if (!ready_parts) {
        // The list is built anew: the presenter of the one shown goes first.
        m_table.destroy_sheet_presenter(request);
        if (build_contract(request))
            m_built = true;
    } else if (m_built && reuse && m_content) {
        refresh_contract(request);
    } else {
        build_contract_from_ready_parts(request);
    }
    select_current_row(request);
}

void Open_combo_frame::select_current_row(const Open_combo_request& request) {
    if (!m_content || request.current_row == nullptr)
        return;
    if (auto* item = dynamic_cast<qItem*>(request.current_row)) {
        m_content->presenter->select_item(item);
        return;
    }
    // A table's row: the loaded row that shows it.
    for (std::int32_t row = 0; row < row_count(); ++row)
        if (m_content->presenter->table_row_at(row) == request.current_row) {
            m_table.presenter()->select_cell(0, row, false);
            return;
        }
}

long Open_combo_frame::update_content(long code, Update_content_commands* commands) {
    if (Presentation_contract* k = contract())
        if (Spreadsheet_manipulator_knob* knob = k->get_knob())
            if (knob->update_content(static_cast<std::uint32_t>(code), commands, this, 0) != 0)
                return 1;
    if (commands)
        while (commands->take_first()) {
        }
    if (GetSafeHwnd())
        Invalidate(FALSE);
    return 0;
}

std::int32_t Open_combo_frame::row_count() const {
    return m_content ? m_content->presenter->row_count() : 0;
}

qItem* Open_combo_frame::item_at(std::int32_t row) const {
    return m_content ? m_content->presenter->item_at(row) : nullptr;
}

bool Open_combo_frame::choose_row(std::int32_t row) {
    if (m_request == nullptr || !m_content)
        return false;
    qItem* item = item_at(row);
    if (item == nullptr) {
        // A list of a table's rows (a fixed list) chooses the row itself, by its first value.
        iData_row* chosen = m_request->table != nullptr ? m_content->presenter->table_row_at(row) : nullptr;
        if (chosen == nullptr)
            return false;
        m_request->chosen_row = chosen;
        m_request->current_row = chosen;
        m_request->result_text = chosen->get_property(0).ToString();
        m_chosen = true;
        end_loop(1);
        return true;
    }
    m_request->current_item = item;
    m_request->current_row = item;
    m_request->result_text = item->GetDisplayText();
    m_chosen = true;
    end_loop(1);
    return true;
}

bool Open_combo_frame::show_popup(HWND host, const RECT& screen_rect, Open_combo_request& request) {
    if (GetSafeHwnd() == nullptr || s_current != nullptr || !m_content)
        return false;
    hide_popup();
    request.popup_window = m_hWnd;
    m_request = &request;
    m_host = host;
    m_chosen = false;
    m_following = true;
    // NOLINTNEXTLINE(performance-no-int-to-ptr): HWND_TOPMOST is the system's handle number
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, screen_rect.left, screen_rect.top,
                   screen_rect.right - screen_rect.left, screen_rect.bottom - screen_rect.top,
                   SWP_SHOWWINDOW | SWP_NOACTIVATE);
    lay_out();
    Invalidate(FALSE);
    // The search goes over the display column, the first when there is none.
    const std::int32_t column = std::clamp<std::int32_t>(
        m_measures.display_column, 0, std::max<std::int32_t>(m_table.source()->column_count() - 1, 0));
    m_typing_target = std::make_unique<Search_target>(*this, *m_content->presenter);
    m_typing_request = iSearch_request();
    m_typing_request.init(m_typing_target.get(), column,
                          request.has_start_text ? std::string(request.start_text.c_str()) : std::string(),
                          0);
    m_typing_search = Embedded_isearch();
    m_typing_search.ctrl_down = [] { return false; };
    m_table.set_active_search(&m_typing_request);
    m_typing_search.start(&m_typing_request);
    return true;
}

void Open_combo_frame::search_text(const std::string& text) {
    if (!m_following)
        return;
    m_typing_search.reset();
    m_typing_search.restart_with_text(text);
    Invalidate(FALSE);
}

void Open_combo_frame::hide_popup() {
    if (!m_following)
        return;
    m_following = false;
    m_typing_search.reset();
    m_table.set_active_search(nullptr);
    m_typing_search = Embedded_isearch();
    m_typing_target.reset();
    if (GetSafeHwnd() != nullptr)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                       SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    m_request = nullptr;
    m_host = nullptr;
}

bool Open_combo_frame::choose_lit_row() {
    if (!m_following || !m_content || row_count() == 0)
        return false;
    const std::int32_t row = m_table.presenter()->state().active_row;
    return row >= 0 && row < row_count() && choose_row(row);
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

bool Open_combo_frame::preselect_combo_row(const Open_combo_request& request) {
    end_search();
    auto* presenter = m_content ? m_content->presenter : nullptr;
    if (!request.has_start_text || presenter == nullptr || row_count() == 0)
        return false;
    const std::int32_t column = std::clamp<std::int32_t>(
        m_measures.display_column, 0, std::max<std::int32_t>(m_table.source()->column_count() - 1, 0));
    m_search_target = std::make_unique<Search_target>(*this, *presenter);
    m_search_request = iSearch_request();
    m_search_request.init(m_search_target.get(), column, std::string(request.start_text.c_str()), 0);
    m_search = iSearch_handler();
    m_table.set_active_search(&m_search_request);
    m_search.begin(m_search_request);
    return true;
}

void Open_combo_frame::end_search() {
    if (!m_search_target)
        return;
    m_search.finish();
    m_table.set_active_search(nullptr);
    m_search_target.reset();
    if (GetSafeHwnd() != nullptr)
        Invalidate(FALSE);
}

int Open_combo_frame::run_popup(HWND host, const RECT& screen_rect, Open_combo_request& request) {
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
    set_running_combo_popup(this);
    m_host = host;
    preselect_combo_row(request);
    Win_message_handler_contract contract;
    contract.hwnd = m_hWnd;
    const int result = run_app_message_loop(contract);
    end_search();
    m_host = nullptr;
    s_current = nullptr;
    if (running_combo_popup() == this)
        set_running_combo_popup(nullptr);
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
    // A running search sees the keys, characters and presses first; the loop's timers and idle kicks
    // stay the popup's. What it does not take goes on to the popup's own handling.
    if (m_search_target) {
        switch (msg->message) {
        case WM_KEYDOWN:
        case WM_CHAR:
        case WM_KILLFOCUS:
        case WM_LBUTTONDOWN:
        case WM_MOUSEWHEEL: {
            const bool taken = m_search.pre_translate_message(*msg);
            if (m_search.done())
                end_search();
            if (taken)
                return true;
            break;
        }
        default:
            break;
        }
    }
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
            if (!m_content || !m_table.on_choice_key(key))
                end_loop(0);
        } else if (m_content && (key == VK_DOWN || key == VK_UP) && !m_table.presenter()->has_current_row() &&
                   row_count() > 0) {
            // A list opened with nothing chosen: the first arrow chooses its first row, from which the
            // sheet's keys go on.
            m_table.presenter()->select_cell(std::max(m_table.presenter()->state().active_column, 0), 0,
                                             false);
            Invalidate(FALSE);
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
        POINT p = win32::screen_point_of(*msg);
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
            if (m_content)
                m_table.press_in_choice_list(p);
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
    const RECT table{inner.left, inner.top, std::max(inner.left, inner.right),
                     std::max(inner.top, inner.bottom)};
    m_table.set_view_origin(table);
    m_table.on_view_resized(table.right - table.left, table.bottom - table.top, 0);
}

void Open_combo_frame::paint_border(HDC dc, const RECT& client) const {
    // The ring between the client rectangle and the same deflated by the ring's width, shaded.
    const RECT inner{client.left + ring, client.top + ring, client.right - ring, client.bottom - ring};
    const win32::Region outer_region{::CreateRectRgnIndirect(&client)};
    const win32::Region inner_region{::CreateRectRgnIndirect(&inner)};
    const win32::Region band{::CreateRectRgn(0, 0, 0, 0)};
    ::CombineRgn(band.get(), outer_region.get(), inner_region.get(), RGN_XOR);
    const win32::Saved_dc saved(dc);
    ::ExtSelectClipRgn(dc, band.get(), RGN_AND);
    Gradient_mgr::instance().draw_color_gradient_shaded(dc, border_colour, 60, client, 0x102, 0, 2);
}

SIZE Open_combo_frame::content_size_in_himetric_size(SIZE outer, LONG ratio) {
    return SIZE{open_combo::pixels_to_himetric(outer.cx - 2 * ring, ratio),
                open_combo::pixels_to_himetric(outer.cy - 2 * ring, ratio)};
}

RECT Open_combo_frame::content_size_in_himetric(SIZE outer) {
    const SIZE s = content_size_in_himetric_size(outer, forms::screen_pixels_to_himetric_ratio());
    return RECT{0, 0, s.cx, s.cy};
}

RECT Open_combo_frame::table_rect_in_himetric() const {
    const LONG ratio = forms::screen_pixels_to_himetric_ratio();
    RECT r = m_table.client();
    r.right = open_combo::pixels_to_himetric(r.right, ratio);
    r.bottom = open_combo::pixels_to_himetric(r.bottom, ratio);
    return r;
}

std::int32_t Open_combo_frame::columns_width(const Column_preset_definition* preset, std::int32_t remembered,
                                             std::uint8_t display_column) {
    return open_combo::columns_width(preset, remembered, display_column,
                                     forms::screen_pixels_to_himetric_ratio());
}

void Open_combo_frame::draw(HDC dc) {
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    controls::fill(dc, client, RGB(255, 255, 255));
    if (m_content && m_table.is_attached()) {
        m_table.set_row_colour_focus(true);
        m_table.paint(dc, m_table.client(), m_table.client());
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
    // While the popup only follows a cell's typing, the pointer lights its rows and a click chooses one;
    // the typing keeps the focus.
    if (m_following && !is_loop_running())
        switch (message) {
        case WM_MOUSEACTIVATE:
            return MA_NOACTIVATE;
        case WM_MOUSEMOVE:
            if (m_vertical.is_pressed())
                m_vertical.OnMouseMove(0, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            else
                track(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            return 0;
        case WM_LBUTTONDOWN: {
            const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            if (m_vertical.is_visible() && inside(m_vertical.get_rect(), p)) {
                m_vertical.OnLButtonDown(0, p.x, p.y);
                return 0;
            }
            m_chosen = false;
            if (m_content && m_table.press_in_choice_list(p) && m_chosen && m_on_choice) {
                // The callback ends the typing, and with it this popup's showing.
                const std::function<void()> chosen = m_on_choice;
                chosen();
            }
            return 0;
        }
        case WM_LBUTTONUP:
            if (m_vertical.is_pressed())
                m_vertical.OnLButtonUp(0, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            return 0;
        default:
            break;
        }
    switch (message) {
    case WM_ERASEBKGND:
        return OnEraseBkgnd();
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
