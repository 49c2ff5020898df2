// What one view presents: the saved presentation (by number or by text), the source, the view area,
// margins, flags and pending requests, and the cache of everything a Presentation_resolver finds or
// makes for it. Views and presenters hold it counted; every read goes through a resolver.
#pragma once

#include "presentation/Gantt_grouping_criterions.h"
#include "presentation/Spreadsheet_manipulator_knob.h"

#include "vqkernel/dataset/data_set.h"
#include "vqkernel/dataset/data_set_spreadsheet.h"
#include "vqkernel/kernel_handles.h"
#include "vqkernel/presentation/Presentation_library.h"
#include "vqkernel/presentation/source_descriptor.h"
#include "vqkernel/presentation/tree_definition.h"

#include "vqcore/counted_ptr.h"
#include "vqcore/h_ptr.h"
#include "vqcore/variant.h"
#include "vqcore/vq_string.h"
#include "win32/win32_types.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class Auto_collector_instructions;
class Auto_data_collector;
class CE_Lookup;
class Column_preset_definition;
class Data_set_job_listener;
class Data_set_worker_job;
class General_spreadsheet_presentation_settings;
class Grid_rows_attributes;
class Id_presentation_filter;
class Sheet_graphics_cells;
class Tool_action_observer;
class Spreadsheet_manipulator_knob;
class Tree_path_component;
class iData_accumulator;
class iData_set_spreadsheet;
class qCollection;
class qItem;
class qType;

// Eight 32-bit words addressed by a flag constant whose low three bits name the word. Setting ORs the
// whole constant (its word bits too), clearing ANDs its complement; a flag tests as set when any of its
// bits above the low three is set in its word.
class Flag_words {
public:
    static constexpr int word_of(std::uint32_t flag) noexcept { return static_cast<int>(flag & 7u); }

    bool test(std::uint32_t flag) const noexcept { return (m_words[word_of(flag)] & flag & ~7u) != 0; }
    void set(std::uint32_t flag, bool on = true) noexcept {
        std::uint32_t& w = m_words[word_of(flag)];
        w = on ? (w | flag) : (w & ~flag);
    }
    std::uint32_t word(int i) const noexcept { return m_words[static_cast<std::size_t>(i & 7)]; }
    std::uint32_t& word(int i) noexcept { return m_words[static_cast<std::size_t>(i & 7)]; }
    void clear_word(int i) noexcept { m_words[static_cast<std::size_t>(i & 7)] = 0; }

private:
    std::array<std::uint32_t, 8> m_words{};
};

// Request flags.
enum : std::uint32_t {
    request_combo_list = 0x11,
    request_combo_preset_option = 0x21,
    request_none_row = 0x10001,
    request_refresh_tree_path = 0x101,
    request_refresh_select_text = 0x201,
    request_refresh_select_item = 0x401,
    request_refresh_select_nothing = 0x801,
    request_select_fallback_to_sheet = 0x1000001,
    request_select_second_item = 0x2000001,
    request_measure = 0x1001,
    request_named_instructions = 0x13,
    request_named_column_preset = 0x23,
    request_named_settings = 0x43,
    request_rebuild_column_preset = 0x83,
    // The rows' tree lines are kept as a tree preview (the presentation shows a tree column).
    request_tree_preview = 0x100,
};

// State flags.
enum : std::uint32_t {
    state_ce_lookup_looked_up = 0x40,
    state_auto_expand_cached = 0x100,
    state_tree_path_looked_up = 0x200,
    state_collection_started = 0x1000,
    state_tree_path_key_built = 0x2000,
    state_ce_lookup_key_built = 0x4000,
    state_numbering_column_cached = 0x8000,
    state_orientation_cached = 0x41,
    state_orientation_explicit = 0x81,
    state_drawing_mask_explicit_a = 0x20001,
    state_drawing_mask_explicit_b = 0x200001,
    state_drawing_switch_a_done = 0x40001,
    state_drawing_switch_b_done = 0x100001,
    state_role_columns_scanned = 0x80001,
    state_floating_right_margin_cached = 0x400001,
    state_extension_class_cached = 0x12,
    state_extension_class_explicit = 0x22,
    state_presentation_name_in_use = 0x42,
    state_knob_resolved = 0x102,
    state_named_presentation_looked_up = 0x202,
    state_options_source_cached = 0x402,
    state_ribbon_label_cached = 0x802,
    state_save_scroll_position_cached = 0x400002,
    state_mirrored_option_cached = 0x400003,
    state_mirrored_option_explicit = 0x400004,
    state_second_option_cached = 0x400005,
    state_condition_evaluated = 0x400006,
    // Words 6 and 7 are the program's own: caches the table above has no flag for.
    state_element_type_cached = 0x100007,
};

