#include "sheet_view/Sheet_cell_popups.h"

#include "sheet_view/Sheet_choice_list.h"
#include "sheet_view/Spreadsheet_table.h"

#include "controls/Calendar_ctrl.h"
#include "controls/Color_ctrl.h"
#include "controls/Open_combo_request.h"

#include "vqcore/vq_date.h"
#include "vqkernel/dataset/table_spreadsheet.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <cstdlib>

Sheet_popup_kind sheet_popup_kind(std::uint8_t type) noexcept {
    switch (type) {
    case cell_date:
        return Sheet_popup_kind::date;
    case cell_color:
        return Sheet_popup_kind::colour;
    case cell_combobox:
    case cell_pattern:
    case cell_sline:
    case cell_windows_line:
    case cell_bitmap:
    case cell_font:
    case cell_dictionary_box:
        return Sheet_popup_kind::choice;
    default:
        return Sheet_popup_kind::none;
    }
}

bool sheet_popup_origin(int kind, const Sheet_rect& cell, SIZE popup, POINT& at) noexcept {
    const std::int32_t l = std::min(cell.left, cell.right), r = std::max(cell.left, cell.right);
    const std::int32_t t = std::min(cell.top, cell.bottom), b = std::max(cell.top, cell.bottom);
    switch (kind) {
    case 2:
        at = {r - popup.cx, b};
        return true;
    case 3:
        at = {r - popup.cx, t - popup.cy};
        return true;
    case 4:
        at = {l - popup.cx, t};
        return true;
    case 5:
        at = {r, t};
        return true;
    default:
        return false;
    }
}

COLORREF sheet_colour_of(const variant& v) {
    switch (v.GetType()) {
    case variant::vt_long:
    case variant::vt_bool:
    case variant::vt_value32:
        return static_cast<COLORREF>(v.GetLong());
    case variant::vt_string:
        return static_cast<COLORREF>(std::atoi(v.GetString().c_str()));
    case variant::vt_number:
    case variant::vt_span:
        return static_cast<COLORREF>(v.ToLong());
    default:
        return 0;
    }
}

variant sheet_colour_value(const variant& current, COLORREF colour) {
    const variant number(static_cast<int>(colour));
    switch (current.GetType()) {
    case variant::vt_long:
    case variant::vt_bool:
    case variant::vt_number:
    case variant::vt_span: {
        variant v = current;
        v.AssignKeepType(number);
        return v;
    }
    case variant::vt_value32: {
        variant v;
        v.SetValue32(static_cast<std::int32_t>(colour));
        return v;
    }
    default:
        // A kind that holds no number (no value, a text, a date, a reference) takes a fresh integer
        // rather than failing the user's pick.
        return number;
    }
}

