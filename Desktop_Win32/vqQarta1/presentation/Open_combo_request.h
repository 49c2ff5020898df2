// The record that describes one opening of a drop-down spreadsheet list: the opener builds it with
// defaults, its presenter fills in what to show, the popup reads it to build and size itself and writes
// back its window and content size, and the presenter reads the choice from it. The presenters of the
// sheets fill it too, so it lives beside their presentations.
#pragma once

#include "vqcore/variant.h"
#include "vqcore/vq_string.h"
#include "vqkernel/script_interpreter.h"
#include "win32/win32_types.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class Column_preset_definition;
class h_target;
class iData_row;
class iTable_spreadsheet;
class qCollection;
class qItem;

struct Open_combo_request {
    enum Option : unsigned {
        option_refresh = 0x1,
        option_partial = 0x2,
        option_contract_1 = 0x4,
        option_contract_2 = 0x8,
        option_contract_3 = 0x40,
        option_select_current = 0x100,
        option_keep_field_text = 0x200,
    };
    static constexpr int narrowest = 150;
    static constexpr int widest = 370;

    HWND popup_window = nullptr;
    LONG presentation_kind = 0;
    qItem* current_item = nullptr;
    // The row to select when the list opens (null: none), and the row chosen: its own object, the item
    // a row of items shows or the iData_row of a table's row.
    h_target* current_row = nullptr;
    vq_string expression_text;
    vq_string second_text;
    Qvm_expression expression; // a registered script expression for the presenter's use
    bool has_start_text = false;
    vq_string start_text;
    LONG start_position = -1;
    vq_string knob_parameter_text;
    vq_string presentation_texts[4];
    LONG anchor_width = narrowest;
    LONG popup_width = narrowest;
    LONG popup_height = widest;
    LONG incremental_value = 0;
    LONG content_width = 0;  // HIMETRIC, written by the popup
    LONG content_height = 0; // HIMETRIC, written by the popup
    unsigned options = 0;
    void* incremental_object = nullptr;
    variant source;
    qCollection* source_collection = nullptr; // the choices, when they are a collection
    // The choices as the rows of a table (the installed fonts), with the table's column preset; the
    // program holds the table while it is the current one.
    iTable_spreadsheet* table = nullptr;
    Column_preset_definition* table_preset = nullptr;
    vq_string result_text;

    // What a sheet's cell adds to the request. The filter text of the cell's list: not empty, the cell
    // is typed into and its list follows the typing.
    vq_string filter;
    // The cell the list drops from, in the sheet window's client coordinates (its width is the anchor
    // width).
    RECT cell_rect{0, 0, 0, 0};
    // result_write_first_property: the chosen row's first value goes into the cell as its new value.
    enum Result_flag : unsigned { result_write_first_property = 0x1 };
    unsigned result_flags = 0;
    // The row chosen in a list of table rows (a fixed list); null for lists of items.
    iData_row* chosen_row = nullptr;
    // A list narrowed to the word typed into the cell: the ids of the items that hold it. Empty: the
    // list is not narrowed.
    std::vector<std::uint64_t> typed_item_ids;

    // The popup's outer width: over content with columns (columns_width > 0, Ctrl not held) the larger
    // of the anchor and the columns' width capped at the widest, at least the narrowest; else the
    // anchor clamped to narrowest..widest.
    static LONG popup_width_for(LONG anchor, LONG columns_width, bool ctrl_held) {
        if (ctrl_held || columns_width <= 0)
            return std::clamp(anchor, static_cast<LONG>(narrowest), static_cast<LONG>(widest));
        const LONG w = std::max(anchor, std::min(columns_width, static_cast<LONG>(widest)));
        return w < narrowest + 1 ? narrowest : w;
    }
};

// Fills and applies drop-down requests for an opener.
class Combo_presenter {
public:
    virtual ~Combo_presenter() = default;
    // False declines the opening.
    virtual bool prepare(Open_combo_request& request, LONG extra[2]) = 0;
    virtual bool accept(Open_combo_request& request) = 0;
};

// The popup window that shows a request's list and runs until the user chooses or leaves it.
class Open_combo_popup {
public:
    virtual ~Open_combo_popup() = default;
    virtual bool create_popup(HWND host, LONG width, LONG height) = 0;
    // Builds the content; writes the content size (HIMETRIC) into the request.
    virtual void refresh_content(Open_combo_request& request) = 0;
    // The popup's outer size for a content size in pixels.
    virtual SIZE frame_size_for_content(SIZE content) = 0;
    // Shows the popup at the screen rectangle; 1 when a choice was made.
    virtual int run_popup(HWND host, const RECT& screen_rect, Open_combo_request& request) = 0;

    // The popup under a cell that is typed into: shown at the screen rectangle without a loop of its own
    // (the keys stay the cell's), its search lighting the first row that begins with the request's start
    // text. A popup that cannot follow typing answers false.
    virtual bool show_popup(HWND host, const RECT& screen_rect, Open_combo_request& request) {
        (void)host, (void)screen_rect, (void)request;
        return false;
    }
    // The shown popup's search takes the text afresh.
    virtual void search_text(const std::string& text) { (void)text; }
    virtual void hide_popup() {}
    virtual bool is_popup_shown() const { return false; }
    // The search text of the shown popup.
    virtual std::string popup_search_text() const { return {}; }
    // The row lit in the shown popup becomes the request's choice; false when none is lit.
    virtual bool choose_lit_row() { return false; }
    // Called when a click in the shown popup made a row the request's choice.
    virtual void set_choice_callback(const std::function<void()>& chosen) { (void)chosen; }
    // Ends the popup's running loop without a choice.
    virtual void cancel_loop() {}
};

// The popup whose loop runs (one at a time), so that a window closing under it can end it; null when
// none runs. The popup sets itself when its loop starts and clears itself when the loop ends.
void set_running_combo_popup(Open_combo_popup* popup) noexcept;
Open_combo_popup* running_combo_popup() noexcept;
// Ends the running popup's loop without a choice; nothing when none runs.
void cancel_running_combo_popup();
