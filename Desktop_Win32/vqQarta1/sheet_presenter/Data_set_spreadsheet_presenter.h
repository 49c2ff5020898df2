// The presenter that binds one data set to one data sheet: a window of loaded rows over the data set's
// active index, one cell sensor per column on every loaded row, and the sheet's answers to refresh,
// scroll, resize, keys, cell input, combo cells, column sort, incremental search, selection and the
// kernel's item changes. Every operation that changes what the sheet shows runs inside one update
// context and ends with its synchronize, which writes the layout back and plans the repaint.
//
// Lengths run along the row axis in logical units (a row of height word 45 is 450 high); the first
// loaded row starts `scroll origin` above the top of the room.
#pragma once

#include "presentation/Data_window.h"
#include "presentation/Open_combo_request.h"
#include "presentation/Sensors_matrix.h"
#include "presentation/Sheet_update_context.h"
#include "presentation/Spreadsheet_table_interface.h"
#include "sheet_presenter/Row_number_job.h"
#include "sheet_presenter/Sheet_geometry.h"
#include "sheet_presenter/Sheet_table_presenter.h"

#include "vqkernel/dataset/Index_set.h"
#include "vqkernel/dataset/collector.h"
#include "vqkernel/dataset/data_set.h"
#include "vqkernel/dataset/table_spreadsheet.h"
#include "vqkernel/focus/uiFocus_activator.h"
#include "vqkernel/presentation/presentation_archive.h"
#include "vqkernel/presentation/presenter_registry.h"
#include "vqkernel/presentation/word_pairs.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_value.h"
#include "vqkernel/sensors.h"

#include "vqcore/h_ptr.h"
#include "vqcore/variant.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct Tree_data_iterator_instructions;

class Column_definition;
struct Contract_layout_parameters;
class Column_preset_definition;
class Tree_path_component;
struct CE_Lookup_key;
class CE_Lookup;
class Data_container;
class Data_set_spreadsheet_presenter_with_sensors;
class Presentation_tree_expander;

// One mouse step of moving a column header: what the header drag of the table keeps between steps. The
// drag state: the last place difference and whether the header moves back or moved at all.
struct Column_drag_state {
    std::int32_t last_difference = 0;
    std::uint8_t moving_back = 0;
    std::uint8_t moved = 0;
};
// Where the drag started and where it aims; copied whole from one onto the other.
struct Column_drag_record {
    Sheet_rect header;      // the header's rectangle on the device
    std::int32_t place = 0; // the column place
    std::int32_t word = 0;
    Sheet_rect column;                              // the column's rectangle in sheet units
    const Sheet_device_mapping* geometry = nullptr; // the sheet's device mapping (the start record's is read)
    std::array<std::int32_t, 4> further{};
};
// The dragged header as it shows: its rectangle now, the one it had before the last step, its place.
struct Column_drag_header {
    Sheet_rect current;
    Sheet_rect saved;
    std::int32_t place = 0;
};
class Presentation_header;
class Presentation_contract;
struct Iteration_instructions;
class iData_set;
class iData_set_spreadsheet;
class qCollection;
class qItem;
class qThread;
class Container_info;
class User_assistance_interface;
struct Item_move_message;

// What carries a sheet's chosen refresh steps out for the window that shows it: each step queues its
// scroll and repaint commands for that window before the refresh itself is posted.
class Sheet_refresh_steps {
public:
    virtual ~Sheet_refresh_steps() = default;
    // The steps due, as the window's planner chooses them (by default the context's own choice).
    virtual std::uint32_t get_refresh_steps(Sheet_update_context& context);
    virtual void run_refresh_steps(Sheet_update_context& context, std::uint32_t steps) = 0;
    // Ends the refresh through the window's planner; false where the context ends it.
    virtual bool post_refresh(Sheet_update_context&, bool&) { return false; }
};

// The text of a sort or order-by expression as the collector reads it: every identifier token `self`
// (any letter case) becomes `element`. Strings, comments and names that merely contain the word
// (`myself`, `selfCost`) stay as they are.
std::string rewrite_self_as_element(std::string_view text);
// A column's sort expression as a level of the given element type orders its rows by it: an expression
// that gives an item or an association orders by its display text (".GetDisplayExpr" appended), and
// `self` becomes `element`.
std::string rewrite_sort_expression(std::string_view text, const qType* element_type);

// What a combo cell offers and what the user chose from it.
struct Combo_request {
    enum : long { kind_prepared = 528 };
    enum : long { flag_fixed_list = 0x1, flag_list = 0x4, flag_objects = 0x8, flag_none_row = 0x40 };
    long kind = 0;  // kind_prepared once the list can open
    long flags = 0; // fixed lists: 1|4; object lists: 4|8, and 64 with a "<none>" row
    qItem* self = nullptr;
    std::vector<variant> items; // the list, items as item variants
    qItem* chosen = nullptr;    // the row to select when the list opens, then the user's choice
    std::string source;         // the column's source expression
    std::string select_action;  // run instead of assigning through the source when not empty
    std::string source_key;     // names the list's source: "<type>__<collection expression>"
    std::string columns_source, filter, order_by, new_data_action, options_source;
    ipointer<iTable_spreadsheet> list_table; // a fixed list (patterns, line styles, fonts)
    bool offers_none = false;                // a "<none>" row heads the list
    variant collection; // what the collection expression gave when it was no collection to list
    // The kernel collection the items come from, when they come from one (a drop-down list shows it).
    qCollection* list_collection = nullptr;
};

// Fills a one-column table with the fonts a FONT cell offers; the controls install it. Without one,
// FONT cells open no list.
using Font_list_builder = void (*)(iTable_spreadsheet& table);
void set_font_list_builder(Font_list_builder builder) noexcept;
// The fixed list of a PATTERN (15) or WINDOWS LINE (14) cell: six rows holding 0 to 5; of a FONT (18)
// cell, what the font-list builder gives. Null for any other cell type.
ipointer<iTable_spreadsheet> make_fixed_combo_list(int cell_type);
// The association (a collection member of the type) a combo cell's source expression names, as
// "self.Steps" or "Steps"; null for anything else.
const qMember* association_of(const qType& type, std::string_view source);

// The presenter of a sheet for a contract: the sheet's presenter when it has one already, else a new
// one. Either way the presenter takes the contract and a new sensors matrix and data window, which the
// sheet links to; a reused presenter lets go of its rows and of the matrix and window it had. Seeds the
// run-time random generator, from which shapes without a colour of their own draw theirs. Installed as
// the resolver's factory by install_data_set_spreadsheet_presenter_factory.
void* create_data_set_spreadsheet_presenter(qThread* thread, iData_set_spreadsheet* sheet,
                                            Presentation_contract* contract);
// What a view that takes up the presentation gets from the resolver: the factory's presenter, bound
// to the contract (its column preset, active set, iteration instructions and collector).
void* make_bound_data_set_spreadsheet_presenter(qThread* thread, iData_set_spreadsheet* sheet,
                                                Presentation_contract* contract);
void install_data_set_spreadsheet_presenter_factory();

// The process-wide projector of spreadsheet presentations: the kernel's presenter registry holds it for
// the script type itspreadsheet under the presenter kinds 2 and 3, and every presenter points to it
// while bound. Asked for a presenter, it gives the bound one above.
class Data_set_spreadsheet_projector_with_sensors_management : public Projector_interface {
public:
    static Data_set_spreadsheet_projector_with_sensors_management& instance() noexcept;
    void* make_presenter(qThread* thread, iData_set_spreadsheet* sheet, void* contract) override;
    // The registry's word of the projector.
    std::int32_t config = 3;
};

class Clipboard_paste_destination;
class Graphics_container_array;
class Spreadsheet_holder;
struct Spreadsheet_parameters;
struct Clipboard_destination_info;

// What the row actions ask of the frame that embeds the sheet: its control's binding and its event
// expressions.
class Sheet_action_holder {
public:
    virtual ~Sheet_action_holder() = default;
    // The item the control's binding holds; null when it holds none.
    virtual qItem* bound_item() = 0;
    // The items of the bound value when it is a collection, in order; false when it is none.
    virtual bool bound_collection(std::vector<qItem*>& items) = 0;
    // The text of one of the control's event expressions ("_ppActionOnRowChoice"); empty when unset.
    virtual std::string event_expression(const std::string& name) = 0;
};

// The script machine's selection variables of a kernel thread for an item: "UserSelection" holds the
// item alone.
void set_selection_variables(qThread* thread, qItem* item);

// What the program repaints after a selection script ran: the info bar of the calling script
// document's property explorer, the whole bar erased when `erase` (the calling thread runs no kernel
// thread). Installed by the application; without it nothing is repainted.
using Selection_script_repaint = void (*)(bool erase);
void set_selection_script_repaint(Selection_script_repaint repaint) noexcept;