// Source kinds a contract resolves to; any other value means not yet resolved.
enum : std::uint16_t { contract_source_kind_none = 1000 };

// The key of a saved tree path or an expand/collapse lookup: the source descriptor and a type id.
struct Contract_component_key {
    Source_descriptor descriptor;
    std::uint32_t type_id = 0;
};

// The record a tree-data iteration reads: built once from the collector instructions.
struct Iteration_instructions {
    enum : std::uint16_t { flag_built = 0x1 };
    enum : std::uint32_t { option_hide_empty_groups = 0x2, option_registered_with_provider = 0x10 };
    std::uint16_t flags = 0;
    std::uint16_t word = 0;
    std::uint32_t options = 0;
    const Auto_collector_instructions* tree_part = nullptr;
    qType* row_type = nullptr;
};

// The parameters a contract hands to its presenter's layout step: the four margins (header and footer
// along the row axis, frozen width, right-margin width), then what the presenter writes on each refresh
// and the frame sets.
struct Contract_layout_parameters {
    std::array<std::int32_t, 4> margins{};
    std::array<std::int32_t, 2> spare{};
    std::int32_t orientation_word = 0; // the sheet orientation in the low 16 bits
    std::int32_t layout_option = 0;    // copy of the contract's layout option
    std::int32_t layout_word = 0;      // set by the spreadsheet frame
    std::uint8_t floating_right_margin = 0;
    std::uint8_t layout_byte = 0;
    std::uint8_t footer_relative = 0; // the footer size counts in ten-thousandths of the client height
    std::uint8_t spare_byte = 0;
    std::int32_t custom_row_height = 0;
};

// The kernel's container of a collected tree (vqkernel/dataset/data_container.h): it registers the
// collector's container with an accumulator owner (a chart that sums the rows a sheet shows). Counted
// by its owner, not by the contract.
class Tree_data_container;
class User_assistance_interface;

// The counted base of a contract: an h_target of its own kind that adds nothing but its destructor.
class Presentation_tech_params : public h_target {
public:
    Presentation_tech_params() = default;
    ~Presentation_tech_params() override;

protected:
    Presentation_tech_params(const Presentation_tech_params&) = default;
};

class Presentation_contract : public Presentation_tech_params {
public:
    Presentation_contract();
    ~Presentation_contract() override;
    Presentation_contract& operator=(const Presentation_contract&) = delete;

