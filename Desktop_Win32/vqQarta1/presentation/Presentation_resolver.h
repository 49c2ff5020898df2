// The small value object through which all code reads a Presentation_contract: every getter finds or
// makes its piece on first use and caches it in the contract, so later resolvers over the same contract
// get it at once. Getters report nothing: a piece that cannot be found or built is null.
//
// Resolution runs on the user-interface thread only. A collection on the data-set worker gets a
// snapshot made here, never the contract.
#pragma once

#include "presentation/Presentation_contract.h"

#include "vqkernel/presentation/Presentation_library.h"
#include "vqkernel/presentation/presentation_components.h"

#include "vqcore/variant.h"
#include "vqcore/vq_string.h"

#include <array>
#include <cstdint>
#include <memory>

class Auto_data_collector;
class Data_set_worker_job;
class iData_set_spreadsheet;
class qItem;
class qThread;
class qType;

// Makes the spreadsheet presenter of a contract (the spreadsheet presenter's factory installs it).
using Presenter_factory = void* (*)(qThread* thread, iData_set_spreadsheet* sheet,
                                    Presentation_contract* contract);
void set_presenter_factory(Presenter_factory factory) noexcept;

// A header's settings component of a kind and key: its active one, else a copy of its default, else a
// base repository's default or, after those, a repository's active one (a copy is filed as active).
General_spreadsheet_presentation_settings*
find_or_load_presentation_component(Presentation_header* header, std::uint16_t kind, std::int32_t key);

// An options item source of the form `Name.Member(...`: true, and the leading name goes to `name`;
// false (and `name` left as it is) for any other text.
bool split_options_item_source(const vq_string& text, vq_string& name);

// The default font a presentation's settings give.
struct Presentation_default_font {
    // A cell style group of the settings.
    struct Style_group {
        std::int32_t value = 0;
        std::int32_t second_short = 0;
        std::int32_t first_short = 0;
        std::uint8_t on = 0;
    };
    enum : std::uint32_t {
        has_style_a = 0x1,
        has_style_b = 0x2,
        has_value_c = 0x4,
        has_face_name = 0x8,
        has_size = 0x10,
        has_bold = 0x20,
        has_italic = 0x40,
        has_underline = 0x80,
        has_colour = 0x100,
        has_back_colour = 0x200,
    };
    enum : std::uint8_t { style_bold = 0x1, style_italic = 0x2, style_underline = 0x4 };
    std::uint32_t mask = 0;
    Style_group style_a;
    Style_group style_b;
    std::int32_t value_c = 0;
    char face_name[32] = {};
    std::uint16_t size = 0;
    std::uint8_t style = 0;
    std::int32_t colour = 0;
    std::int32_t back_colour = 0;
};

class Presentation_resolver {
public:
    // Works on the given contract, owns nothing.
    explicit Presentation_resolver(Presentation_contract* contract) noexcept;
    // A new contract (owned by the resolver) with the source and the header taken as its presentation.
    Presentation_resolver(const variant& source, Presentation_header* header);
    // A new contract (owned by the resolver) with the source and the presentation's name (its signature
    // text, by which the presentation is found).
    Presentation_resolver(const vq_string& name, const variant& source);
    ~Presentation_resolver();
    Presentation_resolver(const Presentation_resolver&) = delete;
    Presentation_resolver& operator=(const Presentation_resolver&) = delete;

    Presentation_contract* get_contract() const noexcept { return m_pContract; }

    // --- Signature, header, named presentation, settings, knob, sheet, presenter ---
    const Presentation_signature* get_signature();
    Presentation_header* get_presentation_header();
    bool has_presentation_header();
    // The resolved signature and header are dropped: the next use looks the presentation up again
    // (in a repository read anew meanwhile).
    void forget_presentation() noexcept;
    vq_string get_presentation_name();
    Presentation_header* get_named_presentation();
    // The named presentation is looked up again at its next use.
    void clear_second_presentation() noexcept;
    General_spreadsheet_presentation_settings* get_general_settings();
    General_spreadsheet_presentation_settings* peek_general_settings();
    // Filed nowhere: the caller owns it.
    std::unique_ptr<General_spreadsheet_presentation_settings> get_named_settings_copy();
    vq_string get_extension_class();
    void write_extension_class();
    Spreadsheet_manipulator_knob* get_knob();
    Spreadsheet_manipulator_knob* get_attached_knob() const noexcept { return m_pContract->get_knob(); }
    iData_set_spreadsheet* get_data_sheet();
    void* get_presenter();