namespace {

Sheet_cell_popups::Choice_list_maker& choice_list_maker() {
    static Sheet_cell_popups::Choice_list_maker maker;
    return maker;
}

// The popup runs its own message loop: the table may be closed meanwhile, so it is asked for again
// through its weak handle once the popup is done.
Spreadsheet_table* still_there(const std::weak_ptr<Spreadsheet_table*>& handle) {
    const std::shared_ptr<Spreadsheet_table*> table = handle.lock();
    return table ? *table : nullptr;
}

void give_focus_back(HWND window) {
    if (window != nullptr && ::IsWindow(window))
        ::SetFocus(window);
}

bool editable(Spreadsheet_table& table, std::int32_t column, std::int32_t row) {
    return table.presenter() && table.source() && table.presenter()->is_cell_editable(column, row);
}

// A dictionary box with nothing to pick from is typed into instead, starting with the seed.
bool type_instead(Spreadsheet_table& table, std::int32_t column, std::int32_t row, char32_t seed) {
    if (table.get_effective_cell_type(column) != cell_dictionary_box)
        return false;
    return table.start_cell_edit(column, row, seed != 0 ? utf8_of(seed) : std::string(),
                                 Spreadsheet_table::edit_plain_text |
                                     (seed != 0 ? 0u : Spreadsheet_table::edit_select));
}

// A point of the table's window on the screen: through the holder that frames the table, else through
// the window given.
POINT to_screen(const Spreadsheet_table& table, HWND window, POINT p) {
    if (table.scroll_bar_holder() != nullptr) {
        RECT at{p.x, p.y, p.x, p.y};
        table.client_to_screen(at);
        return POINT{at.left, at.top};
    }
    if (window != nullptr)
        ::ClientToScreen(window, &p);
    return p;
}

// Where a calendar or colour popup opens beside the cell, on the screen; false when the sheet's
// orientation gives it no place.
template <typename Popup>
bool place_beside_cell(const Spreadsheet_table& table, HWND window, const Sheet_rect& cell,
                       const Popup& popup, POINT& at) {
    if (!sheet_popup_origin(table.layout().kind(), cell, SIZE{popup.get_width(), popup.get_height()}, at))
        return false;
    at = to_screen(table, window, at);
    return true;
}

// The popup (of the class Made) made on first use; null, and nothing kept, when it cannot be made.
template <typename Made, typename Popup, typename Create>
Popup* made_once(std::unique_ptr<Popup>& slot, Create create) {
    if (!slot) {
        auto popup = std::make_unique<Made>();
        if (!create(*popup))
            return nullptr;
        slot = std::move(popup);
    }
    return slot.get();
}

// The colour grid of a cell, which Escape also leaves when no number field is being edited.
class Sheet_colour_popup : public Color_ctrl {
protected:
    bool pre_translate_message(MSG* msg) override {
        if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE && active_field() == Field::none) {
            end_popup();
            return true;
        }
        return Color_ctrl::pre_translate_message(msg);
    }
};

} // namespace

void Sheet_cell_popups::set_choice_list_maker(Choice_list_maker maker) {
    choice_list_maker() = std::move(maker);
}

bool Sheet_cell_popups::has_choice_list_maker() {
    return static_cast<bool>(choice_list_maker().make);
}

bool Sheet_cell_popups::choice_list_running() {
    return choice_list_maker().running && choice_list_maker().running();
}

Sheet_cell_popups::Sheet_cell_popups() = default;
Sheet_cell_popups::~Sheet_cell_popups() = default;

Calendar_ctrl* Sheet_cell_popups::calendar() {
    return made_once<Calendar_ctrl>(m_calendar, [](Calendar_ctrl& c) { return c.create(nullptr, 1, 2); });
}

Color_ctrl* Sheet_cell_popups::colour() {
    return made_once<Sheet_colour_popup>(m_colour, [](Sheet_colour_popup& c) { return c.create(nullptr); });
}

Sheet_choice_list* Sheet_cell_popups::choice_list() {
    return made_once<Sheet_choice_list>(m_list, [](Sheet_choice_list& l) { return l.create(); });
}

bool Sheet_cell_popups::open(Spreadsheet_table& table, HWND window, std::int32_t column, std::int32_t row,
                             const Sheet_rect& cell, char32_t seed) {
    const Sheet_popup_kind kind = sheet_popup_kind(table.get_effective_cell_type(column));
    // The popup takes the mouse while it runs: a capture the press left on the sheet would steal its
    // clicks.
    if (kind != Sheet_popup_kind::none && ::GetCapture() != nullptr)
        ::ReleaseCapture();
    switch (kind) {
    case Sheet_popup_kind::date:
        return open_date(table, window, column, row, cell);
    case Sheet_popup_kind::colour:
        return open_colour(table, window, column, row, cell);
    case Sheet_popup_kind::choice:
        // Without a typed character the popup was asked for by its button or a space: the list opens.
        return open_choice(table, window, column, row, cell, seed, seed == 0 ? force_list : 0);
    default:
        return false;
    }
}