    // Setters: each takes effect at once and resolves nothing.
    void set_source(const variant& source);
    // A collection is held by its checked handle: a collection gone since reads as no source.
    void set_source_collection(qCollection* collection);
    // The source value of a presentation whose rows come from the collection it is held to: the value
    // (what its owner's source expression gives) is replaced, the collection stays the source.
    void set_source_value(const variant& value);
    void set_presentation_id(std::int32_t id) noexcept { m_nPresentationId = id; }
    void set_knob_parameter_text(const vq_string& text) { m_strSignature = text; }
    void set_source_kind(std::uint16_t kind) noexcept { m_nSourceKind = kind; }
    void set_source_descriptor(const Source_descriptor& d) noexcept { m_descriptor = d; }
    // A copy of the tree's descriptor.
    void set_source_descriptor(const iTree_definition& tree) noexcept {
        m_descriptor = tree.get_source_descriptor();
    }
    // The tree becomes the source: its root (the source value), its kind and a copy of its
    // descriptor; its type is the source type.
    void set_source_tree(const iTree_definition& tree);
    void set_collector_instructions(Auto_collector_instructions* c) noexcept { m_pInstructions = c; }
    void set_spare_text(const vq_string& text, long = 0, long = 0) { m_strSpare = text; }
    void set_view_rect(const std::array<std::int32_t, 4>& rect) noexcept { m_viewRect = rect; }
    // The object that shows the presentation and takes its content updates, its window and the logical
    // view rectangle; whoever sets it clears it before the object goes.
    void set_view_area(User_assistance_interface* object, HWND window,
                       const std::array<std::int32_t, 4>& rect) noexcept;
    HWND get_window() const noexcept { return m_hWindow; }
    void set_spare_long(std::int32_t v) noexcept { m_nSpareLong = v; }
    void set_knob_parameter_value(std::int32_t v) noexcept { m_nKnobParameter = v; }
    // The view option: the table that shows the presentation (kept, not owned).
    void set_view_option(void* table) noexcept { m_pTable = table; }
    void* get_view_option() const noexcept { return m_pTable; }
    void set_data_sheet(iData_set_spreadsheet* sheet);
    void set_presenter(void* presenter) noexcept { m_pPresenter = presenter; }
    void set_index_set_observer(const void* observer) noexcept { m_pIndexSetObserver = observer; }
    // The owner word (kept, and passed on to the attached knob's `set_owner`).
    void set_owner(std::int32_t owner);
    void set_column_build_option(std::int32_t option) noexcept { m_nColumnBuildOption = option; }
    // A column preset made elsewhere and kept there (a popup's ready parts): used as it is, not copied.
    // The columns changed in place (another preset copied in, a new order): the row-attribute column
    // is looked for again.
    void forget_row_attribute_column() noexcept { m_nRowAttributeColumn = -2; }
    void set_column_preset(Column_preset_definition* preset) noexcept {
        m_pColumnPreset = preset;
        m_nRowAttributeColumn = -2;
    }
    void set_element_type_name(const vq_string& name) { m_strElementTypeName = name; }
    void set_combo_list(bool on) noexcept { m_request.set(request_combo_list, on); }
    void set_combo_preset_option(bool on) noexcept { m_request.set(request_combo_preset_option, on); }
    void set_none_row(bool on) noexcept { m_request.set(request_none_row, on); }
    bool is_fixed() const noexcept { return m_request.test(request_combo_list); }
    void set_tree_preview(bool on) noexcept { m_request.set(request_tree_preview, on); }
    bool has_tree_preview() const noexcept { return m_request.test(request_tree_preview); }
    bool has_combo_preset_option() const noexcept { return m_request.test(request_combo_preset_option); }
    bool has_none_row() const noexcept { return m_request.test(request_none_row); }
    // One refresh request pending at a time (0x101, 0x201, 0x401, 0x801; 0 only clears); read back
    // with bit 0 set, so that "none" reads 1.
    void request_refresh(std::uint32_t request) noexcept;
    std::uint32_t get_refresh_request() const noexcept { return (m_request.word(1) & 0xF00u) | 1u; }
    void request_measure(std::uint32_t request) noexcept;
    std::uint32_t get_measure_request() const noexcept { return (m_request.word(1) & 0xF000u) | 1u; }
    void set_save_scroll_position(bool on) noexcept;
    void set_presentation_name(const vq_string& name);
    // The holder's second text (a data-object script a knob runs for the presentation).
    void set_secondary_text(const vq_string& text) { m_strSecondaryText = text; }
    const vq_string& get_secondary_text() const noexcept { return m_strSecondaryText; }
    // Forces bit 3 of the settings' first option byte (below); whether it was forced and to what.
    bool has_settings_flag_override() const noexcept { return m_state.test(state_mirrored_option_explicit); }
    std::uint8_t get_settings_flag_override() const noexcept { return m_nMirroredOption; }
    // The sheet's zoom in ten-thousandths (10000: as drawn).
    void set_zoom(std::int32_t zoom) noexcept { m_nZoom = zoom; }
    std::int32_t get_zoom() const noexcept { return m_nZoom; }
    // The two bytes an owner gives: the sheet is embedded in a page of its own (printed), and its
    // condition byte.
    void set_embedded_byte(std::uint8_t value) noexcept { m_nEmbedded = value; }
    std::uint8_t get_embedded_byte() const noexcept { return m_nEmbedded; }
    void set_condition_byte(std::uint8_t value) noexcept { m_nConditionByte = value; }
    std::uint8_t get_condition_byte() const noexcept { return m_nConditionByte; }
    // Where the showing frame's area starts in its window (client pixels).
    void set_frame_origin(std::int32_t left, std::int32_t top) noexcept { m_frameOrigin = {left, top}; }
    const std::array<std::int32_t, 2>& get_frame_origin() const noexcept { return m_frameOrigin; }
    void set_spreadsheet_orientation(std::int32_t orientation) noexcept;
    // The orientation the contract's holder lays the sheet out in (a layout kind 2-5; other words are
    // passed over): it stands over the presentation's settings for this contract alone and leaves the
    // settings, which other sheets of the presentation read, as they are.
    void set_option_word(std::int32_t word) noexcept;
    void set_drawing_mask(std::uint32_t mask) noexcept;
    void set_accumulator_provider(Tree_data_container* provider) noexcept {
        m_pAccumulatorProvider = provider;
    }
    Tree_data_container* get_accumulator_provider() const noexcept { return m_pAccumulatorProvider; }
    void set_extension_class(const vq_string& name);
    // Forces bit 3 of the settings' first option byte: written into the settings at its next read.
    void set_settings_flag_override(std::uint8_t value) noexcept;
    void set_job_listener(Data_set_job_listener* listener);
    // Each margin is replaced only when its argument is above -1.
    int set_margins(std::int32_t header, std::int32_t footer, std::int32_t frozen,
                    std::int32_t right) noexcept;
    // Set once a footer drawing has taken the second margin.
    void set_footer_graphics(bool on) noexcept { m_nFooterGraphics = on ? 1 : 0; }
    void set_knob(Spreadsheet_manipulator_knob* knob);
    // The table's drawings: kept, and handed on to the attached knob.
    void set_graphics_cells(Sheet_graphics_cells* cells) noexcept;
    Sheet_graphics_cells* get_graphics_cells() const noexcept { return m_pGraphicsCells; }
    void release_data_collector();
    // Lets go of the data set the contract keeps for its presentation (the next request makes one anew).
    void release_cached_data_set() noexcept { m_dataSet.reset(); }
    iData_set* peek_cached_data_set() const noexcept { return m_dataSet.get(); }
    void set_select_item(std::int32_t item) noexcept { m_nSelectItem = item; }
    void set_select_text(const vq_string& text) {
        m_strSelectText = text;
        m_nSelectPosition = 0;
    }
    void set_force_synchronous(bool on) noexcept { m_bForceSynchronous = on; }
    // The item the presentation starts at, by handle (0: its source's own start).
    void set_root_item(kernel::handle_t item) noexcept { m_hRootItem = item; }
    kernel::handle_t get_root_item() const noexcept { return m_hRootItem; }
    // The general settings are looked up again at the next request.
    void forget_general_settings() noexcept { m_pSettings = nullptr; }
    // Set by a frame that takes no refresh of its presentation from scripts' changes meanwhile.
    void set_no_refresh(bool on) noexcept { m_bNoRefresh = on; }
    bool is_no_refresh() const noexcept { return m_bNoRefresh; }
    void set_combo_column_texts(const std::array<vq_string, 4>& texts) { m_comboTexts = texts; }
    void set_combo_source_type(qType* type) noexcept { m_pComboSourceType = type; }
    // The item the combo's own field shows, by handle (0: none), apart from the row its list selects.
    void set_combo_current_item(std::int32_t item) noexcept { m_nComboCurrentItem = item; }
    // What the combo's presenter hands its list on an incremental refresh: a value and an object of its
    // own (not owned here).
    void set_combo_incremental(std::int32_t value, void* object) noexcept {
        m_nComboIncrementalValue = value;
        m_pComboIncrementalObject = object;
    }
    // The definition the sheet's columns are made for: the type of the rows its owner shows.
    void set_definition_object(qType* object) noexcept { m_pDefinitionObject = object; }
    qType* get_definition_object() const noexcept { return m_pDefinitionObject; }
    // Only the items of these ids are collected (a list narrowed to a typed word); empty: no such limit.
    void set_typed_item_ids(std::vector<std::uint64_t> ids) { m_typedItemIds = std::move(ids); }
    const std::vector<std::uint64_t>& get_typed_item_ids() const noexcept { return m_typedItemIds; }
    // Replaced only when it differs; a new text is evaluated again at its next use.
    void set_condition_expression(const vq_string& text);
    // The owner's action code (a form control's definition gives it), kept for the presentation.
    void set_action_code_text(const vq_string& text) { m_strActionCode = text; }
    const vq_string& get_action_code_text() const noexcept { return m_strActionCode; }
    // The observer of the tracking tools of the view's drawings (the frame that shows the view): every
    // graphics container of the view is handed it. Not owned; the frame clears it when it lets go.
    void set_action_observer(Tool_action_observer* observer) noexcept { m_pActionObserver = observer; }
    Tool_action_observer* get_action_observer() const noexcept { return m_pActionObserver; }
    const vq_string& get_condition_expression() const noexcept { return m_strCondition; }
    void set_layout_words(std::int32_t a, std::int32_t b) noexcept { m_layoutWords = {a, b}; }
    void set_layout_option(std::int32_t option) noexcept { m_nLayoutOption = option; }
    void set_second_select_item(std::int32_t item) noexcept { m_nSecondSelectItem = item; }
    // The refresh request's further flags (request_select_fallback_to_sheet, request_select_second_item).
    void set_request_flag(std::uint32_t flag, bool on) noexcept { m_request.set(flag, on); }
    bool has_request_flag(std::uint32_t flag) const noexcept { return m_request.test(flag); }
    void set_text_found(bool found) noexcept { m_nTextFound = found ? 1 : 0; }
    void set_layout_minimums(const std::array<std::int32_t, 4>& minimums) noexcept {
        m_layoutMinimums = minimums;
    }
    void set_frame_value(std::int32_t value) noexcept { m_nFrameValue = value; }
    void set_frame_block(void* block) noexcept { m_pFrameBlock = block; }
    void set_frame_byte(std::uint8_t value) noexcept { m_nFrameByte = value; }
    Contract_layout_parameters& layout_parameters() noexcept { return m_layout; }
    void set_measured_extent(std::int32_t w, std::int32_t h) noexcept { m_measured = {w, h}; }