    // --- Source ---
    const variant& get_source() const noexcept { return m_pContract->m_source; }
    // 3, 4, 1000 once resolved; 0 when the source cannot be resolved.
    std::uint16_t get_source_kind();
    const Source_descriptor* get_source_descriptor();
    qType* get_source_type();
    qType* get_collection_source_type();
    qType* get_element_type();
    qType* get_row_type();
    qItem* get_source_owner();

    // --- Collection ---
    Auto_collector_instructions* get_collector_instructions();
    // The instructions the presentation (looked up by its signature, made when missing) has for the
    // source, by the source's kind and descriptor; none are built. Null when it has none.
    Auto_collector_instructions* get_source_instructions();
    Auto_collector_instructions* find_saved_collector_instructions();
    // A copy of the automatic default the named presentation keeps; the caller owns it.
    std::unique_ptr<Auto_collector_instructions> get_auto_collector_default();
    std::unique_ptr<Auto_collector_instructions> build_collector_instructions();
    // Uncached: the knob's, else the saved, else compiled ones (a copy the caller owns).
    std::unique_ptr<Auto_collector_instructions> compose_collector_instructions();
    Auto_data_collector* get_data_collector();
    int get_auto_expand_level();
    iData_set* get_data_set();
    bool start_collection();
    void collect_synchronously();
    Data_set_worker_job* collect_asynchronously();
    Data_set_worker_job* collect();
    // 0 synchronous, 1 on the data-set worker.
    int get_collection_mode();
    Tree_data_index_set* get_active_set();
    Tree_data_index_set* get_active_set_collected(int* out = nullptr);
    void wait_for_collection();
    // The collection job the worker still runs for this presentation (null: none, or done).
    Data_set_worker_job* get_running_collection();
    // The rows as far as they are collected: the active set, without waiting for a running collection
    // (whose rows come with `take_finished_collection`).
    Tree_data_index_set* get_active_set_so_far();
    // The active set the contract holds already (null: none yet); nothing is collected or waited for.
    Tree_data_index_set* peek_active_set();
    // After the collection job finished: its rows become the active set (null when none came).
    Tree_data_index_set* take_finished_collection();
    bool is_collected_as_tree();
    bool has_accumulators();
    const Iteration_instructions* get_iterator_instructions();
    qItem* get_options_item();
    const Contract_component_key* get_tree_path_key();
    const Contract_component_key* get_ce_lookup_key();
    Data_set_worker_job* get_last_collection_job() const noexcept;
    // The presenter the contract caches, without making one.
    void* peek_presenter() const noexcept { return m_pContract->m_pPresenter; }
    Auto_collector_instructions* peek_collector_instructions() const noexcept {
        return m_pContract->m_pInstructions;
    }
    const void* get_index_set_observer() const noexcept { return m_pContract->m_pIndexSetObserver; }
    // The source descriptor the collector instructions hold and, for sources of kinds 4 to 6, the id of
    // the row type of the given collector (0 otherwise), as five longs.
    std::array<std::int32_t, 5> get_collector_key(const Auto_data_collector* collector);
    // A knob's own instructions for this source; null when the source kind cannot be resolved.
    std::unique_ptr<Auto_collector_instructions>
    ask_knob_collector_instructions(Spreadsheet_manipulator_knob* knob);
    bool is_tree_path_requested() const noexcept {
        return m_pContract->get_refresh_request() == request_refresh_tree_path;
    }

    // --- Clone: a new contract nobody holds yet, its pieces reset by the mask ---
    Presentation_contract* clone(std::uint32_t reset_mask, long = 0, long = 0);

    // --- Components ---
    Column_preset_definition* get_column_preset();
    Column_preset_definition* adopt_named_column_presets();
    // The option word of an open-combo list's preset: 8 for the combo preset option, plus 16 when the
    // choices are a collection member of an item.
    std::int32_t get_combo_column_option();
    Grid_rows_attributes* get_grid_rows_attributes(bool create);
    // The first column whose "Is row attribute column" is above 0, found once; -1 when none.
    std::int32_t get_row_attribute_column();
    CE_Lookup* get_ce_lookup();
    CE_Lookup* find_ce_lookup();
    void remove_ce_lookup();
    Tree_path_component* get_saved_tree_path();
    Tree_path_component* get_or_create_tree_path();
    void remove_tree_path();
    void forget_tree_path() noexcept { m_pContract->m_pTreePath = nullptr; }
    Id_presentation_filter* get_id_presentation_filter();