bool Sheet_cell_popups::open_date(Spreadsheet_table& table, HWND window, std::int32_t column,
                                  std::int32_t row, const Sheet_rect& cell) {
    if (!editable(table, column, row) || cell.right <= cell.left)
        return false;
    Calendar_ctrl* popup = calendar();
    POINT at{};
    if (popup == nullptr || popup->is_loop_running() || !place_beside_cell(table, window, cell, *popup, at))
        return false;
    const variant current = table.source()->cell_value(column, row);
    const vq_date start = current.GetType() == variant::vt_date ? current.GetDate() : vq_date();
    Win_message_handler_contract contract;
    contract.owner_height = std::abs(cell.bottom - cell.top);
    const std::weak_ptr<Spreadsheet_table*> handle = table.weak_handle();
    popup->run(at, start, contract);
    give_focus_back(window);
    if (Spreadsheet_table* t = still_there(handle); t && popup->is_cancelled() == 0)
        t->commit_cell_value(column, row, variant(popup->get_date()));
    return true;
}

bool Sheet_cell_popups::open_colour(Spreadsheet_table& table, HWND window, std::int32_t column,
                                    std::int32_t row, const Sheet_rect& cell) {
    if (!editable(table, column, row) || cell.right <= cell.left)
        return false;
    Color_ctrl* popup = colour();
    POINT at{};
    if (popup == nullptr || popup->is_loop_running() || !place_beside_cell(table, window, cell, *popup, at))
        return false;
    const variant current = table.source()->cell_value(column, row);
    Win_message_handler_contract contract;
    contract.owner_height = std::abs(cell.bottom - cell.top);
    const std::weak_ptr<Spreadsheet_table*> handle = table.weak_handle();
    popup->run(at, sheet_colour_of(current), contract);
    give_focus_back(window);
    if (Spreadsheet_table* t = still_there(handle); t && popup->is_accepted())
        t->commit_cell_value(column, row, sheet_colour_value(current, popup->get_color()));
    return true;
}

Open_combo_popup* Sheet_cell_popups::combo_popup(HWND window, LONG width, LONG height) {
    if (!m_combo) {
        if (!choice_list_maker().make)
            return nullptr;
        std::unique_ptr<Open_combo_popup> popup = choice_list_maker().make();
        if (!popup || !popup->create_popup(window, width, height))
            return nullptr;
        m_combo = std::move(popup);
    }
    return m_combo.get();
}

bool Sheet_cell_popups::open_choice(Spreadsheet_table& table, HWND window, std::int32_t column,
                                    std::int32_t row, const Sheet_rect& cell, char32_t seed, unsigned flags) {
    if (!editable(table, column, row) || cell.right <= cell.left)
        return false;
    auto* combo = dynamic_cast<Combo_presenter*>(table.presenter());
    if (combo == nullptr || !choice_list_maker().make)
        return open_text_choice(table, window, column, row, cell, seed);
    Open_combo_request request;
    LONG at[2]{column, row};
    const bool filled = combo->prepare(request, at);
    if (table.get_effective_cell_type(column) != cell_dictionary_box)
        return filled && run_choice_list(table, window, request, column, row, cell, seed);
    // A dictionary box goes by what its list is of: a date is picked from the calendar, items from the
    // list (typed into first when the list filters), anything else is typed.
    const variant& source = request.source;
    if (source.GetType() == variant::vt_long)
        return source.GetLong() == 1 ? open_date(table, window, column, row, cell)
                                     : type_instead(table, column, row, seed);
    const bool items = request.source_collection != nullptr || request.table != nullptr ||
                       source.GetType() == variant::vt_item;
    if (!filled || !items)
        return type_instead(table, column, row, seed);
    // A list that filters is typed into, the list following the typing.
    if (!request.filter.IsEmpty() && (flags & force_list) == 0)
        return table.start_cell_edit(column, row, seed != 0 ? utf8_of(seed) : std::string(), flags,
                                     POINT{-1, -1}, &request, window);
    return run_choice_list(table, window, request, column, row, cell, seed);
}