    // Readers of what the setters keep.
    const variant& get_source() const noexcept { return m_source; }
    qCollection* get_source_collection() const noexcept;
    std::int32_t get_presentation_id() const noexcept { return m_nPresentationId; }
    const vq_string& get_signature_text() const noexcept { return m_strSignature; }
    std::int32_t get_knob_parameter() const noexcept { return m_nKnobParameter; }
    const std::array<std::int32_t, 4>& get_view_rect() const noexcept { return m_viewRect; }
    // The view's extent along its rows: the view rectangle's height when bit 0x4 of the first request
    // word marks a view that runs down the page, else its width.
    std::int32_t get_view_extent() const noexcept {
        return (m_request.word(0) & 0x4u) != 0 ? m_viewRect[3] - m_viewRect[1]
                                               : m_viewRect[2] - m_viewRect[0];
    }
    User_assistance_interface* get_view_area() const noexcept { return m_pViewArea; }
    // The scroll bar (by its id) a view showing the contract highlights at its next update; 0 none.
    std::int32_t get_highlight_target() const noexcept { return m_nHighlightTarget; }
    void set_highlight_target(std::int32_t bar_id) noexcept { m_nHighlightTarget = bar_id; }
    // How far the sliders of a view's scroll bars keep from the bars' ends (left, top, right, bottom, in
    // HIMETRIC), and the top inset the markers of its drawings keep below their drawing's top; all 0
    // until set.
    const std::array<std::int32_t, 4>& get_slider_insets() const noexcept { return m_sliderInsets; }
    void set_slider_insets(const std::array<std::int32_t, 4>& insets) noexcept { m_sliderInsets = insets; }
    std::int32_t get_top_slider_inset() const noexcept { return m_nTopSliderInset; }
    void set_top_slider_inset(std::int32_t inset) noexcept { m_nTopSliderInset = inset; }
    // The word the assistance engine reads with the contract of a view it animates.
    std::uint32_t get_assistance_word() const noexcept { return m_nAssistanceWord; }
    void set_assistance_word(std::uint32_t word) noexcept { m_nAssistanceWord = word; }
    const std::array<std::int32_t, 4>& get_margins() const noexcept { return m_layout.margins; }
    const Contract_layout_parameters& layout_parameters() const noexcept { return m_layout; }
    std::int32_t get_layout_option() const noexcept { return m_nLayoutOption; }
    std::int32_t get_second_select_item() const noexcept { return m_nSecondSelectItem; }
    bool was_text_found() const noexcept { return m_nTextFound != 0; }
    std::int32_t get_select_position() const noexcept { return m_nSelectPosition; }
    const std::array<std::int32_t, 4>& get_layout_minimums() const noexcept { return m_layoutMinimums; }
    std::int32_t get_frame_value() const noexcept { return m_nFrameValue; }
    void* get_frame_block() const noexcept { return m_pFrameBlock; }
    std::uint8_t get_frame_byte() const noexcept { return m_nFrameByte; }
    const void* get_index_set_observer() const noexcept { return m_pIndexSetObserver; }
    bool has_footer_graphics() const noexcept { return m_nFooterGraphics != 0; }
    const std::array<std::int32_t, 2>& get_layout_words() const noexcept { return m_layoutWords; }
    const std::array<std::int32_t, 2>& get_measured_extent() const noexcept { return m_measured; }
    std::int32_t get_owner() const noexcept { return m_nOwner; }
    std::uint32_t get_drawing_mask_value() const noexcept { return m_nDrawingMask; }
    std::int32_t get_select_item() const noexcept { return m_nSelectItem; }
    const vq_string& get_select_text() const noexcept { return m_strSelectText; }
    const std::array<vq_string, 4>& get_combo_column_texts() const noexcept { return m_comboTexts; }
    qType* get_combo_source_type() const noexcept { return m_pComboSourceType; }
    std::int32_t get_combo_current_item() const noexcept { return m_nComboCurrentItem; }
    std::int32_t get_combo_incremental_value() const noexcept { return m_nComboIncrementalValue; }
    void* get_combo_incremental_object() const noexcept { return m_pComboIncrementalObject; }
    Presentation_contract* get_parent() const noexcept { return m_parent.get(); }
    Spreadsheet_manipulator_knob* get_knob() const noexcept { return m_knob.get(); }
    iData_set_spreadsheet* get_data_sheet() const noexcept { return m_dataSheet.get(); }
    Data_set_worker_job* get_collection_job() const noexcept;
    const Flag_words& request_flags() const noexcept { return m_request; }
    const Flag_words& state_flags() const noexcept { return m_state; }
    Flag_words& request_flags() noexcept { return m_request; }
    Flag_words& state_flags() noexcept { return m_state; }

private:
    friend class Presentation_resolver;
    // Every field, counted ones with a reference of their own; the count itself starts fresh.
    Presentation_contract(const Presentation_contract&) = default;