    // --- Settings ---
    std::int32_t get_footer_graphics_height();
    std::int32_t get_footer_graphics_height_unit();
    bool shows_headlines();
    bool shows_tree_on_headlines();
    bool hides_tree_icons();
    std::uint8_t get_summaries_background_mode();
    std::int32_t get_gantt_grouping_expressions_amount();
    // Group rows of a Gantt sheet show a group bar: the settings exist and their switch "no summary
    // tasks for group" is clear.
    bool shows_group_bars();
    bool is_header_hidden();
    bool is_context_menu_locked();
    bool are_summary_lines_bold();
    bool uses_none_group();
    bool uses_others_group();
    bool get_default_font(Presentation_default_font& out);
    std::uint8_t get_floating_right_margin();
    std::uint8_t get_save_scroll_position();
    bool can_reapply_tree_path();
    std::int32_t get_spreadsheet_orientation();
    std::uint32_t get_drawing_mask();
    bool evaluate_condition();
    vq_string get_options_source_text();
    vq_string get_options_source_name();
    bool has_visible_numbering_column();
    bool has_visible_numbering_column_uncached();
    static bool preset_has_visible_numbering_column(const Column_preset_definition* preset);
    std::int32_t get_gantt_start_column();
    std::int32_t get_gantt_finish_column();
    std::int32_t get_ribbon_label_column();
    // The window of the view that shows the presentation (null: none given).
    HWND get_window() const noexcept { return m_pContract->m_hWindow; }
    std::int32_t get_layout_option() const noexcept { return m_pContract->m_nLayoutOption; }
    // Bit 3 of the settings' first option byte, cached; a value the contract set is written there first.
    std::uint8_t get_option_bit_3();
    // Whether the settings' second option byte is 0 (cached); the argument is not read.
    bool is_second_option_clear(long = 0);
    // The script handler of Gantt group attributes (counted); setting one records in the settings that
    // the presentation has one.
    h_target* get_groups_attributes_handler() const noexcept { return m_pContract->m_groupsHandler.get(); }
    void set_groups_attributes_handler(h_target* handler);
    bool has_group_attributes_handler();
    void update_groups_attributes_setting();
    // The grouping criterions of the presentation's Gantt grouping, made once and kept by the contract.
    Gantt_grouping_criterions* get_gantt_grouping_criterions();
    // The criterions as the scripts that set up the groups-attributes handler get them: the data is
    // collected when needed, and the criterions take the collector's grouping depths. Null without a
    // collector.
    Gantt_grouping_criterions* prepare_gantt_grouping_criterions();
    void forget_graphics_column_test() noexcept {
        m_pContract->m_state.set(state_numbering_column_cached, false);
    }

    // --- Open-combo popup: the remembered width and display column of the general settings ---
    std::uint8_t get_display_column();
    std::int32_t get_remembered_popup_width();
    void set_remembered_popup_width(std::int32_t width);
    void forget_popup_layout();

private:
    Presentation_contract& c() const noexcept { return *m_pContract; }
    std::uint16_t resolve_source_kind();
    // The item the source names (a reference, or a text or number of an item's whole id).
    qItem* source_item() const;
    // What the presentation presents: the source's item, else the owner of the source collection; null
    // when neither is there (or it was deleted).
    qItem* presented_object() const;
    // Files a component into a header as its active one; the header owns it.
    template <class T> static T* file(Presentation_header* header, std::unique_ptr<T> component) {
        if (!header || !component)
            return nullptr;
        T* result = component.release();
        header->put_component(result);
        return result;
    }
    void scan_role_columns();
    void insert_none_row();
    void apply_combo_parameters(Auto_collector_instructions& instructions) const;
    // The collected rows: the data set's index as it is now (a collection since may have replaced it).
    Tree_data_index_set* adopt_active_set();
    void prepare_collector(Auto_data_collector* collector);
    Column_preset_key column_preset_key(const Presentation_header* header) const;
    std::int32_t settings_long(int id);

    ipointer<Presentation_contract> m_owned;
    Presentation_contract* m_pContract;
};

// The settings id that keeps the open combo's remembered popup width and display column.
inline constexpr int setting_popup_layout = General_spreadsheet_presentation_settings::field_popup_layout;