bool Sheet_cell_popups::run_choice_list(Spreadsheet_table& table, HWND window, Open_combo_request& request,
                                        std::int32_t column, std::int32_t row, const Sheet_rect& cell,
                                        char32_t seed) {
    // One list at a time, wherever it was opened from.
    if ((choice_list_maker().running && choice_list_maker().running()) ||
        (m_list && m_list->is_loop_running()))
        return false;
    if (seed != 0) {
        request.has_start_text = true;
        request.start_text = vq_string(utf8_of(seed).c_str());
        request.start_position = column;
    }
    Open_combo_popup* popup = combo_popup(window, request.popup_width, request.popup_height);
    if (popup == nullptr)
        return false;
    request.cell_rect = RECT{cell.left, cell.top, cell.right, cell.bottom};
    request.anchor_width = cell.right - cell.left;
    {
        // The table the popup showed last goes once the popup has let go of it.
        const ipointer<iTable_spreadsheet> shown_before = std::move(m_list_table);
        m_list_table = request.table;
        popup->refresh_content(request);
    }
    // The content's size, HIMETRIC, in pixels; the popup's frame goes round it.
    const LONG ratio = forms::screen_pixels_to_himetric_ratio();
    const SIZE outer =
        popup->frame_size_for_content(SIZE{forms::himetric_to_pixels(request.content_width, ratio),
                                           forms::himetric_to_pixels(request.content_height, ratio)});
    const RECT placed =
        forms::place_popup_under(window, RECT{cell.left, cell.top, cell.right, cell.bottom}, outer);

    const std::weak_ptr<Spreadsheet_table*> handle = table.weak_handle();
    const int result = popup->run_popup(window, placed, request);
    give_focus_back(window);
    Spreadsheet_table* t = still_there(handle);
    if (result != 1 || t == nullptr)
        return true;
    if ((request.result_flags & Open_combo_request::result_write_first_property) != 0 &&
        request.chosen_row != nullptr)
        t->commit_cell_value(column, row, request.chosen_row->get_property(0));
    // The presenter may have gone with a renewed sheet while the list was open.
    if (auto* still = dynamic_cast<Combo_presenter*>(t->presenter())) {
        still->accept(request);
        // A choice the model refuses (a link that would close a loop) is said, not dropped.
        t->tell_refusal(true);
    }
    return true;
}

bool Sheet_cell_popups::open_text_choice(Spreadsheet_table& table, HWND window, std::int32_t column,
                                         std::int32_t row, const Sheet_rect& cell, char32_t seed) {
    auto* presenter = dynamic_cast<Sheet_choice_presenter*>(table.presenter());
    if (presenter == nullptr)
        return type_instead(table, column, row, seed);
    // One list at a time, wherever it was opened from.
    if (m_list && m_list->is_loop_running())
        return false;
    Sheet_choice_request request;
    if (!presenter->fill_choices(column, row, request) || request.choices.empty())
        return type_instead(table, column, row, seed);
    // A letter typed on a dictionary box whose list filters begins the typing, the list following it.
    if (seed != 0 && request.filter_while_typing &&
        table.get_effective_cell_type(column) == cell_dictionary_box)
        return table.start_cell_edit(column, row, utf8_of(seed), 0, POINT{-1, -1}, &request, window);
    Sheet_choice_list* popup = choice_list();
    if (popup == nullptr)
        return false;
    popup->set_choices(request.choices, request.selected);
    if (seed != 0)
        popup->on_char(seed);

    const RECT placed = forms::place_popup_under(window, RECT{cell.left, cell.top, cell.right, cell.bottom},
                                                 popup->size_for(cell.right - cell.left));

    Win_message_handler_contract contract;
    contract.owner_height = cell.bottom - cell.top;
    const std::weak_ptr<Spreadsheet_table*> handle = table.weak_handle();
    const bool chosen = popup->run(placed, contract);
    give_focus_back(window);
    Spreadsheet_table* t = still_there(handle);
    if (!chosen || t == nullptr)
        return true;
    request.chosen = popup->selected();
    const auto index = static_cast<std::size_t>(request.chosen);
    if (request.write_choice)
        t->commit_cell_value(column, row,
                             index < request.values.size() ? request.values[index]
                                                           : variant(request.choices[index].c_str()));
    // The presenter may have gone with a renewed sheet while the list was open.
    if (auto* still = dynamic_cast<Sheet_choice_presenter*>(t->presenter())) {
        still->apply_choice(column, row, request);
        // A choice the model refuses (a link that would close a loop) is said, not dropped.
        t->tell_refusal(true);
    }
    return true;
}