    Flag_words m_request;
    Flag_words m_state;
    ipointer<Presentation_contract> m_parent;
    vq_string m_strSignature;
    std::int32_t m_nPresentationId = 0;
    variant m_source;
    kernel::handle_t m_hSourceCollection = 0;
    vq_string m_strExtensionClass;
    vq_string m_strSpare;
    std::int32_t m_nKnobParameter = 0;
    Presentation_signature m_signature; // the resolved one, kind none until then
    Presentation_header* m_pHeader = nullptr;
    Presentation_header* m_pNamedHeader = nullptr;
    HWND m_hWindow = nullptr;
    std::array<std::int32_t, 4> m_viewRect{};
    std::array<std::int32_t, 2> m_measured{};
    std::array<std::int32_t, 2> m_layoutWords{};
    Contract_layout_parameters m_layout;
    User_assistance_interface* m_pViewArea = nullptr;
    std::uint32_t m_nAssistanceWord = 0;
    std::int32_t m_nHighlightTarget = 0;
    std::array<std::int32_t, 4> m_sliderInsets{};
    std::int32_t m_nTopSliderInset = 0;
    void* m_pTable = nullptr;
    Sheet_graphics_cells* m_pGraphicsCells = nullptr;
    std::int32_t m_nAutoExpandLevel = 0;
    // Set once the rows are collected; read again from the data set each time (never kept across a
    // collection that replaces the index).
    Tree_data_index_set* m_pActiveSet = nullptr;
    Column_preset_definition* m_pColumnPreset = nullptr;
    std::int32_t m_nColumnBuildOption = 0;
    vq_string m_strElementTypeName;
    qType* m_pElementType = nullptr;
    General_spreadsheet_presentation_settings* m_pSettings = nullptr;
    ipointer<h_target> m_collectionJob; // a Data_set_worker_job
    std::int32_t m_nSpareLong = 0;
    Tree_data_container* m_pAccumulatorProvider = nullptr;
    std::array<vq_string, 4> m_comboTexts;
    qType* m_pComboSourceType = nullptr;
    std::int32_t m_nComboCurrentItem = 0;
    std::int32_t m_nComboIncrementalValue = 0;
    void* m_pComboIncrementalObject = nullptr;
    qType* m_pDefinitionObject = nullptr;
    std::int32_t m_nSelectItem = 0;
    vq_string m_strSelectText;
    std::int32_t m_nSelectPosition = 0;
    std::uint8_t m_nTextFound = 0;
    std::array<std::int32_t, 4> m_layoutMinimums{};
    std::int32_t m_nFrameValue = 0;
    std::int32_t m_nLayoutOption = 0;
    void* m_pFrameBlock = nullptr;
    std::int32_t m_nSecondSelectItem = 0;
    std::uint8_t m_nFrameByte = 0;
    std::uint32_t m_nDrawingMask = 0;
    qType* m_pSourceType = nullptr;
    vq_string m_strOptionsSource;
    std::int32_t m_nOwner = 0;
    bool m_bForceSynchronous = false;
    bool m_bNoRefresh = false;
    kernel::handle_t m_hRootItem = 0;
    vq_string m_strCondition;
    vq_string m_strActionCode;
    Tool_action_observer* m_pActionObserver = nullptr;
    std::uint8_t m_nConditionValue = 0;
    Id_presentation_filter* m_pIdFilter = nullptr;
    std::vector<std::uint64_t> m_typedItemIds;
    ipointer<iData_set_spreadsheet> m_dataSheet;
    ipointer<Spreadsheet_manipulator_knob> m_knob;
    ipointer<h_target> m_jobListener; // a Data_set_job_listener
    ipointer<iData_set> m_dataSet;
    std::uint16_t m_nSourceKind = 0;
    ipointer<h_target> m_collector; // an iTree_data_collector
    Source_descriptor m_descriptor;
    Auto_collector_instructions* m_pInstructions = nullptr;
    void* m_pPresenter = nullptr;
    h_ptr m_sourceOwner;
    CE_Lookup* m_pCeLookup = nullptr;
    Tree_path_component* m_pTreePath = nullptr;
    Contract_component_key m_treePathKey;
    Contract_component_key m_ceLookupKey;
    const void* m_pIndexSetObserver = nullptr;
    std::int32_t m_nOrientation = 0;
    std::int32_t m_nRole1Column = -1;
    std::int32_t m_nRole2Column = -1;
    std::int32_t m_nRibbonLabelColumn = -1;
    vq_string m_strPresentationName;
    vq_string m_strSecondaryText;
    std::int32_t m_nZoom = 10000;
    std::array<std::int32_t, 2> m_frameOrigin{};
    std::uint8_t m_nEmbedded = 0;
    std::uint8_t m_nConditionByte = 0;
    Iteration_instructions m_iteration;
    ipointer<h_target> m_lastCollectionJob;
    std::uint8_t m_nFloatingRightMargin = 0;
    std::uint8_t m_nNumberingColumn = 0;
    std::uint8_t m_nSaveScrollPosition = 0;
    std::uint8_t m_nMirroredOption = 0;
    std::uint8_t m_nSecondOption = 0;
    std::uint8_t m_nFooterGraphics = 0;
    Grid_rows_attributes* m_pGridRows = nullptr;
    // The row-attribute column, looked for once the columns are known: -2 until then.
    std::int32_t m_nRowAttributeColumn = -2;
    ipointer<h_target> m_groupsHandler;
    ipointer<Gantt_grouping_criterions> m_groupingCriterions; // made on first use
    // The preset built for an open-combo list: the contract's own (clones share it), never filed into the
    // presentation, whose saved columns it must not replace.
    std::shared_ptr<Column_preset_definition> m_comboPreset;
};