class Data_set_spreadsheet_presenter_with_sensors : public h_target,
                                                    public Sheet_presenter_hooks,
                                                    public Multiselection_container,
                                                    public Index_set_observer_interface,
                                                    public Sheet_table_presenter,
                                                    public Sheet_choice_presenter,
                                                    public Combo_presenter,
                                                    public User_assistance::User_assistance_actor_interface,
                                                    public Spreadsheet_presenter_to_call_on_save,
                                                    public Sensors_matrix_presenter {
public:
    // Flags of close: the bits 0xF drop the rows (with the bit 2 the context runs with 0x202, else
    // with 2), the bits 0xD also release every entry in the knob, and 0x2002 remembers the path first.
    enum : std::uint32_t {
        close_drop_rows = 0xF,
        close_context_202 = 0x2,
        close_release_knob_entries = 0xD,
        close_remember_path = 0x2002,
    };
    // What the presenter keeps of the kernel collection sensor that reports collection progress: the
    // flag byte is 1 while it is not registered; the registration word is the manager it is registered
    // with.
    struct Collection_sensor_registration {
        std::uint8_t unregistered = 1;
        qThread* thread = nullptr;
        CCollectionSensorManager* registration = nullptr;
        std::int32_t words[3] = {0, 0, 0};
        // A registered record leaves its manager's list and is unregistered and cleared again.
        void unregister();
    };
    // An asynchronous sub-data job and its two words.
    struct Pending_job {
        ipointer<h_target> job;
        std::int32_t words[2] = {0, 0};
    };
    // The signature a column preset is loaded by: kind 1 by number, kind 2 by name.
    struct Preset_signature_id {
        std::uint8_t kind = 1;
        std::int32_t id = 0;
    };
    struct Preset_signature_string {
        std::uint8_t kind = 2;
        std::string name;
    };
    // Refresh flags.
    enum : std::uint32_t { refresh_no_active_row = Sheet_update_context::flag_no_active_row };
    // Search flags.
    // The update context's mark of a selection the search moved.
    enum : std::uint32_t { context_selection_changed = 0x8000000 };
    enum : std::uint32_t {
        search_after_cursor = 0x1,
        search_empty_matches_nothing = 0x2,
        search_clear = 0x4
    };
    // Click flags.
    // Click flags: add to the selection; choose the columns from the active one to the clicked one;
    // leave the active column where it is.
    // Click flags: adding; the column range from the active column; a selected row clicked while adding
    // stays selected (the press loop's extra flag); the active column stays.
    enum : std::uint32_t {
        click_add = 0x1,
        click_column_range = 0x8,
        click_keep_selected = 0x10,
        click_keep_column = 0x20
    };
    // Cell states.
    enum : int { cell_normal = 0, cell_disabled = 1, cell_hidden = 2 };
    // Keys the presenter answers.
    enum : std::uint32_t { key_f3 = 0x72, key_f4 = 0x73, key_delete = 0x2E };
    // Expression ids of a column.
    enum : int {
        expression_source = 1,
        expression_destination = 2,
        expression_state = 19,
        expression_combo_collection = 21,
        expression_combo_select_action = 22,
        expression_combo_columns_source = 23,
        expression_combo_allow_none = 27,
        expression_combo_new_data_action = 28,
        expression_combo_filter = 44,
        expression_combo_order_by = 51,
        expression_combo_force_none = 69,
        expression_sort = 68,
    };
    // The content update a sort asks of the presentation's view, and the tools object's operation
    // that hears of the sort.
    enum : std::uint32_t { update_code_sorted = 4106 };
    enum : int { sort_callback_operation = 4 };
    static constexpr std::int32_t default_row_height = 450;
    // Every drawing switch on: the sheet's drawing mask without a contract.
    static constexpr std::int32_t drawing_mask_all = 4095;
    static constexpr std::int32_t layout_minimum = 400;
    // What a floating right margin leaves the scrolled columns at least.
    static constexpr std::int32_t layout_minimum_room = 500;

    // What the last synchronize asked the sheet's view to repaint.
    struct Repaint {
        std::uint32_t steps = 0;
        std::int32_t first_column = 0, first_row = 0, last_column = 0, last_row = 0; // cell range (step 8)
        int count = 0; // repaints planned so far
    };

    // The presentation's switches the keys and the sort obey (taken from the contract's settings).
    struct Switches {
        bool disable_f3 = false;
        bool disable_delete = false;
        bool disable_sorting = false;
        bool source_is_collector = false; // the presentation shows a collector item itself
        std::int32_t custom_row_height = 0;
        bool callback_after_sort = false; // the tools object hears of every sort
        int grouping_levels = 0;          // group levels a click binds as "choicepath"
    };

    Data_set_spreadsheet_presenter_with_sensors();
    ~Data_set_spreadsheet_presenter_with_sensors() override;
    Data_set_spreadsheet_presenter_with_sensors(const Data_set_spreadsheet_presenter_with_sensors&) = delete;
    Data_set_spreadsheet_presenter_with_sensors&
    operator=(const Data_set_spreadsheet_presenter_with_sensors&) = delete;

    // Binding: the sheet, its sensors matrix and window (the presenter holds both); detach drops the
    // rows and unlinks them from the sheet. The sheet holds its presenter, so a presenter that goes
    // with its sheet leaves the sheet alone.
    // Binds the four pieces (the window also into the counted window reference) and seeds the random
    // generator; the sheet is not told.
    void setup(Projector_interface* projector, iData_set_spreadsheet* sheet, Sensors_matrix* matrix,
               tIndex_data_window* window);
    // Unbinds: the loaded rows go (released in the knob), the collection sensor is unregistered, the
    // sheet forgets its selected entry, origin and search entry and its links to the presenter, window,
    // matrix, collector and (unless it is a table sheet) column preset; the presentation's data set
    // stays held, emptied. An unbound presenter only clears what is set.
    void detach();
    // Before the frame that shows the sheet replaces the presenter's contract by its renewal (the change
    // mask names what the renewal drops): the presenter unbinds as above, but the data set keeps its
    // rows, which the renewed presentation may show again; the frame empties it when it does not.
    void detach(std::uint32_t change_mask);
    bool is_bound() const noexcept { return m_projector != nullptr; }
    // Whether one of the presenter's updates is under way (what it asked for may be carried out inside it).
    bool is_updating() const noexcept { return m_open_contexts > 0; }
    Projector_interface* projector() const noexcept { return m_projector; }
    // The rows and the collection sensor go; the presenter stays bound, and a refresh fills it again.
    void close(std::uint32_t flags);
    // Unbinds the presenter at once; the object goes with its last reference.
    void destroy();
    // The save handler's call: the tree path goes into the presentation.
    void call_on_save() override { remember_path(); }
    // Every entry of the active set, collapsed subtrees passed over, is released in the sheet's knob.
    int release_viewer_rows(Sheet_update_context& context, long = 0);
    // While off, remember_path keeps nothing.
    void set_path_memory_on(bool on) noexcept { m_path_memory_on = on ? 1 : 0; }
    bool path_memory_on() const noexcept { return m_path_memory_on != 0; }
    // The collection sensor registered with the manager for the collection; the record is what the
    // manager finds it by.
    bool register_collection_sensor(CCollectionSensorManager* manager, qCollection* collection,
                                    qThread* thread);
    const Collection_sensor_registration& collection_sensor() const noexcept { return m_collection_sensor; }
    std::uint8_t iteration_flag() const noexcept { return m_iteration_flag; }
    std::int32_t iteration_level() const noexcept { return m_iteration_level; }
    const Iteration_instructions* iteration_instructions() const noexcept { return m_iteration_instructions; }
    const Preset_signature_id& preset_signature_by_id() const noexcept { return m_preset_signature_id; }
    const Preset_signature_string& preset_signature_by_name() const noexcept {
        return m_preset_signature_name;
    }
    const void* preset_signature() const noexcept { return m_preset_signature; }
    // The presentation load_column_preset reads from: by number or by name (an empty name: none).
    void set_preset_signature(std::int32_t id) noexcept {
        m_preset_signature_id.id = id;
        m_preset_signature = &m_preset_signature_id;
    }
    void set_preset_signature(std::string name) {
        m_preset_signature_name.name = std::move(name);
        m_preset_signature = m_preset_signature_name.name.empty() ? nullptr : &m_preset_signature_name;
    }
    std::size_t pending_job_count() const noexcept { return m_pending_jobs.size(); }
    int paste_counter() const noexcept { return m_paste_counter; }
    int reconciled_paste_count() const noexcept { return m_reconciled_pastes; }
    // The presentation's data set, held from detach on.
    iData_set* data_set() const noexcept { return m_data_set.get(); }
    // The contract's column preset, active set, data set and collector (through a resolver).
    void bind_contract(Presentation_contract* contract);
    // The contract alone, as the factory gives it; the binding follows.
    void set_contract(Presentation_contract* contract) noexcept { m_contract = contract; }
    // The same pieces given directly, for a sheet without a contract.
    void bind(Tree_data_index_set* active_set, Column_preset_definition* preset,
              Auto_data_collector* collector = nullptr);
    // The container the data set's items are made in and whose change messages reach data_changed.
    void set_data_container(Data_container* container) noexcept { m_container = container; }
    Data_container* data_container() const noexcept { return m_container; }
    // The window that shows the sheet, where the update contexts post their refreshes, and what queues
    // the refresh steps' commands for it; null for none (nothing is posted then).
    void set_frame(User_assistance_interface* frame, Sheet_refresh_steps* steps) noexcept {
        m_frame = frame;
        m_refresh_steps = steps;
    }
    // Who hears that the active row moved to another item (update code 0x4001); none by default.
    void set_update_target(User_assistance_interface* target) noexcept { m_update_target = target; }
    Switches& switches() noexcept { return m_switches; }
    const Switches& switches() const noexcept { return m_switches; }

    // ---- layout, refresh, scrolling -------------------------------------------------------------
    void set_layout(std::int32_t width, std::int32_t height, std::int32_t header = 0,
                    std::int32_t footer = 0);
    // The layout laid out afresh from a view rectangle (left, top, right, bottom) and the contract's
    // layout parameters and two layout words: the margins, orientation, floating right margin, footer
    // in ten-thousandths and fixed row height; the scroll origin and first-row numbers start at 0, and
    // the frozen and right-margin widths follow the column preset. With layout_keep_column_offset the
    // columns stay scrolled as the sheet's layout had them.
    enum : std::uint32_t { layout_keep_column_offset = 0x1000 };
    // Answers the refresh steps its update chose.
    std::uint32_t set_layout(const std::array<std::int32_t, 4>& rect,
                             const Contract_layout_parameters& parameters, std::int32_t word_a,
                             std::int32_t word_b, std::uint32_t flags);
    // The column preset of the presentation the preset signature names (the presentation made when
    // the library has none): its active one, else a copy of its default, else of a base repository's
    // default, else of a base repository's active one; none without a signature or any of these. The
    // presenter and the sheet take it, the frozen and right-margin widths follow it, and the sheet's
    // column listener is told (also when there is none). Answers the listener's answer, or the refresh
    // steps the update chose without a listener.
    std::int32_t load_column_preset();
    // The presenter collects through another collector (the previous one let go): its column preset
    // becomes that of the presentation the preset signature names, found as load_column_preset finds
    // it (none without a signature), and the rows are refreshed. The second word is not read.
    void set_data_collector(Auto_data_collector* collector, long = 0);
    // The presenter takes the sheet's column preset again (after the columns moved); the listener's
    // answer, 0 without one.
    std::int32_t take_sheet_column_preset();
    // The layout the contract asks for over a client size: its header and footer margins, the
    // presentation's orientation and floating right margin; frozen and right-margin widths from the
    // column preset. Rows are loaded or dropped to fit.
    void set_layout_from_contract(std::int32_t width, std::int32_t height);
    void resize(std::int32_t width, std::int32_t height);
    // Rebuilds the cell expressions and refills the window from the anchor the contract's refresh
    // request chooses; answers the room left below the rows (0 without a column preset or rows).
    std::int32_t refresh(std::uint32_t flags = 0);
    // The refresh of a view that takes up the presentation (the table's attachment): the rows are laid
    // out with the view's refresh flags, and a room the view gives later only resizes them. Answers
    // what refresh answers.
    std::int32_t refresh_content(std::uint32_t flags) {
        m_loaded = true;
        return refresh(flags);
    }
    // Flags of rebuild_rows: keep the first loaded row's entry as the anchor (0x800000), climbing to
    // its nearest shown parent (0x200000); else start at the sheet's selected entry (0x10000); leave
    // the active row alone (0x40000).
    enum : std::uint32_t {
        rebuild_keep_first_row = 0x800000,
        rebuild_climb_to_shown = 0x200000,
        rebuild_from_selected = 0x10000,
        rebuild_keep_active_row = 0x40000,
    };
    // The loaded rows walked again from the first one's entry (the scan flags as the change scan's):
    // rows of entries that went or no longer show leave, entries that came get rows, and the rows
    // fill the room again below and, where rows went, above. For the charts' tools, whose changes
    // the rows do not hear of.
    void refill_from_first_row(std::uint32_t flags = 0, std::uint32_t scan_flags = 0);
    // The window filled again after the active set's index changed; from its first entry without
    // flags.
    void rebuild_rows(std::uint32_t flags = 0);
    // Which entry a refresh shows first (a) and selects (b with the request flag 0x2000001, else a),
    // by the refresh request; remembered takes the two words of a reapplied tree path.
    enum : int { anchor_none = 0, anchor_fill = 1, anchor_select = 2, anchor_select_placed = 3 };
    int choose_anchor_entry(tIndex_entry& a, std::int32_t remembered[2], std::uint32_t request,
                            tIndex_entry& b);
    // The mode the presenter's walks accept entries by (the iteration instructions' word; 1 without).
    int iteration_mode() const noexcept;
    // Every row goes; the sheet is left without an active row and scrolled back to its start.
    void clear_rows();
    // While the contract asks for the tree path (0x101): the path from the top level down to the first
    // loaded row's entry, and where the view stood, go into the presentation, so that a later refresh
    // brings the view back there; at the very top the saved path is removed instead.
    void remember_path();
    // remember_path, then every row goes; a refresh with 0x101 loads them again.
    void unload_keeping_path();
    // The nearest entry before the position of a lower level than its own; false (out cleared) when
    // there is none, or when the presentation hides empty groups and that entry is a group without a
    // value of its own.
    bool parent_level_entry(const tIndex_position& from, tIndex_entry& out) const;
    // The entry's key goes in front of the path's keys; a group without a value of its own adds none.
    void remember_path_key(Tree_path_component& path, const Tree_data_item& entry) const;
    // The collector delivered rows: a sheet the user has not touched shows the data from its start, a
    // scrolled one keeps its first row, and one whose selection the user moved keeps the selected
    // entry on its row.
    void on_collection_progress();
    int interaction_level() const noexcept { return m_interaction_level; }
    // The scrolled columns move by d along the column axis (the layout's column offset and hidden
    // length, and its column scroll delta for the repaint); a context with the flags; answers 0.
    int scroll_columns(long unused, std::int32_t d, std::uint32_t flags);
    // The table scrolled its columns and repaints them: only the layout follows.
    void scroll_columns_by(std::int32_t d) override {
        scroll_columns(0, d, Sheet_update_context::flag_no_refresh);
    }
    // Mode 0 moves by a length (positive: down the data), mode 1 to a proportion in ten-thousandths.
    std::int32_t scroll_rows(int mode, std::int32_t amount) override;
    // Where the view stands is kept as the presentation's tree path (while the contract asks for it).
    void note_scroll_position() override { remember_path(); }
    bool ensure_active_row_visible();
    // The header's size along the row axis; rows follow the room it leaves.
    void set_row_header_size(std::int32_t size);
    // Index row numbers of the first and last loaded rows (the entry count when nothing follows the
    // last), the entry count (1 without a set), and the scroll position and page in ten-thousandths.
    int get_first_row_ordinal() const;
    int get_last_row_ordinal() const;
    int get_entry_count() const noexcept;
    int remember_entry_count() noexcept;
    int remembered_entry_count() const noexcept { return m_remembered_count; }
    std::int32_t get_scroll_position() const noexcept;
    std::int32_t get_scroll_page() const noexcept;
    void set_row_height_at(std::int32_t row, std::int32_t height);
    // The row that shows the entry gets the height: the new height, the height it already had, or the
    // row count when the entry is not loaded (nothing changes then).
    std::int32_t set_row_height(const tIndex_position& entry, std::int32_t height);
    // As set_row_height_at on the entry's row; the row, or -1 when the entry is not loaded.
    std::int32_t set_row_height_for_position(const tIndex_position& entry, std::int32_t height);
    std::int32_t set_row_height_for_item(std::uint32_t item, std::int32_t height) override;
    // The column's width (at least 0); the frozen or right-margin zone it belongs to follows. A
    // column that has the width already changes nothing. The update repaints at once unless
    // `no_repaint_at_once`; the two-argument form repaints at once.
    void set_column_width(int column, std::int32_t width) override;
    void set_column_width(int column, std::int32_t width, bool no_repaint_at_once);
    // A column's width and a row's height in one update; negative sizes count as 0.
    int set_cell_size(int column, std::int32_t row, std::int32_t width, std::int32_t height) override;
    void set_window_row_height(std::int32_t row, std::int32_t height) override {
        set_row_height_at(row, height);
    }
    // The columns at two places of the preset change places; the cells follow, nothing is redrawn (the
    // caller refreshes). False for a place outside the preset.
    bool swap_columns(int a, int b) override;
    // One step of a header drag: the dragged header takes the target place, its rectangle moves over by
    // the target column's width, and the two columns change places.
    void drag_column_header(Column_drag_state& state, Column_drag_record& start, Column_drag_record& target,
                            Column_drag_header& header, long = 0);
    void columns_reordered() override;
    void refresh_tree_preview() override { update_tree_preview(); }
    // The tree preview: for every shown entry of the rows, from the first on, the two continuation
    // masks of its tree lines (bit 32 - k of the first for level k from 2 to 31, bit 63 - k of the
    // second from 32 to 63: the line of level k passes the row, because its ancestor at level k, or the
    // row itself at its own level, has a later sibling). Written into the entries and the loaded rows;
    // only when the contract asks for a tree preview and the presenter's preview flag is on.
    void update_tree_preview();
    void set_tree_preview(bool on) override { m_tree_preview = on; }
    bool has_tree_preview() const noexcept { return m_tree_preview; }
    // The masks of the last preview, one pair per entry of the rows (hidden entries hold zeros).
    const Word_pair_b_array& tree_preview() const noexcept { return m_tree_preview_masks; }

    // ---- keys and cell input ---------------------------------------------------------------------
    // Delete, F3 and F4 run on_delete_key, on_new_item_key and on_new_sub_item_key; any other key
    // does nothing. The command's result is dropped: always false, as the table expects of a key it
    // may pass on. The two further words are not read.
    bool handle_key(std::uint32_t key, std::uint32_t = 0, std::uint32_t = 0);
    // F3: a new item next to the selected entry, brought into view first, or the first item of an
    // empty sheet; nothing on a sheet with rows and no selection, or whose presentation shows a
    // collector item itself. 1 when an item was made, else 0. The presentation's "Disable F3" is the
    // insert command's (insert_row), not the key's.
    std::uint32_t on_new_item_key();
    // F4: a new sub-item of the selected entry from the frame's sub-item expression, the active row
    // first made wholly visible; nothing without the expression, rows or a selected entry.
    std::uint32_t on_new_sub_item_key();
    // Delete: the selected item, when it has a loaded row. The container lets the ordering changes
    // pass first, also where nothing is deleted (a presentation that shows a collector item itself).
    // "Disable delete" is the delete command's (delete_rows), not the key's.
    std::uint32_t on_delete_key();
    // The parameters of the holder that frames the sheet's viewer; null when the sheet has no viewer,
    // the viewer no holder or the holder no parameters (the open-combo popup).
    Spreadsheet_parameters* holder_parameters() const;
    // The holder's sub-item expression (its parameters' action_on_f4, "_ppActionOnF4"); empty without
    // parameters.
    std::string sub_item_expression() const;
    // One of the holder's item expressions (action_on_new_element, action_on_f4,
    // action_on_delete_element); empty without parameters. An empty new-item or delete expression
    // leaves the item to the data set's own rule.
    std::string item_expression(std::string Spreadsheet_parameters::*text) const;
    // An item a command made gets its row right after the entry (a row of the active set) and the
    // rows below it; the rows are filled again and the new row selected. False (no row changed, the
    // reason in last_error) when it has no place there.
    bool insert_item_row_after(qItem* item, const tIndex_position& after);
    // A new entry of the active set (made by a chart's tool) shows at once, no longer new: right after
    // the row of the entry it follows or, with bit 0 of the flags (row_after_sub_rows), after that row's
    // sub-rows too; the window moves to it when that row was the last one and it falls below the view.
    // Without an entry to follow it is appended at the window's end. 1 when it went after the row
    // followed; 0 otherwise (also when that row is not loaded: nothing changes then).
    static constexpr std::uint32_t row_after_sub_rows = 0x1;
    std::uint32_t insert_row_for_entry(const tIndex_position& made, const tIndex_position& after,
                                       std::uint32_t flags);
    // False when the column's script refused the value (its reason in last_error).
    bool commit_cell_value(int column, std::int32_t row, const variant& value);
    void toggle_cell_value(int column, std::int32_t row);
    int get_cell_state(int column, std::int32_t row);
    // A row beyond the window: hidden; the hosting control's state while it is set; else the column's
    // state expression for the row's item.
    int compute_cell_state(int column, std::int32_t row);
    bool is_cell_editable(int column, std::int32_t row) override {
        return get_cell_state(column, row) == cell_normal;
    }
    // The hosting control's state, kept in the contract's frame value (by the presenter itself
    // without a contract): 0 and -1 mean no override, any other value is every cell's state.
    // The sheet repaints in the new state (every cell's state follows it).
    virtual void set_control_state(int state);
    int control_state() const noexcept;
    // The selection goes, its origin with it; `keep` non-zero repaints at once.
    virtual void clear_selection(std::uint8_t keep);
    // The marks of the selection are read again from the kernel's selection set.
    virtual void reread_selection();
    // The sheet has no focused entry and no active row until one is chosen again; `flag` non-zero
    // tells whoever follows the sheet's active row.
    virtual void clear_focus(std::uint8_t flag);

    // ---- paging ------------------------------------------------------------------------------------
    // The record a printout lays the sheet out with, page by page. Lengths in sheet units; the row
    // position is the length the rows fill in the view.
    struct Paging_record {
        std::uint32_t step_code = 0; // handed on to the refill; not read
        std::int32_t left = 0, top = 0, right = 0, bottom = 0;
        std::int32_t position_after = 0;
        std::int32_t position_before = 0;
        std::uint8_t data_ends = 0;       // the data end inside this page: room is left below
        std::uint8_t no_further_page = 0; // nothing follows this page
    };
    // The rows that follow the window's last row fill a page of the record's size.
    virtual int show_next_page(Paging_record& record);
    // The row position of the view as it stands; the data end in it when room is left below its rows.
    virtual int begin_paging(Paging_record& record);
    // The window's last row (cut at the page's end) goes; the position after is the page's length.
    virtual int drop_last_page_row(Paging_record& record);
    // The rows that follow the window's last row fill the view, a row cut at its end left out.
    virtual int show_following_page(Paging_record& record);
    virtual std::int32_t get_view_row_position();
    // The shared step of a committed value: the column's input script ("Combo new data action", else
    // the destination, else the source expression) runs on the row's item with the value bound as
    // "UserInput"; nothing for a row without a repository item or a column without the expressions.
    // False when the script failed (its reason in last_error).
    bool run_cell_input_script(const Data_window_row& row, int column, const variant& value);

    // ---- fill ------------------------------------------------------------------------------------
    // The columns chosen for filling (first and last, either order); while a range is chosen the sheet
    // is in fill mode. A range outside the preset's columns chooses none.
    void set_fill_columns(int first, int last);
    void clear_fill_columns() noexcept { m_fill_first = m_fill_last = -1; }
    bool in_fill_mode() const noexcept { return m_fill_first >= 0; }
    int fill_first_column() const noexcept { return m_fill_first; }
    int fill_last_column() const noexcept { return m_fill_last; }
    // The focused entry's values in the chosen columns are committed, as if typed, into every other
    // selected entry of the same row kind, loaded or not; cells that take no edit are passed over.
    // Nothing changes outside fill mode, without a focused item, or when a value cannot be read.
    // Answers the cells written.
    int fill_selected_rows();

    // ---- combo cells -----------------------------------------------------------------------------
    // True when the cell's list can open, the request filled; false (no list) without an item on the
    // row, a source expression or a list collection.
    bool prepare_combo(Combo_request& request, int column, std::int32_t row);
    bool apply_combo_choice(const Combo_request& request);
    // When this sheet is the list: the row's item becomes the request's choice.
    bool get_row_choice(Combo_request& request, int column, std::int32_t row) const;
    // The items an association's source may be given: every live item of the type it holds. False
    // when the source fails or yields no collection.
    bool association_candidates(qItem* self, const std::string& source, std::vector<variant>& out,
                                qCollection** collection = nullptr);

    // ---- row actions -------------------------------------------------------------------------------
    // Runs the text on the selected entry's item with "Target" bound to the target; false when nothing
    // is selected, the entry is filtered out or the script fails.
    bool run_action_on_selected_entry(qItem* target, const std::string& text);
    // The hosting control's row-choice action (else its row-select action) once for every target item
    // its binding holds (once with no target when it holds none); answers how many runs succeeded.
    int apply_row_choice(const std::vector<qItem*>& targets, const std::string& on_choice,
                         const std::string& on_select);
    // The same with the holder's binding and its "_ppActionOnRowChoice" / "_ppActionOnRowSelect"
    // expressions: once for every item of a bound collection (none for an empty one), else once for
    // the bound item, which may be none. 0 without a holder.
    int apply_row_choice();
    // One target's run of apply_row_choice: the holder's row-choice action, else its row-select
    // action, on the selected entry with "Target" bound to the target. False when neither is set.
    bool run_target_action(qItem* target);
    // The rows show what the actions changed; nothing after no run.
    void show_row_action_results(int runs);
    void set_action_holder(Sheet_action_holder* holder) noexcept { m_action_holder = holder; }
    // Evaluates the text on the selected entry's item with "Target" and "treeselecton" bound, then
    // repaints the script document's info bar. Nothing runs without rows or a selected entry, nor on an
    // entry filtered out of a set that skips such entries.
    bool run_tree_selection_script(qItem* target, const std::string& text);
    // Shows the selected entry's item in the project (through the program's navigation); false when
    // nothing is selected or the program does not navigate.
    bool goto_selected_item();
    // Shows the selected entry's item in the modal sheet of its pages (every page group, default
    // texts); false when nothing is selected or the program shows no sheets.
    bool popup_selected_item();

    // ---- sort --------------------------------------------------------------------------------------
    // Cycles the column's order (none, ascending, descending), collects again and refills.
    // When the presentation allows it, the global "vorelTools" hears of the sort (its type's fifth
    // operation: presentation, signature, source type, bound item, column, direction 0/1/2), and the
    // contract's view is asked to update with code 4106.
    bool sort_by_column(int column, std::uint32_t flags = 0) override;
    // Collects the rows again at once and refills from the first, the selected item selected again
    // (rows that stand for more than the source's items, such as a Gantt sheet's link rows, follow
    // changes the source's messages do not tell). False without a collector.
    // The items given are opened (their rows show what lies under them) or closed first.
    bool collect_again(const std::vector<qItem*>& open = {}, const std::vector<qItem*>& close = {});
    // The rows follow the links between their items (a Gantt sheet's link rows under their tasks), the
    // items given opened or closed first: in place where the collector can bring the link rows up to
    // date, the loaded rows above the first that changed staying as they are; else by collect_again.
    bool show_link_changes(const std::vector<qItem*>& open, const std::vector<qItem*>& close = {});
    // Whether the planner (or a tool) opened the item's row.
    bool item_opened(const qItem* item);
    // A collection that ran on the data-set worker finished: its rows replace those shown (the
    // selected item is kept). False when no new rows came.
    bool take_collected_rows();
    // While the collection runs: the rows it has placed so far are shown in its stead (the selected
    // item is kept where they hold it), until newer rows or the finished collection replace them.
    bool show_rows_so_far(std::shared_ptr<Data_set_index> rows);
    // The assistance engine's five-word update, as the sheet's frame hands it on. The loading refresh
    // (code 0, first value loading_refresh) of the collection this presentation runs shows the rows it
    // has placed so far, or all of them once it is done. Answers what it did (loading_*); an update for
    // another collection, or any other update, changes nothing.
    static constexpr long loading_refresh = 1;
    enum : int { loading_not_ours = 0, loading_rows_so_far = 1, loading_completed = 2 };
    int update_content(long code, long value1, long value2, h_target* target, int flag);
    // The sheet's frame is deactivated (its page hidden): where the view stands, with its active row, is
    // kept in the presentation (while the contract asks for it), so a renewal while inactive or at the
    // next activation brings the view back there.
    void deactivate();
    // Whether a change of the column's value can move its row: the column shows one of the keys the
    // rows are sorted by.
    bool column_is_sort_key(int column) const;
    // Whether the column's edit writes more than its own value: its destination is no plain assignment
    // of the typed value to what the column shows.
    bool column_writes_elsewhere(int column) const;
    // Collects the rows again in their sort order after their keys changed elsewhere, the current item
    // and the first row shown kept where they can be; false when the rows are not sorted.
    bool resort();

    // ---- search and item selection -----------------------------------------------------------------
    bool search_from_cursor(const std::string& text, int column, std::uint32_t flags = 0);
    bool search_next(const std::string& text, int column, std::uint32_t flags = 0);
    bool search_previous(const std::string& text, int column, std::uint32_t flags = 0);
    void select_item(qItem* item);
    // The item chosen elsewhere (a line of a chart): its row becomes the active one and is scrolled
    // into view, the selection staying where it was made. False when the sheet does not list the item
    // or its row is already the active one.
    bool follow_item(qItem* item);
    // The same for an entry of the index (a chart's pick found its row): false for an empty entry, or
    // one whose row is already the active one.
    bool make_entry_current(const tIndex_position& entry);

    // ---- selection and cursor ----------------------------------------------------------------------
    void click_cell(int column, std::int32_t row, bool add, std::uint32_t flags = 0);
    // Every entry from the anchor (the sheet's multiselection origin; an empty one becomes the
    // selected entry) to the row's, in index order.
    void extend_selection_to_cell(int column, std::int32_t row);
    // Extends the multiselection from its origin to the entry; its window row is found again, the row
    // given stands for an entry the window does not hold. With mode 5 the range starts at the previous
    // active cell (the sheet's selected entry), which becomes the origin.
    enum : int { extend_from_origin = 0, extend_from_active_cell = 5 };
    void extend_selection(const tIndex_position& entry, int mode, int column, std::int32_t row);
    // A right click: a row already in the selection keeps the whole selection.
    void click_cell_for_menu(int column, std::int32_t row);
    void move_cursor(int column, std::int32_t row);
    bool is_in_multiple_selection(std::int32_t row) const;
    // A click that keeps the selected entry in the selection: an entry the selection lost is selected
    // alone again before the click.
    void click_cell_keeping_focus(int column, std::int32_t row, bool add, std::uint32_t flags = 0);
    // The cell becomes the active one and the knob hears of its entry; the range anchor is let go and
    // nothing is selected.
    void move_cursor_to_cell(int column, std::int32_t row, std::int32_t knob_flag);
    // As move_cursor_to_cell, and the row's entry is selected: added to the selection when the caller
    // adds or the knob took it. With chosen columns the entry is selected for them, and a selected
    // entry clicked outside them leaves the selection.
    virtual void select_cell(int column, std::int32_t row, bool add);
    // Range flags: the active column follows too; the anchor is selected last and stays the focus; the
    // focus entry's row becomes the active row; the columns from the anchor's to the given one are
    // chosen.
    enum : std::uint32_t {
        range_column = 0x1,
        range_anchor_last = 0x2,
        range_focus_row = 0x4,
        range_columns = 0x8
    };
    // The range from the anchor to the row's entry, the anchor staying the focus and the columns
    // between chosen.
    void extend_range_to_cell(int column, std::int32_t row);
    // The range from the anchor to the row's entry, which becomes the focus.
    void select_range_to_cell(int column, std::int32_t row);
    // The values of the groups (at most the presentation's grouping levels) the entry lies in, top
    // down, joined by ";"; a click binds it to the script variable "choicepath" when not empty.
    std::string choice_path(const tIndex_position& entry) const;
    // The items whose entries carry the selected mark, in index order.
    std::vector<qItem*> selected_items() const;
    // Every shown entry joins the selection (one row only where the sheet takes one); the active row
    // stays where it is.
    void select_all_rows();
    // No entry stays selected; the active row stays where it is.
    void clear_row_selection();
    // The selection changed elsewhere (a chart's picks): the loaded rows take the marks of their
    // entries again and are drawn anew. The word is not read.
    void refresh_rows(std::uint32_t = 0);
    // The loaded rows first..last (window offsets) compute their cells again when they are next read;
    // answers the first row that will (-1: none). A presenter whose rows show values nothing computes
    // again overrides it to do nothing.
    virtual std::int32_t reevaluate_window_rows(std::int32_t first, std::int32_t last);
    // The shown entries from the first, in index order: collapsed subtrees and hidden rows are passed
    // over. The visitor answers false to stop.
    void for_each_shown_entry(const std::function<bool(const tIndex_position&)>& visit) const;
    // The value of a cell of any entry, loaded or not.
    variant value_of_entry(int column, const tIndex_position& entry) {
        return entry_cell_value(column, entry);
    }

    // ---- item changes --------------------------------------------------------------------------------
    // The kernel's item changes of the container reach the index and the loaded rows follow them.
    // False when the presenter is bound to no sheet.
    bool data_changed(Container_info* info, Item_move_message* messages) override;
    Recomputed last_recomputed() const override { return m_recomputed; }
    // A paste made these items: the next reconciliation selects them.
    void note_paste(const std::vector<qItem*>& items);
    // The scan mode of the item changes: 5 for a "VorelGantt" presentation, 1 for any other.
    std::uint16_t change_scan_mode();
    // What the change scan is told of the project's activity shapes: the data set's link index, a
    // flag byte, the id of the type "ActivityShape", the symbols of its "StartDate" and "EndDate" (-2
    // for a member that is not a property, -1 for a missing one) and the property numbers of its
    // "StartLoc" and "EndLoc".
    struct Activity_shape_descriptor {
        Tree_link_index* link_index = nullptr;
        std::uint8_t flags = 0;
        std::uint32_t type_id = 0;
        std::int32_t start_date_symbol = 0;
        std::int32_t end_date_symbol = 0;
        std::int32_t start_loc_property = 0;
        std::int32_t end_loc_property = 0;
        bool operator==(const Activity_shape_descriptor&) const = default;
    };
    // False, leaving the descriptor as it was, without a data set or where the project has no such
    // type.
    static bool read_activity_shape_descriptor(Activity_shape_descriptor& out, const iData_set* set);
    // Where a forced refresh will put the cursor: a new item of the changed containers, else (after a
    // moved item) the first row's item with the entry before the selected one to fall back on.
    void record_refresh_bookmark(Container_info* info, Item_move_message* messages);

    // ---- rows the worker delivered ------------------------------------------------------------------
    // The worker changed the index behind the loaded rows: entries it put after or before a row are
    // shown beside it as far as the room reaches, rows whose entries it took away go, and the window
    // is filled again. Records not yet complete wait for the next notification; word 0 does nothing.
    void on_index_set_changed(long unused, long notification) override;

    // ---- the table's commands ----------------------------------------------------------------------
    // Command words: the code in bits 24-31, Shift (extend the selection) 0x200, Ctrl 0x400.
    // Shift, Ctrl, and the move down that ends an edit with Enter.
    enum : std::uint32_t { option_extend_selection = 0x200, option_ctrl = 0x400, option_from_enter = 0x2000 };
    enum : std::uint32_t {
        nav_first_row = 0x01,
        nav_last_row = 0x02,
        nav_first_column = 0x03,
        nav_last_column = 0x04,
        nav_next_column = 0x05,
        nav_previous_column = 0x06,
        nav_up = 0x07,
        nav_down = 0x08,
        nav_page_up = 0x09,
        nav_page_down = 0x0A,
        nav_parent_row = 0x0B,
        nav_select_all = 0x11,
    };
    State state() const override;
    // The first call loads the rows; later ones follow the new room.
    void on_view_size_changed(std::int32_t column_extent, std::int32_t row_extent, std::int32_t header,
                              std::int32_t footer) override;
    // Moves the active cell, extends the selection and scrolls the rows as the command asks; false
    // when nothing moved.
    bool execute_navigation_command(std::uint32_t word) override;
    bool has_current_row() const override;
    // Down: the next row becomes active (Shift extends the selection where the sheet takes several
    // rows); on the window's last row the next entry is fetched from the data, except after Enter
    // (option_from_enter); at the data's end nothing moves. With the active entry outside the window
    // the window is made again around it. False when nothing moved.
    bool move_down(std::uint32_t options);
    // The move a data change asked for once its rows are shown (the follow-up codes of the
    // kernel's scan): 0x100 on to the next row of the active row's level after its subtree (the
    // window made again around it when that lies past the window), 0x200 down one row (fetching the
    // next entry on the window's last or last whole row), 0x400 open the active row and go into it
    // (or down when the view has no room left). False when nothing moved.
    bool follow_up_move(std::uint32_t code);
    // 0x21000000 expands and 0x22000000 collapses the active row; 0x23000000 and 0x24000000 the row
    // given (the active row when none is). True when the row opened or closed.
    enum : std::uint32_t {
        command_expand_active = 0x21000000,
        command_collapse_active = 0x22000000,
        command_expand_given = 0x23000000,
        command_collapse_given = 0x24000000
    };
    bool expand_row(std::uint32_t word) override { return run_expansion_command(word, -1, true); }
    bool collapse_row(std::uint32_t word) override { return run_expansion_command(word, -1, false); }
    bool expand_row(std::uint32_t word, std::int32_t row) { return run_expansion_command(word, row, true); }
    bool collapse_row(std::uint32_t word, std::int32_t row) {
        return run_expansion_command(word, row, false);
    }
    // What the kernel is asked for when a row's sub-rows are collected on the worker.
    static constexpr int subdata_depth = 50;
    // Sub-data jobs started so far.
    std::size_t subdata_jobs_started() const noexcept { return m_subdata_jobs; }
    // The insert command 0x41000000 (a new item after the active row; refused by "Disable F3" and
    // without a data source), 0x42000000 (a new sub-item) and the delete command 0x51000000 (refused
    // by "Disable delete" and without a data source). Both do nothing on a fixed contract or while the
    // control is disabled or hidden, and ignore other words; true unless the kernel refused.
    enum : std::uint32_t {
        command_new_item = 0x41000000,
        command_new_sub_item = 0x42000000,
        command_delete_item = 0x51000000
    };
    bool insert_row(std::uint32_t word) override;
    bool delete_rows(std::uint32_t word) override;
    bool row_commands_blocked() const noexcept;
    // The selected rows (else the active one) as tab-separated text, their items with it; a sheet
    // that keeps its own selection copies its focused row alone. False when nothing was copied.
    bool copy() override;
    // The program's items on the clipboard go beside the focused row's item, as the sheet's paste
    // destination finds it (nowhere without one), and become the selection; a clipboard of text
    // alone fills the cells instead: lines down the rows from the active cell, tabs across the
    // columns. False when nothing was pasted.
    bool paste() override;
    // The lookups a paste destination answers with (1 answered, 2 nothing to look in, 3 not found),
    // over the table's drawings by row type: a row's item goes into the result with its owner (the
    // item of its visible parent, else the item the current drawing shows) and the drawing its row
    // type shows in; a place without a row (no entry, below the rows) takes the drawing with the id,
    // while the sheet draws.
    int find_graphics_for_entry(std::uint32_t id, const tIndex_position& entry,
                                Clipboard_destination_info& result);
    int find_graphics_for_row(std::uint32_t id, std::int32_t column, std::int32_t row,
                              Clipboard_destination_info& result);
    int find_graphics_for_focused_row(std::uint32_t id, Clipboard_destination_info& result);
    int find_graphics_for_focused_item(std::uint32_t id, Clipboard_destination_info& result);
    // The focused item (null for none); the focused entry goes into `entry` when there is one.
    qItem* get_focused_item(tIndex_entry* entry = nullptr) const;
    // A drag from a sheet that keeps its own selection takes the focused item alone: it goes onto the
    // drag's items (false, and nothing added, without one).
    bool put_focused_item(std::vector<kernel::handle_t>& drag_items);
    // Before a drop: the items to select are emptied for the items the drop brings, and answered.
    std::vector<kernel::handle_t>* rewind_items_to_select();
    // After a drop: the items it brought become the selection at the next reconciliation.
    void increment_paste_counter(std::uint32_t) noexcept { ++m_paste_counter; }
    // Paste, fill and the other commands are refused while the control is disabled or hidden.
    bool is_control_disabled() const noexcept { return m_control_state != -1 && m_control_state != 0; }
    void clear_selection() override { clear_row_selection(); }
    std::string refusal() const override { return m_refusal; }
    // Whether a sort key was written since last asked: the rows are then collected again once the
    // writing is over (a pasted block goes into the rows it was pasted over first).
    bool take_resort() noexcept { return std::exchange(m_resort, false); }
    void toggle_check_cell(std::int32_t column, std::int32_t row) override;
    // A plain selection leaves the fill mode.
    void select_cell(std::int32_t column, std::int32_t row, bool extend, std::uint32_t flags) override;
    void notify_selection_changed() override;
    void extend_selection_to(std::int32_t column, std::int32_t row) override {
        clear_fill_columns();
        extend_selection_to_cell(column, row);
    }
    bool run_row_script(const std::string& script, qItem* context) override {
        return run_action_on_selected_entry(context, script);
    }
    // The active column stays where it is, so that further Alt+clicks choose from the same column;
    // the clicked row becomes the focused one, whose values the fill copies. Only where the sheet
    // selects several rows.
    bool choose_fill_range(std::int32_t column, std::int32_t row) override;
    void select_for_context(std::int32_t column, std::int32_t row) override;
    // The row selector: Ctrl adds the row to a multiple selection or takes it out, Shift selects from
    // the anchor, a plain click selects the row alone.
    void toggle_row_selection(std::int32_t column, std::int32_t row) override;
    void select_row_range(std::int32_t column, std::int32_t row, bool multiselect,
                          std::uint32_t flags) override;
    void select_single_row(std::int32_t column, std::int32_t row, std::uint32_t flags) override;
    // Checked again here: the cell may have turned read-only while the edit ran.
    bool set_cell_value(std::int32_t column, std::int32_t row, const variant& value) override;
    // Puts a value into the cell's sensor and has the sheet repaint (the cell, within a whole repaint).
    void put_cell_value(std::int32_t column, std::int32_t row, const variant& value);
    // The row bar's position (the row window's position word) and page (its end word less that), as the
    // sheet's table asks for them.
    std::int32_t get_row_bar_position() const noexcept { return get_scroll_position(); }
    std::int32_t get_row_bar_page() const noexcept { return get_scroll_page(); }
    std::int32_t row_bar_position() const override { return get_row_bar_position(); }
    std::int32_t row_bar_page() const override { return get_row_bar_page(); }
    // The list: a fixed list's values, or the collection's items by their display texts after a
    // "<none>" row when the column offers none. A fixed value goes into the cell as typed; an item is
    // assigned through the column's source (or its select action) when the choice is applied.
    bool fill_choices(std::int32_t column, std::int32_t row, Sheet_choice_request& request) override;
    void apply_choice(std::int32_t column, std::int32_t row, const Sheet_choice_request& request) override;
    // Combo_presenter: the drop-down list of a cell (column and row of the loaded window in `cell`). A
    // fixed list brings its table, whose chosen row's value goes into the cell; a list of items brings
    // their collection, the column's filter, columns, options and order texts and the current choice,
    // and the choice is applied through the column's source (or its select action). False when the
    // cell has no list.
    bool prepare(Open_combo_request& request, LONG cell[2]) override;
    // The choice made in the list prepared last; false when the model did not take it.
    bool accept(Open_combo_request& request) override;
    // The row of a table that a loaded row shows, when the sheet is a table; null otherwise.
    iData_row* table_row_at(std::int32_t row) const;
    // The item a GRAPHICS column's source expression is evaluated on (the holder's target); not owned.
    void set_target(qItem* target) noexcept { m_target = target; }
    // The sheet's operations run in the item it belongs to (its holder's target).
    qItem* operation_context() const override { return m_target; }
    // Each visible GRAPHICS column whose source gives an item asks for that item's drawing, the
    // manager named by the column's name expression over its template expression.
    std::vector<Graphics_cell_want> graphics_cells() override;
    bool has_graphics_source() const override { return m_sheet != nullptr && column_preset() != nullptr; }
    std::vector<std::uint16_t> shown_row_types() const override;
    // The item a drawing's source expression yields for the target item; null when it yields none or
    // fails.
    qItem* drawing_item(const std::string& source) const;
    // The tree commands of the sheet's menu; each answers whether it had rows to work on.
    enum class Tree_command {
        expand_all,
        collapse_all,
        expand_selection,
        collapse_selection,
        expand_all_to_level,
        expand_selection_to_level
    };
    bool run_tree_command(Tree_command command, int levels = 1);
    // The sheet's tree commands. The whole tree opens fully, closes, or opens to a level; the others
    // work below the focused row, or with a multiple selection below every selected row of the
    // shown rows. A level is asked of the user first: 0
    // when the user cancels. 1 otherwise.
    int expand_whole_tree();
    int collapse_whole_tree();
    int expand_all();
    int collapse_all();
    int expand_whole_tree_to_level();
    int expand_to_level();
    void expand_all_below_focused();
    void collapse_all_below_focused();
    int expand_focused_to_level();
    // How the level is asked: the holder shows its dialog and gives what the user entered, as text
    // or as a number; false when the user cancelled. Without one the level is 1.
    using Level_prompt = std::function<bool(variant& level)>;
    void set_level_prompt(Level_prompt prompt) { m_level_prompt = std::move(prompt); }
    // Walking back from the entry, the first shallower one is its parent; where the index skips
    // hidden entries, a hidden parent without a value of its own ends the walk (false, `parent` empty) and
    // one with a value passes the question on to its own parent. False too at the index's start.
    bool find_visible_parent(const tIndex_position& entry, tIndex_entry& parent) const;
    // The chart's selector picked the entry: its loaded row becomes the active one, selected alone,
    // in the column of the sheet's drawing. 0 for an empty entry, one not loaded, or no viewer.
    int activate_row_of_entry(const tIndex_position& entry);
    // The focused item alone goes to the clipboard; false without one.
    bool copy_focused_item();
    // The visible columns' captions, then every shown row, tab-separated, one line each.
    std::string sheet_as_text();
    // Copy, paste and the other clipboard paths are off for this presentation.
    bool is_clipboard_disabled() const override;

    // ---- row numbers -----------------------------------------------------------------------------------
    // A NUMBERING column shows each row's absolute number among the shown rows of the whole data set:
    // the number of the first loaded row (the layout's first-row number) plus the row's place in the
    // window. Where a refill cannot know it, the data-set worker counts it.
    enum : int { cell_type_numbering = 9 };
    enum : int { row_numbers_none = 0, row_numbers_from_hint = 1, row_numbers_from_start = 2 };
    // The refresh's check: 0 without a visible NUMBERING column; else 1 for code 257 of kind 3, and for
    // any other code 2 where the rows are collected as a tree, else 0.
    int get_row_number_check_mode(int kind, std::uint32_t code);
    bool has_visible_numbering_column() const;
    // The worker counts up to the entry; the answer comes back through the poster's animation step.
    void start_row_number_job(const tIndex_position& entry, int hint);
    // After an item change: with loaded rows and a visible numbering column, the worker counts the
    // first row's number again from the one the layout holds.
    void start_row_number_verification();
    // The animation job carrying one of the presenter's row-number jobs is at its step: that job is
    // completed. 0; a job the presenter does not know is left as it is.
    int animation_step(User_assistance::Animation_job& job) override;
    // The completion: the job is marked done unless it is not yet posted or counted.
    void complete_row_number_job(Row_number_job& job);
    // The absolute row of the first loaded row, from the job's counted entry; -1 when the job's entry no
    // longer leads to the window's first row.
    int window_row_number_of_job(const Row_number_job& job) const;
    // The layout's absolute number of the first loaded row.
    std::int32_t first_row_number() const noexcept;
    std::size_t running_row_number_jobs() const noexcept { return m_row_number_jobs.size(); }
    // The data set's row count as the last check found it (0 before any).
    int total_row_count() const noexcept { return m_total_rows; }

    // ---- readers ---------------------------------------------------------------------------------------
    iData_set_spreadsheet* sheet() const noexcept { return m_sheet; }
    tIndex_data_window* window() const noexcept { return m_window.get(); }
    Sensors_matrix* sensors() const noexcept { return m_matrix.get(); }
    Tree_data_index_set* active_set() const noexcept { return m_active_set; }
    Presentation_contract* contract() const noexcept { return m_contract; }
    Auto_data_collector* collector() const noexcept { return m_collector.get(); }
    Column_preset_definition* column_preset() const noexcept { return m_preset; }
    std::int32_t row_count() const noexcept;
    // The active row's window offset, -1 when the selected entry is not loaded.
    std::int32_t active_row() const noexcept;
    std::int32_t scroll_origin() const noexcept;
    std::int32_t row_room() const noexcept;
    // The item a window row shows; null for none.
    qItem* item_at(std::int32_t row) const;
    const Repaint& last_repaint() const noexcept { return m_repaint; }
    const std::string& last_error() const noexcept { return m_error; }
    std::int32_t get_row_height(const Tree_data_item& entry) const noexcept;
    static std::int32_t with_knob_height(const Tree_data_item& entry, std::int32_t own,
                                         std::int32_t wanted) noexcept;

    // ---- Sheet_presenter_hooks -------------------------------------------------------------------------
    void get_scroll_info(Sheet_update_context& context) override;
    std::uint32_t get_refresh_steps(Sheet_update_context& context) override;
    void run_refresh_steps(Sheet_update_context& context, std::uint32_t steps) override;
    bool post_refresh(Sheet_update_context& context, bool& at_once) override;
    // The table that shows the sheet holds the sheet's share of the program's selection; a sheet that
    // no table shows keeps it in its presenter.
    Multiselection_container* get_selection_container() override;
    Column_preset_definition* get_column_preset() override { return m_preset; }
    // The rows the data window holds; 0 without a data window.
    std::int32_t compute_window_state() override { return m_window ? m_window->count() : 0; }
    void bind_inserted_row(Sheet_update_context& context, std::int32_t offset,
                           const Tree_data_item& entry) override;
    User_assistance_interface* get_frame() override { return m_frame; }
    User_assistance_interface* get_update_target() override { return m_update_target; }
    // The focus entry leaves the selection with the rest of it: its mark goes too.
    void on_clear_selection() override;

    // The sensor of a loaded row's cell has a new value: the sheet shows it, and that cell is repainted.
    void update_cell_from_sensor(int column, std::int32_t row) override;
    // Told of each cell a sensor changed, after the sheet holds its new value.
    // What gives the sort callback its "Presentation" object: the view that shows the presenter sets
    // it. Without one the callback gets no object.
    void set_script_presentation(std::function<kernel::script::Value()> make) {
        m_scriptPresentation = std::move(make);
    }
    void set_cell_change_listener(std::function<void(int column, std::int32_t row)> listener) {
        m_cellChanged = std::move(listener);
    }

private:
    std::function<void(int, std::int32_t)> m_cellChanged;
    std::function<kernel::script::Value()> m_scriptPresentation;
    // The table's commands.
    std::int32_t step_column(std::int32_t from, int step) const;
    // The last row the room shows whole, at least the first.
    std::int32_t last_whole_row() const;
    // The cell (its row kept inside the window) becomes the active one; with extend the selection runs
    // from its origin to it.
    void set_active_cell(std::int32_t column, std::int32_t row, bool extend);
    // The active row moves by delta rows, kept inside the window, in the active column.
    void move_active_row(std::int32_t delta, bool extend);
    bool move_to_parent_row();
    // The navigation steps, each answering whether the active cell moved. Options carry Shift
    // (option_extend_selection).
    bool bring_focused_row_into_window();
    bool move_to_first_row(std::uint32_t options);
    bool move_to_last_row(std::uint32_t options);
    bool move_to_column(std::int32_t from, int step);
    // The active cell goes to the column on the row, the row shown whole.
    void move_to_column_on_row(int column, std::int32_t row);
    bool move_to_first_column();
    bool move_to_last_column();
    bool move_to_next_column(int n);
    bool move_to_previous_column(int n);
    bool move_up(std::uint32_t options);
    bool page(std::uint32_t options, bool up);
    std::vector<std::int32_t> visible_columns() const;
    std::string row_text(const std::vector<std::int32_t>& columns, const tIndex_position& entry);
    qItem* m_target = nullptr;
    Level_prompt m_level_prompt;
    // The entries the tree commands below the focus work on: the focused one, or with a multiple
    // selection the selected ones in row order.
    std::vector<tIndex_entry> tree_command_entries();
    // 0 opens everything below each of them, 1 closes it, 2 opens it to `levels`.
    int run_below_entries(int what, int levels);
    bool m_loaded = false;
    // The list the open drop-down shows, until its choice is applied.
    Combo_request m_combo;
    // Why the last edit or choice was refused; empty after one that was taken.
    std::string m_refusal;
    bool m_resort = false;
    struct Context;
    // The paging steps: the rows after the window's last one fill a page of the given size (0 for an
    // empty window or index, 1 when the window ends with the index's last entry or the page is full,
    // 3 when room is left below); the window's top row leaves.
    int refill_after_last_row(Context& c, std::int32_t width, std::int32_t height, std::uint32_t step_code);
    void drop_top_row(Context& c, bool adjust);
    // The window ends with the index's last shown entry (also when it is empty).
    bool window_ends_with_last_entry() const;
    // The active set's index held shared (kind 1) for one operation, and kept alive until the hold
    // ends: an update's at-once repaint may collect the rows again and replace the index meanwhile.
    struct Index_hold {
        explicit Index_hold(const Data_set_spreadsheet_presenter_with_sensors& presenter);
        std::shared_ptr<Data_set_index> rows; // goes after the guard
        std::optional<tIndex_guard<Tree_data_item>> guard;
    };
    // Before the collection is made again: the rows, the selected entry, the search and the anchors
    // stop pointing into the index it replaces.
    void let_go_of_index();
    // detach's work; the data set is emptied only when asked.
    void unbind(bool empty_data_set);
    // The rows shown from now on (any index; held when it is the data set's).
    void adopt_rows(Tree_data_index_set* rows);
    // After a collection the presenter ran: its rows are shown, and the indexes they replaced that no
    // reader holds any more are freed.
    void adopt_collected_rows();
    // Fills the rows again from the first one in a new index, with the item selected before selected
    // again where the index still holds it, and copies them to the sheet.
    void show_rows_from_first(qItem* selected_item);
    void compile_cell_expressions();
    const kernel::Sensor_expression& cell_expression(int column, int row_kind) const;
    std::string column_expression(int column, int row_kind, int id) const;
    // Window edits, done at once on the window and the matrix.
    void append_row(Context& c, const tIndex_position& entry);
    void prepend_row(Context& c, const tIndex_position& entry);
    // A kept row above the view comes back in front (kept): its row object as it was, bound again.
    void load_row(Context& c, const tIndex_position& entry, bool in_front, bool kept = false);
    // The rows wholly above the view, while more than count rows remain, are kept above the view: the
    // knob hears each go, its height leaves the content and the scrolled-out part, the active row
    // moves up by one.
    void hide_rows_above_view(Context& c, std::int32_t count);
    // The kept row above the view that holds the entry before the window's first row comes back; kept
    // rows whose entries went or moved are let go on the way. False when the entry is to be read anew.
    bool take_back_hidden_row(Context& c, const tIndex_position& prev);
    void insert_row_at(Context& c, std::int32_t offset, const tIndex_position& entry);
    void drop_first_row(Context& c);
    // The window's rows go one by one from the top, then the sheet's extents are reset.
    void drop_rows_from_top(Context& c);
    void drop_last_row(Context& c);
    void drop_all_rows(Context& c);
    void remove_row_at(Context& c, std::int32_t offset, std::uint32_t knob_flags = 1);
    // The data set whose index changes this presenter hears of.
    void observe_data_set(iData_set* set);
    void bind_row_sensors(std::int32_t row, const Tree_data_item& entry);
    // A group row's cells: its group's own value in a column that shows group names, and the
    // accumulated values of its group in the columns they are kept for. The column's value goes to
    // out; false when the column shows nothing for the group.
    bool group_cell_value(int column, const Tree_data_item& entry, variant& out) const;
    // The sensors of a loaded group row take what group_cell_value gives; true when a value changed.
    bool bind_group_sensors(std::int32_t row, const Tree_data_item& entry);
    std::int32_t rows_length(std::int32_t n) const;
    std::int32_t content_length() const;
    void set_origin(Context& c, std::int32_t origin);
    void fill_downward(Context& c);
    void fill_upward(Context& c);
    // The window emptied and holding only the entry's row; false (the window empty) when the entry
    // names no record.
    bool start_window_with(Context& c, const tIndex_position& entry);
    void fill_from_entry(Context& c, const tIndex_position& entry);
    // ---- the steps of an item change's reconciliation
    // A copy of the presentation's iteration instructions for the presenter's walks.
    Tree_data_iterator_instructions iterator_instructions() const;
    // Scan flags of reconcile_entry: the active entry is not followed (a paste selects afresh).
    enum : std::uint32_t { scan_active_not_followed = 0x1 };
    // The running row of the re-read shows the entry: a loaded row of the entry stays with its cells
    // as computed (the rows before it go), else the entry (a new one among them) gets a new row. The
    // selected entry's row is noted in the selection change, and made the active row while the
    // context asks for it; then the running row and the running extent move on. An entry whose item
    // the kernel deleted marks itself and its subtree gone; a gone entry's row leaves (the running
    // row stays) and the entry is marked removed.
    void reconcile_entry(Context& c, const tIndex_position& entry, std::uint32_t scan_flags);
    // The entry and the entries below it in the tree are marked gone from the view.
    static void mark_subtree_gone(const tIndex_position& entry);
    // The rows re-read from the entry along the index, as many as the window held and the room shows;
    // collapsed entries keep the rows below them hidden. The rows the walk did not reach go.
    void reread_window(Context& c, const tIndex_position& from, std::uint32_t scan_flags);
    // The window of an empty sheet filled from the first entry; the cursor on its first row when the
    // change added an entry or moved the cursor.
    void reconcile_empty_window(std::uint32_t change);
    // No row was left: the window starts again at the entry to focus (the next shown one after an
    // entry that shows no row), which becomes the cursor's. False, the window empty and nothing
    // selected, without such an entry.
    bool start_from_focus(Context& c, const tIndex_position& focus);
    // n rows were loaded before the first row or after the last one: their icons are read, and when
    // the active entry was one of the rows loaded (the context keeps its rank among them) its row
    // becomes the pending active row, unless the context keeps the active row in place.
    void on_rows_added_on_top(Context& c, std::int32_t n);
    void on_rows_added_at_bottom(Context& c, std::int32_t n);
    void activate_added_row(Context& c, bool at_bottom, std::int32_t n);
    // The loaded rows first..last (absolute row numbers) compute their cells again and read their icons
    // again; the rows after them hear that they moved by the height the change made (none for 0).
    void refresh_row_range(Context& c, std::int32_t first, std::int32_t last, std::int32_t height_change = 0);
    // The first row goes while more than n rows are loaded.
    void trim_rows(Context& c, std::int32_t n);
    // No row is loaded any more, and nothing is scrolled or measured.
    void clear_window(Context& c);
    // An entry the change added (bit value 2 or 4 of the change byte) whose row the window holds
    // becomes the cursor's; true when its row lies outside the window (it is selected afterwards).
    bool select_added_entry(std::uint8_t change, Context& c, const tIndex_position& entry);
    // The cursor after entries went (0x100, 0x200, 0x400): onto the entry the scan names, or nowhere.
    void apply_cursor_code(std::uint32_t code, Context& c, const tIndex_position& focus);
    // The entry is the active one at the window row (outside the window for -1), as a step set it.
    void set_active_entry(Context& c, const tIndex_position& entry, std::int32_t row);
    // The entry is the sheet's selected one; its window row the active one unless it is -1.
    void select_index_entry(Context& c, const tIndex_position& entry, std::int32_t row);
    // While it lives, the items to select after a paste carry the calling kernel thread's focus mark
    // (-5), by which the walk over the rows knows them; unmark takes it off again.
    class Items_to_select_marker {
    public:
        explicit Items_to_select_marker(const std::vector<kernel::handle_t>& items);
        ~Items_to_select_marker() { unmark(); }
        Items_to_select_marker(const Items_to_select_marker&) = delete;
        Items_to_select_marker& operator=(const Items_to_select_marker&) = delete;
        void unmark();

    private:
        const std::vector<kernel::handle_t>* m_items;
    };
    // A marked entry's item is focused into the selection: true; false for an entry that went or an
    // item without the mark.
    bool refocus_marked_entry(Context& c, const tIndex_position& entry);
    // After a paste: the entries of the pasted items are selected, the first in index order the
    // selected entry (the cursor's where its row is loaded); true when one was found.
    bool reselect_pasted_items(Context& c);
    // Where the rows fill again from after the index changed under them: the first loaded row's entry
    // where it still shows; past it where that entry itself no longer shows; the row it lies folded
    // under where a row above it closed; the first shown entry where none is loaded.
    bool refill_anchor(tIndex_entry& anchor) const;
    // The rows filled again from the anchor, the first as far scrolled in as before where it is that high.
    void refill_from(Context& c, const tIndex_position& anchor);
    void trim_below(Context& c, bool keep_first = true);
    // The loaded rows from `from` (at least 1) on become the shown entries that follow the row before
    // it again after the index changed: rows of entries that went or no longer show leave, rows of
    // new entries come in between, and the rows that stay keep their sensors and bars.
    void follow_shown_entries(Context& c, std::int32_t from);
    void anchor_on_entry(Context& c, const tIndex_position& entry);
    // The window filled again so that the entry keeps the row it had (the top row when it had none).
    void place_window_keeping_position(Context& c, const tIndex_position& entry);
    // The entry lookups of the refresh's anchoring. Each walks forward from the position (its own entry
    // first) and, on success, moves the position to the entry found; otherwise it answers false and the
    // position stays. Text: the first entry whose cell in the column matches the upper-cased text as
    // the incremental search compares it. Item: the first entry of the item (collapsed subtrees passed
    // over). Path: the entry a saved tree path leads to, each key inside the subtree of the one before.
    bool find_text_entry(qThread* thread, const std::string& upper_text, int column, tIndex_entry& position);
    bool find_item_entry(long, qItem* item, tIndex_entry& position) const;
    // The first entry of the index as the iteration mode takes it: false when the set is empty, the
    // walk stands on no entry, or the mode refuses the entry it stands on.
    bool first_accepted_entry(tIndex_entry& out);
    // The iteration instructions' option "hide empty group entries".
    bool hides_empty_groups() const noexcept;
    void make_row_visible(Context& c, std::int32_t row, bool hide_above = false);
    // The row's height and the layout's row statistics; the old height.
    std::int32_t change_row_height(Context& c, Data_window_row& r, std::int32_t height);
    // Rows drop below a grown row or fill in under a shrunk one.
    void follow_row_height(Context& c, std::int32_t h, std::int32_t h0);
    bool change_column_width(Context& c, int column, std::int32_t width);
    void exchange_columns(int a, int b);
    // The frozen and right-margin widths from the column preset.
    void take_column_zones(Context& c);
    static Column_preset_definition* find_column_preset(Presentation_header& header);
    // The presentation the preset signature names, made in the project when the library has none;
    // null without a signature.
    Presentation_header* signature_presentation() const;
    Spreadsheet_table_interface* column_listener() const;
    void set_right_margin(Context& c, std::int32_t wanted);
    // Rows are loaded into new room and dropped below a smaller one.
    void follow_room(Context& c);
    void run_sort_callback(int column, int direction);
    void bind_choice_path(const tIndex_position& entry);
    std::int32_t scroll_rows_by(std::int32_t d);
    // What a scroll answers: a negative scroll origin as it is; else, when one row holds the whole
    // content, the part of it the room does not show (at least 0); else 0.
    std::int32_t hidden_part_of_lone_row(Context& c) const;
    // The selected entry of the context shown: row 0 at the top, the last row at the bottom, an entry
    // outside the window made its top (before it) or bottom row (after it). False without rows or a
    // selected entry.
    bool bring_selection_into_view(Context& c, long = 0);
    // After an item change, with flag 2 or 4: the entry's row shows whole (the first row from the
    // room's top, the last to its bottom) and is the active one. True when the window holds no row
    // of the entry (the caller fills it around the entry); false otherwise, also without the flags or
    // for an entry that shows no row.
    enum : std::uint32_t { keep_visible_scroll = 0x2, keep_visible_follow = 0x4 };
    bool keep_entry_visible(std::uint32_t flags, Context& c, const tIndex_position& entry);
    // The window made again around the selected entry, unless it is a group the presentation hides.
    void anchor_on_selected_entry(Context& c);
    std::int32_t scroll_rows_to(std::int32_t p);
    // The active row follows the sheet's selected entry.
    void place_active_row(Context& c);
    void select_row(Context& c, std::int32_t row, bool add, bool keep = false);
    // Every entry from the anchor to the entry in index order is selected, as the range flags say.
    // The range from the anchor to the cell's row (extend_range_to_cell, select_range_to_cell).
    void range_to_cell(int column, std::int32_t row, std::uint32_t flags);
    void select_range_to(const tIndex_position& entry, Context& c, std::uint32_t flags, int column,
                         std::int32_t row);
    // An empty (or stale) multiselection origin of the sheet becomes its selected entry, or the
    // fallback when the sheet has none; true when it was empty.
    // Makes the row (clamped into the window) the cursor's and the sheet's selected entry in the column,
    // the row shown; `at_entry` (context, entry) acts on the entry before the window goes to the sheet.
    template <class F> void put_cursor_on_cell(int column, std::int32_t row, F&& at_entry);
    // With the worker's entries held and the row clamped into the window, `then` (row, its record) runs
    // for a row the window has; nothing without a sheet or rows.
    template <class F> void at_cell_row(std::int32_t row, F&& then);
    bool take_anchor(const tIndex_position& fallback);
    int m_anchor_column = 0; // the column of the range anchor
    // The row the planner just chose (a click, a cursor key) is told apart from the ones the sheet
    // activates by itself, for the views that follow the sheet.
    void note_planner_choice();
    // The cells of the loaded rows from `from` on go to the sheet, which keeps no rows past them.
    void copy_window_to_sheet(std::int32_t from = 0);
    // The items are recorded opened or closed in the presentation's lookup; the lookup (null: none).
    CE_Lookup* record_expansion(const std::vector<qItem*>& open, const std::vector<qItem*>& close);
    // The rows filled again from the first loaded one after an edit of the index; the row made (when
    // there is one) is selected, else the active row is kept in view.
    void refill_after_index_edit(const tIndex_entry& made);
    void refill_after_index_edit(Context& c, const tIndex_entry& made);
    // The item commands the keys and the commands run in their update context; 1 when done, the
    // reason in m_error.
    // The new item of F3 and the insert command: after the active entry (when the window has rows and
    // one is selected) or into the empty index, by the frame's new-item expression or else by what the
    // data set says an entry there holds (its collection and class). `after` names the active entry
    // (empty: none).
    std::uint32_t create_item_for_command(Context& c, tIndex_entry& after, tIndex_entry& made);
    // The expression's item after the entry (with create_and_insert right after it and its rows, else
    // where the data set's order puts it), or into the empty index without an entry.
    static constexpr std::uint32_t create_and_insert = 0x1;
    std::uint32_t create_item_from_expression(const std::string& text, std::uint32_t flags,
                                              const tIndex_position& after, tIndex_entry& made);
    // An item of the collection and class the data set names for an entry there (kinds 4 and 5 only).
    std::uint32_t create_item_by_specification(const tIndex_position& after, tIndex_entry& made);
    // The new item shown after the active row's visible rows, and made the active row.
    std::uint32_t create_item_after_active(Context& c);
    // The first item of an empty sheet: its row appended, measured and made row 0, the active one.
    std::uint32_t create_first_item(Context& c);
    // A new sub-item of the active entry, which opens first when it is collapsed; its row shows
    // directly under the active row and becomes the active one.
    std::uint32_t create_sub_item(Context& c, const std::string& text);
    // The new row is no longer pending, and the sets the creation replaced go.
    void after_item_created(tIndex_entry& made);
    // The new entry's row after the `after` entry's row (with show_after_subtree after its visible
    // subtree), the rows pushed below the view dropped, the new row wholly in view and active. Where
    // it would fall below a full window, or where the index holds it apart from that place, the window
    // is made again around the entry. 0 when `after` has no row.
    static constexpr std::uint32_t show_after_subtree = 0x1;
    std::uint32_t show_new_entry(Context& c, const tIndex_position& after, const tIndex_position& made,
                                 std::uint32_t mode);
    // The entries after it with a deeper level, the children of collapsed entries passed over.
    std::int32_t count_visible_descendants(const tIndex_position& entry) const;
    // The entry is the shown entry next after window row t - 1 (t in 1 .. row count).
    bool follows_in_window(std::int32_t t, const tIndex_position& entry) const;
    // The new entry's row (the window made around it when it has none) becomes the selected, active row.
    void take_new_row(Context& c, const tIndex_position& made, std::int32_t row);
    // The rows move up so that the last row ends at the view's bottom; the first rows wholly above the
    // view then go while two or more remain, the active row moving up with them.
    void scroll_back_by_overscroll(Context& c);
    bool run_expansion_command(std::uint32_t word, std::int32_t row, bool expand);
    // The window row opens: the collector shows its children (the worker collects them when they never
    // were), the presentation's lookup keeps the choice, and the children's rows come in below it while
    // the rows before each end inside the view; the rows pushed wholly below the view go.
    bool expand_at_row(Context& c, std::int32_t row);
    // The item of a window row, its entry in `at`; null (and `at` untouched) for a row without one.
    Tree_data_item* row_item(std::int32_t row, tIndex_entry& at);
    // Selects the entries from `at` through `to`, stepping backwards or forwards, `to` last (the focus);
    // `at` is left where the walk stopped.
    void select_entries_through(Context& c, tIndex_entry& at, const tIndex_entry& to, bool backwards);
    // The window row closes: the rows after it that lie deeper go, and the window fills up from the
    // entries after its subtree.
    bool collapse_at_row(Context& c, std::int32_t row);
    // The entry's children were never collected and the sheet has a data source: a job must bring them.
    bool needs_subdata_collection(const tIndex_position& entry) const;
    bool start_subdata_job(const tIndex_position& entry);
    // The item's row waited for its sub-rows from a job: true once (the wait ends).
    bool waits_for_subdata(kernel::handle_t item);
    // A row that asks to be read again is re-read and the knob told.
    void refresh_row_if_asked(Context& c, std::int32_t row);
    // The entry's row shows its cells afresh (no longer waiting to be refreshed) and the knob hears
    // of it.
    void refresh_entry_row(Context& c, std::int32_t row, const tIndex_position& entry, std::uint32_t flags);
    Presentation_tree_expander expander_of_presenter() const;
    // The choice is kept in the presentation's expansion lookup (not for an entry kept out of it); an
    // emptied lookup goes.
    void set_entry_expanded(const Tree_data_item& entry, bool expanded);
    // A row a command put into the window has its height counted into the layout's row statistics,
    // once per item.
    void count_row_height(Context& c, std::int32_t row, bool counted_before);
    std::vector<kernel::handle_t> m_subdata_waits;
    std::size_t m_subdata_jobs = 0;
    // The selected entry's item deleted, by the frame's delete expression or the data set's rule;
    // nothing for a group's row or a row without an item.
    std::uint32_t delete_item(Context& c);
    void copy_cell_to_sheet(int column, std::int32_t row);
    variant cell_value(int column, std::int32_t row);
    variant entry_cell_value(int column, const tIndex_position& entry);
    bool cell_matches(const variant& value, const std::string& upper_text) const;
    // What the incremental search compares for an entry, loaded or not: the cell of the column for a row
    // of an item (its cell expression for the row's kind); a group or a row without an item never
    // matches.
    bool entry_matches(int column, const tIndex_position& entry, const std::string& upper_text);
    // The downward search; `next` starts the index part past the last loaded row (or the selected entry).
    bool search_down(const std::string& text, int column, std::uint32_t flags, bool next);
    void show_found_row(Context& c, std::int32_t row);
    void show_found_entry(Context& c, const tIndex_position& entry);
    // A new search forgets the last found entry; false (forgetting nothing) without an active set, and
    // false where there is no row to search.
    bool start_search();
    // A walk that stopped before the end shows its entry; otherwise the result as show_search_result.
    void show_search_end(Context& c, const tIndex_position& at, bool found, bool before_the_end,
                         std::uint32_t flags);
    // The row or entry found shown, or with `search_clear` the selection cleared when none was found.
    void show_search_result(Context& c, const tIndex_position& at, bool found, std::uint32_t flags);
    // The last shown entry of the index; false when none.
    bool last_valid(tIndex_entry& out) const;

    // Walks over shown entries: collapsed subtrees and hidden entries are passed over.
    bool next_valid(const tIndex_position& from, tIndex_entry& out) const;
    bool prev_valid(const tIndex_position& from, tIndex_entry& out) const;
    // The entry itself when it has a row in the sheet (no closed row above it, not filtered out, its
    // item not gone), else the nearest one that has, looked for after it (forward) or before it.
    bool nearest_shown(const tIndex_position& from, bool forward, tIndex_entry& out) const;
    bool first_valid(tIndex_entry& out) const;
    bool entry_at_or_after_row(int row, tIndex_entry& out) const;
    std::int32_t find_row_of_entry(const tIndex_position& entry) const;

public:
    // The offset of the filled row that shows the entry; -1 when no loaded row does.
    static std::int32_t find_window_row(const tIndex_data_window& window, const tIndex_position& entry);

private:
    bool find_item_entry(qItem* item, tIndex_entry& out) const;
    // Collects the rows afresh and fills the window from the first item's row (else the first row),
    // the selected item's row selected again; false when the collection fails.
    bool collect_and_show(const Collector_context& context, qItem* first_item, qItem* selected_item);
    // The key a tree path keeps for an entry; false for a group without a value of its own.
    bool path_key(const Tree_data_item& entry, CE_Lookup_key& key) const;
    bool find_path_entry(qThread* thread, const Tree_path_component& path, tIndex_entry& position) const;
    // The entry's parents, nearest first, while the visitor answers true.
    void for_each_parent(const tIndex_position& entry,
                         const std::function<bool(const Tree_data_item&)>& visit) const;

    bool run_script(qItem* self, const std::string& text, const variant* user_input, variant* result,
                    bool statements, qItem* choice = nullptr, qItem* target = nullptr);
    // The elements of the collection the text gives; false when it gives none.
    // False when the text fails or gives no collection; `value` then holds what it gave, if anything.
    bool evaluate_list(qItem* self, const std::string& text, std::vector<variant>& out,
                       variant* value = nullptr, qCollection** collection = nullptr);
    // Whether the combo's filter keeps the element for the request's row item.
    bool passes_combo_filter(const Combo_request& request, qItem* element);
    Data_window_row* row_record(std::int32_t row) const;
    // A cell's state and a committed input for an entry, loaded or not.
    int entry_cell_state(int column, const Tree_data_item* entry);
    bool commit_cell_input(int column, const Tree_data_item& entry, qItem* item, const variant& value);

    // Row numbers: the check of a refill, synchronously with the contract's synchronous-collection flag.
    void verify_row_numbers(Context& c, const tIndex_position& entry, int hint);
    void verify_row_numbers_now(Context& c, const tIndex_position& entry, int hint);
    // The job is this presenter's, marked started, and posted for the assistance animator (false when nothing
    // would step it).
    bool register_job(const ipointer<Row_number_job>& job);
    // A counted reference to the job joins the list.
    static void append_job(std::vector<ipointer<Row_number_job>>& list, const ipointer<Row_number_job>& job) {
        list.push_back(job);
    }
    // Step 3 of a completion: the answer goes into the context.
    void take_row_number(Context& c, Row_number_job& job);
    void mark_numbering_columns(Context& c);
    // The window starts again with the entry's row at the view's bottom, the rows before it above.
    void restart_window_at(Context& c, const tIndex_position& entry);
    // The first-row number a rebuilt window starts with until the worker's count comes.
    void note_window_start(Context& c);
    // The check after a command rebuilt the window (paging, the last row, a long scroll).
    void check_row_numbers_after_rebuild();
    // The jobs stop pointing into the rows (and, with `orphan`, at this presenter).
    void let_go_of_row_number_jobs(bool orphan);
    bool collected_as_tree();
    // Jobs counted at once (no animation queue runs) whose answer waits for the open update to end.
    void complete_counted_row_number_jobs();
    // When the outermost update ended: the check of a window filled afresh, then the counted answers.
    void after_update();
    struct Refresh_scope {
        explicit Refresh_scope(bool& flag) : flag(flag) { flag = true; }
        ~Refresh_scope() { flag = false; }
        Refresh_scope(const Refresh_scope&) = delete;
        Refresh_scope& operator=(const Refresh_scope&) = delete;
        bool& flag;
    };
    bool m_refreshing = false;
    std::vector<ipointer<Row_number_job>> m_row_number_jobs;
    std::vector<ipointer<Row_number_job>> m_counted_row_number_jobs;
    int m_open_contexts = 0;
    bool m_window_rebuilt = false;
    int m_total_rows = 0;
    std::size_t m_row_number_checks = 0; // jobs started so far
    // The window ends with the last shown entry at the view's bottom.
    void show_last_rows();

    // Leaves the save handler's list on the main kernel thread.
    void leave_save_handler();
    Projector_interface* m_projector = nullptr;
    iData_set_spreadsheet* m_sheet = nullptr;
    ipointer<Sensors_matrix> m_matrix;
    ipointer<tIndex_data_window> m_window;
    // Not counted: the contract holds the sheet, which holds this presenter.
    Presentation_contract* m_contract = nullptr;
    Tree_data_index_set* m_active_set = nullptr;
    bool m_tree_preview = false;
    Word_pair_b_array m_tree_preview_masks{3};
    // The rows the last tree preview was made of, and their change stamp then (compared only).
    const Tree_data_index_set* m_preview_rows = nullptr;
    std::uint64_t m_preview_stamp = 0;
    // The data set's index that m_active_set names, held: a collection that replaces it (a sort, a
    // link drawn, another view of the same rows) frees it only once this presenter took the new rows.
    std::shared_ptr<Data_set_index> m_rows_held;
    // The rows a running collection handed out, while they are shown (m_active_set is then this).
    std::shared_ptr<Data_set_index> m_rows_so_far;
    Column_preset_definition* m_preset = nullptr;
    ipointer<Auto_data_collector> m_collector;
    Data_container* m_container = nullptr;
    User_assistance_interface* m_frame = nullptr;
    User_assistance_interface* m_update_target = nullptr;
    Sheet_refresh_steps* m_refresh_steps = nullptr;
    Sheet_action_holder* m_action_holder = nullptr; // not owned
    ipointer<iData_set> m_observed_set;             // held, so that the presenter can always take itself out
    // The cell expressions: the row kinds that have expressions of their own (the first kind first) x
    // columns, the kind at m_expression_kinds[k] of column c at k * columns + c. Kinds of no column
    // show the first kind's.
    std::vector<kernel::Sensor_expression> m_expressions;
    std::vector<int> m_expression_kinds;
    int m_expression_rows = 0;
    int m_expression_columns = 0;
    Switches m_switches;
    ipointer<iData_set> m_data_set;
    Preset_signature_id m_preset_signature_id;
    Preset_signature_string m_preset_signature_name;
    const void* m_preset_signature = nullptr;
    std::uint8_t m_path_memory_on = 1;
    std::uint8_t m_iteration_flag = 1;
    std::int32_t m_iteration_level = 0;
    const Iteration_instructions* m_iteration_instructions = nullptr; // the contract's, set when bound
    Collection_sensor_registration m_collection_sensor;
    std::vector<Pending_job> m_pending_jobs;
    int m_control_state = -1;
    int m_fill_first = -1, m_fill_last = -1;
    int m_interaction_level = 0;
    int m_paste_counter = 0;
    int m_remembered_count = 0;
    int m_reconciled_pastes = 0;
    std::vector<kernel::handle_t> m_items_to_select;
    Repaint m_repaint;
    Recomputed m_recomputed;
    std::string m_error;
    std::string m_signature;        // the presentation's name, or its number
    std::string m_source_type_name; // the type the presentation collects
    std::string m_options_source;   // the presentation's options-source text
};
