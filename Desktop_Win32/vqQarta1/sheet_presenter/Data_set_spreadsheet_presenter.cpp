#include "sheet_presenter/Data_set_spreadsheet_presenter.h"

#include "presentation/Data_window.h"
#include "presentation/Presentation_resolver.h"
#include "presentation/Presentation_tree_expander.h"
#include "presentation/Sensors_matrix.h"
#include "presentation/Spreadsheet_holder.h"
#include "presentation/Spreadsheet_manipulator_knob.h"
#include "presentation/Spreadsheet_parameters.h"

#include "vqcore/dynamic_array.h"

#include "vqkernel/dataset/accumulator.h"
#include "vqkernel/dataset/collector.h"
#include "vqkernel/dataset/data_container.h"
#include "vqkernel/dataset/data_set.h"
#include "vqkernel/dataset/data_set_manipulator.h"
#include "vqkernel/dataset/data_set_spreadsheet.h"
#include "vqkernel/dataset/data_set_worker.h"
#include "vqkernel/dataset/table_spreadsheet.h"
#include "vqkernel/dataset/tree_data_iterator.h"
#include "vqkernel/focus/UserSelection.h"
#include "vqkernel/folded_name.h"
#include "vqkernel/iSystem.h"
#include "vqkernel/kernel_bridges.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/presentation/Column_definition.h"
#include "vqkernel/presentation/Component_array.h"
#include "vqkernel/presentation/Presentation_library.h"
#include "vqkernel/presentation/presentation_components.h"
#include "vqkernel/presentation/tree_preview.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_object.h"
#include "vqkernel/sensors.h"

#include "vqcore/file_tracer.h"
#include "vqcore/lex_auto.h"
#include "vqcore/string_collate.h"
#include "vqcore/update_request.h"
#include "vqcore/variant_compare.h"
#include "vqcore/vq_assert.h"

#include "qvm_os/process_point.h"
#include "win32/win32_kernel.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <tuple>
#include <unordered_set>

namespace {

enum : int { setting_disable_sorting = 5, setting_grouping_expressions_amount = 101 };

using Item = Tree_data_item;
using L = Spreadsheet_layout;

Item* record_of(const tIndex_position& p) noexcept {
    return static_cast<Item*>(p.entry());
}

// An entry whose item the kernel deleted (or freed) while its row still stands in the index.
bool item_removed(const Item& e) {
    if (e.item == 0)
        return false;
    const qItem* item = qItem::from_handle(e.item);
    return !item || item->is_deleted();
}

// An entry whose item, or a link's other end, went: it leaves the view.
bool entry_went(const Item& e) {
    return item_removed(e) || tree_entry_blocked(e);
}

// Whether the entry shows in the index's order: neither hidden nor under a closed row.
bool shown_in_order(const Item& e) noexcept {
    return !e.is_hidden() && !(e.flags2 & Item::flag2_not_shown);
}

// Whether the entry gets a row: shown in the order, and not one whose item went (those stay in the
// index, marked gone and then removed, until the kernel takes them out).
bool shown_itself(const Item& e) {
    return shown_in_order(e) && !entry_went(e);
}

// Walks the ancestors of the entry at `position`, nearest first, until `visit` (given each ancestor's
// place and record) answers true.
template <class Visit> void visit_ancestors(const tIndex_entry& position, Visit visit) {
    const Item* e = record_of(position);
    if (!e)
        return;
    std::uint16_t level = e->level;
    tIndex_entry at(false);
    at = position;
    for (tIndex_entry prev(false); level > 1 && static_cast<const tIndex_entry&>(at).prev_into(prev);) {
        at = prev;
        const Item* p = record_of(at);
        if (!p || p->level >= level)
            continue;
        level = p->level;
        if (visit(static_cast<const tIndex_entry&>(at), *p))
            return;
    }
}

// The calling kernel thread is the main one: the kernel thread of the user-interface thread, else,
// before the server knows one, the thread numbered 0.
bool on_main_kernel_thread() {
    const qThread* thread = Qarta_server::get_current_calling_thread();
    if (!thread)
        return false;
    const qThread* main = Qarta_server::instance().system_main_thread();
    return main ? thread == main : thread->get_thread_number() == 0;
}

void seed_random_colours() {
    std::srand(static_cast<unsigned>(GetTickCount()));
}

qItem* live_item(const Item* e) {
    qItem* item = e ? qItem::from_handle(e->item) : nullptr;
    return item && !item->is_deleted() ? item : nullptr;
}

std::string upper(const std::string& text) {
    return vq_string_to_upper(vq_string(text.c_str())).str();
}

// Whether the text, upper-cased, begins with `upper_text`. Case changes keep every character's
// length, so only the characters that reach into the compared length are looked at, and plain
// ASCII is compared in place.
bool starts_with_upper(const vq_string& value, std::string_view upper_text) {
    std::string_view text(value.c_str(), static_cast<std::size_t>(value.GetLength()));
    // Like upper(), the text ends at a zero byte.
    text = text.substr(0, text.find('\0'));
    const std::size_t wanted = upper_text.size();
    if (text.size() < wanted)
        return false;
    std::size_t end = wanted;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        ++end; // to the end of the last character compared
    for (std::size_t i = 0; i < end; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80)
            return upper(std::string(text.substr(0, end))).compare(0, wanted, upper_text) == 0;
        if (i < wanted &&
            (c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c) != static_cast<unsigned char>(upper_text[i]))
            return false;
    }
    return true;
}

} // namespace

std::string rewrite_self_as_element(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    Lex_auto lex(text);
    std::size_t copied = 0;
    for (int code = lex.lexem(); code != vqcore::lex::end_of_text; code = lex.lexem()) {
        if (code != vqcore::lex::identifier)
            continue;
        const std::string_view word = lex.lexem_string();
        if (word.size() != 4 || upper(std::string(word)) != "SELF")
            continue;
        out.append(text.substr(copied, lex.token_start() - copied));
        out.append("element");
        copied = lex.token_end();
    }
    out.append(text.substr(copied));
    return out;
}

namespace {

// The value kind of a member chain read over an item type ("self.A.B", "A.B", "element.A"): an item of a
// known type, an association, an item of no known type; 0 for a plain value or any other expression.
int chain_value_kind(std::string_view text, const qType* type) {
    std::vector<std::string> names;
    bool want_name = true;
    Lex_auto lex(text);
    for (int code = lex.lexem(); code != vqcore::lex::end_of_text; code = lex.lexem()) {
        if (code != (want_name ? vqcore::lex::identifier : vqcore::lex::dot))
            return 0;
        if (want_name)
            names.emplace_back(lex.lexem_string());
        want_name = !want_name;
    }
    if (names.empty() || want_name)
        return 0;
    std::size_t first = 0;
    if (const std::string head = upper(names[0]); head == "SELF" || head == "ELEMENT")
        first = 1;
    int kind = 0;
    const qType* t = type;
    for (std::size_t i = first; i < names.size(); ++i) {
        const qMember* m = t ? t->get_member(t->get_member_no(names[i])) : nullptr;
        if (!m)
            return 0;
        if (m->kind == member_collection) {
            kind = VM_KIND_ASSOCIATION;
            t = qEngine_resources::instance().get_qtype(m->value_type);
        } else if (m->kind == member_property && m->value_type == variant::vt_item) {
            kind = m->referenced_type ? VM_KIND_ITEM : VM_KIND_ANY_ITEM;
            t = m->referenced_type ? qEngine_resources::instance().get_qtype(m->referenced_type) : nullptr;
        } else {
            kind = 0;
            t = nullptr;
        }
    }
    return first == names.size() ? VM_KIND_ITEM : kind;
}

} // namespace

std::string rewrite_sort_expression(std::string_view text, const qType* element_type) {
    std::string out(text);
    // An item (or an association) orders by the text it shows.
    if (element_type && !out.empty() && chain_value_kind(out, element_type) != 0)
        out += ".GetDisplayExpr";
    return rewrite_self_as_element(out);
}

namespace {

// Collector instructions a sort took out of a presentation: a sheet still open over the presentation
// may read them until it is renewed, so they are kept for the run of the program.
std::vector<std::unique_ptr<Auto_collector_instructions>>& retired_sort_instructions() {
    static std::vector<std::unique_ptr<Auto_collector_instructions>> kept;
    return kept;
}

} // namespace

// ---- factory ---------------------------------------------------------------------------------------

void* create_data_set_spreadsheet_presenter(qThread*, iData_set_spreadsheet* sheet,
                                            Presentation_contract* contract) {
    if (!sheet)
        return nullptr;
    ipointer<Data_set_spreadsheet_presenter_with_sensors> presenter(
        dynamic_cast<Data_set_spreadsheet_presenter_with_sensors*>(sheet->get_presenter()));
    // A sheet that carries a presenter of another kind presents itself: its presenter, data window
    // and sensors matrix stay as they are, and no stock presenter is made for it.
    if (!presenter && sheet->get_presenter())
        return nullptr;
    if (!presenter)
        presenter = new Data_set_spreadsheet_presenter_with_sensors();
    ipointer<Sensors_matrix> matrix(new Sensors_matrix(presenter.get()));
    ipointer<tIndex_data_window> window(new tIndex_data_window());
    presenter->setup(&Data_set_spreadsheet_projector_with_sensors_management::instance(), sheet, matrix.get(),
                     window.get());
    sheet->set_slot(iData_set_spreadsheet::slot_data_window, window.get());
    sheet->set_slot(iData_set_spreadsheet::slot_sensors_matrix, matrix.get());
    sheet->set_slot(iData_set_spreadsheet::slot_presenter, presenter.get());
    presenter->set_contract(contract);
    return presenter.get();
}

void* make_bound_data_set_spreadsheet_presenter(qThread* thread, iData_set_spreadsheet* sheet,
                                                Presentation_contract* contract) {
    auto* presenter = static_cast<Data_set_spreadsheet_presenter_with_sensors*>(
        create_data_set_spreadsheet_presenter(thread, sheet, contract));
    if (presenter && contract)
        presenter->bind_contract(contract);
    return presenter;
}

namespace {
// Made before the program starts, with its word.
constinit Data_set_spreadsheet_projector_with_sensors_management the_projector;
} // namespace

Data_set_spreadsheet_projector_with_sensors_management&
Data_set_spreadsheet_projector_with_sensors_management::instance() noexcept {
    return the_projector;
}

void* Data_set_spreadsheet_projector_with_sensors_management::make_presenter(qThread* thread,
                                                                             iData_set_spreadsheet* sheet,
                                                                             void* contract) {
    return make_bound_data_set_spreadsheet_presenter(thread, sheet,
                                                     static_cast<Presentation_contract*>(contract));
}

void install_data_set_spreadsheet_presenter_factory() {
    set_presenter_factory(&make_bound_data_set_spreadsheet_presenter);
}

// ---- the update context -----------------------------------------------------------------------------

struct Data_set_spreadsheet_presenter_with_sensors::Context {
    Context(Data_set_spreadsheet_presenter_with_sensors& p, std::uint32_t flags)
        : ctx(&p, p.m_sheet, p.m_matrix.get(), p.m_window.get(), nullptr, flags), presenter(p) {
        ++p.m_open_contexts;
    }
    ~Context() {
        // A rank that no step of rows added took belongs to rows the path placed itself.
        ctx.added_active_row = -1;
        ctx.synchronize();
        // A window filled afresh has its first row counted once the update is written back.
        if (--presenter.m_open_contexts == 0)
            presenter.after_update();
    }
    Spreadsheet_layout& l() { return ctx.layout; }
    std::int32_t room() const {
        return ctx.layout.is_transposed() ? ctx.layout[L::room_x] : ctx.layout[L::room_y];
    }
    // The view has free length below the window's last row.
    bool has_room_below() const {
        return ctx.layout[L::content_length] - ctx.layout[L::scroll_origin] < room();
    }
    // The view takes a new size; the extents follow it.
    void set_view_size(std::int32_t width, std::int32_t height) {
        ctx.layout[L::client_x] = width;
        ctx.layout[L::client_y] = height;
        ctx.layout.compute_extents();
    }
    // A row's height leaves the window's total height; the extents follow it.
    void remove_row_height(std::int32_t height) {
        ctx.layout[L::content_length] -= height;
        ctx.layout.compute_extents();
    }
    // Every window edit ends here: the matrix has a row of sensors for each loaded row.
    void rows_changed() {
        VQ_ASSERT(!presenter.m_window || !presenter.m_matrix ||
                      presenter.m_window->count() == presenter.m_matrix->count(),
                  "the loaded rows and their sensors rows differ");
        ctx.flags |= Sheet_update_context::flag_rows_changed;
        // The window's rows change at once here: its last row is the one it now ends with.
        ctx.last_row = presenter.row_count() - 1;
        ctx.forget_row_lengths();
    }
    // While an item change re-reads the rows: the selected entry's row becomes the active one.
    static constexpr std::uint32_t flag_reread_active = 0x80000;
    Sheet_update_context ctx;
    Data_set_spreadsheet_presenter_with_sensors& presenter;
    std::int32_t rows_reread = 0; // the running row of a re-read
    std::uint16_t gone_level = 0; // while a re-read walks the subtree of an entry that went: its level
};

Data_set_spreadsheet_presenter_with_sensors::Index_hold::Index_hold(
    const Data_set_spreadsheet_presenter_with_sensors& p) {
    const Tree_data_index_set* set = p.m_active_set;
    if (!set)
        return;
    if (p.m_rows_so_far.get() == set)
        rows = p.m_rows_so_far;
    else if (p.m_rows_held.get() == set)
        rows = p.m_rows_held;
    // The lock is taken inside the locking section; the work goes on in the context's own.
    const Process_point locking(11);
    guard.emplace(&Qarta_server::lock_state_of(), &p.m_active_set->lock_record(), 1);
}

// ---- binding ------------------------------------------------------------------------------------------

Data_set_spreadsheet_presenter_with_sensors::Data_set_spreadsheet_presenter_with_sensors() = default;

Data_set_spreadsheet_presenter_with_sensors::~Data_set_spreadsheet_presenter_with_sensors() {
    // A job still on its way ends without calling this presenter.
    let_go_of_row_number_jobs(true);
    if (m_rows_so_far && m_sheet)
        let_go_of_index();
    // The sheet holds its presenter counted, so a presenter comes here only once its sheet let go of
    // it, mostly while the sheet and the contract over it are going: neither is touched any more.
    m_sheet = nullptr;
    m_contract = nullptr;
    detach();
    // Whichever kernel thread calls, a presenter that goes leaves the list: the save would call it.
    presentation_archive.get_presenters_to_call_on_save_handler().remove(this);
    // The sheet may hold the matrix longer: a sensor change delivered later finds no presenter.
    if (m_matrix && m_matrix->get_presenter() == this)
        m_matrix->set_presenter(nullptr);
    observe_data_set(nullptr);
    // The kernel's selection set must not name a container that is gone.
    iSelection_set& set = iSelection_set::instance();
    if (set.active_container() == this) {
        set.clear();
        set.set_active_container(nullptr, false);
    }
}

void Data_set_spreadsheet_presenter_with_sensors::setup(Projector_interface* projector,
                                                        iData_set_spreadsheet* sheet, Sensors_matrix* matrix,
                                                        tIndex_data_window* window) {
    seed_random_colours();
    // Rows of the window and matrix given up here let go of their index positions first.
    if (m_matrix && m_matrix.get() != matrix)
        m_matrix->pop_back(m_matrix->count());
    if (m_window && m_window.get() != window)
        m_window->remove_last_rows(m_window->count());
    m_projector = projector;
    m_sheet = sheet;
    m_matrix = matrix;
    m_window = window;
}

void Data_set_spreadsheet_presenter_with_sensors::leave_save_handler() {
    if (on_main_kernel_thread())
        presentation_archive.get_presenters_to_call_on_save_handler().remove(this);
}

bool Data_set_spreadsheet_presenter_with_sensors::register_collection_sensor(
    CCollectionSensorManager* manager, qCollection* collection, qThread* thread) {
    if (!manager || !collection)
        return false;
    m_collection_sensor.unregister();
    if (manager->InsertCollection(collection, &m_collection_sensor) < 0)
        return false;
    m_collection_sensor.unregistered = 0;
    m_collection_sensor.thread = thread;
    m_collection_sensor.registration = manager;
    return true;
}

void Data_set_spreadsheet_presenter_with_sensors::Collection_sensor_registration::unregister() {
    if (unregistered != 0 || !registration)
        return;
    const int index = find_collection_sensor(registration, this);
    if (index >= 0)
        unregister_collection_sensor(registration, index);
    *this = Collection_sensor_registration();
}

int Data_set_spreadsheet_presenter_with_sensors::release_viewer_rows(Sheet_update_context& context, long) {
    if (!context.knob || !m_active_set || m_active_set->empty())
        return 0;
    tIndex_entry at(false);
    if (!first_valid(at))
        return 0;
    for (;;) {
        context.knob->release_entry(at, 1);
        // A collapsed entry's subtree is passed over: the walk goes on at its level.
        tIndex_entry next(false);
        if (!next_valid(at, next))
            break;
        at = next;
    }
    return 0;
}

void Data_set_spreadsheet_presenter_with_sensors::detach() {
    unbind(true);
}

void Data_set_spreadsheet_presenter_with_sensors::detach(std::uint32_t) {
    unbind(false);
}

void Data_set_spreadsheet_presenter_with_sensors::unbind(bool empty_data_set) {
    // Called on a presenter the sheet holds last, letting go of the sheet's link ends it: it stays
    // alive until this is over.
    ipointer<Data_set_spreadsheet_presenter_with_sensors> keep(m_refs.get() > 0 ? this : nullptr);
    let_go_of_row_number_jobs(true);
    // Rows handed out by a collection go with this presenter: nothing may point into them after.
    if (m_rows_so_far && m_sheet)
        let_go_of_index();
    if (m_projector && m_sheet && m_window && m_matrix) {
        Context c(*this, Sheet_update_context::flag_rows_changed);
        while (row_count() > 0)
            drop_first_row(c);
        c.l().compute_extents();
        release_viewer_rows(c.ctx);
    }
    // The rows let go of their index positions before anything else goes.
    if (m_matrix)
        m_matrix->pop_back(m_matrix->count());
    if (m_window)
        m_window->remove_last_rows(m_window->count());
    m_collection_sensor.unregister();
    if (m_sheet) {
        m_sheet->clear_selected_index_entry();
        m_sheet->clear_multiselection_origin();
        m_sheet->clear_last_search_entry();
    }
    m_projector = nullptr;
    if (m_contract) {
        Presentation_resolver r(m_contract);
        m_data_set = r.get_data_set();
        // The contract's cache must not name a presenter that may go before it.
        if (r.peek_presenter() == this)
            m_contract->set_presenter(nullptr);
    } else if (m_observed_set) {
        m_data_set = m_observed_set;
    }
    if (m_sheet) {
        iData_set_spreadsheet* sheet = m_sheet;
        m_sheet = nullptr;
        if (sheet->get_slot(iData_set_spreadsheet::slot_data_window) == m_window.get())
            sheet->set_slot(iData_set_spreadsheet::slot_data_window, nullptr);
        if (sheet->get_slot(iData_set_spreadsheet::slot_sensors_matrix) == m_matrix.get())
            sheet->set_slot(iData_set_spreadsheet::slot_sensors_matrix, nullptr);
        if (sheet->get_slot(iData_set_spreadsheet::slot_presenter) == this)
            sheet->set_slot(iData_set_spreadsheet::slot_presenter, nullptr);
        sheet->set_slot(iData_set_spreadsheet::slot_collector, nullptr);
        // A table sheet keeps the column preset it was given.
        if (!dynamic_cast<iTable_spreadsheet*>(static_cast<iData_set*>(sheet))) {
            sheet->set_slot(iData_set_spreadsheet::slot_column_preset, nullptr);
            if (sheet->get_column_preset() == m_preset)
                sheet->set_column_preset(nullptr);
        }
    }
    observe_data_set(nullptr);
    adopt_rows(nullptr);
    m_rows_so_far.reset();
    // The data set's rows go after every position into them (the window's, the sheet's, the
    // selection's) went.
    if (m_data_set && empty_data_set)
        m_data_set->remove_all();
    // Left to the renewed presentation, the data set is not this presenter's to empty later.
    if (!empty_data_set)
        m_data_set = nullptr;
    m_matrix = nullptr;
    m_window = nullptr;
    m_contract = nullptr;
    m_collector = nullptr;
    m_preset = nullptr;
}

void Data_set_spreadsheet_presenter_with_sensors::destroy() {
    ipointer<Data_set_spreadsheet_presenter_with_sensors> keep(this);
    let_go_of_row_number_jobs(true);
    detach();
    leave_save_handler();
}

void Data_set_spreadsheet_presenter_with_sensors::close(std::uint32_t flags) {
    m_collection_sensor.unregister();
    std::optional<tIndex_guard<Tree_data_item>> guard;
    if (m_active_set) {
        const Process_point locking(11);
        guard.emplace(&Qarta_server::lock_state_of(), &m_active_set->lock_record(), 1);
    }
    if (m_sheet) {
        m_sheet->clear_selected_index_entry();
        if (flags & close_remember_path)
            remember_path();
    }
    if ((flags & close_drop_rows) && m_sheet && m_window && m_matrix) {
        Context c(*this, (flags & close_context_202) ? 0x202u : 0x2u);
        if (!(m_sheet->get_selection_flags() & iData_set_spreadsheet::selection_own))
            c.ctx.clear_selection(false);
        while (row_count() > 0)
            drop_first_row(c);
        c.ctx.reset_extents();
        if (flags & close_release_knob_entries)
            release_viewer_rows(c.ctx);
    }
    leave_save_handler();
}

void Data_set_spreadsheet_presenter_with_sensors::bind_contract(Presentation_contract* contract) {
    m_contract = contract;
    if (!contract)
        return;
    Presentation_resolver r(contract);
    contract->set_presenter(this);
    // The worker's jobs report to the sheet's listener, and its index changes reach this presenter.
    contract->set_job_listener(m_sheet ? dynamic_cast<Data_set_job_listener*>(
                                             m_sheet->get_slot(iData_set_spreadsheet::slot_job_listener))
                                       : nullptr);
    contract->set_index_set_observer(static_cast<Index_set_observer_interface*>(this));
    Column_preset_definition* preset = r.get_column_preset();
    if (preset)
        preset->reorder_columns(0);
    contract->forget_row_attribute_column();
    // A collection on the data-set worker is not waited for: its rows come when it is done.
    r.start_collection();
    bind(r.get_active_set_so_far(), preset, r.get_data_collector());
    // The table reads the columns it shows again.
    if (Spreadsheet_table_interface* listener = column_listener())
        listener->on_columns_changed();
    m_iteration_instructions = r.get_iterator_instructions();
    m_iteration_level =
        m_iteration_instructions ? static_cast<std::int32_t>(m_iteration_instructions->options) : 0;
    m_switches = Switches();
    m_switches.source_is_collector = r.get_source_kind() == source_kind_collector;
    if (General_spreadsheet_presentation_settings* s = r.get_general_settings()) {
        m_switches.disable_f3 = s->is_f3_disabled();
        m_switches.disable_delete = s->is_delete_disabled();
        m_switches.disable_sorting = s->get_expression_long(0, setting_disable_sorting) != 0;
        m_switches.custom_row_height = s->get_custom_row_height();
        m_switches.callback_after_sort = s->can_execute_callback_after_sort();
        m_switches.grouping_levels =
            static_cast<int>(s->get_expression_long(0, setting_grouping_expressions_amount));
    }
    m_signature = r.get_presentation_name().str();
    if (m_signature.empty())
        m_signature = contract->get_signature_text().str();
    if (m_signature.empty() && contract->get_presentation_id() != 0)
        m_signature = std::to_string(contract->get_presentation_id());
    qType* source_type = r.get_source_type();
    m_source_type_name = source_type ? source_type->GetName() : std::string();
    m_options_source = r.get_options_source_text().str();
    if (const Presentation_signature* signature = r.get_signature()) {
        if (signature->get_kind() == Presentation_signature::kind_id)
            set_preset_signature(signature->get_id());
        else if (signature->get_kind() == Presentation_signature::kind_string)
            set_preset_signature(signature->get_name().str());
    }
}

void Data_set_spreadsheet_presenter_with_sensors::bind(Tree_data_index_set* active_set,
                                                       Column_preset_definition* preset,
                                                       Auto_data_collector* collector) {
    m_preset = preset;
    if (m_sheet)
        m_sheet->set_column_preset(preset);
    observe_data_set(collector ? collector->get_data_set() : nullptr);
    adopt_rows(active_set);
    m_collector = collector;
    if (m_sheet)
        m_sheet->set_slot(iData_set_spreadsheet::slot_collector, collector);
}

Multiselection_container* Data_set_spreadsheet_presenter_with_sensors::get_selection_container() {
    if (m_sheet)
        if (auto* viewer = dynamic_cast<Multiselection_container*>(m_sheet->get_viewer()))
            return viewer;
    return this;
}

void Data_set_spreadsheet_presenter_with_sensors::on_clear_selection() {
    if (Item* e = record_of(focus_activator.focus_record().entry))
        e->flags &= static_cast<std::uint16_t>(~Item::flag_selected);
}

// ---- cell expressions and sensors -----------------------------------------------------------------------

void Data_set_spreadsheet_presenter_with_sensors::compile_cell_expressions() {
    if (!m_matrix)
        return;
    const int columns = m_preset ? m_preset->get_columns_count() : 0;
    // One sensor per column; each row's sensors take their expressions as the row is bound, so a class
    // of the right size is kept with its containers.
    const iSensor_class* current = m_matrix->get_sensor_class();
    if (!current || current->get_max_count() != columns) {
        // The old containers go with the old class; the rows are bound again as they are loaded.
        m_matrix->set_sensor_class(nullptr);
        iSensor_class* sensor_class = create_sensor_class("[Sensor_matrix]", nullptr, columns);
        Sensor_class_builder builder;
        builder.start(sensor_class);
        for (int c = 0; c < columns; ++c)
            builder.add_sensor(&Sensors_matrix::sensor_changed_handler, 0x800, 0x2000, 0);
        m_matrix->set_sensor_class(builder.finish());
    }
    if (columns == 0)
        return;
    // Only the kinds some column writes an expression set for: the link rows' kinds 100 and 200 would
    // otherwise give two hundred rows of copies of the first kind's expressions.
    std::vector<int> kinds{0};
    for (int c = 0; c < columns; ++c) {
        const auto& defs = m_preset->get_column(c)->get_expressions();
        for (int i = 0; i < defs.get_count(); ++i)
            kinds.push_back(defs[i].set);
    }
    std::sort(kinds.begin(), kinds.end());
    kinds.erase(std::unique(kinds.begin(), kinds.end()), kinds.end());
    const int rows = static_cast<int>(kinds.size());
    std::vector<kernel::Sensor_expression> expressions(static_cast<std::size_t>(rows * columns));
    for (int c = 0; c < columns; ++c)
        for (int k = 0; k < rows; ++k)
            expressions[static_cast<std::size_t>(k * columns + c)] = kernel::Sensor_expression(
                m_preset->get_column(c)
                    ->get_row_expression_def(kinds[static_cast<std::size_t>(k)], expression_source)
                    .str());
    m_expressions = std::move(expressions);
    m_expression_kinds = std::move(kinds);
    m_expression_rows = rows;
    m_expression_columns = columns;
}

const kernel::Sensor_expression&
Data_set_spreadsheet_presenter_with_sensors::cell_expression(int column, int row_kind) const {
    static const kernel::Sensor_expression none;
    if (column < 0 || column >= m_expression_columns || m_expression_rows == 0)
        return none;
    // A row kind without expressions of its own shows the first kind's.
    const auto kind = std::lower_bound(m_expression_kinds.begin(), m_expression_kinds.end(), row_kind);
    const auto k =
        kind != m_expression_kinds.end() && *kind == row_kind ? kind - m_expression_kinds.begin() : 0;
    return m_expressions[static_cast<std::size_t>(k * m_expression_columns + column)];
}

std::string Data_set_spreadsheet_presenter_with_sensors::column_expression(int column, int row_kind,
                                                                           int id) const {
    const Column_definition* c = m_preset ? m_preset->get_column(column) : nullptr;
    if (!c)
        return {};
    return c->get_row_expression_def(row_kind, id).str();
}

void Data_set_spreadsheet_presenter_with_sensors::bind_row_sensors(std::int32_t row,
                                                                   const Tree_data_item& entry) {
    if (entry.is_group()) {
        bind_group_sensors(row, entry);
        return;
    }
    // A table's row is a data row of values of its own: the row's sensors show them.
    if (const iData_row* data = table_row_at(row);
        data && record_of(m_window->get_row(row)->position) == &entry) {
        m_matrix->bind_data_row(row, data->get_properties());
        return;
    }
    iSensors_container* container = m_matrix->get_row_sensors(row);
    if (!container)
        return;
    qItem* item = live_item(&entry);
    for (int c = 0; c < container->get_sensors_count(); ++c) {
        iSensor* sensor = container->get_sensor(c);
        const std::string& text = item ? cell_expression(c, entry.row_kind).text() : std::string();
        if (sensor->expression != text)
            sensor->expression = text;
        // Binding forgets what the sensors watched: a value kept from before, even of the same item,
        // would never hear of the item's later changes. The next read computes it afresh.
        sensor->clear_flag(iSensor::value_set);
    }
    bind_sensors_container(container, item, row, true);
}

bool Data_set_spreadsheet_presenter_with_sensors::group_cell_value(int column, const Tree_data_item& entry,
                                                                   variant& out) const {
    out = variant();
    iData_set* set = m_collector ? m_collector->get_data_set() : nullptr;
    const Data_set_index* index = set ? set->get_active_index() : nullptr;
    if (!entry.is_group() || !m_preset || !index || index != m_active_set || column < 0 ||
        column >= m_preset->get_columns_count())
        return false;
    // The group's own value stands where the group's name is shown.
    if (entry.flags & Item::flag_group_own_value) {
        const Column_definition* d = m_preset->get_column(column);
        const Data_set_group* group = index->group_of(entry);
        if (d && d->is_group_name_displayed() && group) {
            out = variant(group->display);
            return true;
        }
    }
    const iData_accumulator* acc = index->accumulated.get();
    const Data_accumulator_definition* definition = acc ? acc->get_definition() : nullptr;
    if (!definition || entry.accumulator_key == 0)
        return false;
    // The first record of a column gives its value whatever its row kind; a later record of the same
    // column replaces it only on rows of its own kind.
    dynamic_array<Pod_word> handled;
    bool found = false;
    for (int no = 0; no < definition->get_accumulators_count(); ++no) {
        const Data_accumulator_definition::Accumulator& a = definition->get_accumulator(no);
        const auto word = static_cast<Pod_word>(a.column);
        const bool seen = std::find(handled.begin(), handled.end(), word) != handled.end();
        if (seen && a.expression_set != entry.row_kind)
            continue;
        if (!seen)
            handled.insert_at(word);
        if ((a.column & 0xFFFF) != column)
            continue;
        out = acc->get_accumulated_value(a.column_id, entry.accumulator_key);
        found = true;
    }
    return found;
}

bool Data_set_spreadsheet_presenter_with_sensors::bind_group_sensors(std::int32_t row,
                                                                     const Tree_data_item& entry) {
    iSensors_container* container = m_matrix->get_row_sensors(row);
    if (!container)
        return false;
    std::vector<variant> values(static_cast<std::size_t>(container->get_sensors_count()));
    bool changed = false;
    for (int c = 0; c < container->get_sensors_count(); ++c) {
        variant& v = values[static_cast<std::size_t>(c)];
        group_cell_value(c, entry, v);
        const iSensor* sensor = container->get_sensor(c);
        if (!sensor->has_value() || !sensor->expression.empty() || !same_variant_value(sensor->value, v))
            changed = true;
    }
    // A group row evaluates nothing: its sensors hold the values put into them.
    for (int c = 0; c < container->get_sensors_count(); ++c) {
        iSensor* sensor = container->get_sensor(c);
        sensor->expression.clear();
        sensor->clear_flag(iSensor::value_set);
    }
    bind_sensors_container(container, nullptr, row, true);
    m_matrix->set_row_values(row, values.data(), 0, 0);
    return changed;
}

variant Data_set_spreadsheet_presenter_with_sensors::cell_value(int column, std::int32_t row) {
    variant v;
    if (m_matrix)
        m_matrix->get_cell_value(v, column, row);
    return v;
}

variant Data_set_spreadsheet_presenter_with_sensors::entry_cell_value(int column,
                                                                      const tIndex_position& entry) {
    const Item* e = record_of(entry);
    variant v;
    if (e && e->is_group()) {
        group_cell_value(column, *e, v);
        return v;
    }
    qItem* item = live_item(e);
    if (item)
        cell_expression(column, e->row_kind).evaluate(item, v);
    return v;
}

void Data_set_spreadsheet_presenter_with_sensors::copy_cell_to_sheet(int column, std::int32_t row) {
    if (m_sheet)
        m_sheet->set_data_cell_value(column + 1, row + 1, cell_value(column, row));
}

void Data_set_spreadsheet_presenter_with_sensors::update_cell_from_sensor(int column, std::int32_t row) {
    if (!m_matrix || !m_sheet || column < 0 || column >= m_expression_columns || row < 0 ||
        row >= m_matrix->count())
        return;
    {
        Context c(*this, 0);
        copy_cell_to_sheet(column, row);
        c.l().set_band_2_cell(column, row);
    }
    // Nothing the user did asked for this change: whoever shows the sheet is told to draw it.
    if (m_cellChanged)
        m_cellChanged(column, row);
}

void Data_set_spreadsheet_presenter_with_sensors::copy_window_to_sheet(std::int32_t from) {
    if (!m_sheet || !m_window)
        return;
    const std::int32_t rows = m_window->count();
    for (std::int32_t r = std::max(from, 0); r < rows; ++r)
        for (int c = 0; c < m_expression_columns; ++c)
            copy_cell_to_sheet(c, r);
    // Cells below the loaded rows show nothing.
    if (m_sheet->get_rows_count() > rows)
        m_sheet->remove_data_rows_at(rows + 1, m_sheet->get_rows_count() - rows);
    // A tree preview, once made, follows rows that came or went since.
    if (m_preview_rows && (m_preview_rows != m_active_set || m_preview_stamp != m_active_set->change_stamp()))
        update_tree_preview();
}

// ---- walks
// ---------------------------------------------------------------------------------------------------

bool Data_set_spreadsheet_presenter_with_sensors::next_valid(const tIndex_position& from,
                                                             tIndex_entry& out) const {
    const Item* e = record_of(from);
    if (!e)
        return false;
    tIndex_entry at(false);
    at = from;
    std::uint16_t skip_below = (e->flags & Item::flag_collapsed) ? e->level : 0;
    while (at.next_into(at)) {
        const Item* n = record_of(at);
        if (skip_below && n->level > skip_below)
            continue;
        skip_below = 0;
        if (shown_itself(*n)) {
            out = at;
            return true;
        }
        if (n->flags & Item::flag_collapsed)
            skip_below = n->level;
    }
    return false;
}

bool Data_set_spreadsheet_presenter_with_sensors::prev_valid(const tIndex_position& from,
                                                             tIndex_entry& out) const {
    if (!record_of(from) || !m_active_set)
        return false;
    tIndex_entry at(false);
    at = from;
    while (at.prev_into(at)) {
        const int row = at.get_row_number();
        if (row >= 0 && data_set_rows::is_row_shown(*m_active_set, row) && !entry_went(*record_of(at))) {
            out = at;
            return true;
        }
    }
    return false;
}

bool Data_set_spreadsheet_presenter_with_sensors::nearest_shown(const tIndex_position& from, bool forward,
                                                                tIndex_entry& out) const {
    if (!record_of(from) || !m_active_set)
        return false;
    tIndex_entry at(false);
    at = from;
    do {
        const int row = at.get_row_number();
        if (row >= 0 && data_set_rows::is_row_shown(*m_active_set, row) && !entry_went(*record_of(at))) {
            out = at;
            return true;
        }
    } while (forward ? at.next_into(at) : at.prev_into(at));
    return false;
}

bool Data_set_spreadsheet_presenter_with_sensors::first_valid(tIndex_entry& out) const {
    tIndex_entry at(false);
    if (!m_active_set || m_active_set->empty() || m_active_set->attach_position_at_row(0, at) < 0)
        return false;
    if (shown_itself(*record_of(at))) {
        out = at;
        return true;
    }
    return next_valid(at, out);
}

bool Data_set_spreadsheet_presenter_with_sensors::entry_at_or_after_row(int row, tIndex_entry& out) const {
    if (!m_active_set || m_active_set->empty())
        return false;
    row = std::clamp(row, 0, m_active_set->size() - 1);
    tIndex_entry at(false);
    if (m_active_set->attach_position_at_row(row, at) < 0)
        return false;
    if (data_set_rows::is_row_shown(*m_active_set, row)) {
        out = at;
        return true;
    }
    return next_valid(at, out) || prev_valid(at, out);
}

std::int32_t
Data_set_spreadsheet_presenter_with_sensors::find_row_of_entry(const tIndex_position& entry) const {
    return m_window ? find_window_row(*m_window.get(), entry) : -1;
}

bool Data_set_spreadsheet_presenter_with_sensors::find_item_entry(qItem* item, tIndex_entry& out) const {
    if (!item || !m_active_set)
        return false;
    const int row = data_set_rows::find_item_row(*m_active_set, item->get_handle());
    if (row < 0)
        return false;
    tIndex_entry at(false);
    if (m_active_set->attach_position_at_row(row, at) < 0)
        return false;
    out = at;
    return true;
}

Data_window_row* Data_set_spreadsheet_presenter_with_sensors::row_record(std::int32_t row) const {
    Data_window_row* r = m_window ? m_window->get_row(row) : nullptr;
    return r && r->is_filled() ? r : nullptr;
}

qItem* Data_set_spreadsheet_presenter_with_sensors::item_at(std::int32_t row) const {
    const Data_window_row* r = row_record(row);
    return r ? live_item(record_of(r->position)) : nullptr;
}

// ---- the window
// ------------------------------------------------------------------------------------------------

std::int32_t
Data_set_spreadsheet_presenter_with_sensors::get_row_height(const Tree_data_item& entry) const noexcept {
    // A hidden row and a row without height take no room.
    if (entry.is_hidden() || (entry.flags2 & Tree_data_item::flag2_zero_height))
        return 0;
    if (m_switches.custom_row_height > 0)
        return m_switches.custom_row_height;
    const std::int32_t own = entry.get_row_height();
    return own > 0 ? own : default_row_height;
}

// The sheet's knob has its say in a row's height: the larger of the two counts. A hidden row stays
// without height whatever the knob wants.
std::int32_t Data_set_spreadsheet_presenter_with_sensors::with_knob_height(const Tree_data_item& entry,
                                                                           std::int32_t own,
                                                                           std::int32_t wanted) noexcept {
    return entry.is_hidden() || (entry.flags2 & Tree_data_item::flag2_zero_height) ? 0
                                                                                   : std::max(own, wanted);
}

std::int32_t Data_set_spreadsheet_presenter_with_sensors::row_count() const noexcept {
    return m_window ? m_window->count() : 0;
}

std::int32_t Data_set_spreadsheet_presenter_with_sensors::rows_length(std::int32_t n) const {
    std::int32_t sum = 0;
    for (std::int32_t r = 0; r < n && r < row_count(); ++r)
        sum += m_window->get_row(r)->height;
    return sum;
}

std::int32_t Data_set_spreadsheet_presenter_with_sensors::content_length() const {
    return rows_length(row_count());
}

std::int32_t Data_set_spreadsheet_presenter_with_sensors::scroll_origin() const noexcept {
    return m_sheet ? m_sheet->get_layout()[L::scroll_origin] : 0;
}

std::int32_t Data_set_spreadsheet_presenter_with_sensors::row_room() const noexcept {
    if (!m_sheet)
        return 0;
    const Spreadsheet_layout l(m_sheet->get_layout());
    return l.is_transposed() ? l[L::room_x] : l[L::room_y];
}

std::int32_t Data_set_spreadsheet_presenter_with_sensors::active_row() const noexcept {
    if (!m_sheet)
        return -1;
    const std::int32_t a = m_sheet->get_layout()[L::active_row];
    return a >= 0 && a < row_count() ? a : -1;
}

void Data_set_spreadsheet_presenter_with_sensors::set_origin(Context& c, std::int32_t origin) {
    const std::int32_t before = c.l()[L::scroll_origin];
    c.l()[L::scroll_origin] = origin;
    c.l()[L::content_length] = content_length();
    c.l()[L::row_scroll_delta] += origin - before;
    c.l().compute_extents();
}

void Data_set_spreadsheet_presenter_with_sensors::append_row(Context& c, const tIndex_position& entry) {
    load_row(c, entry, false);
}

void Data_set_spreadsheet_presenter_with_sensors::prepend_row(Context& c, const tIndex_position& entry) {
    load_row(c, entry, true);
}

// A row loaded at either end of the window: measured, given its sensors, and added to the content; a row
// in front also moves the scroll origin, so what is shown stays where it was.
void Data_set_spreadsheet_presenter_with_sensors::load_row(Context& c, const tIndex_position& entry,
                                                           bool in_front, bool kept) {
    Item* e = record_of(entry);
    VQ_ASSERT(e != nullptr, "a row is loaded only for an entry of the index");
    std::int32_t h = get_row_height(*e);
    if (Spreadsheet_manipulator_knob* k = c.ctx.knob) {
        const std::int32_t wanted = in_front ? k->get_prepended_row_height(entry, 0, h)
                                             : k->get_appended_row_height(entry, c.l()[L::content_length], h);
        h = with_knob_height(*e, h, wanted);
    }
    if (e->height == 0 && h != 0) {
        ++c.l()[L::measured_rows];
        c.l()[L::measured_height_sum] += h;
    }
    e->height = static_cast<std::uint16_t>(std::min(h / 10, 0xFFFF));
    if (in_front) {
        m_matrix->prepend_rows(1);
        ++c.ctx.rows_prepended;
        // A pending active row moves down with the rows loaded in front of it.
        if (c.ctx.new_active_row >= 0)
            ++c.ctx.new_active_row;
    } else {
        m_matrix->append_rows(1);
        ++c.ctx.rows_appended;
    }
    // The active entry's rank among the rows loaded at its end, for the step that places it.
    if (m_sheet && entry.entry() && entry.entry() == m_sheet->get_selected_index_entry().entry())
        c.ctx.added_active_row = in_front ? c.ctx.rows_prepended : c.ctx.rows_appended;
    Data_window_row& row = kept       ? m_window->take_back_hidden_row()
                           : in_front ? m_window->prepend_row(entry)
                                      : m_window->append_row(entry);
    if (kept)
        row.item = *e;
    row.height = h;
    bind_row_sensors(in_front ? 0 : m_window->count() - 1, *e);
    c.l()[L::content_length] += h;
    // A row in front stands above those the knob placed: it hears the row's height as a move up.
    if (in_front && c.ctx.knob)
        c.ctx.knob->scroll_by(entry, 0, -h);
    if (in_front)
        c.l()[L::scroll_origin] += h;
    c.l().compute_extents();
    c.rows_changed();
}

void Data_set_spreadsheet_presenter_with_sensors::insert_row_at(Context& c, std::int32_t offset,
                                                                const tIndex_position& entry) {
    if (offset >= row_count()) {
        append_row(c, entry);
        return;
    }
    if (offset <= 0 && c.l()[L::scroll_origin] == 0) {
        prepend_row(c, entry);
        c.l()[L::scroll_origin] = 0;
        c.l().compute_extents();
        return;
    }
    Item* e = record_of(entry);
    VQ_ASSERT(e != nullptr, "a row is inserted only for an entry of the index");
    std::int32_t h = get_row_height(*e);
    if (Spreadsheet_manipulator_knob* k = c.ctx.knob)
        h = with_knob_height(
            *e, h, k->get_inserted_row_height(entry, offset, m_window.get(), rows_length(offset), h));
    e->height = static_cast<std::uint16_t>(std::min(h / 10, 0xFFFF));
    e->flags &= static_cast<std::uint16_t>(~Item::flag_pending_expand);
    m_matrix->insert_rows(offset, 1);
    Data_window_row& row = m_window->insert_row(offset, entry);
    row.height = h;
    bind_row_sensors(offset, *e);
    c.l()[L::content_length] += h;
    c.l().compute_extents();
    // The changed range takes the row: the synchronize refreshes its icon and tells the rows after it
    // that they moved by its height.
    c.ctx.note_row_inserted(offset, h);
    c.rows_changed();
}

void Data_set_spreadsheet_presenter_with_sensors::drop_first_row(Context& c) {
    if (row_count() == 0)
        return;
    // The rows kept above the view stood right before this one: with it gone they no longer join the
    // window.
    m_window->drop_hidden_rows();
    const std::int32_t h = m_window->get_row(0)->height;
    if (c.ctx.knob)
        c.ctx.knob->on_top_row_dropped(m_window->get_row(0)->position);
    m_matrix->pop_front(1);
    m_window->unregister_row(0);
    m_window->delete_row(0);
    m_window->pop_front(1);
    c.l()[L::content_length] -= h;
    ++c.l()[L::first_row_number];
    c.l()[L::scroll_origin] = std::max(0, c.l()[L::scroll_origin] - h);
    c.l().compute_extents();
    c.rows_changed();
}

void Data_set_spreadsheet_presenter_with_sensors::drop_last_row(Context& c) {
    if (row_count() == 0)
        return;
    const std::int32_t h = m_window->get_row(row_count() - 1)->height;
    if (c.ctx.knob)
        c.ctx.knob->on_bottom_row_dropped(m_window->get_row(row_count() - 1)->position);
    m_matrix->pop_back(1);
    m_window->remove_last_rows(1);
    c.remove_row_height(h);
    c.rows_changed();
}

void Data_set_spreadsheet_presenter_with_sensors::drop_all_rows(Context& c) {
    m_window->drop_hidden_rows();
    while (row_count() > 0)
        drop_last_row(c);
    c.l()[L::scroll_origin] = 0;
    c.l()[L::content_length] = 0;
    c.l().compute_extents();
}

void Data_set_spreadsheet_presenter_with_sensors::hide_rows_above_view(Context& c, std::int32_t count) {
    while (row_count() > std::max(count, 1) && m_window->get_row(0)->height > 0 &&
           m_window->get_row(0)->height <= c.l()[L::scroll_origin]) {
        const std::int32_t h = m_window->get_row(0)->height;
        if (c.ctx.knob)
            c.ctx.knob->row_hidden_above(m_window->get_row(0)->position);
        m_matrix->pop_front(1);
        m_window->hide_first_row();
        c.l()[L::content_length] -= h;
        ++c.l()[L::first_row_number];
        c.l()[L::scroll_origin] -= h;
        if (c.l()[L::active_row] > 0)
            --c.l()[L::active_row];
        if (c.ctx.new_active_row > 0)
            --c.ctx.new_active_row;
        c.l().compute_extents();
        c.rows_changed();
    }
}

bool Data_set_spreadsheet_presenter_with_sensors::take_back_hidden_row(Context& c,
                                                                       const tIndex_position& prev) {
    while (const Data_window_row* kept = m_window->nearest_hidden_above()) {
        const tIndex_entry& at = kept->position;
        if (at.entry() && at.entry() == prev.entry() && at.node() == prev.node())
            break;
        // An entry the index gained between the kept rows and the window is read from the index; a kept
        // row whose entry went (its position moved on to the entry that followed) or moved is let go.
        if (at.entry() && at.is_before(prev))
            return false;
        m_window->drop_nearest_hidden_row();
    }
    if (!m_window->nearest_hidden_above() || !record_of(prev))
        return false;
    load_row(c, prev, true, true);
    return true;
}

void Data_set_spreadsheet_presenter_with_sensors::remove_row_at(Context& c, std::int32_t offset,
                                                                std::uint32_t knob_flags) {
    if (offset < 0 || offset >= row_count())
        return;
    if (offset == row_count() - 1) {
        drop_last_row(c);
        return;
    }
    const std::int32_t h = m_window->get_row(offset)->height;
    if (c.ctx.knob)
        c.ctx.knob->on_row_removed(m_window->get_row(offset)->position, offset, knob_flags);
    m_matrix->remove_at(offset, 1);
    m_window->unregister_row(offset);
    m_window->delete_row(offset);
    m_window->remove_slots(offset, 1);
    c.l()[L::content_length] -= h;
    c.l().compute_extents();
    c.rows_changed();
}

void Data_set_spreadsheet_presenter_with_sensors::observe_data_set(iData_set* set) {
    if (set == m_observed_set.get())
        return;
    if (m_observed_set)
        m_observed_set->remove_index_set_observer(this);
    m_observed_set = set;
    if (set)
        set->add_index_set_observer(this);
}

void Data_set_spreadsheet_presenter_with_sensors::on_index_set_changed(long, long notification) {
    if (notification == 0 || !m_active_set || !m_sheet)
        return;
    // The worker changes the index only outside this hold.
    const Index_hold hold(*this);
    if (row_count() == 0)
        return;
    {
        Context c(*this, 0);
        Sheet_update_context& u = c.ctx;
        if (u.knob)
            u.knob->begin_change_scan();
        for (std::int32_t r = 0; r < row_count(); ++r) {
            Data_window_row* row = row_record(r);
            // The reference keeps the record while this row's step reads it.
            ipointer<Index_change_record> record(row ? row->position.change_record() : nullptr);
            if (!record || record->state != Index_change_record::state_complete)
                continue;
            u.flags |= Sheet_update_context::flag_repaint_all;
            row->position.set_change_record(nullptr);
            Item* e = record_of(row->position);
            if (!e)
                continue;
            if (record->flags & Index_change_record::inserted_after) {
                const std::uint16_t level = e->level;
                const bool collapsed = (e->flags & Item::flag_collapsed) != 0;
                // The children a sub-data job brought for the row's own expansion come in under it.
                const bool own_children = !collapsed && waits_for_subdata(e->item);
                tIndex_entry at(false);
                at = row->position;
                for (std::int32_t offset = r + 1;; ++offset) {
                    tIndex_entry next(false);
                    if (!next_valid(at, next))
                        break;
                    Item* n = record_of(next);
                    // Entries of the row's level (or above it, past an open row) that no row shows yet,
                    // while the room lasts; a deeper entry is a child the row's own expansion shows.
                    if (!n || !(n->flags & Item::flag_pending_expand) ||
                        u.length_before_row(offset) >= u.row_room() ||
                        !(n->level == level || (n->level < level && !collapsed) ||
                          (own_children && n->level > level)))
                        break;
                    u.insert_new_row(offset, next);
                    n->flags &= static_cast<std::uint16_t>(~Item::flag_pending_expand);
                    at = next;
                }
            }
            if (record->flags & Index_change_record::inserted_before) {
                // Walking back from the row, each entry goes above the ones already put there, so they
                // show in their order; the row moves down by each.
                const std::int32_t top = r;
                tIndex_entry at(false);
                at = m_window->get_row(r)->position;
                for (;;) {
                    tIndex_entry prev(false);
                    if (!prev_valid(at, prev))
                        break;
                    Item* p = record_of(prev);
                    if (!p || !(p->flags & Item::flag_pending_expand) ||
                        u.length_before_row(r) >= u.row_room())
                        break;
                    u.insert_new_row(top, prev);
                    p->flags &= static_cast<std::uint16_t>(~Item::flag_pending_expand);
                    ++r;
                    at = prev;
                }
            }
            if (record->flags & Index_change_record::taken_away) {
                Item* gone = record_of(m_window->get_row(r)->position);
                u.remove_row(r, true);
                if (gone)
                    gone->flags |= Item::flag_pending_consumed;
                --r; // the row that moved up is visited next
            } else if (Spreadsheet_manipulator_knob* k = u.knob) {
                // The row stays with new data: the knob may want it taller now.
                Data_window_row& kept = *m_window->get_row(r);
                k->entry_changed(kept.position, 0);
                const std::int32_t own = get_row_height(*e);
                const std::int32_t h =
                    with_knob_height(*e, own, k->row_refilled(kept.position, r, rows_length(r)));
                if (h != kept.height && own != 0)
                    change_row_height(c, kept, h);
            }
        }
        if (row_count() > 0) {
            trim_below(c);
            fill_downward(c);
        }
        // A cursor that the new rows pushed below the view left the window with the trimmed rows.
        if (u.layout[L::active_row] >= 0 && u.shifted_active_row() >= row_count()) {
            u.new_active_row = -1;
            u.active_row_shift = 0;
            u.layout[L::active_row] = L::active_row_outside;
        }
        if (u.knob)
            u.knob->end_change_scan();
    }
    copy_window_to_sheet();
}

void Data_set_spreadsheet_presenter_with_sensors::bind_inserted_row(Sheet_update_context&,
                                                                    std::int32_t offset,
                                                                    const Tree_data_item& entry) {
    bind_row_sensors(offset, entry);
}

void Data_set_spreadsheet_presenter_with_sensors::fill_downward(Context& c) {
    if (row_count() == 0)
        return;
    tIndex_entry at(false);
    at = m_window->get_row(row_count() - 1)->position;
    tIndex_entry next(false);
    while (c.has_room_below() && next_valid(at, next)) {
        append_row(c, next);
        at = next;
    }
}

void Data_set_spreadsheet_presenter_with_sensors::fill_upward(Context& c) {
    if (row_count() == 0)
        return;
    tIndex_entry at(false);
    at = m_window->get_row(0)->position;
    tIndex_entry prev(false);
    while (c.l()[L::scroll_origin] < 0 && prev_valid(at, prev)) {
        if (!take_back_hidden_row(c, prev))
            prepend_row(c, prev);
        c.l()[L::first_row_number] = std::max(0, c.l()[L::first_row_number] - 1);
        at = prev;
    }
    // Nothing stands before the first row: no row kept above the view joins the window any more.
    if (c.l()[L::scroll_origin] < 0)
        m_window->drop_hidden_rows();
    if (c.l()[L::scroll_origin] < 0)
        set_origin(c, 0);
}

void Data_set_spreadsheet_presenter_with_sensors::trim_below(Context& c, bool keep_first) {
    // Rows wholly below the room go; the first row stays unless the caller lets it go too.
    const std::int32_t keep = keep_first ? 1 : 0;
    while (row_count() > keep && rows_length(row_count() - 1) - c.l()[L::scroll_origin] >= c.room())
        drop_last_row(c);
}

bool Data_set_spreadsheet_presenter_with_sensors::start_window_with(Context& c,
                                                                    const tIndex_position& entry) {
    drop_all_rows(c);
    if (!record_of(entry))
        return false;
    tIndex_entry at(false);
    at = entry;
    append_row(c, at);
    return true;
}

void Data_set_spreadsheet_presenter_with_sensors::fill_from_entry(Context& c, const tIndex_position& entry) {
    if (!start_window_with(c, entry))
        return;
    fill_downward(c);
    // At the data's end the view stays full: rows above the entry fill what is left.
    const std::int32_t left = c.room() - (c.l()[L::content_length] - c.l()[L::scroll_origin]);
    if (left > 0) {
        set_origin(c, -left);
        fill_upward(c);
    }
    note_window_start(c);
}

void Data_set_spreadsheet_presenter_with_sensors::anchor_on_entry(Context& c, const tIndex_position& entry) {
    const std::int32_t row = find_row_of_entry(entry);
    if (row >= 0) {
        make_row_visible(c, row);
        return;
    }
    // Before the window the entry becomes the top row, after it the bottom row.
    const bool before =
        row_count() > 0 && static_cast<const tIndex_entry&>(entry).is_before(m_window->get_row(0)->position);
    if (before || row_count() == 0) {
        fill_from_entry(c, entry);
        return;
    }
    restart_window_at(c, entry);
}

void Data_set_spreadsheet_presenter_with_sensors::make_row_visible(Context& c, std::int32_t row,
                                                                   bool hide_above) {
    if (row < 0 || row >= row_count())
        return;
    const std::int32_t top = rows_length(row);
    const std::int32_t bottom = top + m_window->get_row(row)->height;
    std::int32_t origin = c.l()[L::scroll_origin];
    if (top < origin)
        origin = top;
    else if (bottom - origin > c.room())
        origin = std::min(top, bottom - c.room());
    if (origin != c.l()[L::scroll_origin])
        set_origin(c, origin);
    // Rows wholly above the room leave (or are kept above the view); the active row is never one of
    // them.
    if (hide_above)
        hide_rows_above_view(c, 1);
    while (row_count() > 1 && m_window->get_row(0)->height <= c.l()[L::scroll_origin] &&
           m_window->get_row(0)->height > 0)
        drop_first_row(c);
    trim_below(c);
    fill_downward(c);
}

void Data_set_spreadsheet_presenter_with_sensors::place_active_row(Context& c) {
    const std::int32_t row = m_sheet ? find_row_of_entry(m_sheet->get_selected_index_entry()) : -1;
    c.l()[L::active_row] = row >= 0 ? row : L::active_row_outside;
}

void Data_set_spreadsheet_presenter_with_sensors::select_row(Context& c, std::int32_t row, bool add,
                                                             bool keep) {
    Data_window_row* r = row_record(row);
    if (!r)
        return;
    make_row_visible(c, row);
    row = find_row_of_entry(r->position);
    if (add) {
        c.ctx.select_entry(m_window->get_row(row)->position, true, 0, keep ? 1 : 0);
    } else {
        // The plain selection the update makes also empties the sheet's multiselection origin.
        c.ctx.flags |= Sheet_update_context::flag_selection_follows_focus;
        if (m_sheet)
            m_sheet->set_anchor_flag(0); // a plain selection: the next Alt click starts a range of its own
    }
    c.ctx.new_active_row = row;
    c.l()[L::selection_changed] = 1;
}

// ---- layout and refresh
// ------------------------------------------------------------------------------------------

void Data_set_spreadsheet_presenter_with_sensors::take_column_zones(Context& c) {
    std::int32_t frozen = 0;
    std::int32_t right = 0;
    if (m_preset) {
        const int n = m_preset->get_columns_count();
        for (int i = 0; i < m_preset->get_frozen_columns() && i < n; ++i)
            if (m_preset->get_column(i)->is_visible())
                frozen += m_preset->get_column(i)->get_width();
        const int first = m_preset->get_right_margin_first();
        const int last = std::min(m_preset->get_right_margin_last(), n - 1);
        for (int i = std::max(0, first); first >= 0 && i <= last; ++i)
            if (m_preset->get_column(i)->is_visible())
                right += m_preset->get_column(i)->get_width();
    }
    c.l()[L::frozen_width] = frozen;
    c.l().compute_extents();
    set_right_margin(c, right);
}

void Data_set_spreadsheet_presenter_with_sensors::set_right_margin(Context& c, std::int32_t wanted) {
    c.l()[L::wanted_right_margin_width] = wanted;
    if (c.l()[L::floating_right_margin]) {
        // A floating margin stands where the client ends, but leaves the rows at least some room.
        const std::int32_t along = c.l().is_transposed() ? c.l()[L::client_y] : c.l()[L::client_x];
        c.l()[L::right_margin_position] = std::max(along - wanted, layout_minimum_room);
    } else {
        c.l()[L::right_margin_width] = wanted;
    }
    c.l().compute_extents();
}

void Data_set_spreadsheet_presenter_with_sensors::follow_room(Context& c) {
    if (row_count() > 0) {
        fill_downward(c);
        trim_below(c);
    }
    place_active_row(c);
}

Column_preset_definition*
Data_set_spreadsheet_presenter_with_sensors::find_column_preset(Presentation_header& h) {
    using CPD = Column_preset_definition;
    const CPD::Key key = CPD::presentation_key();
    h.fill_current_content_array_if_needed();
    CPD* found = nullptr;
    if (Component_array<CPD>(*h.get_current_content_array()).find_active(CPD::type, key, &found) >= 0)
        return found;
    std::unique_ptr<CPD> copy =
        Component_array<CPD>(h.get_base_content_array()).clone_default(CPD::type, key);
    Repository_presentations_iterator it;
    const bool repositories =
        !copy && presentation_library.init_iterator_for_base_repositories_iteration(it, &h) && it.is_valid();
    if (repositories) {
        for (Presentation_header* r = it.get_current(); r && !copy; r = it.next())
            copy = Component_array<CPD>(r->get_base_content_array()).clone_default(CPD::type, key);
        if (!copy) {
            it.rewind();
            for (Presentation_header* r = it.get_current(); r && !copy; r = it.next())
                if (Component_content_array* current = r->get_current_content_array())
                    if (Component_array<CPD>(*current).find_active(CPD::type, key, &found) >= 0)
                        copy = kernel::presentation_detail::as_active_copy(*found);
        }
    }
    if (!copy)
        return nullptr;
    CPD* filed = copy.release();
    h.put_component(filed);
    return filed;
}

Presentation_header* Data_set_spreadsheet_presenter_with_sensors::signature_presentation() const {
    std::optional<Presentation_signature> signature;
    if (m_preset_signature == &m_preset_signature_name && !m_preset_signature_name.name.empty())
        signature = Presentation_signature_string(vq_string(m_preset_signature_name.name.c_str()));
    else if (m_preset_signature == &m_preset_signature_id)
        signature = Presentation_signature_id(m_preset_signature_id.id);
    if (!signature)
        return nullptr;
    Presentation_header* h = presentation_library.get_presentation(*signature);
    return h ? h : presentation_library.create_presentation(*signature);
}

void Data_set_spreadsheet_presenter_with_sensors::set_data_collector(Auto_data_collector* collector, long) {
    m_collector = collector;
    Presentation_header* h = signature_presentation();
    m_preset = h ? find_column_preset(*h) : nullptr;
    refresh();
}

std::int32_t Data_set_spreadsheet_presenter_with_sensors::load_column_preset() {
    Presentation_header* h = signature_presentation();
    Column_preset_definition* preset = h ? find_column_preset(*h) : nullptr;
    m_preset = preset;
    if (m_contract)
        m_contract->forget_row_attribute_column();
    if (m_sheet)
        m_sheet->set_column_preset(preset);
    std::uint32_t steps = 0;
    if (m_sheet) {
        Context c(*this, Sheet_update_context::flag_no_refresh);
        if (preset)
            take_column_zones(c);
        c.ctx.synchronize();
        steps = c.ctx.chosen_steps;
    }
    if (Spreadsheet_table_interface* listener = column_listener())
        return listener->on_columns_changed();
    return static_cast<std::int32_t>(steps);
}

std::int32_t Data_set_spreadsheet_presenter_with_sensors::take_sheet_column_preset() {
    if (!m_sheet)
        return 0;
    m_preset = m_sheet->get_column_preset();
    if (m_contract)
        m_contract->forget_row_attribute_column();
    if (Spreadsheet_table_interface* listener = column_listener())
        return listener->on_columns_changed();
    return 0;
}

Spreadsheet_table_interface* Data_set_spreadsheet_presenter_with_sensors::column_listener() const {
    return sheet_viewer(sheet());
}

void Data_set_spreadsheet_presenter_with_sensors::set_layout(std::int32_t width, std::int32_t height,
                                                             std::int32_t header, std::int32_t footer) {
    if (!m_sheet)
        return;
    // The view's size is the rectangle the next refresh lays the sheet out over.
    if (m_contract)
        m_contract->set_view_rect({0, 0, std::max(0, width), std::max(0, height)});
    {
        Context c(*this, Sheet_update_context::flag_no_refresh);
        // A new size keeps the orientation the presentation gave the sheet.
        if (const std::int16_t kind = c.l().kind(); kind < 2 || kind > 5)
            c.l()[L::layout_kind] = (c.l()[L::layout_kind] & ~0xFFFF) | 2;
        c.l()[L::client_x] = std::max(0, width);
        c.l()[L::client_y] = std::max(0, height);
        c.l()[L::header_size] = std::max(0, header);
        c.l()[L::footer_size] = std::max(0, footer);
        take_column_zones(c);
        place_active_row(c);
    }
}

std::uint32_t Data_set_spreadsheet_presenter_with_sensors::set_layout(const std::array<std::int32_t, 4>& rect,
                                                                      const Contract_layout_parameters& p,
                                                                      std::int32_t word_a,
                                                                      std::int32_t word_b,
                                                                      std::uint32_t flags) {
    if (!m_sheet)
        return 0;
    const std::int32_t column_offset = Spreadsheet_layout(m_sheet->get_layout())[L::column_offset];
    Context c(*this, Sheet_update_context::flag_no_load | Sheet_update_context::flag_no_refresh);
    Spreadsheet_layout& l = c.l();
    std::int32_t kind = p.orientation_word & 0xFFFF;
    if (kind < 2 || kind > 5)
        kind = 2;
    l[L::layout_kind] = kind;
    l[L::client_x] = std::max(0, rect[2] - rect[0]);
    l[L::client_y] = std::max(0, rect[3] - rect[1]);
    l[L::header_size] = std::max(0, p.margins[0]);
    l[L::footer_size] = std::max(0, p.margins[1]);
    l[L::frozen_width] = std::max(0, p.margins[2]);
    l[L::right_margin_width] = std::max(0, p.margins[3]);
    l[L::layout_option_bit] = p.layout_option & 1;
    l[L::layout_word] = p.layout_word;
    l[L::floating_right_margin] = p.floating_right_margin;
    l[L::layout_byte] = p.layout_byte;
    l[L::footer_by_percent] = p.footer_relative ? 1 : 0;
    l[L::footer_percent] = p.footer_relative ? std::max(0, p.margins[1]) : 0;
    l[L::fixed_row_height] = p.custom_row_height;
    m_switches.custom_row_height = p.custom_row_height;
    l[L::layout_words_0] = word_a;
    l[L::layout_words_1] = word_b;
    // Nothing scrolled and no row counted yet; the loaded rows keep their length until a fill
    // replaces them.
    l[L::scroll_origin] = 0;
    l[L::content_length] = content_length();
    l[L::first_row_number] = 0;
    l[L::active_row_number] = 0;
    l[L::active_row] = find_row_of_entry(m_sheet->get_selected_index_entry());
    if (l[L::active_row] < 0)
        l[L::active_row] = L::active_row_outside;
    // The cursor's column and the range selection's anchor stay where the planner left them.
    const Spreadsheet_layout kept(m_sheet->get_layout());
    for (L::Word w : {L::active_column, L::anchor_row, L::anchor_column, L::anchor_flag})
        l[w] = kept[w];
    l.compute_extents();
    // The columns stay scrolled as they were: moved back by the offset the sheet kept.
    if ((flags & layout_keep_column_offset) && column_offset != 0) {
        l[L::column_offset] -= -column_offset;
        l[L::hidden_column_length] += -column_offset;
        l.compute_extents();
        l[L::column_scroll_delta] -= -column_offset;
    }
    take_column_zones(c);
    c.ctx.synchronize();
    return c.ctx.chosen_steps;
}

void Data_set_spreadsheet_presenter_with_sensors::set_layout_from_contract(std::int32_t width,
                                                                           std::int32_t height) {
    if (!m_sheet || !m_contract)
        return;
    Presentation_resolver r(m_contract);
    const std::array<std::int32_t, 4>& margins = m_contract->get_margins();
    std::int32_t kind = r.get_spreadsheet_orientation();
    if (kind < 2 || kind > 5)
        kind = 2;
    {
        Context c(*this, Sheet_update_context::flag_no_refresh);
        c.l()[L::layout_kind] = (c.l()[L::layout_kind] & ~0xFFFF) | kind;
        c.l()[L::client_x] = std::max(0, width);
        c.l()[L::client_y] = std::max(0, height);
        c.l()[L::header_size] = std::max(0, margins[0]);
        c.l()[L::footer_size] = std::max(0, margins[1]);
        c.l()[L::footer_by_percent] = 0;
        c.l()[L::footer_percent] = 0;
        c.l()[L::floating_right_margin] = r.get_floating_right_margin();
        take_column_zones(c);
        follow_room(c);
    }
    copy_window_to_sheet();
}

void Data_set_spreadsheet_presenter_with_sensors::resize(std::int32_t width, std::int32_t height) {
    if (!m_sheet)
        return;
    width = std::max(0, width);
    height = std::max(0, height);
    {
        Context c(*this, 0);
        // In the spreadsheet frame the last right-margin column takes up what the width changes by.
        Column_definition* last = nullptr;
        if (m_contract && m_contract->get_frame_byte() && m_preset) {
            const int index = std::min(m_preset->get_right_margin_last(), m_preset->get_columns_count() - 1);
            last = m_preset->get_column(index);
            if (last && !last->is_right_margin())
                last = nullptr;
        }
        if (last) {
            const std::int32_t change = width - c.l()[L::client_x];
            last->set_width(std::max(0, last->get_width() + change));
            c.l()[L::client_x] = width;
            c.l()[L::client_y] = height;
            set_right_margin(c, c.l()[L::wanted_right_margin_width] + change);
        } else {
            c.l()[L::client_x] = width;
            c.l()[L::client_y] = height;
            c.l().compute_extents();
            if (c.l()[L::floating_right_margin])
                set_right_margin(c, c.l()[L::wanted_right_margin_width]);
        }
        follow_room(c);
    }
    copy_window_to_sheet();
}

std::int32_t Data_set_spreadsheet_presenter_with_sensors::refresh(std::uint32_t flags) {
    if (!m_preset || !m_sheet)
        return 0;
    compile_cell_expressions();
    if (m_contract) {
        // The presentation's settings go into the contract's layout parameters.
        using S = General_spreadsheet_presentation_settings;
        Presentation_resolver r(m_contract);
        Contract_layout_parameters& p = m_contract->layout_parameters();
        p.orientation_word = (p.orientation_word & ~0xFFFF) | (r.get_spreadsheet_orientation() & 0xFFFF);
        p.layout_option = m_contract->get_layout_option();
        p.floating_right_margin = r.get_floating_right_margin();
        S* settings = r.get_general_settings();
        p.custom_row_height = settings ? settings->get_custom_row_height() : 0;
        // A footer drawing the view placed keeps the margin it took. The footer counts in parts of the
        // client height only while the presentation gives a unit for it.
        p.footer_relative = 0;
        if (settings && !settings->has_expression_def(0, S::setting_footer_graphics_height) &&
            !m_contract->has_footer_graphics())
            p.margins[1] = 0;
        else if (settings && settings->has_expression_def(0, S::setting_footer_graphics_height_unit))
            p.footer_relative = 1;
        r.get_drawing_mask();
        // The sheet is laid out afresh over the view's rectangle.
        const std::array<std::int32_t, 2>& words = m_contract->get_layout_words();
        set_layout(m_contract->get_view_rect(), p, words[0], words[1], flags);
    }
    const std::uint32_t request = m_contract ? m_contract->get_refresh_request() : 1u;
    if (request == request_refresh_select_nothing)
        flags |= Sheet_update_context::flag_no_active_row;
    m_interaction_level = 0;
    std::int32_t left = 0;
    int result = anchor_none;
    {
        // The refill's check follows below, by the refresh's own rule.
        const Refresh_scope refreshing(m_refreshing);
        const Index_hold hold(*this);
        Context c(*this, flags | Sheet_update_context::flag_selection_follows_focus |
                             Sheet_update_context::flag_change_kind_8);
        c.l()[L::drawing_mask] =
            m_contract ? static_cast<std::int32_t>(m_contract->get_drawing_mask_value()) : drawing_mask_all;
        tIndex_entry a(false), b(false);
        std::int32_t remembered[2] = {0, 0};
        {
            // The anchor is chosen under a hold of its own.
            tIndex_guard<Tree_data_item> anchor_guard(
                &Qarta_server::lock_state_of(), m_active_set ? &m_active_set->lock_record() : nullptr, 0);
            if (m_active_set)
                anchor_guard.acquire_mode1();
            result = choose_anchor_entry(a, remembered, request, b);
        }
        const bool second = m_contract && m_contract->has_request_flag(request_select_second_item);
        switch (result) {
        case anchor_none:
            m_sheet->clear_selected_index_entry();
            // Rows of entries that went must not stay: an empty set shows no rows.
            if (!m_active_set || m_active_set->empty())
                drop_all_rows(c);
            place_active_row(c);
            break;
        case anchor_fill:
            m_sheet->clear_selected_index_entry();
            fill_from_entry(c, a);
            break;
        case anchor_select:
            m_sheet->set_selected_index_entry(a);
            fill_from_entry(c, a);
            if (remembered[0] > 0 && row_count() > 0 && find_row_of_entry(a) == 0)
                set_origin(c, std::min(remembered[0], std::max(0, m_window->get_row(0)->height - 1)));
            break;
        default: {
            const tIndex_entry& select = second && b.entry() ? b : a;
            m_sheet->set_selected_index_entry(select);
            if (request == request_refresh_tree_path || second) {
                fill_from_entry(c, a);
                // The view comes back as it was left: the same top row, scrolled as far into it.
                if (request == request_refresh_tree_path && row_count() > 0 && find_row_of_entry(a) == 0)
                    set_origin(c,
                               std::clamp(remembered[0], 0, std::max(0, m_window->get_row(0)->height - 1)));
                fill_downward(c);
            } else {
                place_window_keeping_position(c, a);
            }
            break;
        }
        }
        if (result >= anchor_select) {
            c.ctx.new_active_row = find_row_of_entry(m_sheet->get_selected_index_entry());
            // A reapplied path brings the active row back where the view had it.
            if (result == anchor_select_placed && request == request_refresh_tree_path &&
                remembered[1] >= 0 && remembered[1] < row_count())
                c.ctx.new_active_row = remembered[1];
            c.l()[L::selection_changed] = 1;
        }
        if (m_contract) {
            Spreadsheet_layout& l = c.l();
            if (m_contract->get_measure_request() == request_measure &&
                !(m_collector && m_collector->get_own_option() != 0)) {
                c.ctx.fit_to_content();
            }
            if (m_contract->get_measure_request() == request_measure)
                m_contract->set_measured_extent(l[L::client_x], l[L::client_y]);
            m_contract->set_layout_minimums({layout_minimum, std::max(layout_minimum, l[L::header_size] + 50),
                                             layout_minimum,
                                             std::max(layout_minimum, l[L::footer_size] + 50)});
        }
        left = std::max(0, c.room() - (c.l()[L::content_length] - c.l()[L::scroll_origin]));
    }
    copy_window_to_sheet();
    // The refill's first row gets its number among the shown rows.
    m_window_rebuilt = false;
    if (row_count() > 0) {
        // A tree path that was not reapplied gives no numbers of its own.
        const int mode = request == request_refresh_tree_path && result != anchor_select_placed
                             ? row_numbers_none
                             : get_row_number_check_mode(result, request);
        if (mode != row_numbers_none) {
            Context c(*this, 0);
            verify_row_numbers(c, m_window->get_row(0)->position,
                               mode == row_numbers_from_hint ? c.l()[L::first_row_number] : -1);
        } else if (has_visible_numbering_column()) {
            start_row_number_job(m_window->get_row(0)->position, first_row_number());
        }
    }
    // Filled: the presentation's save asks this presenter for its tree path from now on.
    if (on_main_kernel_thread())
        presentation_archive.get_presenters_to_call_on_save_handler().add(this);
    return row_count() > 0 ? left : 0;
}

bool Data_set_spreadsheet_presenter_with_sensors::path_key(const Tree_data_item& entry,
                                                           CE_Lookup_key& key) const {
    // A collected set knows its groups' values; rows of any other set are keyed by their items.
    iData_set* set = m_collector ? m_collector->get_data_set() : nullptr;
    if (const Data_set_index* index = set ? set->get_active_index() : nullptr; index && index == m_active_set)
        return ce_lookup_key_of(*index, entry, key);
    qItem* item = entry.is_group() ? nullptr : qItem::from_handle(entry.item);
    if (!item)
        return false;
    key = CE_Lookup_key::for_item(entry.level, item->get_type_code(), item->get_id_lo());
    return true;
}

void Data_set_spreadsheet_presenter_with_sensors::for_each_parent(
    const tIndex_position& entry, const std::function<bool(const Item&)>& visit) const {
    const Item* e = record_of(entry);
    if (!e)
        return;
    // The parents are the entries before this one of ever lower level.
    std::uint16_t level = e->level;
    tIndex_entry at(false);
    at = entry;
    for (tIndex_entry prev(false); level > 1;) {
        if (!static_cast<const tIndex_entry&>(at).prev_into(prev))
            return;
        at = prev;
        const Item* p = record_of(at);
        if (!p || p->level >= level)
            continue;
        level = p->level;
        if (!visit(*p))
            return;
    }
}

void Data_set_spreadsheet_presenter_with_sensors::remember_path() {
    if (!m_active_set || !m_contract || m_contract->get_refresh_request() != request_refresh_tree_path)
        return;
    const Index_hold hold(*this);
    if (!m_path_memory_on || !m_sheet || row_count() == 0)
        return;
    Presentation_resolver r(m_contract);
    const tIndex_position& top = m_window->get_row(0)->position;
    tIndex_entry first(false);
    if (first_accepted_entry(first) && first.entry() == top.entry()) {
        // At the very top there is nothing to come back to.
        r.get_saved_tree_path();
        r.remove_tree_path();
        return;
    }
    const Item* e = record_of(top);
    if (!e || (hides_empty_groups() && e->is_group() && !(e->flags & Item::flag_group_own_value)))
        return;
    Tree_path_component* path = r.get_or_create_tree_path();
    if (!path)
        return;
    path->path().clear();
    path->remembered[0] = m_sheet->get_layout()[L::scroll_origin];
    remember_path_key(*path, *e);
    tIndex_entry at(false);
    at = top;
    for (tIndex_entry parent(false);
         path->path().size() < Tree_path_component::max_path && parent_level_entry(at, parent); at = parent)
        remember_path_key(*path, *record_of(parent));
    path->remembered[1] = m_sheet->get_layout()[L::active_row];
}

bool Data_set_spreadsheet_presenter_with_sensors::parent_level_entry(const tIndex_position& from,
                                                                     tIndex_entry& out) const {
    const Item* start = record_of(from);
    if (!start)
        return false;
    tIndex_entry at(false);
    at = from;
    for (tIndex_entry prev(false); static_cast<const tIndex_entry&>(at).prev_into(prev); at = prev) {
        const Item* p = record_of(prev);
        if (!p || p->level >= start->level)
            continue;
        if (hides_empty_groups() && p->is_group() && !(p->flags & Item::flag_group_own_value)) {
            out.clear();
            return false;
        }
        out = prev;
        return true;
    }
    return false;
}

void Data_set_spreadsheet_presenter_with_sensors::remember_path_key(Tree_path_component& path,
                                                                    const Tree_data_item& entry) const {
    CE_Lookup_key key;
    if (path_key(entry, key))
        path.path().insert(path.path().begin(), key);
}

bool Data_set_spreadsheet_presenter_with_sensors::find_path_entry(qThread*, const Tree_path_component& path,
                                                                  tIndex_entry& position) const {
    const std::vector<CE_Lookup_key>& keys = path.path();
    if (!m_active_set || keys.empty() || !record_of(position))
        return false;
    const Index_hold hold(*this);
    // The keys match entries in index order from the position on, each inside the subtree of the one
    // before: a key found under another parent is no match.
    std::size_t matched = 0;
    std::uint16_t matched_level = 0;
    tIndex_entry at(false);
    at = position;
    for (tIndex_entry next(false);; at = next) {
        if (const Item* e = record_of(at)) {
            if (matched > 0 && e->level <= matched_level)
                return false; // left the subtree of the last key found
            CE_Lookup_key key;
            if (path_key(*e, key) && key == keys[matched]) {
                matched_level = e->level;
                if (++matched == keys.size()) {
                    position = at;
                    return true;
                }
            }
        }
        if (!static_cast<const tIndex_entry&>(at).next_into(next))
            return false;
    }
}

bool Data_set_spreadsheet_presenter_with_sensors::find_item_entry(long, qItem* item,
                                                                  tIndex_entry& position) const {
    if (!item || !record_of(position))
        return false;
    const Index_hold hold(*this);
    tIndex_entry at(false);
    at = position;
    for (tIndex_entry next(false);; at = next) {
        const Item* e = record_of(at);
        if (e && !e->is_group() && e->item == item->get_handle()) {
            position = at;
            return true;
        }
        if (!next_valid(at, next))
            return false;
    }
}

bool Data_set_spreadsheet_presenter_with_sensors::find_text_entry(qThread*, const std::string& upper_text,
                                                                  int column, tIndex_entry& position) {
    if (!m_preset || column < 0 || column >= m_preset->get_columns_count() || !record_of(position))
        return false;
    const Index_hold hold(*this);
    tIndex_entry at(false);
    at = position;
    for (tIndex_entry next(false);; at = next) {
        if (entry_matches(column, at, upper_text)) {
            position = at;
            return true;
        }
        if (!next_valid(at, next))
            return false;
    }
}

void Data_set_spreadsheet_presenter_with_sensors::unload_keeping_path() {
    remember_path();
    if (!m_sheet)
        return;
    // The rows come back with the next refresh, which reapplies the path: nothing to repaint before.
    Context c(*this, Sheet_update_context::flag_no_refresh);
    drop_rows_from_top(c);
}

void Data_set_spreadsheet_presenter_with_sensors::drop_rows_from_top(Context& c) {
    while (row_count() > 0)
        drop_first_row(c);
    c.ctx.reset_extents();
}

int Data_set_spreadsheet_presenter_with_sensors::choose_anchor_entry(tIndex_entry& a,
                                                                     std::int32_t remembered[2],
                                                                     std::uint32_t request, tIndex_entry& b) {
    remembered[0] = remembered[1] = 0;
    if (!first_accepted_entry(a))
        return anchor_none;
    const bool second = m_contract && m_contract->has_request_flag(request_select_second_item);
    const bool fallback = m_contract && m_contract->has_request_flag(request_select_fallback_to_sheet);
    // The lookups walk from the first entry, on a copy of it.
    auto item_entry = [this, &a](std::int32_t handle, tIndex_entry& out) {
        out = a;
        return handle != 0 &&
               find_item_entry(0, qItem::from_handle(static_cast<kernel::handle_t>(handle)), out);
    };
    auto sheet_item_entry = [this, &a](tIndex_entry& out) {
        qItem* item = live_item(record_of(m_sheet->get_selected_index_entry()));
        out = a;
        return item && find_item_entry(0, item, out);
    };
    int result = anchor_none;
    switch (request) {
    case request_refresh_tree_path: {
        result = anchor_select;
        const Tree_path_component* path =
            m_contract ? Presentation_resolver(m_contract).get_saved_tree_path() : nullptr;
        tIndex_entry found(false);
        found = a;
        if (path && path->get_format_mark() == Tree_path_component::format_mark &&
            find_path_entry(Qarta_server::get_current_calling_thread(), *path, found)) {
            a = found;
            remembered[0] = path->remembered[0];
            remembered[1] = path->remembered[1];
            return anchor_select_placed;
        }
        break;
    }
    case request_refresh_select_text: {
        tIndex_entry found(false);
        found = a;
        if (m_contract && find_text_entry(Qarta_server::get_current_calling_thread(),
                                          upper(m_contract->get_select_text().str()),
                                          m_contract->get_select_position(), found)) {
            a = found;
            m_contract->set_text_found(true);
        }
        return anchor_select_placed;
    }
    case request_refresh_select_item: {
        result = anchor_select;
        if (!m_contract)
            break;
        tIndex_entry found(false);
        if (second && (item_entry(m_contract->get_second_select_item(), found) ||
                       (fallback && sheet_item_entry(found))))
            b = found;
        if (item_entry(m_contract->get_select_item(), found) || (fallback && sheet_item_entry(found))) {
            a = found;
            return anchor_select_placed;
        }
        if (m_sheet->get_selected_index_entry().is_empty() &&
            item_entry(m_contract->get_second_select_item(), found))
            a = found;
        break;
    }
    case request_refresh_select_nothing:
        result = anchor_fill;
        break;
    case 0x001:
        result = anchor_select;
        break;
    default:
        return anchor_none;
    }
    // An entry that shows no row itself gives way to the next one that does.
    if (a.entry() && !shown_itself(*record_of(a))) {
        tIndex_entry next(false);
        if (!next_valid(a, next)) {
            a.clear();
            return anchor_none;
        }
        a = next;
    }
    return result;
}

int Data_set_spreadsheet_presenter_with_sensors::iteration_mode() const noexcept {
    return m_iteration_instructions ? m_iteration_instructions->word : 1;
}

bool Data_set_spreadsheet_presenter_with_sensors::hides_empty_groups() const noexcept {
    return m_iteration_instructions &&
           (m_iteration_instructions->options & Iteration_instructions::option_hide_empty_groups);
}

bool Data_set_spreadsheet_presenter_with_sensors::first_accepted_entry(tIndex_entry& out) {
    tIndex_entry first(false);
    if (!m_active_set || m_active_set->empty() || m_active_set->attach_position_at_row(0, first) < 0)
        return false;
    Tree_data_iterator_instructions instructions;
    instructions.mode = static_cast<std::uint16_t>(iteration_mode());
    if (m_iteration_instructions)
        instructions.options = m_iteration_instructions->options;
    Tree_data_iterator it(first, &instructions, Tree_data_iterator::mode_from_instructions);
    const Tree_data_iterator_entry_protector protector(it);
    Item* e = it.init(first, m_iteration_level);
    if ((it.get_state() & Tree_data_iterator::state_no_entry) == Tree_data_iterator::state_no_entry || !e ||
        !tree_data_entry_accepted(*e, it.get_mode()))
        return false;
    out = it.current_position();
    return true;
}

void Data_set_spreadsheet_presenter_with_sensors::place_window_keeping_position(
    Context& c, const tIndex_position& entry) {
    const std::int32_t row = find_row_of_entry(entry);
    tIndex_entry top(false);
    top = entry;
    for (std::int32_t k = 0; k < row; ++k)
        if (!prev_valid(top, top))
            break;
    fill_from_entry(c, top);
}

void Data_set_spreadsheet_presenter_with_sensors::rebuild_rows(std::uint32_t flags) {
    if (!m_sheet)
        return;
    const Index_hold hold(*this);
    const bool has_entries = m_active_set && !m_active_set->empty();
    tIndex_entry anchor(false);
    if (has_entries && (flags & rebuild_keep_first_row) && row_count() > 0) {
        if (flags & rebuild_climb_to_shown) {
            // Where the first row's entry went: the row it lies folded under when a row above closed.
            refill_anchor(anchor);
        } else {
            for (std::int32_t r = 0; r < row_count() && !anchor.entry(); ++r)
                if (const Data_window_row* row = row_record(r))
                    anchor = row->position;
        }
    }
    if (!anchor.entry() && (flags & rebuild_from_selected))
        anchor = m_sheet->get_selected_index_entry();
    remember_entry_count();
    if (has_entries) {
        if (!anchor.entry() || !shown_itself(*record_of(anchor))) {
            tIndex_entry next(false);
            if (!anchor.entry() || !next_valid(anchor, next))
                first_valid(next);
            anchor = next;
        }
        {
            Context c(*this, flags | Sheet_update_context::flag_knob_batch);
            fill_from_entry(c, anchor);
            if (row_count() > 0 && !(flags & rebuild_keep_active_row)) {
                m_sheet->set_selected_index_entry(m_window->get_row(0)->position);
                c.ctx.new_active_row = 0;
                c.l()[L::selection_changed] = 1;
            }
            place_active_row(c);
        }
    } else {
        Context c(*this, flags);
        drop_all_rows(c);
        place_active_row(c);
    }
    copy_window_to_sheet();
}

bool Data_set_spreadsheet_presenter_with_sensors::refill_anchor(tIndex_entry& anchor) const {
    const Data_window_row* top = row_count() > 0 ? m_window->get_row(0) : nullptr;
    const Item* e = top ? record_of(top->position) : nullptr;
    if (!e || !m_active_set || m_active_set->empty())
        return first_valid(anchor);
    if (!shown_itself(*e))
        return next_valid(top->position, anchor) || first_valid(anchor);
    const int row = top->position.get_row_number();
    if (row >= 0 && data_set_rows::is_row_shown(*m_active_set, row)) {
        anchor = top->position;
        return true;
    }
    return prev_valid(top->position, anchor) || first_valid(anchor);
}

void Data_set_spreadsheet_presenter_with_sensors::refill_from(Context& c, const tIndex_position& anchor) {
    const std::int32_t origin = c.l()[L::scroll_origin];
    fill_from_entry(c, anchor);
    if (origin > 0 && row_count() > 0 && origin < m_window->get_row(0)->height)
        set_origin(c, origin);
}

void Data_set_spreadsheet_presenter_with_sensors::clear_rows() {
    if (!m_sheet)
        return;
    {
        Context c(*this, Sheet_update_context::flag_no_refresh);
        drop_rows_from_top(c);
        // No row to be active: the sheet lets go of its selected entry and of the selection.
        c.ctx.new_active_row = -2;
        c.l()[L::selection_changed] = 1;
        c.l()[L::scroll_origin] = 0;
        c.ctx.flags |= Sheet_update_context::flag_change_kind_16;
    }
    copy_window_to_sheet();
}

// ---- scrolling
// -----------------------------------------------------------------------------------------------------

std::int32_t Data_set_spreadsheet_presenter_with_sensors::scroll_rows(int mode, std::int32_t amount) {
    // Two scrolls only: by a length and to a proportion.
    if (!m_sheet || row_count() == 0 || (mode != 0 && mode != 1))
        return 0;
    m_interaction_level = std::max(m_interaction_level, 1);
    const std::int32_t result = mode == 0 ? scroll_rows_by(amount) : scroll_rows_to(amount);
    copy_window_to_sheet();
    return result;
}

std::int32_t Data_set_spreadsheet_presenter_with_sensors::hidden_part_of_lone_row(Context& c) const {
    const std::int32_t origin = c.l()[L::scroll_origin];
    if (origin < 0)
        return origin;
    const std::int32_t content = c.l()[L::content_length];
    if (row_count() == 0 || m_window->get_row(row_count() - 1)->height != content)
        return 0;
    // One row fills the view: how much of it the room does not show.
    const std::int32_t h = content;
    const std::int32_t x = content - origin;
    const std::int32_t r = c.room();
    return std::max(0, h < r ? h - x : r / 2 - x);
}

std::int32_t Data_set_spreadsheet_presenter_with_sensors::scroll_rows_by(std::int32_t d) {
    if (row_count() == 0)
        return 0;
    const Index_hold hold(*this);
    Context c(*this, Sheet_update_context::flag_knob_batch);
    if (d > 0) {
        set_origin(c, c.l()[L::scroll_origin] + d);
        while (row_count() > 1 && m_window->get_row(0)->height <= c.l()[L::scroll_origin])
            drop_first_row(c);
        // Still above the room: the top row goes and the entry after the last loaded one comes in,
        // until the first row reaches into the room; at the data's end the window stays.
        while (m_window->get_row(0)->height <= c.l()[L::scroll_origin]) {
            tIndex_entry next(false);
            if (!next_valid(m_window->get_row(row_count() - 1)->position, next))
                break;
            drop_first_row(c);
            append_row(c, next);
        }
        fill_downward(c);
        // At the data's end the last row ends at the bottom of the room; a row taller than the room
        // is scrolled through until its end shows.
        const std::int32_t end = c.l()[L::content_length] - c.room();
        if (end < 0) {
            set_origin(c, end);
            fill_upward(c);
        } else if (c.l()[L::scroll_origin] > end) {
            set_origin(c, end);
            while (row_count() > 1 && m_window->get_row(0)->height <= c.l()[L::scroll_origin])
                drop_first_row(c);
        }
    } else if (d < 0) {
        set_origin(c, c.l()[L::scroll_origin] + d);
        fill_upward(c);
        trim_below(c);
    }
    place_active_row(c);
    return hidden_part_of_lone_row(c);
}

std::int32_t Data_set_spreadsheet_presenter_with_sensors::scroll_rows_to(std::int32_t p) {
    const Index_hold hold(*this);
    Context c(*this, Sheet_update_context::flag_knob_batch);
    const std::int32_t total = m_active_set ? m_active_set->size() : 0;
    // An emptied set has no proportion to go to.
    if (total == 0)
        return 0;
    p = std::clamp(p, 0, 10000);
    // Beyond the view's bottom the view moves forward, before its top (and the first loaded row)
    // backward; a position the view already shows moves nothing.
    Spreadsheet_layout& l = c.l();
    const bool forward = p > l.at(L::proportion_0 + 3);
    const bool backward = p < l.at(L::proportion_0) && p < l.at(L::proportion_0 + 1);
    if (forward || backward) {
        // Entry n stands at n x 10000 / total: forward the first entry at or past the position,
        // backward the last one at or before it.
        const std::int64_t scaled = static_cast<std::int64_t>(p) * total;
        const int row = static_cast<int>(forward ? (scaled + 9999) / 10000 : scaled / 10000);
        auto number = [](const tIndex_position& at) {
            return static_cast<const tIndex_entry&>(at).get_row_number();
        };
        if (forward) {
            // Rows that stand before the position leave from the top while another stays.
            while (row_count() > 1 && number(m_window->get_row(0)->position) < row)
                drop_first_row(c);
        }
        tIndex_entry target(false);
        std::int32_t added = 0;
        if (backward && row_count() > 0) {
            // The entries before the first loaded one, back to the position, and their heights.
            target = m_window->get_row(0)->position;
            int visited = 0;
            for (tIndex_entry prev(false); number(target) > row && prev_valid(target, prev); ++visited) {
                target = prev;
                added += get_row_height(*record_of(target));
            }
            c.ctx.skipped_entries -= visited;
        }
        if (row_count() > 0 && forward && number(m_window->get_row(0)->position) >= row) {
            fill_downward(c);
        } else if (backward && row_count() > 0 && added < c.room()) {
            // They fit into the room above: the rows move down by their height, those that leave the
            // bottom go, and the entries come in above one by one.
            set_origin(c, c.l()[L::scroll_origin] - added);
            trim_below(c);
            fill_upward(c);
        } else if (entry_at_or_after_row(row, target)) {
            // What the jump passed over without loading it.
            const Data_window_row* edge = m_window->get_row(forward ? row_count() - 1 : 0);
            const int from = edge ? number(edge->position) : -1;
            const int to = target.get_row_number();
            if (from >= 0 && to >= 0)
                c.ctx.skipped_entries += forward ? std::max(0, to - from - 1) : -std::max(0, from - to);
            fill_from_entry(c, target);
        }
    }
    place_active_row(c);
    return hidden_part_of_lone_row(c);
}

int Data_set_spreadsheet_presenter_with_sensors::scroll_columns(long, std::int32_t d, std::uint32_t flags) {
    if (!m_sheet)
        return 0;
    Context c(*this, flags);
    if (d != 0) {
        c.l()[L::column_offset] -= d;
        c.l()[L::hidden_column_length] += d;
        c.l().compute_extents();
        c.l()[L::column_scroll_delta] -= d;
    }
    return 0;
}

bool Data_set_spreadsheet_presenter_with_sensors::ensure_active_row_visible() {
    if (!m_sheet || row_count() == 0)
        return false;
    {
        const Index_hold hold(*this);
        Context c(*this, Sheet_update_context::flag_repaint_all);
        if (!bring_selection_into_view(c))
            return false;
        place_active_row(c);
    }
    copy_window_to_sheet();
    return true;
}

bool Data_set_spreadsheet_presenter_with_sensors::bring_selection_into_view(Context& c, long) {
    if (row_count() == 0 || !c.ctx.selected_entry.entry())
        return false;
    const std::int32_t row = find_row_of_entry(c.ctx.selected_entry);
    if (row < 0) {
        anchor_on_selected_entry(c);
        return true;
    }
    // Row 0 starts at the top of the room, the last row ends at its bottom; rows between show already.
    if (row == 0 || row == row_count() - 1)
        make_row_visible(c, row);
    return true;
}

bool Data_set_spreadsheet_presenter_with_sensors::keep_entry_visible(std::uint32_t flags, Context& c,
                                                                     const tIndex_position& entry) {
    const Item* e = record_of(entry);
    // An entry that shows no row of its own stays where it is.
    if (!(flags & (keep_visible_scroll | keep_visible_follow)) || !e || (e->flags2 & Item::flag2_not_shown))
        return false;
    const std::int32_t row = find_row_of_entry(entry);
    if (row < 0)
        return true;
    // The first row starts at the room's top, the last ends at its bottom (rows that leave the room
    // go); a row between shows already.
    if (row == 0 || row == row_count() - 1)
        make_row_visible(c, row, row != 0);
    // The row is the active one; whether the selection follows is the caller's (a paste keeps the
    // items it selected).
    c.l()[L::active_row] = find_row_of_entry(entry);
    return false;
}

void Data_set_spreadsheet_presenter_with_sensors::anchor_on_selected_entry(Context& c) {
    const tIndex_entry& selected = c.ctx.selected_entry;
    const Item* e = record_of(selected);
    if (!e || (hides_empty_groups() && e->is_group()))
        return;
    anchor_on_entry(c, selected);
}

std::int32_t Data_set_spreadsheet_presenter_with_sensors::change_row_height(Context& c, Data_window_row& r,
                                                                            std::int32_t height) {
    const std::int32_t h = std::max(0, height);
    const std::int32_t h0 = r.height;
    r.height = h;
    if (Item* e = record_of(r.position))
        e->height = static_cast<std::uint16_t>(std::min(h / 10, 0xFFFF));
    std::int32_t at = 0;
    while (at < m_window->count() && m_window->get_row(at) != &r)
        ++at;
    c.ctx.record_size_change(Sheet_update_context::size_change_row, at, h0);
    if (h0 != 0) {
        --c.l()[L::measured_rows];
        c.l()[L::measured_height_sum] -= h0;
    }
    if (h != 0) {
        ++c.l()[L::measured_rows];
        c.l()[L::measured_height_sum] += h;
    }
    if (Spreadsheet_manipulator_knob* k = c.ctx.knob)
        k->on_row_height_changed(at, h);
    c.l()[L::content_length] = content_length();
    c.l().compute_extents();
    // The rows below moved by the change.
    c.ctx.update_rows(at + 1, m_window->count() - 1, h - h0);
    c.rows_changed();
    return h0;
}

void Data_set_spreadsheet_presenter_with_sensors::follow_row_height(Context& c, std::int32_t h,
                                                                    std::int32_t h0) {
    if (h >= h0)
        trim_below(c);
    else
        fill_downward(c);
    place_active_row(c);
}

void Data_set_spreadsheet_presenter_with_sensors::set_row_height_at(std::int32_t row, std::int32_t height) {
    Data_window_row* r = row_record(row);
    if (!r)
        return;
    {
        Context c(*this, Sheet_update_context::flag_at_once);
        const std::int32_t h0 = change_row_height(c, *r, height);
        follow_row_height(c, r->height, h0);
    }
    copy_window_to_sheet();
}

std::int32_t Data_set_spreadsheet_presenter_with_sensors::set_row_height(const tIndex_position& entry,
                                                                         std::int32_t height) {
    const std::int32_t row = find_row_of_entry(entry);
    Data_window_row* r = row >= 0 ? row_record(row) : nullptr;
    if (!r)
        return row_count();
    const std::int32_t h = std::max(0, height);
    if (h == r->height)
        return h;
    {
        // The Gantt tool that asks repaints its chart itself; the layout still goes back to the sheet.
        Context c(*this, Sheet_update_context::flag_no_refresh);
        const std::int32_t h0 = change_row_height(c, *r, h);
        follow_row_height(c, h, h0);
    }
    copy_window_to_sheet();
    return h;
}

std::int32_t
Data_set_spreadsheet_presenter_with_sensors::set_row_height_for_position(const tIndex_position& entry,
                                                                         std::int32_t height) {
    const std::int32_t row = find_row_of_entry(entry);
    if (row < 0)
        return row;
    set_row_height_at(row, height);
    return row;
}

std::int32_t Data_set_spreadsheet_presenter_with_sensors::set_row_height_for_item(std::uint32_t item,
                                                                                  std::int32_t height) {
    for (std::int32_t r = 0; item != 0 && m_window && r < m_window->count(); ++r)
        if (const Data_window_row* w = m_window->get_row(r); w && w->is_filled() && w->item.item == item)
            return set_row_height_for_position(w->position, height);
    return -1;
}

bool Data_set_spreadsheet_presenter_with_sensors::change_column_width(Context& c, int column,
                                                                      std::int32_t width) {
    Column_definition* d = m_preset ? m_preset->get_column(column) : nullptr;
    width = std::max(0, width);
    if (!d || d->get_width() == width)
        return false;
    const std::int32_t before = d->get_width();
    const std::int32_t change = width - before;
    d->set_width(width);
    c.ctx.record_size_change(Sheet_update_context::size_change_column, column, before);
    if (column < m_preset->get_frozen_columns() || d->is_left_margin()) {
        c.l()[L::frozen_width] += change;
    } else if (d->is_right_margin() || column == m_preset->get_right_margin_first()) {
        set_right_margin(c, c.l()[L::wanted_right_margin_width] + change);
    }
    c.l().compute_extents();
    c.rows_changed();
    return true;
}

void Data_set_spreadsheet_presenter_with_sensors::set_column_width(int column, std::int32_t width) {
    set_column_width(column, width, false);
}

void Data_set_spreadsheet_presenter_with_sensors::set_column_width(int column, std::int32_t width,
                                                                   bool no_repaint_at_once) {
    Column_definition* d = m_sheet && m_preset ? m_preset->get_column(column) : nullptr;
    if (!d || d->get_width() == std::max(0, width))
        return;
    Context c(*this, no_repaint_at_once ? 0u : std::uint32_t{Sheet_update_context::flag_at_once});
    change_column_width(c, column, width);
    place_active_row(c);
}

int Data_set_spreadsheet_presenter_with_sensors::set_cell_size(int column, std::int32_t row,
                                                               std::int32_t width, std::int32_t height) {
    if (!m_sheet)
        return 0;
    {
        Context c(*this, Sheet_update_context::flag_at_once);
        change_column_width(c, column, width);
        if (Data_window_row* r = row_record(row)) {
            const std::int32_t h0 = change_row_height(c, *r, height);
            follow_row_height(c, r->height, h0);
        } else {
            place_active_row(c);
        }
    }
    copy_window_to_sheet();
    return 0;
}

void Data_set_spreadsheet_presenter_with_sensors::exchange_columns(int a, int b) {
    std::swap(*m_preset->get_column(a), *m_preset->get_column(b));
    // The cell expressions and the loaded rows' sensors follow the new order.
    compile_cell_expressions();
    for (std::int32_t r = 0; r < row_count(); ++r)
        if (Item* e = record_of(m_window->get_row(r)->position))
            bind_row_sensors(r, *e);
    copy_window_to_sheet();
}

bool Data_set_spreadsheet_presenter_with_sensors::swap_columns(int a, int b) {
    const int n = m_preset ? m_preset->get_columns_count() : 0;
    if (a < 0 || b < 0 || a >= n || b >= n)
        return false;
    if (a != b)
        exchange_columns(a, b);
    return true;
}

void Data_set_spreadsheet_presenter_with_sensors::drag_column_header(Column_drag_state& state,
                                                                     Column_drag_record& start,
                                                                     Column_drag_record& target,
                                                                     Column_drag_header& header, long) {
    const std::int32_t d = target.place - start.place;
    if (d == state.last_difference || !m_sheet)
        return;
    Context c(*this, Sheet_update_context::flag_repaint_all);
    // The header passed the place it aimed at: the drag goes on from where the header stands.
    if (d < 0 && header.place != start.place && header.place != target.place) {
        start.place = header.place;
        target.place -= d;
        state.moving_back = state.moved = 0;
    }
    if (state.moving_back) {
        state.moving_back = 0;
        start = target;
        state.last_difference = 0;
        return;
    }
    if (d > 0 && header.place != start.place) {
        target.place -= d;
        state.moving_back = state.moved = 0;
    }
    start.place = header.place;
    state.last_difference = d;
    const int n = m_preset ? m_preset->get_columns_count() : 0;
    const auto width_at = [&](std::int32_t place) {
        const Column_definition* column =
            place >= 0 && place < n ? m_preset->get_column(static_cast<int>(place)) : nullptr;
        return column ? column->get_width() : 0;
    };
    // A narrower column at the start than at the target: the next step brings the header back.
    if (d != 0)
        state.moving_back = width_at(start.place) < width_at(target.place) ? 1 : 0;
    header.place = target.place;
    header.saved = header.current;
    const Sheet_device_mapping mapping = start.geometry ? *start.geometry : Sheet_device_mapping{};
    const std::int32_t left = mapping.logical_to_device_point({target.column.left, 0}).x;
    const std::int32_t right = mapping.logical_to_device_point({target.column.right, 0}).x;
    const std::int32_t w = std::abs(right - left);
    const std::int32_t by = start.place < target.place ? w : -w;
    header.current.left += by;
    header.current.right += by;
    if (start.place >= 0 && start.place < n && target.place >= 0 && target.place < n &&
        start.place != target.place)
        exchange_columns(static_cast<int>(start.place), static_cast<int>(target.place));
    take_sheet_column_preset();
    state.moved = 1;
}

void Data_set_spreadsheet_presenter_with_sensors::columns_reordered() {
    if (m_preset) {
        m_preset->reorder_columns(0);
        // The group rows' sums go with their columns.
        m_preset->update_accumulator_display_infos_after_columns_changed(m_collector.get());
        m_preset->invalidate_all_font_cache_indexes();
    }
}

void Data_set_spreadsheet_presenter_with_sensors::update_tree_preview() {
    m_preview_rows = nullptr;
    if (!m_tree_preview || !m_contract || !m_contract->has_tree_preview() || !m_active_set)
        return;
    tIndex_guard<Tree_data_item> guard(&Qarta_server::lock_state_of(), &m_active_set->lock_record(), 2);
    m_preview_rows = m_active_set;
    m_preview_stamp = m_active_set->change_stamp();
    const int n = m_active_set->size();
    m_tree_preview_masks.set_size(0);
    m_tree_preview_masks.set_size(n);
    if (n == 0)
        return;
    tIndex_row_walk walk(*m_active_set);
    const auto entry = [&walk](int row) { return reinterpret_cast<Tree_data_item*>(walk.entry_at_row(row)); };
    // From the last entry up: whether each shown entry has a later sibling (an entry of its level
    // before any of a lower one). `later[k]`: an entry of level k was met since the last of a lower one.
    std::vector<std::uint8_t> sibling(static_cast<std::size_t>(n), 0);
    std::vector<std::uint8_t> later;
    for (int row = n - 1; row >= 0; --row) {
        const Tree_data_item* e = entry(row);
        if (!e || e->is_hidden())
            continue;
        const std::size_t level = e->level;
        if (later.size() <= level)
            later.resize(level + 1, 0);
        sibling[static_cast<std::size_t>(row)] = later[level];
        later[level] = 1;
        std::fill(later.begin() + static_cast<std::ptrdiff_t>(level) + 1, later.end(), std::uint8_t{0});
    }
    // From the first entry down: the line of level k passes while the last ancestor of level k seen has
    // a later sibling.
    std::vector<std::uint8_t> through;
    for (int row = 0; row < n; ++row) {
        Tree_data_item* e = entry(row);
        if (!e)
            continue;
        std::uint32_t masks[2] = {0, 0};
        if (!e->is_hidden()) {
            const std::size_t level = e->level;
            if (through.size() <= level)
                through.resize(level + 1, 0);
            through[level] = sibling[static_cast<std::size_t>(row)];
            std::fill(through.begin() + static_cast<std::ptrdiff_t>(level) + 1, through.end(),
                      std::uint8_t{0});
            for (std::size_t k = 2; k <= level && k <= 63; ++k) {
                if (!through[k])
                    continue;
                if (k <= 31)
                    masks[0] |= 1u << (32 - k);
                else
                    masks[1] |= 1u << (63 - k);
            }
        }
        e->continuation_masks[0] = masks[0];
        e->continuation_masks[1] = masks[1];
        m_tree_preview_masks[row].first = static_cast<std::int32_t>(masks[0]);
        m_tree_preview_masks[row].second = static_cast<std::int32_t>(masks[1]);
    }
    // The loaded rows' copies of their entries follow.
    if (m_window)
        for (std::int32_t r = 0; r < m_window->count(); ++r)
            if (Data_window_row* w = m_window->get_row(r))
                if (const auto* live = static_cast<const Tree_data_item*>(w->position.entry())) {
                    w->item.continuation_masks[0] = live->continuation_masks[0];
                    w->item.continuation_masks[1] = live->continuation_masks[1];
                }
}

void Data_set_spreadsheet_presenter_with_sensors::set_row_header_size(std::int32_t size) {
    if (!m_sheet)
        return;
    {
        Context c(*this, Sheet_update_context::flag_repaint_all);
        const std::int32_t before = c.l()[L::header_size];
        c.l()[L::header_size] = size;
        c.l().compute_extents();
        // Every row moved by the header's change.
        c.ctx.update_rows(0, c.ctx.last_row, c.l()[L::header_size] - before);
        if (row_count() > 0) {
            if (c.l()[L::header_size] < before)
                fill_downward(c);
            else
                trim_below(c);
        }
        place_active_row(c);
    }
    copy_window_to_sheet();
}

int Data_set_spreadsheet_presenter_with_sensors::get_first_row_ordinal() const {
    if (row_count() == 0)
        return 0;
    const Index_hold hold(*this);
    const Data_window_row* r = nullptr;
    for (std::int32_t i = 0; !r && i < row_count(); ++i)
        r = row_record(i);
    // Entries before it that no row would show count for nothing.
    tIndex_entry prev(false);
    return r && r->position.entry() && prev_valid(r->position, prev)
               ? std::max(0, static_cast<const tIndex_entry&>(r->position).get_row_number())
               : 0;
}

int Data_set_spreadsheet_presenter_with_sensors::get_last_row_ordinal() const {
    if (row_count() == 0)
        return 0;
    const Index_hold hold(*this);
    const Data_window_row* r = row_record(row_count() - 1);
    Item* e = r ? record_of(r->position) : nullptr;
    tIndex_entry next(false);
    return e && tree_data_entry_accepted(*e, m_iteration_flag) && next_valid(r->position, next)
               ? static_cast<const tIndex_entry&>(r->position).get_row_number()
               : get_entry_count();
}

int Data_set_spreadsheet_presenter_with_sensors::get_entry_count() const noexcept {
    return m_active_set ? m_active_set->size() : 1;
}

int Data_set_spreadsheet_presenter_with_sensors::remember_entry_count() noexcept {
    if (!m_active_set)
        return 0;
    m_remembered_count = m_active_set->size();
    return m_remembered_count;
}

std::int32_t Data_set_spreadsheet_presenter_with_sensors::get_scroll_position() const noexcept {
    return m_sheet ? m_sheet->get_layout()[L::proportion_0 + 1] : 0;
}

std::int32_t Data_set_spreadsheet_presenter_with_sensors::get_scroll_page() const noexcept {
    return m_sheet ? m_sheet->get_layout()[L::proportion_0 + 3] - m_sheet->get_layout()[L::proportion_0 + 1]
                   : 0;
}

// ---- Sheet_presenter_hooks
// --------------------------------------------------------------------------------------------

void Data_set_spreadsheet_presenter_with_sensors::get_scroll_info(Sheet_update_context& context) {
    Spreadsheet_layout& l = context.layout;
    const std::int32_t total = m_active_set ? m_active_set->size() : 0;
    if (row_count() == 0 || total == 0) {
        // The entry after the window and the total stay as they were.
        l[L::scroll_first_entry] = l[L::scroll_first_row] = l[L::scroll_second_row] = 0;
        l[L::scroll_last_row] = 0;
        return;
    }
    auto number = [&](std::int32_t r) {
        const Data_window_row* row = m_window->get_row(r);
        return row && row->position.entry() ? static_cast<const tIndex_entry&>(row->position).get_row_number()
                                            : 0;
    };
    // Entries before the top of the view: those before the first row's nearest shown ancestor.
    const Data_window_row* top = nullptr;
    for (std::int32_t r = 0; r < row_count() && !top; ++r)
        top = row_record(r);
    tIndex_entry first(false);
    if (top)
        first = top->position;
    {
        tIndex_entry from(false);
        from = first;
        visit_ancestors(from, [&](const tIndex_entry& at, const Item& p) {
            if (!shown_itself(p))
                return false;
            first = at;
            return true;
        });
    }
    l[L::scroll_first_entry] = first.entry() ? std::max(0, first.get_row_number()) : 0;
    l[L::scroll_first_row] = number(0);
    l[L::scroll_second_row] = number(row_count() > 1 ? 1 : 0);
    tIndex_entry next(false);
    const bool more = next_valid(m_window->get_row(row_count() - 1)->position, next);
    l[L::scroll_last_row] = more ? number(row_count() - 1) : total;
    l[L::scroll_last_row_2] = more ? next.get_row_number() : total;
    l[L::scroll_total] = total;
}

void Data_set_spreadsheet_presenter_with_sensors::put_cell_value(std::int32_t column, std::int32_t row,
                                                                 const variant& value) {
    if (m_matrix)
        m_matrix->set_value(column, row, value);
    Context c(*this, Sheet_update_context::flag_repaint_all);
    c.l().set_band_2_cell(column, row);
}

std::uint32_t Sheet_refresh_steps::get_refresh_steps(Sheet_update_context& context) {
    return Sheet_update_context::choose_refresh_steps(context.flags, context.layout);
}

std::uint32_t Data_set_spreadsheet_presenter_with_sensors::get_refresh_steps(Sheet_update_context& context) {
    if (m_frame && m_refresh_steps)
        return m_refresh_steps->get_refresh_steps(context);
    return Sheet_presenter_hooks::get_refresh_steps(context);
}

bool Data_set_spreadsheet_presenter_with_sensors::post_refresh(Sheet_update_context& context, bool& at_once) {
    return m_frame && m_refresh_steps && m_refresh_steps->post_refresh(context, at_once);
}

void Data_set_spreadsheet_presenter_with_sensors::run_refresh_steps(Sheet_update_context& context,
                                                                    std::uint32_t steps) {
    m_repaint.steps = steps;
    ++m_repaint.count;
    const Spreadsheet_layout& l = context.layout;
    if (const L::Layout_band_2 cells = l.get_band_2(); cells.is_set()) {
        m_repaint.first_column = cells.first_column;
        m_repaint.first_row = cells.first_row;
        m_repaint.last_column = cells.last_column;
        m_repaint.last_row = cells.last_row;
    } else {
        m_repaint.first_column = m_repaint.first_row = m_repaint.last_column = m_repaint.last_row = -1;
    }
    if (m_frame && m_refresh_steps)
        m_refresh_steps->run_refresh_steps(context, steps);
}

// ---- scripts
// ------------------------------------------------------------------------------------------------------------

bool Data_set_spreadsheet_presenter_with_sensors::run_script(qItem* self, const std::string& text,
                                                             const variant* user_input, variant* result,
                                                             bool statements, qItem* choice, qItem* target) {
    if (text.empty() || !self || self->is_deleted())
        return false;
    // The commander puts every variable it binds back when it goes, on every path.
    Qarta_vm_commander vm;
    using kernel::binding::item_object;
    // The user's value is a bound variable: the script text never contains it.
    if (user_input)
        vm.set_value("UserInput", kernel::binding::to_value(*user_input));
    if (choice)
        vm.set_item("choice", item_object(choice).get());
    if (target)
        vm.set_item("Target", item_object(target).get());
    const kernel::script::Value me = kernel::script::Value::from_object(item_object(self));
    try {
        kernel::script::Value out;
        if (statements)
            vm.execute_ui(out, text, me);
        else
            out = vm.evaluate_ui(text, me);
        if (result)
            *result = kernel::binding::to_variant(out);
    } catch (const basic_exeption& e) {
        // A failing script changes what it changed so far and nothing more; the cell is read again.
        // The user hears the script's own words, without where in the script they were raised.
        m_error = e.text();
        return false;
    } catch (const std::exception& e) {
        m_error = e.what();
        return false;
    }
    m_error.clear();
    return true;
}

bool Data_set_spreadsheet_presenter_with_sensors::evaluate_list(qItem* self, const std::string& text,
                                                                std::vector<variant>& out, variant* given,
                                                                qCollection** collection) {
    out.clear();
    if (text.empty() || !self || self->is_deleted())
        return false;
    Qarta_vm_commander vm;
    kernel::script::Value value;
    try {
        value = vm.evaluate_ui(text, kernel::script::Value::from_object(kernel::binding::item_object(self)));
    } catch (const std::exception& e) {
        m_error = e.what();
        return false;
    }
    kernel::script::Script_object* object = value.object();
    if (!object || !object->is_collection()) {
        if (given)
            *given = kernel::binding::to_variant(value);
        return false;
    }
    for (std::size_t i = 0; i < object->size(); ++i)
        out.push_back(kernel::binding::to_variant(object->at(i)));
    if (collection)
        *collection = kernel::binding::object_collection(object);
    return true;
}

// ---- cell input
// -----------------------------------------------------------------------------------------------------------

bool Data_set_spreadsheet_presenter_with_sensors::commit_cell_input(int column, const Item& entry,
                                                                    qItem* item, const variant& value) {
    std::string text = column_expression(column, entry.row_kind, expression_combo_new_data_action);
    if (text.empty())
        text = column_expression(column, entry.row_kind, expression_destination);
    if (text.empty())
        text = column_expression(column, entry.row_kind, expression_source);
    if (text.empty())
        return true;
    // The edit must not move the row away under the user's cursor.
    if (m_container)
        m_container->ignore_ordering_fields_changes();
    rewrite_userinput_keyword(text);
    struct Tracing {
        Tracing() { file_tracer_can_trace = true; }
        ~Tracing() { file_tracer_can_trace = false; }
        Tracing(const Tracing&) = delete;
        Tracing& operator=(const Tracing&) = delete;
    } tracing;
    return run_script(item, text, &value, nullptr, true);
}

bool Data_set_spreadsheet_presenter_with_sensors::run_cell_input_script(const Data_window_row& row,
                                                                        int column, const variant& value) {
    const Item* e = record_of(row.position);
    qItem* item = live_item(e);
    return !item || commit_cell_input(column, *e, item, value);
}

void Data_set_spreadsheet_presenter_with_sensors::set_control_state(int state) {
    m_control_state = state;
    if (m_contract)
        m_contract->set_frame_value(state);
    if (!m_sheet)
        return;
    // Every cell's state follows the control's: the sheet repaints in it.
    {
        const Index_hold hold(*this);
        Context c(*this, Sheet_update_context::flag_force_cell_descriptor);
    }
    copy_window_to_sheet();
}

void Data_set_spreadsheet_presenter_with_sensors::clear_selection(std::uint8_t keep) {
    if (!m_sheet)
        return;
    {
        const Index_hold hold(*this);
        Context c(*this, keep ? 0 : Sheet_update_context::flag_no_refresh);
        c.ctx.clear_selection(true);
        c.l()[L::selection_changed] = 1;
    }
    copy_window_to_sheet();
}

void Data_set_spreadsheet_presenter_with_sensors::reread_selection() {
    if (!m_sheet)
        return;
    {
        const Index_hold hold(*this);
        Context c(*this, 0);
        c.ctx.read_selection(true);
        c.l()[L::selection_changed] = 1;
    }
    copy_window_to_sheet();
}

void Data_set_spreadsheet_presenter_with_sensors::clear_focus(std::uint8_t flag) {
    if (!m_sheet)
        return;
    {
        const Index_hold hold(*this);
        Context c(*this, Sheet_update_context::flag_repaint_all |
                             (flag ? Sheet_update_context::flag_change_kind_4 : 0));
        m_sheet->clear_selected_index_entry();
        c.ctx.selected_entry.clear();
        c.ctx.set_active_row(-2, true);
    }
    copy_window_to_sheet();
}

// ---- paging ------------------------------------------------------------------------------------------

namespace {

// The length the rows fill in the view, and the view's length along the rows.
std::int32_t view_row_position(const Spreadsheet_layout& l) {
    return l[L::visible_length];
}
std::int32_t view_length(const Spreadsheet_layout& l) {
    return l.is_transposed() ? l[L::room_x] : l[L::room_y];
}
bool room_left_below(const Spreadsheet_layout& l) {
    return l[L::content_length] - l[L::scroll_origin] < view_length(l);
}

} // namespace

bool Data_set_spreadsheet_presenter_with_sensors::window_ends_with_last_entry() const {
    if (row_count() == 0 || !m_active_set || m_active_set->empty())
        return true;
    tIndex_entry last(false);
    return !last_valid(last) || record_of(m_window->get_row(row_count() - 1)->position) == record_of(last);
}

void Data_set_spreadsheet_presenter_with_sensors::drop_top_row(Context& c, bool adjust) {
    if (row_count() == 0)
        return;
    const std::int32_t h = m_window->get_row(0)->height;
    const std::int32_t origin = c.l()[L::scroll_origin];
    // A row its entry marks so is not counted among the rows the window's start moved past.
    if (const Item* e = record_of(m_window->get_row(0)->position);
        e && (e->leave_flags & Item::leave_counted))
        ++c.ctx.hidden_rows_dropped_at_start;
    // The cursor stays on its entry: its offset moves up with the rows.
    if (c.ctx.shifted_active_row() >= -1)
        c.ctx.shift_active_row(-1);
    drop_first_row(c);
    // Without the adjust flag the rows keep their place on the screen even where the dropped row was
    // not wholly above the view; with it the origin never goes below the rows' start.
    if (!adjust && origin - h < 0)
        set_origin(c, origin - h);
}

int Data_set_spreadsheet_presenter_with_sensors::refill_after_last_row(Context& c, std::int32_t width,
                                                                       std::int32_t height, std::uint32_t) {
    if (row_count() == 0 || !m_active_set || m_active_set->empty())
        return 0;
    c.ctx.flags |= Sheet_update_context::flag_shift_first_row_number;
    if (window_ends_with_last_entry())
        return 1;
    tIndex_entry at(false);
    at = m_window->get_row(row_count() - 1)->position;
    Spreadsheet_layout& l = c.l();
    std::int32_t p = view_row_position(l);
    if (p >= view_length(l))
        p = view_length(l) - l[L::gap_before];
    // The view takes the page's size; a page without an area keeps the view's.
    if (width > 0 && height > 0)
        c.set_view_size(width, height);
    set_origin(c, l[L::scroll_origin] + p);
    for (std::int32_t n = row_count();
         n > 0 && row_count() > 0 && m_window->get_row(0)->height <= c.l()[L::scroll_origin]; --n)
        drop_top_row(c, false);
    tIndex_entry next(false);
    while (room_left_below(c.l()) && next_valid(at, next)) {
        append_row(c, next);
        at = next;
    }
    const bool room = room_left_below(c.l());
    c.ctx.set_active_row(0, true);
    c.ctx.flags |= Sheet_update_context::flag_change_kind_16;
    return room ? 3 : 1;
}

int Data_set_spreadsheet_presenter_with_sensors::begin_paging(Paging_record& record) {
    if (!m_sheet)
        return 0;
    {
        const Index_hold hold(*this);
        Context c(*this, Sheet_update_context::flag_no_refresh);
        record.position_after = view_row_position(c.l());
        record.data_ends = c.l()[L::gap_after] > 0 && c.l()[L::stop_loading] == 0 ? 1 : 0;
    }
    return 0;
}

int Data_set_spreadsheet_presenter_with_sensors::show_next_page(Paging_record& record) {
    if (!m_sheet)
        return 0;
    {
        const Index_hold hold(*this);
        Context c(*this, Sheet_update_context::flag_no_refresh | Sheet_update_context::flag_paging_query);
        record.position_before = view_row_position(c.l());
        // Nothing follows a window that ends with the data (or an empty one): saying so ends the
        // pagination, which would otherwise ask for the same page for ever.
        const bool at_end = window_ends_with_last_entry();
        const int r = refill_after_last_row(c, record.right - record.left, record.bottom - record.top,
                                            record.step_code);
        record.no_further_page = at_end ? 1 : 0;
        record.position_after = view_row_position(c.l());
        record.data_ends = (r & 2) ? 1 : 0;
    }
    copy_window_to_sheet();
    return 0;
}

int Data_set_spreadsheet_presenter_with_sensors::drop_last_page_row(Paging_record& record) {
    if (!m_sheet)
        return 0;
    {
        const Index_hold hold(*this);
        Context c(*this, Sheet_update_context::flag_no_refresh | Sheet_update_context::flag_knob_batch);
        if (row_count() > 0) {
            if (view_length(c.l()) < 1) {
                record.data_ends = 1;
            } else {
                drop_last_row(c);
                record.position_after = view_length(c.l());
            }
        }
    }
    copy_window_to_sheet();
    return 0;
}

int Data_set_spreadsheet_presenter_with_sensors::show_following_page(Paging_record& record) {
    if (!m_sheet)
        return 0;
    const Index_hold hold(*this);
    {
        Context c(*this, Sheet_update_context::flag_no_refresh | Sheet_update_context::flag_knob_batch);
        if (window_ends_with_last_entry()) {
            record.no_further_page = 1;
            return 0;
        }
        tIndex_entry at(false);
        at = m_window->get_row(row_count() - 1)->position;
        // The page starts right after the rows of the page before: they may end short of the view's
        // length (the row cut at its end went), and scrolling by the whole length would cut the top
        // of this page's first row.
        set_origin(c, content_length());
        std::int32_t n = 0;
        tIndex_entry next(false);
        while (room_left_below(c.l()) && next_valid(at, next)) {
            append_row(c, next);
            at = next;
            ++n;
        }
        record.data_ends = room_left_below(c.l()) ? 1 : 0;
        for (; n > 0 && row_count() > 1 && m_window->get_row(0)->height <= c.l()[L::scroll_origin]; --n)
            drop_first_row(c);
        c.ctx.set_active_row(0, true);
        c.ctx.flags |= Sheet_update_context::flag_change_kind_16;
    }
    {
        // The row cut at the page's end goes to the next page.
        Context c(*this, Sheet_update_context::flag_no_refresh | Sheet_update_context::flag_knob_batch);
        if (row_count() > 1 && c.l()[L::hidden_length] > 0)
            drop_last_row(c);
        record.position_after = view_row_position(c.l());
    }
    copy_window_to_sheet();
    return 0;
}

std::int32_t Data_set_spreadsheet_presenter_with_sensors::get_view_row_position() {
    if (!m_sheet)
        return 0;
    const Index_hold hold(*this);
    Context c(*this, Sheet_update_context::flag_no_refresh | Sheet_update_context::flag_paging_query);
    return view_row_position(c.l());
}

int Data_set_spreadsheet_presenter_with_sensors::control_state() const noexcept {
    return m_contract ? m_contract->get_frame_value() : m_control_state;
}

bool Data_set_spreadsheet_presenter_with_sensors::commit_cell_value(int column, std::int32_t row,
                                                                    const variant& value) {
    Data_window_row* r = row_record(row);
    if (!r || !m_sheet)
        return false;
    const bool taken = run_cell_input_script(*r, column, value);
    // The cell shows what the item holds now, whether or not a script ran.
    Context c(*this, 0);
    copy_cell_to_sheet(column, row);
    c.l().set_band_2_cell(column, row);
    place_active_row(c);
    return taken;
}

void Data_set_spreadsheet_presenter_with_sensors::set_fill_columns(int first, int last) {
    if (first > last)
        std::swap(first, last);
    if (!m_preset || first < 0 || last >= m_preset->get_columns_count()) {
        clear_fill_columns();
        return;
    }
    m_fill_first = first;
    m_fill_last = last;
}

int Data_set_spreadsheet_presenter_with_sensors::fill_selected_rows() {
    if (!in_fill_mode() || !m_sheet || !m_active_set || !m_preset)
        return 0;
    const int last = std::min(m_fill_last, m_preset->get_columns_count() - 1);
    const Item* source = record_of(m_sheet->get_selected_index_entry());
    qItem* source_item = live_item(source);
    if (!source_item || last < m_fill_first)
        return 0;
    // Every value is read before anything is written: one that cannot be read changes nothing. A
    // loaded focused row gives what its cells show; one scrolled away has its cells computed.
    const std::int32_t source_row = find_row_of_entry(m_sheet->get_selected_index_entry());
    std::vector<variant> values;
    for (int column = m_fill_first; column <= last; ++column) {
        variant v;
        if (source_row >= 0 && m_matrix && source_row < m_matrix->count())
            m_matrix->get_cell_value(v, column, source_row);
        else if (!cell_expression(column, source->row_kind).evaluate(source_item, v))
            return 0;
        values.push_back(std::move(v));
    }
    int written = 0;
    for (int r = 0; r < m_active_set->size(); ++r) {
        const Item* e = m_active_set->at_row(r);
        if (!e || e == source || !(e->flags & Item::flag_selected) || e->row_kind != source->row_kind)
            continue;
        qItem* item = live_item(e);
        if (!item || item == source_item)
            continue;
        for (int column = m_fill_first; column <= last; ++column)
            if (entry_cell_state(column, e) == cell_normal) {
                commit_cell_input(column, *e, item, values[static_cast<std::size_t>(column - m_fill_first)]);
                ++written;
            }
    }
    if (written > 0) {
        // The loaded rows show what their items hold now.
        Context c(*this, 0);
        copy_window_to_sheet();
        place_active_row(c);
    }
    return written;
}

void Data_set_spreadsheet_presenter_with_sensors::toggle_cell_value(int column, std::int32_t row) {
    Data_window_row* r = row_record(row);
    if (!r || !m_sheet)
        return;
    const Item* e = record_of(r->position);
    qItem* item = live_item(e);
    if (!item)
        return;
    std::string text = column_expression(column, e->row_kind, expression_destination);
    if (text.empty())
        text = column_expression(column, e->row_kind, expression_source);
    if (text.empty())
        return;
    // Whatever the cell holds, the toggle writes a whole number.
    variant input;
    input.SetLong(cell_value(column, row).ToLong() == 0 ? 1 : 0);
    rewrite_userinput_keyword(text);
    run_script(item, text, &input, nullptr, true);
    Context c(*this, 0);
    copy_cell_to_sheet(column, row);
    c.l().set_band_2_cell(column, row);
    place_active_row(c);
}

int Data_set_spreadsheet_presenter_with_sensors::get_cell_state(int column, std::int32_t row) {
    return compute_cell_state(column, row);
}

int Data_set_spreadsheet_presenter_with_sensors::compute_cell_state(int column, std::int32_t row) {
    if (row < 0 || row >= row_count())
        return cell_hidden;
    Data_window_row* r = row_record(row);
    return entry_cell_state(column, r ? record_of(r->position) : nullptr);
}

int Data_set_spreadsheet_presenter_with_sensors::entry_cell_state(int column, const Item* e) {
    if (const int state = control_state(); state != 0 && state != -1)
        return state;
    if (qItem* item = live_item(e)) {
        const std::string text = column_expression(column, e->row_kind, expression_state);
        if (text.empty())
            return cell_normal;
        variant state;
        try {
            Qarta_vm_commander vm;
            // A temporary expression, listed with the process's expressions while it is evaluated.
            Qvm_expression expression(text);
            state = kernel::binding::to_variant(expression.evaluate(
                vm.machine(), kernel::script::Value::from_object(kernel::binding::item_object(item))));
        } catch (const basic_exeption& failure) {
            m_error = failure.text();
            return cell_normal;
        } catch (const std::exception& failure) {
            m_error = failure.what();
            return cell_normal;
        }
        const std::uint32_t type = state.GetType();
        const bool whole = type == variant::vt_long || type == variant::vt_value32;
        return whole && !state.IsFlagOn(variant::flag_invalid) ? state.GetLong() : cell_normal;
    }
    // A group row shows what the collector keeps for its group (its name, its sums): nothing takes an
    // edit of it, so it is not edited, as rows of kinds 8 and 16 are not.
    return e && (e->is_group() || (e->display_flags & (8 | 16))) ? cell_disabled : cell_normal;
}

// ---- combo cells
// ---------------------------------------------------------------------------------------------------------------

namespace {

enum : int { cell_type_line = 14, cell_type_pattern = 15, cell_type_font = 18 };

std::atomic<Font_list_builder> font_list_builder{nullptr};

} // namespace

void set_font_list_builder(Font_list_builder builder) noexcept {
    font_list_builder.store(builder);
}

ipointer<iTable_spreadsheet> make_fixed_combo_list(int cell_type) {
    if (cell_type != cell_type_pattern && cell_type != cell_type_line && cell_type != cell_type_font)
        return {};
    ipointer<iTable_spreadsheet> table(new iTable_spreadsheet());
    if (cell_type == cell_type_font) {
        const Font_list_builder build = font_list_builder.load();
        if (!build)
            return {};
        build(*table.get());
        return table;
    }
    table->add_column("pt_col_preset", vq_string(cell_type == cell_type_pattern ? "Pattern" : "Line"), 3000,
                      cell_type);
    for (long n = 0; n < 6; ++n) {
        table->insert_row();
        table->set_value(0, static_cast<int>(n), variant(n));
    }
    return table;
}

const qMember* association_of(const qType& type, std::string_view source) {
    // Kernel types carry no script declarations: the path is read over the type's own members, so
    // only a member of the row's item itself ("self.Steps" or "Steps") is recognised.
    constexpr std::string_view self_prefix = "self.";
    std::string_view path = source;
    while (!path.empty() && (path.front() == ' ' || path.front() == '\t'))
        path.remove_prefix(1);
    while (!path.empty() && (path.back() == ' ' || path.back() == '\t' || path.back() == ';'))
        path.remove_suffix(1);
    if (path.size() > self_prefix.size() &&
        kernel::Folded_name_equal{}(path.substr(0, self_prefix.size()), self_prefix))
        path.remove_prefix(self_prefix.size());
    if (path.empty() ||
        path.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") !=
            std::string_view::npos)
        return nullptr;
    const qMember* m = type.get_member(type.get_member_no(path));
    return m && m->kind == member_collection ? m : nullptr;
}

bool Data_set_spreadsheet_presenter_with_sensors::association_candidates(qItem* self,
                                                                         const std::string& source,
                                                                         std::vector<variant>& out,
                                                                         qCollection** collection) {
    out.clear();
    if (!self || self->is_deleted())
        return false;
    kernel::script::Value value;
    {
        // The source is read as a data collector would read it; the commander saves and restores the
        // machine's frame around the call.
        Tree_data_collector_switch raised;
        Qarta_vm_commander vm;
        try {
            value = vm.evaluate_ui(source,
                                   kernel::script::Value::from_object(kernel::binding::item_object(self)));
        } catch (const std::exception& e) {
            m_error = e.what();
            return false;
        }
    }
    const qCollection* held = value.object() ? kernel::binding::object_collection(value.object()) : nullptr;
    qType* element = held ? held->get_element_type() : nullptr;
    if (!element)
        return false;
    // Every live item of the type the association holds may be chosen, in creation order.
    qCollection* all = element->GetQAllItemCollection();
    if (collection)
        *collection = all;
    for (int i = 0; i < all->GetElementsNo(); ++i)
        if (qItem* candidate = all->GetAt(i); candidate && !candidate->is_deleted()) {
            variant v;
            v.SetItem(candidate);
            out.push_back(v);
        }
    return true;
}

bool Data_set_spreadsheet_presenter_with_sensors::prepare_combo(Combo_request& request, int column,
                                                                std::int32_t row) {
    request = Combo_request();
    Column_definition* d = m_preset ? m_preset->get_column(column) : nullptr;
    if (d) {
        if (ipointer<iTable_spreadsheet> list = make_fixed_combo_list(d->get_cell_type())) {
            request.list_table = list;
            request.kind = Combo_request::kind_prepared;
            request.flags = Combo_request::flag_fixed_list | Combo_request::flag_list;
            return true;
        }
    }
    Data_window_row* r = row_record(row);
    const Item* e = r ? record_of(r->position) : nullptr;
    qItem* item = live_item(e);
    if (!item || !m_preset)
        return false;
    request.self = item;
    const int kind = e->row_kind;
    request.source = column_expression(column, kind, expression_source);
    if (request.source.empty())
        return false;
    variant current;
    if (run_script(item, request.source, nullptr, &current, false) && current.GetType() == variant::vt_item)
        request.chosen = current.GetItem();
    request.select_action = column_expression(column, kind, expression_combo_select_action);
    request.columns_source = column_expression(column, kind, expression_combo_columns_source);
    request.filter = column_expression(column, kind, expression_combo_filter);
    request.order_by = column_expression(column, kind, expression_combo_order_by);
    request.new_data_action = column_expression(column, kind, expression_combo_new_data_action);
    request.options_source = m_options_source;
    // The list draws from the column's collection expression, else from the candidates of the
    // association the source expression names; a plain property offers no list.
    const qType* self_type = item->get_type();
    const qMember* association = association_of(*self_type, request.source);
    const std::string collection = column_expression(column, kind, expression_combo_collection);
    if (!collection.empty()) {
        Tree_data_collector_switch raised;
        if (!evaluate_list(item, collection, request.items, &request.collection, &request.list_collection))
            return false;
        request.source_key = self_type->GetName() + "__" + collection;
    } else {
        if (!association ||
            !association_candidates(item, request.source, request.items, &request.list_collection))
            return false;
        request.source_key = self_type->GetName() + "::" + association->name;
    }

    // The none mode: the column's "allow none" answer when it has one, else its "force none" choice.
    long none_mode = 0;
    const std::string none = column_expression(column, kind, expression_combo_allow_none);
    variant answer;
    if (!none.empty()) {
        if (run_script(item, none, nullptr, &answer, false) &&
            (answer.GetType() == variant::vt_long || answer.GetType() == variant::vt_bool))
            none_mode = answer.ToLong();
    } else if (d) {
        const Expression_definition* forced = d->find_expression_def(kind, expression_combo_force_none);
        if (!forced && kind != 0)
            forced = d->find_expression_def(0, expression_combo_force_none);
        if (forced)
            none_mode = forced->long_value;
    }
    // An association may always stay empty: with no answer of the column's, it offers "<none>".
    request.offers_none = none_mode == 1 || (none_mode == 0 && association);
    request.kind = Combo_request::kind_prepared;
    request.flags = Combo_request::flag_list | Combo_request::flag_objects |
                    (request.offers_none ? long{Combo_request::flag_none_row} : 0L);
    return true;
}

bool Data_set_spreadsheet_presenter_with_sensors::get_row_choice(Combo_request& request, int,
                                                                 std::int32_t row) const {
    qItem* item = item_at(row);
    if (!item)
        return false;
    request.chosen = item;
    return true;
}

bool Data_set_spreadsheet_presenter_with_sensors::apply_combo_choice(const Combo_request& request) {
    if (!request.self)
        return false;
    variant choice;
    if (request.chosen)
        choice.SetItem(request.chosen);
    bool done;
    if (!request.select_action.empty()) {
        done = run_script(request.self, request.select_action, &choice, nullptr, true, request.chosen);
    } else if (const qMember* association = association_of(*request.self->get_type(), request.source)) {
        // An association takes the chosen item among its own, once; the "<none>" row changes nothing.
        qCollection* held =
            request.self->get_collection(request.self->get_type()->get_member_no(association->name));
        done = held && (!request.chosen || held->find_position(request.chosen) >= 0 ||
                        held->add_element(nullptr, request.chosen));
    } else {
        // The choice goes where the source expression reads from.
        std::string text = request.source;
        rewrite_userinput_keyword(text);
        done = run_script(request.self, text, &choice, nullptr, true);
    }
    if (!m_sheet)
        return done;
    {
        Context c(*this, 0);
        for (std::int32_t r = 0; r < row_count(); ++r)
            if (item_at(r) == request.self)
                c.rows_changed();
        place_active_row(c);
    }
    copy_window_to_sheet();
    return done;
}

bool Data_set_spreadsheet_presenter_with_sensors::take_collected_rows() {
    if (!m_contract)
        return false;
    Presentation_resolver r(m_contract);
    // Nothing may point into the index the collection replaces: the rows, the selected entry and the
    // anchors let go first; the selected item is found again in the new index.
    qItem* selected_item = m_sheet ? live_item(record_of(m_sheet->get_selected_index_entry())) : nullptr;
    Tree_data_index_set* rows = r.take_finished_collection();
    if (!rows || rows == m_active_set)
        return false;
    let_go_of_index();
    adopt_rows(rows);
    m_rows_so_far.reset();
    // The first rows of a sheet that had none are shown as an opened sheet shows them.
    if (!selected_item) {
        refresh(Sheet_update_context::flag_repaint_all);
        return true;
    }
    show_rows_from_first(selected_item);
    return true;
}

bool Data_set_spreadsheet_presenter_with_sensors::show_rows_so_far(std::shared_ptr<Data_set_index> rows) {
    if (!m_contract || !rows || rows.get() == m_active_set)
        return false;
    qItem* selected_item = m_sheet ? live_item(record_of(m_sheet->get_selected_index_entry())) : nullptr;
    // The rows shown before let go of their index before it goes.
    let_go_of_index();
    adopt_rows(rows.get());
    m_rows_so_far = std::move(rows);
    if (!selected_item) {
        refresh(Sheet_update_context::flag_repaint_all);
        return true;
    }
    show_rows_from_first(selected_item);
    return true;
}

int Data_set_spreadsheet_presenter_with_sensors::update_content(long code, long value1, long,
                                                                h_target* target, int) {
    if (code != 0 || value1 != loading_refresh || !m_contract)
        return loading_not_ours;
    auto* job = dynamic_cast<Data_set_worker_job*>(target);
    Data_set_worker_job* running = Presentation_resolver(m_contract).get_running_collection();
    // A refresh for a collection this sheet no longer waits for is dropped.
    if (!job || (running && running != job))
        return loading_not_ours;
    if (job->is_completed()) {
        (void)take_collected_rows();
        return loading_completed;
    }
    (void)show_rows_so_far(job->take_rows_so_far());
    return loading_rows_so_far;
}

void Data_set_spreadsheet_presenter_with_sensors::deactivate() {
    remember_path();
}

void Data_set_spreadsheet_presenter_with_sensors::show_rows_from_first(qItem* selected_item) {
    {
        Context c(*this, Sheet_update_context::flag_repaint_all);
        tIndex_entry anchor(false);
        first_valid(anchor);
        fill_from_entry(c, anchor);
        tIndex_entry selected(false);
        if (m_sheet && find_item_entry(selected_item, selected))
            m_sheet->set_selected_index_entry(selected);
        place_active_row(c);
    }
    copy_window_to_sheet();
}

// ---- sort
// ---------------------------------------------------------------------------------------------------------------------------

bool Data_set_spreadsheet_presenter_with_sensors::sort_by_column(int column, std::uint32_t flags) {
    if (!m_collector)
        return false;
    std::optional<Presentation_resolver> resolver;
    if (m_contract) {
        resolver.emplace(m_contract);
        if (resolver->get_source_kind() == contract_source_kind_none)
            return false;
        if (General_spreadsheet_presentation_settings* s = resolver->get_general_settings();
            s && s->get_expression_long(0, setting_disable_sorting) != 0)
            return false;
    } else if (m_switches.source_is_collector || m_switches.disable_sorting) {
        return false;
    }
    Column_definition* d = m_preset ? m_preset->get_column(column) : nullptr;
    const Auto_collector_instructions* own = m_collector->get_auto_collector_code();
    if ((flags & 1) || !d || !own)
        return false;
    // Every level of the collector's tree orders its rows by the column's sort expression for the
    // level's expression set, or by none once the column was sorted downwards.
    const int direction = d->get_order_direction();
    Tree_preview levels;
    Tree_preview_builder::build_tree_preview(*own, levels);
    for (Tree_preview_item& level : levels) {
        if (direction < 0) {
            level.order_by = vq_string();
            level.order_direction = 0;
            level.set_flag(Tree_preview_item::flag_descending, false);
            continue;
        }
        std::string text = column_expression(column, level.expression_set, expression_sort);
        if (text.empty())
            text = column_expression(column, level.expression_set, expression_source);
        level.order_by = vq_string(rewrite_sort_expression(text, level.item_type).c_str());
        level.set_flag(Tree_preview_item::flag_descending, direction > 0);
        level.order_direction = direction > 0 ? -1 : 1;
    }
    // The presentation's instructions in use (the collector's own without a presentation) take the
    // levels; the new ones keep their type word.
    Auto_collector_instructions* current = resolver ? resolver->get_collector_instructions() : nullptr;
    const Auto_collector_instructions& base = current ? *current : *own;
    Tree_preview_compiler compiler;
    compiler.set_preview_items(&levels);
    std::unique_ptr<Auto_collector_instructions> made = compiler.compile_tree_preview(
        base, resolver ? resolver->get_options_source_name() : vq_string(m_options_source.c_str()));
    if (!made)
        return false;
    made->type_id = base.type_id;
    // Unsorted goes to ascending, ascending to descending, descending back to unsorted.
    const int next = direction == 0 ? 1 : direction > 0 ? -1 : 0;
    m_preset->set_column_order_direction(column, next);
    // Nothing may point into the index the collection replaces: the rows, the selected entry and the
    // anchors let go first; the selected item is found again in the new index.
    qItem* selected_item = m_sheet ? live_item(record_of(m_sheet->get_selected_index_entry())) : nullptr;
    let_go_of_index();
    m_collector->set_auto_code(*made);
    if (Presentation_header* header = resolver ? resolver->get_presentation_header() : nullptr) {
        Auto_collector_instructions* filed = made.release();
        std::unique_ptr<Auto_collector_instructions> old;
        header->put_component(filed, &old);
        m_contract->set_collector_instructions(filed);
        // Another sheet over the same presentation may still read the instructions it resolved.
        if (old)
            retired_sort_instructions().push_back(std::move(old));
    }
    // Rows follow the new key wherever it is written: the kernel reports its changes as moves.
    if (auto* container = dynamic_cast<Tree_data_container*>(m_container))
        container->set_monitored_fields(m_collector->get_monitored_fields());
    Collector_context context;
    if (m_collector->collect_data(Qarta_server::get_current_calling_thread(), context)) {
        adopt_collected_rows();
        show_rows_from_first(selected_item);
    }
    run_sort_callback(column, next);
    // The view shows the new order at its next idle time; two sorts before then ask once.
    if (User_assistance_interface* view = m_contract ? m_contract->get_view_area() : nullptr)
        if (Update_request_list* list = thread_update_requests())
            list->request_content_update(view, update_code_sorted);
    return true;
}

bool Data_set_spreadsheet_presenter_with_sensors::item_opened(const qItem* item) {
    CE_Lookup* lookup = item && m_contract ? Presentation_resolver(m_contract).find_ce_lookup() : nullptr;
    return lookup && lookup->get_item_state(item->get_type_code(), item->get_id_lo()) == CE_Lookup::expanded;
}

bool Data_set_spreadsheet_presenter_with_sensors::collect_again(const std::vector<qItem*>& open,
                                                                const std::vector<qItem*>& close) {
    if (!m_collector)
        return false;
    qItem* selected_item = m_sheet ? live_item(record_of(m_sheet->get_selected_index_entry())) : nullptr;
    // The sheet stays where it stood: the first item it showed is its first row again.
    qItem* top_item = nullptr;
    for (std::int32_t r = 0; m_window && r < m_window->count() && !top_item; ++r)
        if (const Data_window_row* row = m_window->get_row(r); row && row->is_filled())
            if (const Item* e = record_of(row->position); e && e->row_kind < Item::row_kind_link)
                top_item = live_item(e);
    let_go_of_index();
    Collector_context context;
    // Rows stay open or closed as the planner left them.
    context.expansion = record_expansion(open, close);
    return collect_and_show(context, top_item, selected_item);
}

void Data_set_spreadsheet_presenter_with_sensors::adopt_rows(Tree_data_index_set* rows) {
    if (rows != m_active_set)
        let_go_of_row_number_jobs(false);
    m_active_set = rows;
    std::shared_ptr<Data_set_index> active = m_observed_set ? m_observed_set->share_active_set() : nullptr;
    m_rows_held = rows && active.get() == rows ? std::move(active) : nullptr;
}

void Data_set_spreadsheet_presenter_with_sensors::adopt_collected_rows() {
    iData_set* set = m_collector->get_data_set();
    if (set)
        adopt_rows(set->get_active_set());
    m_rows_so_far.reset();
    if (set)
        set->remove_all_except_acitve();
}

CE_Lookup* Data_set_spreadsheet_presenter_with_sensors::record_expansion(const std::vector<qItem*>& open,
                                                                         const std::vector<qItem*>& close) {
    if (!m_contract)
        return nullptr;
    Presentation_resolver resolver(m_contract);
    CE_Lookup* lookup = open.empty() && close.empty() ? resolver.find_ce_lookup() : resolver.get_ce_lookup();
    for (qItem* item : open)
        if (lookup && item)
            lookup->set_item_expanded(item->get_type_code(), item->get_id_lo(), true);
    for (qItem* item : close)
        if (lookup && item)
            lookup->set_item_expanded(item->get_type_code(), item->get_id_lo(), false);
    return lookup;
}

bool Data_set_spreadsheet_presenter_with_sensors::show_link_changes(const std::vector<qItem*>& open,
                                                                    const std::vector<qItem*>& close) {
    if (!m_collector)
        return false;
    if (!m_sheet || !m_window || !m_active_set || m_rows_so_far)
        return collect_again(open, close);
    const CE_Lookup* lookup = record_expansion(open, close);
    Data_set_manipulator m(Qarta_server::get_current_calling_thread(), m_container, 1);
    const int first = m_collector->update_link_rows(*m_active_set, m, lookup);
    if (first < 0)
        return collect_again(); // the lookup holds the openings already
    // Loaded rows above the first changed one stay; those from it on follow the entries shown now.
    std::int32_t kept = 0;
    {
        Context c(*this, 0);
        while (kept < row_count() && m_window->get_row(kept)->position.get_row_number() < first)
            ++kept;
        if (kept > 0) {
            follow_shown_entries(c, kept);
        } else {
            tIndex_entry anchor(false);
            refill_anchor(anchor);
            refill_from(c, anchor);
        }
        place_active_row(c);
    }
    copy_window_to_sheet(kept);
    return true;
}

void Data_set_spreadsheet_presenter_with_sensors::follow_shown_entries(Context& c, std::int32_t from) {
    constexpr std::uint16_t tree_flags =
        Item::flag_has_children | Item::flag_children_collected | Item::flag_collapsed;
    tIndex_entry prev(false);
    prev = m_window->get_row(from - 1)->position;
    std::int32_t i = from;
    for (; rows_length(i) - c.l()[L::scroll_origin] < c.room(); ++i) {
        tIndex_entry next(false);
        if (!next_valid(prev, next))
            break;
        // Rows of entries gone, no longer shown, or whose row opened or closed leave; a row after the
        // entry stays, and the entry's row comes in before it.
        while (i < row_count()) {
            const Data_window_row& row = *m_window->get_row(i);
            const Item* e = record_of(row.position);
            const bool live = e && e->item == row.item.item && e->row_kind == row.item.row_kind;
            const bool at_next = row.position.entry() == next.entry();
            if (live && at_next && (e->flags & tree_flags) == (row.item.flags & tree_flags))
                break;
            if (live && !at_next && !row.position.is_before(next))
                break;
            remove_row_at(c, i);
        }
        if (i >= row_count() || m_window->get_row(i)->position.entry() != next.entry())
            insert_row_at(c, i, next);
        prev = next;
    }
    // Rows past the room or past the last shown entry were not looked at: they go.
    while (row_count() > i)
        drop_last_row(c);
    fill_downward(c);
}

void Data_set_spreadsheet_presenter_with_sensors::let_go_of_index() {
    if (m_sheet) {
        Context c(*this, Sheet_update_context::flag_no_refresh);
        drop_all_rows(c);
        m_sheet->clear_selected_index_entry();
        m_sheet->clear_multiselection_origin();
        m_sheet->clear_last_search_entry();
        c.l()[L::active_row] = L::active_row_outside;
    }
    let_go_of_row_number_jobs(false);
}

bool Data_set_spreadsheet_presenter_with_sensors::column_is_sort_key(int column) const {
    const Auto_collector_instructions* code = m_collector ? m_collector->get_auto_collector_code() : nullptr;
    if (!code || code->get_sort_keys().empty())
        return false;
    const std::string text = column_expression(column, 0, expression_source);
    if (text.empty())
        return false;
    const std::string as_key = rewrite_self_as_element(text);
    for (const Collector_sort_key& key : code->get_sort_keys())
        if (key.expression == text || key.expression == as_key)
            return true;
    return false;
}

bool Data_set_spreadsheet_presenter_with_sensors::column_writes_elsewhere(int column) const {
    const std::string destination = column_expression(column, 0, expression_destination);
    if (destination.empty())
        return false;
    const auto squeezed = [](const std::string& text) {
        std::string out;
        for (const char ch : text)
            if (!std::isspace(static_cast<unsigned char>(ch)))
                out += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return out;
    };
    return squeezed(destination) != squeezed(column_expression(column, 0, expression_source) + "=UserInput");
}

bool Data_set_spreadsheet_presenter_with_sensors::resort() {
    const Auto_collector_instructions* code = m_collector ? m_collector->get_auto_collector_code() : nullptr;
    if (!m_sheet || !m_window || !code || code->get_sort_keys().empty() || m_switches.source_is_collector)
        return false;
    // As in a sort: nothing may point into the index the collection replaces.
    qItem* selected_item = live_item(record_of(m_sheet->get_selected_index_entry()));
    qItem* first_item = row_count() > 0 ? live_item(record_of(m_window->get_row(0)->position)) : nullptr;
    let_go_of_index();
    Collector_context context;
    return collect_and_show(context, first_item, selected_item);
}

bool Data_set_spreadsheet_presenter_with_sensors::collect_and_show(const Collector_context& context,
                                                                   qItem* first_item, qItem* selected_item) {
    if (!m_collector->collect_data(Qarta_server::get_current_calling_thread(), context))
        return false;
    adopt_collected_rows();
    {
        Context c(*this, Sheet_update_context::flag_repaint_all);
        tIndex_entry anchor(false);
        if (!(first_item && find_item_entry(first_item, anchor)))
            first_valid(anchor);
        fill_from_entry(c, anchor);
        tIndex_entry selected(false);
        if (m_sheet && selected_item && find_item_entry(selected_item, selected))
            m_sheet->set_selected_index_entry(selected);
        place_active_row(c);
    }
    copy_window_to_sheet();
    return true;
}

void Data_set_spreadsheet_presenter_with_sensors::run_sort_callback(int column, int direction) {
    if (!m_switches.callback_after_sort)
        return;
    Qarta_vm_commander vm;
    kernel::script::Script_machine& machine = vm.machine();
    const kernel::script::Value* tools = machine.global_slot("vorelTools", false);
    auto* item = tools ? dynamic_cast<kernel::script::Script_item*>(tools->object()) : nullptr;
    if (!item)
        return;
    using kernel::script::Value;
    const std::int32_t order = direction > 0 ? 1 : direction < 0 ? 2 : 0;
    const Value args[] = {
        m_scriptPresentation ? m_scriptPresentation() : Value(),
        Value::from_text(m_signature),
        Value::from_text(m_source_type_name),
        kernel::binding::item_value(m_action_holder ? m_action_holder->bound_item() : nullptr),
        Value::from_long(column),
        Value::from_long(order)};
    try {
        Qarta_vm_ui::ucall_vm_iitem_operation(machine, *item, sort_callback_operation,
                                              kernel::script::Args(args, std::size(args)));
    } catch (const std::exception& e) {
        // The sort stands; the tools' failure is theirs and is kept for the caller to read.
        m_error = e.what();
    }
}

// ---- search and item selection
// ----------------------------------------------------------------------------------------------------

bool Data_set_spreadsheet_presenter_with_sensors::cell_matches(const variant& value,
                                                               const std::string& upper_text) const {
    variant display;
    qItem* item = value.GetItem();
    // An item shows as its display expression; one that cannot give it matches nothing.
    if (item && !const_cast<Data_set_spreadsheet_presenter_with_sensors*>(this)->run_script(
                    item, "self.GetDisplayExpr", nullptr, &display, false))
        return false;
    const variant& shown = item ? display : value;
    if (shown.GetType() == variant::vt_string && !shown.IsFlagOn(variant::flag_invalid))
        return starts_with_upper(shown.GetString(), upper_text); // no copy of the text
    return starts_with_upper(shown.ToString(), upper_text);
}

bool Data_set_spreadsheet_presenter_with_sensors::entry_matches(int column, const tIndex_position& entry,
                                                                const std::string& upper_text) {
    // A table's row compares its own cell of the column; a row of the sheet's items its cell expression's
    // value; a group or a row without a live item never matches.
    if (auto* table = dynamic_cast<iTable_spreadsheet*>(static_cast<iData_set*>(m_sheet)))
        if (const int row = table->get_row_index(entry); row >= 0)
            return cell_matches(table->get_value(column, row), upper_text);
    const Item* e = record_of(entry);
    qItem* item = e && !e->is_group() ? live_item(e) : nullptr;
    if (!item)
        return false;
    variant v;
    cell_expression(column, e->row_kind).evaluate(item, v);
    return cell_matches(v, upper_text);
}

bool Data_set_spreadsheet_presenter_with_sensors::search_from_cursor(const std::string& text, int column,
                                                                     std::uint32_t flags) {
    return search_down(text, column, flags, false);
}

bool Data_set_spreadsheet_presenter_with_sensors::search_next(const std::string& text, int column,
                                                              std::uint32_t flags) {
    return search_down(text, column, flags | search_after_cursor, true);
}

void Data_set_spreadsheet_presenter_with_sensors::show_found_row(Context& c, std::int32_t row) {
    // The found row becomes the active one, wholly in view at either end of the room.
    m_sheet->set_last_search_entry(m_window->get_row(row)->position);
    select_row(c, row, false);
    c.ctx.flags |= context_selection_changed;
}

void Data_set_spreadsheet_presenter_with_sensors::show_search_result(Context& c, const tIndex_position& at,
                                                                     bool found, std::uint32_t flags) {
    if (found) {
        if (const std::int32_t row = find_row_of_entry(at); row >= 0)
            show_found_row(c, row);
        else
            show_found_entry(c, at);
    } else if (flags & search_clear) {
        // Nothing found: with the clearing flag no entry stays selected.
        m_sheet->clear_selected_index_entry();
        c.l()[L::selection_changed] = 1;
        place_active_row(c);
    }
}

void Data_set_spreadsheet_presenter_with_sensors::show_found_entry(Context& c, const tIndex_position& entry) {
    // An entry outside the window: the window is made again around it.
    m_sheet->set_selected_index_entry(entry);
    m_sheet->set_last_search_entry(entry);
    anchor_on_entry(c, entry);
    select_row(c, find_row_of_entry(entry), false);
    c.ctx.flags |= Sheet_update_context::flag_repaint_all;
}

namespace {

// Where a search walk round the index found its entry.
enum class Walk_end { none, before_the_end, after_the_wrap };

// From `start` (when `from_start`) to the end of the index with `step`, then from the other end
// (`restart`) round to `start`: `at` holds the first entry that matches, else where the walk stopped.
template <class Step, class Restart, class Matches>
Walk_end walk_round(const tIndex_entry& start, bool from_start, Step step, Restart restart, Matches matches,
                    tIndex_entry& at) {
    if (from_start) {
        at = start;
        for (tIndex_entry n(false);; at = n) {
            if (matches(at))
                return Walk_end::before_the_end;
            if (!step(at, n))
                break;
        }
    }
    for (bool more = restart(at); more && !(start.entry() && at.entry() == start.entry());) {
        if (matches(at))
            return Walk_end::after_the_wrap;
        tIndex_entry n(false);
        more = step(at, n);
        if (more)
            at = n;
    }
    return Walk_end::none;
}

} // namespace

bool Data_set_spreadsheet_presenter_with_sensors::search_down(const std::string& text, int column,
                                                              std::uint32_t flags, bool next) {
    const Index_hold hold(*this); // holds nothing without an active set
    if (!start_search())
        return false;
    const std::string wanted = upper(text);
    const bool matches_nothing = (flags & search_empty_matches_nothing) && wanted.empty();
    const auto matches = [&](const tIndex_position& entry) {
        return !matches_nothing && entry_matches(column, entry, wanted);
    };
    bool found = false;
    {
        Context c(*this, 0);
        const std::int32_t active = active_row();
        // The loaded rows from the cursor down, by what their cells show.
        if (active >= 0 && !matches_nothing)
            for (std::int32_t r = active + ((flags & search_after_cursor) ? 1 : 0); r < row_count() && !found;
                 ++r)
                if (row_record(r) && cell_matches(cell_value(column, r), wanted)) {
                    show_found_row(c, r);
                    found = true;
                }
        if (!found) {
            // Then the index from the last loaded row (past it for the next match), or from the selected
            // entry when no row is the active one.
            tIndex_entry from(false);
            if (active >= 0) {
                for (std::int32_t r = row_count() - 1; r >= 0 && !from.entry(); --r)
                    if (const Data_window_row* row = row_record(r))
                        from = row->position;
            } else {
                from = m_sheet->get_selected_index_entry();
            }
            tIndex_entry start(false);
            if (!record_of(from))
                start.clear();
            else if (next)
                next_valid(from, start);
            else
                start = from;
            // At the end of the data the search goes on from the first entry until its start comes round.
            tIndex_entry at(false);
            const Walk_end end = walk_round(
                start, record_of(start) != nullptr,
                [this](const tIndex_entry& e, tIndex_entry& out) { return next_valid(e, out); },
                [this](tIndex_entry& out) { return first_valid(out); }, matches, at);
            found = end != Walk_end::none;
            show_search_end(c, at, found, end == Walk_end::before_the_end, flags);
        }
    }
    m_interaction_level = 2;
    copy_window_to_sheet();
    return found;
}

bool Data_set_spreadsheet_presenter_with_sensors::start_search() {
    if (!m_active_set)
        return false;
    if (m_sheet)
        m_sheet->clear_last_search_entry();
    return m_sheet && row_count() > 0;
}

void Data_set_spreadsheet_presenter_with_sensors::show_search_end(Context& c, const tIndex_position& at,
                                                                  bool found, bool before_the_end,
                                                                  std::uint32_t flags) {
    if (before_the_end)
        show_found_entry(c, at);
    else
        show_search_result(c, at, found, flags);
}

bool Data_set_spreadsheet_presenter_with_sensors::search_previous(const std::string& text, int column,
                                                                  std::uint32_t flags) {
    const Index_hold hold(*this); // holds nothing without an active set
    if (!start_search())
        return false;
    const std::string wanted = upper(text);
    bool found = false;
    {
        Context c(*this, 0);
        const std::int32_t active = active_row();
        // The loaded rows above the cursor, upwards; an empty text matches the first one.
        if (active >= 0)
            for (std::int32_t r = active - 1; r >= 0 && !found; --r)
                if (row_record(r) && cell_matches(cell_value(column, r), wanted)) {
                    show_found_row(c, r);
                    found = true;
                }
        // An empty text that is to match nothing looks no further.
        if (!found && !((flags & search_empty_matches_nothing) && wanted.empty())) {
            tIndex_entry from(false);
            if (active >= 0) {
                for (std::int32_t r = 0; r < row_count() && !from.entry(); ++r)
                    if (const Data_window_row* row = row_record(r))
                        from = row->position;
            } else {
                from = m_sheet->get_selected_index_entry();
            }
            tIndex_entry start(false);
            if (record_of(from))
                prev_valid(from, start);
            // At the beginning of the data the search goes on from the last entry until its start comes
            // round.
            tIndex_entry at(false);
            const Walk_end end = walk_round(
                start, record_of(start) != nullptr,
                [this](const tIndex_entry& e, tIndex_entry& out) { return prev_valid(e, out); },
                [this](tIndex_entry& out) { return last_valid(out); },
                [&](const tIndex_position& e) { return entry_matches(column, e, wanted); }, at);
            found = end != Walk_end::none;
            show_search_end(c, at, found, end == Walk_end::before_the_end, flags);
        }
    }
    m_interaction_level = 2;
    copy_window_to_sheet();
    return found;
}

bool Data_set_spreadsheet_presenter_with_sensors::last_valid(tIndex_entry& out) const {
    tIndex_entry at(false);
    if (!m_active_set || m_active_set->empty() ||
        m_active_set->attach_position_at_row(m_active_set->size() - 1, at) < 0)
        return false;
    // The last entry shown: one inside a closed branch gives way to the branch's shown row before it.
    const int row = at.get_row_number();
    if (row >= 0 && data_set_rows::is_row_shown(*m_active_set, row)) {
        out = at;
        return true;
    }
    return prev_valid(at, out);
}

void Data_set_spreadsheet_presenter_with_sensors::select_item(qItem* item) {
    if (!item || !m_sheet || !m_active_set || m_active_set->empty())
        return;
    const Index_hold hold(*this);
    tIndex_entry at(false);
    // The whole index is looked at, entries before the loaded rows too: an item chosen in a chart or a
    // list above the rows shown is selected all the same.
    if (!find_item_entry(item, at))
        return;
    {
        Context c(*this, 0);
        m_sheet->set_selected_index_entry(at);
        anchor_on_entry(c, at);
        select_row(c, find_row_of_entry(at), false);
    }
    m_interaction_level = 2;
    copy_window_to_sheet();
}

bool Data_set_spreadsheet_presenter_with_sensors::follow_item(qItem* item) {
    if (!item || !m_sheet || !m_active_set || m_active_set->empty())
        return false;
    tIndex_entry at(false);
    if (!find_item_entry(item, at))
        return false;
    return make_entry_current(at);
}

bool Data_set_spreadsheet_presenter_with_sensors::make_entry_current(const tIndex_position& at) {
    if (!at.entry() || !m_sheet)
        return false;
    // The planner's last choice here is over: the row now follows one made elsewhere.
    get_selection_container()->note_hand_choice(nullptr);
    const std::int32_t shown = find_row_of_entry(at);
    if (shown >= 0 && find_row_of_entry(m_sheet->get_selected_index_entry()) == shown)
        return false;
    {
        Context c(*this, 0);
        m_sheet->set_selected_index_entry(at);
        anchor_on_entry(c, at);
        const std::int32_t row = find_row_of_entry(at);
        make_row_visible(c, row);
        c.ctx.new_active_row = row;
    }
    copy_window_to_sheet();
    return true;
}

bool Data_set_spreadsheet_presenter_with_sensors::move_to_parent_row() {
    m_interaction_level = 2;
    if (!m_sheet || !m_active_set || row_count() == 0)
        return false;
    tIndex_entry focus(false);
    focus = m_sheet->get_selected_index_entry();
    const Item* e = record_of(focus);
    if (!e)
        return false;
    // The nearest shown entry of a lower level before the row; hidden rows between are passed over.
    tIndex_entry parent(false);
    std::uint16_t level = e->level;
    tIndex_entry at(false);
    at = focus;
    while (level > 1 && at.prev_into(at)) {
        const Item* p = record_of(at);
        if (!p || p->level >= level)
            continue;
        const int row = at.get_row_number();
        if (row >= 0 && data_set_rows::is_row_shown(*m_active_set, row) && !entry_went(*record_of(at))) {
            parent = at;
            break;
        }
        level = p->level;
    }
    if (!parent.entry()) {
        // A top-level row: nothing moves, unless its row has left the window and comes back.
        if (active_row() >= 0)
            return false;
        parent = focus;
    }
    {
        Context c(*this, 0);
        m_sheet->set_selected_index_entry(parent);
        anchor_on_entry(c, parent);
        select_row(c, find_row_of_entry(parent), false);
    }
    copy_window_to_sheet();
    return true;
}

// ---- selection and cursor
// --------------------------------------------------------------------------------------------------------------

void Data_set_spreadsheet_presenter_with_sensors::click_cell(int column, std::int32_t row, bool add,
                                                             std::uint32_t flags) {
    m_interaction_level = 2;
    // The worker changes no entry while the cursor and the selection move.
    const Index_hold hold(*this);
    if (!m_sheet || row_count() == 0)
        return;
    row = std::clamp(row, 0, row_count() - 1);
    if (!row_record(row))
        return;
    {
        Context c(*this, Sheet_update_context::flag_at_once);
        const std::int32_t previous_column = active_row() >= 0 ? c.l()[L::active_column] : -1;
        const bool adding = add && (flags & click_add) &&
                            (m_sheet->get_selection_flags() & iData_set_spreadsheet::selection_multi);
        const Item* clicked = record_of(row_record(row)->position);
        if (in_fill_mode()) {
            // Chosen columns: a click on a selected row outside them keeps the row selected, and the
            // columns run from the active one to the clicked one.
            const bool inside = column >= m_fill_first && column <= m_fill_last;
            const bool marked = clicked && (clicked->flags & Item::flag_selected);
            const Multiselection_container* self = get_selection_container();
            if (adding && marked && !inside && iSelection_set::instance().active_container() == self) {
                make_row_visible(c, row);
                c.ctx.new_active_row = find_row_of_entry(row_record(row)->position);
                c.l()[L::selection_changed] = 1;
            } else {
                select_row(c, row, adding);
            }
            flags |= click_keep_column;
            if (!inside)
                flags |= click_column_range;
        } else {
            select_row(c, row, adding, (flags & click_keep_selected) != 0);
        }
        if (flags & click_column_range)
            set_fill_columns(previous_column >= 0 ? previous_column : column, column);
        c.l()[L::active_column] =
            (flags & click_keep_column) && previous_column >= 0 ? previous_column : std::max(0, column);
        if (!adding)
            m_anchor_column = c.l()[L::active_column];
        if (const Data_window_row* r = row_record(c.ctx.new_active_row))
            bind_choice_path(r->position);
    }
    copy_window_to_sheet();
    note_planner_choice();
}

void Data_set_spreadsheet_presenter_with_sensors::note_planner_choice() {
    if (iSelection_set::instance().active_container() == get_selection_container())
        get_selection_container()->note_hand_choice(focus_activator.focused_object());
}

std::string Data_set_spreadsheet_presenter_with_sensors::choice_path(const tIndex_position& entry) const {
    const int levels = m_switches.grouping_levels;
    iData_set* set = m_collector ? m_collector->get_data_set() : nullptr;
    const Data_set_index* index = set ? set->get_active_index() : nullptr;
    const Item* e = record_of(entry);
    if (levels <= 0 || !e || !index || index != m_active_set)
        return {};
    // The values of the groups the entry lies in, from the top level down; groups without a value
    // of their own give nothing.
    std::vector<std::string> parts;
    for_each_parent(entry, [&](const Item& p) {
        const Data_set_group* g =
            p.is_group() && (p.flags & Item::flag_group_own_value) ? index->group_of(p) : nullptr;
        if (g && static_cast<int>(p.level) <= levels)
            parts.push_back(Var2String(g->value).str());
        return true;
    });
    std::string path;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it)
        path += (path.empty() ? "" : ";") + *it;
    return path;
}

void Data_set_spreadsheet_presenter_with_sensors::bind_choice_path(const tIndex_position& entry) {
    const std::string path = choice_path(entry);
    if (path.empty())
        return; // the variable keeps what it had
    Qarta_vm_commander vm;
    *vm.machine().global_slot("choicepath") = kernel::script::Value::from_text(path);
}

void Data_set_spreadsheet_presenter_with_sensors::extend_selection(const tIndex_position& entry, int mode,
                                                                   int column, std::int32_t row) {
    if (!m_sheet)
        return;
    if (const std::int32_t found = find_row_of_entry(entry); found >= 0)
        row = found;
    if (mode == extend_from_active_cell) {
        const tIndex_entry& previous = m_sheet->get_selected_index_entry();
        if (record_of(previous))
            m_sheet->set_multiselection_origin(previous);
    }
    extend_selection_to_cell(column, row);
}

void Data_set_spreadsheet_presenter_with_sensors::extend_selection_to_cell(int column, std::int32_t row) {
    m_interaction_level = 2;
    // The worker changes no entry while the cursor and the selection move.
    const Index_hold hold(*this);
    if (!m_sheet || row_count() == 0)
        return;
    row = std::clamp(row, 0, row_count() - 1);
    Data_window_row* target = row_record(row);
    if (!target)
        return;
    const bool multi = (m_sheet->get_selection_flags() & iData_set_spreadsheet::selection_multi) != 0;
    // An empty anchor becomes the selected entry; with none, the range is the row alone.
    if (!multi || (take_anchor(target->position) &&
                   m_sheet->get_multiselection_origin().entry() == target->position.entry())) {
        click_cell(column, row, false);
        return;
    }
    {
        Context c(*this, Sheet_update_context::flag_at_once);
        tIndex_entry to(false);
        to = target->position;
        tIndex_entry from(false);
        from = m_sheet->get_multiselection_origin();
        const bool backwards = to.is_before(from);
        // A fresh selection from the anchor to the row, the row's entry selected last (the focus).
        c.ctx.clear_selection(false);
        iSelection_set::instance().set_active_container(get_selection_container(), false);
        tIndex_entry at(false);
        at = from;
        select_entries_through(c, at, to, backwards);
        c.ctx.new_active_row = row;
        c.l()[L::selection_changed] = 1;
        c.l()[L::active_column] = std::max(0, column);
    }
    // The selection stands extended from its anchor: an Alt click extends it again.
    m_sheet->set_anchor_flag(1);
    copy_window_to_sheet();
    note_planner_choice();
}

void Data_set_spreadsheet_presenter_with_sensors::for_each_shown_entry(
    const std::function<bool(const tIndex_position&)>& visit) const {
    tIndex_entry at(false);
    if (!first_valid(at))
        return;
    do {
        if (!visit(at))
            return;
        tIndex_entry next(false);
        if (!next_valid(at, next))
            return;
        at = next;
    } while (at.entry());
}

void Data_set_spreadsheet_presenter_with_sensors::select_all_rows() {
    m_interaction_level = 2;
    if (!m_sheet || row_count() == 0)
        return;
    if (!(m_sheet->get_selection_flags() & iData_set_spreadsheet::selection_multi))
        return;
    const std::int32_t active = std::max<std::int32_t>(active_row(), 0);
    const Data_window_row* focus = row_record(active);
    if (!focus)
        return;
    {
        Context c(*this, Sheet_update_context::flag_at_once);
        // A sheet that keeps its own selection adds every row to it; any other starts afresh.
        if (!(m_sheet->get_selection_flags() & iData_set_spreadsheet::selection_own))
            c.ctx.clear_selection(false);
        iSelection_set::instance().set_active_container(get_selection_container(), false);
        for_each_shown_entry([&](const tIndex_position& at) {
            if (at.entry() != focus->position.entry())
                c.ctx.select_entry(at, true, 0, 1);
            return true;
        });
        // The active row's entry last: it stays the focus of the selection.
        c.ctx.select_entry(focus->position, true, 0, 1);
        c.ctx.new_active_row = active;
        c.l()[L::selection_changed] = 1;
    }
    if (m_sheet->is_multiselection_origin_empty())
        m_sheet->set_multiselection_origin(focus->position);
    copy_window_to_sheet();
}

void Data_set_spreadsheet_presenter_with_sensors::clear_row_selection() {
    if (!m_sheet)
        return;
    {
        Context c(*this, Sheet_update_context::flag_at_once);
        c.ctx.clear_selection(false);
        c.l()[L::selection_changed] = 1;
    }
    copy_window_to_sheet();
}

void Data_set_spreadsheet_presenter_with_sensors::refresh_rows(std::uint32_t) {
    if (!m_sheet)
        return;
    {
        Context c(*this, Sheet_update_context::flag_at_once);
        c.l()[L::selection_changed] = 1;
    }
    copy_window_to_sheet();
}

void Data_set_spreadsheet_presenter_with_sensors::click_cell_for_menu(int column, std::int32_t row) {
    const Data_window_row* r = row_record(row);
    const Item* e = r ? record_of(r->position) : nullptr;
    if (e && (e->flags & Item::flag_selected))
        return;
    click_cell(column, row, false);
}

void Data_set_spreadsheet_presenter_with_sensors::move_cursor(int column, std::int32_t row) {
    m_interaction_level = std::max(m_interaction_level, 2);
    // The worker changes no entry while the cursor and the selection move.
    const Index_hold hold(*this);
    if (!m_sheet || row < 0 || row >= row_count())
        return;
    Context c(*this, Sheet_update_context::flag_no_refresh);
    c.l()[L::active_row] = row;
    c.l()[L::active_column] = std::max(0, column);
}

void Data_set_spreadsheet_presenter_with_sensors::move_to_column_on_row(int column, std::int32_t row) {
    m_interaction_level = std::max(m_interaction_level, 2);
    const Index_hold hold(*this);
    if (!m_sheet || row < 0 || row >= row_count())
        return;
    {
        // The row is shown whole first: one cut at the view's top or bottom scrolls in.
        Context c(*this, Sheet_update_context::flag_at_once);
        tIndex_entry at(false);
        at = m_window->get_row(row)->position;
        make_row_visible(c, row);
        c.ctx.new_active_row = find_row_of_entry(at);
        c.l()[L::active_column] = std::max(0, column);
        c.l()[L::selection_changed] = 1;
    }
    copy_window_to_sheet();
}

bool Data_set_spreadsheet_presenter_with_sensors::is_in_multiple_selection(std::int32_t row) const {
    const Data_window_row* r = row_record(row);
    const Item* e = r ? record_of(r->position) : nullptr;
    if (!e || !(e->flags & Item::flag_selected))
        return false;
    return selected_items().size() > 1;
}

void Data_set_spreadsheet_presenter_with_sensors::click_cell_keeping_focus(int column, std::int32_t row,
                                                                           bool add, std::uint32_t flags) {
    if (m_sheet) {
        const tIndex_entry& selected = m_sheet->get_selected_index_entry();
        const Item* e = record_of(selected);
        if (e && !(e->flags & Item::flag_selected) && row_count() > 0) {
            tIndex_entry focus(false);
            focus = selected;
            Context c(*this, Sheet_update_context::flag_at_once);
            c.ctx.select_entry(focus, false, 0, 1);
            c.l()[L::selection_changed] = 1;
        }
    }
    click_cell(column, row, add, flags);
}

template <class F> void Data_set_spreadsheet_presenter_with_sensors::at_cell_row(std::int32_t row, F&& then) {
    m_interaction_level = std::max(m_interaction_level, 2);
    // The worker changes no entry while the cursor and the selection move.
    const Index_hold hold(*this);
    if (!m_sheet || row_count() == 0)
        return;
    row = std::clamp(row, 0, row_count() - 1);
    if (const Data_window_row* r = row_record(row))
        then(row, *r);
}

template <class F>
void Data_set_spreadsheet_presenter_with_sensors::put_cursor_on_cell(int column, std::int32_t row,
                                                                     F&& at_entry) {
    at_cell_row(row, [&](std::int32_t clamped, const Data_window_row& r) {
        {
            Context c(*this, Sheet_update_context::flag_at_once);
            make_row_visible(c, clamped);
            // Shown, the row may stand elsewhere in the window.
            const std::int32_t shown = find_row_of_entry(r.position);
            c.ctx.new_active_row = shown;
            c.l()[L::active_column] = std::max(0, column);
            // The cursor's entry is the sheet's selected entry, whatever the selection holds.
            const tIndex_position& at = m_window->get_row(shown)->position;
            m_sheet->set_selected_index_entry(at);
            at_entry(c, at);
        }
        m_sheet->clear_multiselection_origin();
        copy_window_to_sheet();
    });
}

void Data_set_spreadsheet_presenter_with_sensors::move_cursor_to_cell(int column, std::int32_t row,
                                                                      std::int32_t knob_flag) {
    put_cursor_on_cell(column, row, [&](Context& c, const tIndex_position& at) {
        if (c.ctx.knob)
            c.ctx.knob->on_entry_selected(at, knob_flag);
    });
}

void Data_set_spreadsheet_presenter_with_sensors::select_cell(int column, std::int32_t row, bool add) {
    put_cursor_on_cell(column, row, [&](Context& c, const tIndex_position& at) {
        const bool knob_took = c.ctx.knob && c.ctx.knob->on_entry_selected(at, add ? 1 : 0);
        // Chosen columns: the entry is selected for them; outside them a selected entry toggles off.
        const bool range = in_fill_mode();
        const bool outside = range && (column < m_fill_first || column > m_fill_last);
        c.ctx.select_entry(at, knob_took || add, range ? 32 : 0, outside ? 0 : 1);
    });
}

bool Data_set_spreadsheet_presenter_with_sensors::take_anchor(const tIndex_position& fallback) {
    const tIndex_entry& origin = m_sheet->get_multiselection_origin();
    if (!origin.is_empty() && record_of(origin))
        return false;
    const tIndex_entry& selected = m_sheet->get_selected_index_entry();
    m_sheet->set_multiselection_origin(record_of(selected) ? static_cast<const tIndex_position&>(selected)
                                                           : fallback);
    return true;
}

void Data_set_spreadsheet_presenter_with_sensors::select_range_to(const tIndex_position& entry, Context& c,
                                                                  std::uint32_t flags, int column,
                                                                  std::int32_t row) {
    const std::uint32_t sheet_flags = m_sheet->get_selection_flags();
    const bool locked = (sheet_flags & iData_set_spreadsheet::selection_own) != 0;
    const bool multi = (sheet_flags & iData_set_spreadsheet::selection_multi) != 0;
    tIndex_entry to(false);
    to = entry;
    // Without an anchor the range starts at the selected entry, in the given column.
    if (take_anchor(to))
        m_anchor_column = column;
    tIndex_entry from(false);
    from = m_sheet->get_multiselection_origin();
    tIndex_entry focus(false);
    if (from.entry() == to.entry()) {
        if (!locked) {
            c.ctx.read_selection(false);
            const Multiselection_container* self = get_selection_container();
            // Adding where the sheet takes several rows and its rows hold the selection: a toggle.
            c.ctx.select_entry(to, multi && iSelection_set::instance().active_container() == self, 0, 0);
        }
        focus = to;
    } else {
        const bool backwards = to.is_before(from);
        c.ctx.clear_selection(false);
        iSelection_set::instance().set_active_container(get_selection_container(), false);
        tIndex_entry at(false);
        at = from;
        // The anchor itself is selected first unless it is to be the focus.
        if (flags & range_anchor_last) {
            tIndex_entry next(false);
            if (!(backwards ? prev_valid(at, next) : next_valid(at, next)))
                next.clear();
            at = next;
        }
        select_entries_through(c, at, to, backwards);
        focus = to;
        if (flags & range_anchor_last) {
            c.ctx.select_entry(from, true, 0, 1);
            focus = from;
        }
    }
    c.l()[L::selection_changed] = 1;
    if (flags & range_focus_row) {
        const std::int32_t focus_row = find_row_of_entry(focus);
        if (focus_row >= 0) {
            c.ctx.new_active_row = focus_row;
            if (flags & range_column)
                c.l()[L::active_column] = std::max(0, column);
        } else {
            m_sheet->clear_selected_index_entry();
        }
    } else {
        c.ctx.new_active_row = row;
        if (flags & range_column)
            c.l()[L::active_column] = std::max(0, column);
    }
    if (flags & range_columns)
        set_fill_columns(std::min(m_anchor_column, column), std::max(m_anchor_column, column));
}

void Data_set_spreadsheet_presenter_with_sensors::extend_range_to_cell(int column, std::int32_t row) {
    range_to_cell(column, row, range_anchor_last | range_focus_row | range_columns);
}

void Data_set_spreadsheet_presenter_with_sensors::select_range_to_cell(int column, std::int32_t row) {
    range_to_cell(column, row, range_focus_row);
}

void Data_set_spreadsheet_presenter_with_sensors::range_to_cell(int column, std::int32_t row,
                                                                std::uint32_t flags) {
    at_cell_row(row, [&](std::int32_t clamped, const Data_window_row& target) {
        {
            Context c(*this, Sheet_update_context::flag_at_once);
            tIndex_entry to(false);
            to = target.position;
            select_range_to(to, c, flags, column, clamped);
        }
        m_sheet->set_anchor_flag(1);
        copy_window_to_sheet();
        note_planner_choice();
    });
}

std::vector<qItem*> Data_set_spreadsheet_presenter_with_sensors::selected_items() const {
    std::vector<qItem*> out;
    if (!m_active_set)
        return out;
    for (int r = 0; r < m_active_set->size(); ++r) {
        const Item* e = m_active_set->at_row(r);
        if (e && (e->flags & Item::flag_selected))
            if (qItem* item = live_item(e))
                out.push_back(item);
    }
    return out;
}

// ---- keys
// ------------------------------------------------------------------------------------------------------------------------------------

bool Data_set_spreadsheet_presenter_with_sensors::handle_key(std::uint32_t key, std::uint32_t,
                                                             std::uint32_t) {
    // Control and Shift change nothing; the command's result stays with the presenter.
    switch (key) {
    case key_delete:
        on_delete_key();
        break;
    case key_f3:
        on_new_item_key();
        break;
    case key_f4:
        on_new_sub_item_key();
        break;
    default:
        break;
    }
    return false;
}

Spreadsheet_parameters* Data_set_spreadsheet_presenter_with_sensors::holder_parameters() const {
    Spreadsheet_table_interface* viewer = column_listener();
    Spreadsheet_holder* holder = viewer ? viewer->get_holder() : nullptr;
    return holder ? holder->get_parameters() : nullptr;
}

std::string Data_set_spreadsheet_presenter_with_sensors::sub_item_expression() const {
    return item_expression(&Spreadsheet_parameters::action_on_f4);
}

std::string Data_set_spreadsheet_presenter_with_sensors::item_expression(
    std::string Spreadsheet_parameters::*text) const {
    const Spreadsheet_parameters* parameters = holder_parameters();
    return parameters ? parameters->*text : std::string();
}

std::uint32_t Data_set_spreadsheet_presenter_with_sensors::on_new_item_key() {
    m_error.clear();
    if (!m_sheet || !m_active_set || m_switches.source_is_collector)
        return 0;
    std::uint32_t result = 0;
    {
        tIndex_guard<Tree_data_item> guard(&Qarta_server::lock_state_of(), &m_active_set->lock_record(), 0);
        guard.acquire(1);
        Context c(*this, 0);
        if (bring_selection_into_view(c, 0))
            result = create_item_after_active(c);
        else if (row_count() == 0)
            result = create_first_item(c);
        // Rows but nothing selected: nothing is made.
    }
    copy_window_to_sheet();
    return result;
}

std::uint32_t Data_set_spreadsheet_presenter_with_sensors::on_new_sub_item_key() {
    m_error.clear();
    if (!m_sheet || !m_active_set)
        return 0;
    const std::string text = sub_item_expression();
    std::uint32_t result = 0;
    {
        Context c(*this, 0);
        if (text.empty() || row_count() == 0)
            return 0;
        {
            tIndex_guard<Tree_data_item> lock(&Qarta_server::lock_state_of(), &m_active_set->lock_record(),
                                              1);
            if (!bring_selection_into_view(c, 0))
                return 0;
        }
        result = create_sub_item(c, text);
    }
    copy_window_to_sheet();
    return result;
}

std::uint32_t Data_set_spreadsheet_presenter_with_sensors::on_delete_key() {
    m_error.clear();
    if (!m_sheet || !m_active_set || row_count() == 0)
        return 0;
    std::uint32_t result = 0;
    {
        Context c(*this, 0);
        if (!record_of(c.ctx.selected_entry) || find_row_of_entry(c.ctx.selected_entry) < 0)
            return 0;
        // The ordering fields the deletion changes pass unsorted, whatever is shown.
        if (m_container)
            m_container->ignore_ordering_fields_changes();
        if (m_switches.source_is_collector)
            return 0;
        const std::int32_t gone = find_row_of_entry(c.ctx.selected_entry);
        result = delete_item(c);
        if (result != 0) {
            // Our kernel takes the item's rows out of the index at once: the window follows now.
            m_sheet->clear_selected_index_entry();
            c.ctx.selected_entry.clear();
            refill_after_index_edit(c, tIndex_entry(false));
            // The cursor goes to the row that took the deleted one's place, or to the row before
            // when the last one went: the keys go on from there.
            if (row_count() > 0) {
                const std::int32_t row = std::clamp(gone, 0, row_count() - 1);
                m_sheet->set_selected_index_entry(m_window->get_row(row)->position);
                c.ctx.selected_entry = m_window->get_row(row)->position;
                c.ctx.set_active_row(row, true);
            }
        }
    }
    copy_window_to_sheet();
    return result;
}

std::uint32_t Data_set_spreadsheet_presenter_with_sensors::create_item_from_expression(
    const std::string& text, std::uint32_t flags, const tIndex_position& after, tIndex_entry& made) {
    Data_set_manipulator m(Qarta_server::get_current_calling_thread(), m_container, 1);
    m.prepare_containers_stack(100);
    m_container->ignore_ordering_fields_changes();
    qItem* self = m_action_holder ? m_action_holder->bound_item() : nullptr;
    bool done = false;
    if (!after.entry())
        done = m.create_new_item_from_expression_in_empty_index(text, self, nullptr, *m_active_set, made);
    else if (flags & create_and_insert)
        done = m.create_and_insert_new_item_from_expression(text, self, *m_active_set, after, made);
    else
        done = m.create_new_item_from_expression(text, self, *m_active_set, after, made);
    m_error = done ? std::string() : m.get_last_error();
    return done ? 1 : 0;
}

std::uint32_t
Data_set_spreadsheet_presenter_with_sensors::create_item_by_specification(const tIndex_position& after,
                                                                          tIndex_entry& made) {
    Data_set_manipulator m(Qarta_server::get_current_calling_thread(), m_container, 1);
    m.prepare_containers_stack(100);
    m_container->ignore_ordering_fields_changes();
    Entry_specification spec;
    bool done = false;
    if (after.entry()) {
        done = m.get_entry_specification(*m_active_set, after, spec) && spec.allows_item() &&
               m.create_new_item_after_entry(*m_active_set, after, spec, made);
    } else {
        // The presentation's source; a sheet shown without one takes its collector's.
        qCollection* source = m_contract ? m_contract->get_source_collection() : nullptr;
        if (!source && m_collector)
            source = m_collector->get_source_collection();
        done = Data_set_manipulator::get_top_entry_specification(source, spec) && spec.allows_item() &&
               m.create_new_item_in_empty_index(*m_active_set, spec, made);
    }
    if (!done && m_error.empty())
        m_error = m.get_last_error().empty() ? "the rows take no new item here" : m.get_last_error();
    return done ? 1 : 0;
}

std::uint32_t Data_set_spreadsheet_presenter_with_sensors::create_item_for_command(Context& c,
                                                                                   tIndex_entry& after,
                                                                                   tIndex_entry& made) {
    after.clear();
    if (row_count() > 0 && record_of(c.ctx.selected_entry))
        after = c.ctx.selected_entry;
    if (!m_active_set || !m_container) {
        m_error = "the sheet has no rows to take a new item";
        return 0;
    }
    // The frame's new-item expression makes the item where it has one; else the data set's own rule.
    const std::string text = item_expression(&Spreadsheet_parameters::action_on_new_element);
    m_error.clear();
    return text.empty() ? create_item_by_specification(after, made)
                        : create_item_from_expression(text, 0, after, made);
}

void Data_set_spreadsheet_presenter_with_sensors::after_item_created(tIndex_entry& made) {
    if (auto* e = static_cast<Item*>(made.entry()))
        e->flags &= static_cast<std::uint16_t>(~Item::flag_pending_expand);
    // The sets the creation replaced go now that the new row is the active set's.
    if (iData_set* set = m_data_set.get())
        set->remove_all_except_acitve();
}

std::uint32_t Data_set_spreadsheet_presenter_with_sensors::create_item_after_active(Context& c) {
    tIndex_entry after(false);
    tIndex_entry made(false);
    if (create_item_for_command(c, after, made) == 0)
        return 0;
    after_item_created(made);
    if (made.entry())
        show_new_entry(c, after, made, show_after_subtree);
    return 1;
}

std::uint32_t Data_set_spreadsheet_presenter_with_sensors::create_first_item(Context& c) {
    tIndex_entry after(false);
    tIndex_entry made(false);
    if (create_item_for_command(c, after, made) == 0)
        return 0;
    after_item_created(made);
    Item* e = record_of(made);
    if (!e)
        return 1;
    if (row_count() == 0) {
        // The only row: appended, measured and counted, and the active one.
        append_row(c, made);
    } else {
        refill_after_index_edit(c, made); // rows came meanwhile: read in their order
    }
    take_new_row(c, made, find_row_of_entry(made));
    return 1;
}

std::uint32_t Data_set_spreadsheet_presenter_with_sensors::create_sub_item(Context& c,
                                                                           const std::string& text) {
    const std::int32_t active = find_row_of_entry(c.ctx.selected_entry);
    Item* parent = record_of(c.ctx.selected_entry);
    if (!parent || !m_container || !m_active_set)
        return 0;
    // A collapsed parent opens first, its children shown under it.
    if ((parent->flags & Item::flag_has_children) && (parent->flags & Item::flag_collapsed) && active >= 0)
        expand_at_row(c, active);
    Data_set_manipulator m(Qarta_server::get_current_calling_thread(), m_container, 1);
    m.prepare_containers_stack(100);
    m_container->ignore_ordering_fields_changes();
    tIndex_entry after(false);
    after = c.ctx.selected_entry;
    tIndex_entry made(false);
    // The expression runs on the holder's item, as the holder's other expressions do.
    qItem* self = m_action_holder ? m_action_holder->bound_item() : nullptr;
    const bool done = m.create_new_sub_item_from_expression(text, self, *m_active_set, after, made);
    m_error = done ? std::string() : m.get_last_error();
    if (!done)
        return 0;
    after_item_created(made);
    // A parent whose sub-rows were never collected shows its new row once they are.
    if (made.entry())
        show_new_entry(c, after, made, 0);
    return 1;
}

std::int32_t
Data_set_spreadsheet_presenter_with_sensors::count_visible_descendants(const tIndex_position& entry) const {
    const Item* e = record_of(entry);
    if (!e || (e->flags & Item::flag_collapsed))
        return 0;
    std::int32_t n = 0;
    tIndex_entry at(false);
    at = entry;
    tIndex_entry next(false);
    while (next_valid(at, next)) {
        const Item* x = record_of(next);
        if (!x || x->level <= e->level)
            break;
        ++n;
        at = next;
    }
    return n;
}

bool Data_set_spreadsheet_presenter_with_sensors::follows_in_window(std::int32_t t,
                                                                    const tIndex_position& entry) const {
    if (t <= 0 || t > row_count())
        return false;
    tIndex_entry next(false);
    return next_valid(m_window->get_row(t - 1)->position, next) && record_of(next) == record_of(entry);
}

void Data_set_spreadsheet_presenter_with_sensors::take_new_row(Context& c, const tIndex_position& made,
                                                               std::int32_t row) {
    if (row < 0) {
        anchor_on_entry(c, made);
        row = find_row_of_entry(made);
    }
    if (row < 0)
        return;
    m_sheet->set_selected_index_entry(made);
    c.ctx.selected_entry = made;
    select_row(c, row, false);
}

std::uint32_t Data_set_spreadsheet_presenter_with_sensors::show_new_entry(Context& c,
                                                                          const tIndex_position& after,
                                                                          const tIndex_position& made,
                                                                          std::uint32_t mode) {
    const std::int32_t active = find_row_of_entry(after);
    if (active < 0 || !record_of(made))
        return 0;
    const std::int32_t n = 1 + ((mode & show_after_subtree) ? count_visible_descendants(after) : 0);
    const std::int32_t t = active + n;
    const std::int32_t count = row_count();
    const bool room_below = c.has_room_below();
    if ((t >= count && !room_below) || !follows_in_window(t, made)) {
        // Below the window (or where the index order puts it apart from the active row): the window
        // is made again around the new entry, which becomes the active row.
        anchor_on_entry(c, made);
        take_new_row(c, made, find_row_of_entry(made));
        return 1;
    }
    // Inside the window, after the active row's visible subtree; at the window's end it is appended.
    // The rows pushed wholly below the view go, and the new row is scrolled wholly into view.
    // A row appended at the window's end is counted as it loads.
    const bool counted = record_of(made)->height != 0 || t >= row_count();
    insert_row_at(c, t, made);
    count_row_height(c, t, counted);
    trim_below(c);
    take_new_row(c, made, find_row_of_entry(made));
    return 1;
}

std::uint32_t Data_set_spreadsheet_presenter_with_sensors::delete_item(Context& c) {
    const Item* e = record_of(c.ctx.selected_entry);
    // A group's row sums its items up: there is no item of its own to delete.
    if (!m_container || !e || e->is_group() || !live_item(e))
        return 0;
    Data_set_manipulator m(Qarta_server::get_current_calling_thread(), m_container, 1);
    m.prepare_containers_stack(100);
    m.set_selected_entry(c.ctx.selected_entry);
    tIndex_entry at(false);
    at = c.ctx.selected_entry;
    // The frame's delete expression deletes the item where it has one; else the data set's rule.
    const std::string text = item_expression(&Spreadsheet_parameters::action_on_delete_element);
    const bool done =
        text.empty() ? m.delete_item(*m_active_set, at) : m.delete_item_with_expression(at, text);
    m_error = done ? std::string() : m.get_last_error();
    return done ? 1 : 0;
}

bool Data_set_spreadsheet_presenter_with_sensors::insert_item_row_after(qItem* item,
                                                                        const tIndex_position& after) {
    m_error.clear();
    if (!m_sheet || !m_active_set || !m_container)
        return false;
    qThread* thread = Qarta_server::get_current_calling_thread();
    Data_set_manipulator m(thread, m_container, 1);
    m.prepare_containers_stack(100);
    m_container->ignore_ordering_fields_changes();
    tIndex_entry made(false);
    if (!m.insert_item_after(*m_active_set, item, after, made, 0)) {
        m_error = m.get_last_error();
        return false;
    }
    // Shown at once: the new row is no longer pending.
    if (auto* e = static_cast<Item*>(made.entry()))
        e->flags &= static_cast<std::uint16_t>(~Item::flag_pending_expand);
    refill_after_index_edit(made);
    return true;
}

std::uint32_t Data_set_spreadsheet_presenter_with_sensors::insert_row_for_entry(const tIndex_position& made,
                                                                                const tIndex_position& after,
                                                                                std::uint32_t flags) {
    Item* e = record_of(made);
    if (!m_sheet || !m_window || !e)
        return 0;
    std::uint32_t result = 0;
    {
        Context c(*this, 0);
        e->flags &= static_cast<std::uint16_t>(~Item::flag_pending_expand);
        // A row the window holds already stays the only one.
        if (find_row_of_entry(made) >= 0)
            return after.entry() && find_row_of_entry(after) >= 0 ? 1 : 0;
        if (after.entry()) {
            const std::int32_t r = find_row_of_entry(after);
            if (r < 0)
                return 0;
            const std::int32_t t =
                r + 1 + ((flags & row_after_sub_rows) ? count_visible_descendants(after) : 0);
            const bool room_below = c.has_room_below();
            if ((t >= row_count() && !room_below) || !follows_in_window(t, made)) {
                // Below the window, or apart from the row it follows in the index's order.
                anchor_on_entry(c, made);
            } else {
                const bool last = r == row_count() - 1;
                const std::int32_t before = row_count();
                const bool counted = e->height != 0 || t >= row_count();
                insert_row_at(c, t, made);
                count_row_height(c, t, counted);
                trim_below(c);
                // At the window's end, or when rows went below it: the rows scroll up so that the
                // window's last row ends at the view's bottom, and the rows that left the top go.
                if (last || row_count() < before + 1)
                    scroll_back_by_overscroll(c);
                if (find_row_of_entry(made) < 0)
                    anchor_on_entry(c, made);
            }
            result = 1;
        } else {
            append_row(c, made);
            if (m_sheet->get_selected_index_entry().entry() == made.entry())
                c.ctx.new_active_row = row_count() - 1;
            scroll_back_by_overscroll(c);
        }
    }
    copy_window_to_sheet();
    return result;
}

void Data_set_spreadsheet_presenter_with_sensors::scroll_back_by_overscroll(Context& c) {
    const std::int32_t over = c.l()[L::content_length] - c.l()[L::scroll_origin] - c.room();
    if (over > 0)
        set_origin(c, c.l()[L::scroll_origin] + over);
    // Rows wholly above the view go while two or more remain.
    while (row_count() > 1 && m_window->get_row(0)->height <= c.l()[L::scroll_origin] &&
           m_window->get_row(0)->height > 0) {
        if (c.ctx.shifted_active_row() > 0)
            c.ctx.shift_active_row(-1);
        drop_first_row(c);
    }
}

// ---- expand and collapse
// -------------------------------------------------------------------------------------------------------

bool Data_set_spreadsheet_presenter_with_sensors::needs_subdata_collection(
    const tIndex_position& entry) const {
    const Item* e = record_of(entry);
    constexpr std::uint16_t collected =
        Item::flag_children_collected | Item::flag_group_own_value | Item::flag_shown_override_1000;
    return e && m_collector && !e->is_group() && (e->flags & Item::flag_has_children) &&
           !(e->flags & collected) && !m_switches.source_is_collector;
}

bool Data_set_spreadsheet_presenter_with_sensors::start_subdata_job(const tIndex_position& entry) {
    if (!m_collector || !m_active_set)
        return false;
    ipointer<Data_set_worker_job> job(new Data_set_worker_job());
    bool prepared = false;
    {
        tIndex_guard<Tree_data_item> guard(&Qarta_server::lock_state_of(), &m_active_set->lock_record(), 1);
        prepared = m_collector->prepare_collect_subdata_asynch_job(Qarta_server::get_current_calling_thread(),
                                                                   entry, subdata_depth, nullptr, job.get());
    }
    if (!prepared || !m_collector->collect_subdata_asynch(job.get()))
        return false;
    // The rows the job brings show under the entry's row when the change scan meets them.
    if (const Item* e = record_of(entry))
        m_subdata_waits.push_back(e->item);
    ++m_subdata_jobs;
    return true;
}

bool Data_set_spreadsheet_presenter_with_sensors::waits_for_subdata(kernel::handle_t item) {
    const auto it = std::find(m_subdata_waits.begin(), m_subdata_waits.end(), item);
    if (it == m_subdata_waits.end())
        return false;
    m_subdata_waits.erase(it);
    return true;
}

void Data_set_spreadsheet_presenter_with_sensors::refresh_row_if_asked(Context& c, std::int32_t row) {
    Data_window_row* r = row_record(row);
    Item* e = r ? record_of(r->position) : nullptr;
    if (!e || !(e->flags2 & Item::flag2_refresh_requested))
        return;
    e->flags2 &= static_cast<std::uint16_t>(~Item::flag2_refresh_requested);
    refresh_entry_row(c, row, r->position, 0);
}

void Data_set_spreadsheet_presenter_with_sensors::refresh_entry_row(Context& c, std::int32_t row,
                                                                    const tIndex_position& entry,
                                                                    std::uint32_t) {
    Item* e = record_of(entry);
    if (!e)
        return;
    e->flags2 &= static_cast<std::uint16_t>(~Item::flag2_row_to_refresh);
    bind_row_sensors(row, *e);
    if (Spreadsheet_manipulator_knob* k = c.ctx.knob)
        k->refresh_row(entry, 0);
}

void Data_set_spreadsheet_presenter_with_sensors::select_entries_through(Context& c, tIndex_entry& at,
                                                                         const tIndex_entry& to,
                                                                         bool backwards) {
    while (at.entry() && at.entry() != to.entry()) {
        c.ctx.select_entry(at, true, 0, 1);
        tIndex_entry next(false);
        if (!(backwards ? prev_valid(at, next) : next_valid(at, next)))
            break;
        at = next;
    }
    c.ctx.select_entry(to, true, 0, 1);
}

Tree_data_item* Data_set_spreadsheet_presenter_with_sensors::row_item(std::int32_t row, tIndex_entry& at) {
    Data_window_row* r = row_record(row);
    Item* e = r ? record_of(r->position) : nullptr;
    if (e)
        at = r->position;
    return e;
}

bool Data_set_spreadsheet_presenter_with_sensors::expand_at_row(Context& c, std::int32_t row) {
    tIndex_entry at(false);
    Item* e = row_item(row, at);
    if (!e)
        return false;
    e->flags &= static_cast<std::uint16_t>(~Item::flag_collapsed);
    if (needs_subdata_collection(at)) {
        // The children come from the worker; the row shows open and without them until then.
        start_subdata_job(at);
    } else if (m_collector) {
        m_collector->set_entry_expansion(at, 2);
    }
    e = record_of(at);
    if (!e)
        return false;
    set_entry_expanded(*e, true);
    row = find_row_of_entry(at);
    refresh_row_if_asked(c, row);
    if (row == row_count() - 1) {
        fill_downward(c);
    } else {
        // The shown entries below the row, while the rows before each end inside the view.
        const std::uint16_t level = e->level;
        std::int32_t offset = row + 1;
        tIndex_entry next(false);
        while (rows_length(offset) - c.l()[L::scroll_origin] < c.room() && next_valid(at, next)) {
            const Item* n = record_of(next);
            if (!n || n->level <= level || find_row_of_entry(next) >= 0)
                break;
            const bool counted = n->height != 0 || offset >= row_count();
            insert_row_at(c, offset, next);
            count_row_height(c, offset++, counted);
            at = next;
        }
    }
    trim_below(c);
    return true;
}

bool Data_set_spreadsheet_presenter_with_sensors::collapse_at_row(Context& c, std::int32_t row) {
    tIndex_entry at(false);
    Item* e = row_item(row, at);
    if (!e)
        return false;
    e->flags |= Item::flag_collapsed;
    if (m_collector)
        m_collector->set_entry_expansion(at, 1);
    e = record_of(at);
    if (!e)
        return false;
    set_entry_expanded(*e, false);
    row = find_row_of_entry(at);
    // The rows after it that lie deeper go; an active row among them moves up onto the closed row.
    const std::int32_t active = m_sheet ? find_row_of_entry(m_sheet->get_selected_index_entry()) : -1;
    const std::uint16_t level = e->level;
    bool reached_end = false;
    std::int32_t removed = 0;
    while (row + 1 < row_count()) {
        const Item* n = record_of(m_window->get_row(row + 1)->position);
        if (n && n->level <= level)
            break;
        reached_end = row + 2 >= row_count();
        remove_row_at(c, row + 1, 0);
        ++removed;
    }
    if (reached_end || row == row_count() - 1) {
        // The window ended inside the subtree: it goes on after it.
        fill_downward(c);
    }
    if (active > row && active <= row + removed)
        take_new_row(c, at, row);
    return true;
}

bool Data_set_spreadsheet_presenter_with_sensors::run_expansion_command(std::uint32_t word, std::int32_t row,
                                                                        bool expand) {
    if (!m_sheet || !m_window)
        return false;
    const std::uint32_t code = word & 0xFF000000u;
    const bool given_row = code == command_expand_given || code == command_collapse_given;
    const std::int32_t at = given_row && row >= 0 ? row : active_row();
    const Data_window_row* r = row_record(at);
    if (!r || at < 0 || at >= row_count())
        return false;
    const auto* entry = static_cast<const Tree_data_item*>(r->position.entry());
    // A row without sub-rows, or one that already is as asked, stays.
    if (!entry || !(entry->flags & Tree_data_item::flag_has_children) ||
        ((entry->flags & Tree_data_item::flag_collapsed) != 0) != expand)
        return false;
    tIndex_entry changed(false);
    changed = r->position;
    bool done = false;
    {
        const Index_hold hold(*this);
        Context c(*this, 0);
        done = expand ? expand_at_row(c, at) : collapse_at_row(c, at);
        place_active_row(c);
    }
    copy_window_to_sheet();
    if (done && m_sheet)
        if (auto* knob = dynamic_cast<Spreadsheet_manipulator_knob*>(
                m_sheet->get_slot(iData_set_spreadsheet::slot_knob)))
            knob->sub_rows_changed(changed, 1);
    return done;
}

void Data_set_spreadsheet_presenter_with_sensors::set_entry_expanded(const Tree_data_item& entry,
                                                                     bool expanded) {
    expander_of_presenter().set_node_expanded(entry, expanded);
}

void Data_set_spreadsheet_presenter_with_sensors::count_row_height(Context& c, std::int32_t row,
                                                                   bool counted_before) {
    const Data_window_row* r = row_record(row);
    if (!r || counted_before || r->height == 0)
        return;
    ++c.l()[L::measured_rows];
    c.l()[L::measured_height_sum] += r->height;
}

Presentation_tree_expander Data_set_spreadsheet_presenter_with_sensors::expander_of_presenter() const {
    if (m_contract)
        return Presentation_tree_expander(m_contract);
    return Presentation_tree_expander(m_active_set, m_collector.get());
}

void Data_set_spreadsheet_presenter_with_sensors::refill_after_index_edit(const tIndex_entry& made) {
    {
        Context c(*this, 0);
        refill_after_index_edit(c, made);
    }
    copy_window_to_sheet();
}

void Data_set_spreadsheet_presenter_with_sensors::refill_after_index_edit(Context& c,
                                                                          const tIndex_entry& made) {
    tIndex_entry anchor(false);
    if (row_count() > 0 && record_of(m_window->get_row(0)->position))
        anchor = m_window->get_row(0)->position;
    else
        first_valid(anchor);
    refill_from(c, anchor);
    if (made.entry()) {
        m_sheet->set_selected_index_entry(made);
        anchor_on_entry(c, made);
        select_row(c, find_row_of_entry(made), false);
    } else {
        place_active_row(c);
    }
}

// ---- item changes
// ------------------------------------------------------------------------------------------------------------------------------

void Data_set_spreadsheet_presenter_with_sensors::note_paste(const std::vector<qItem*>& items) {
    ++m_paste_counter;
    for (qItem* item : items)
        if (item)
            m_items_to_select.push_back(item->get_handle());
}

namespace {

using Row_key = decltype(Tree_data_item().identity());

// The change scan's manipulator: each entry whose row came, went or changed in place is noted with
// the entries above it (the group and parent rows that sum it up). A row that went is gone: only the
// rows above it are noted, and a row that came is loaded afresh anyway.
class Noting_manipulator final : public Data_set_manipulator {
public:
    using Data_set_manipulator::Data_set_manipulator;
    void entry_changed(tIndex_entry& position, int kind) override {
        const Item* e = record_of(position);
        if (!e)
            return;
        if (kind == entry_nothing)
            touched.insert(e->identity());
        visit_ancestors(position, [&](const tIndex_entry&, const Item& p) {
            touched.insert(p.identity());
            return false;
        });
    }
    std::set<Row_key> touched;
    Data_set_spreadsheet_presenter_with_sensors::Activity_shape_descriptor shapes;
};

// A date member's symbol: its number for a property, -2 for a member of another kind, -1 for none.
std::int32_t date_symbol_of(const qType& type, std::string_view name) {
    const int no = type.get_member_no(name);
    if (no < 0)
        return -1;
    const qMember* member = type.get_member(no);
    return member && member->kind == member_property ? no : -2;
}

} // namespace

bool Data_set_spreadsheet_presenter_with_sensors::read_activity_shape_descriptor(
    Activity_shape_descriptor& out, const iData_set* set) {
    if (!set)
        return false;
    // The project's entity types are the kernel's type table.
    const qType* type = qEngine_resources::instance().get_qtype(std::string_view("ActivityShape"));
    if (!type)
        return false;
    out.link_index = set->get_link_index();
    out.flags = 0;
    out.type_id = type->get_type_code();
    out.start_date_symbol = date_symbol_of(*type, "StartDate");
    out.end_date_symbol = date_symbol_of(*type, "EndDate");
    out.start_loc_property = type->get_property_no("StartLoc");
    out.end_loc_property = type->get_property_no("EndLoc");
    return true;
}

Tree_data_iterator_instructions Data_set_spreadsheet_presenter_with_sensors::iterator_instructions() const {
    Tree_data_iterator_instructions instructions;
    instructions.mode = static_cast<std::uint16_t>(iteration_mode());
    if (m_iteration_instructions)
        instructions.options = m_iteration_instructions->options;
    return instructions;
}

std::int32_t Data_set_spreadsheet_presenter_with_sensors::find_window_row(const tIndex_data_window& window,
                                                                          const tIndex_position& entry) {
    if (!entry.entry())
        return -1;
    for (std::int32_t r = 0; r < window.count(); ++r)
        if (const Data_window_row* row = window.get_row(r);
            row->is_filled() && row->position.entry() == entry.entry())
            return r;
    return -1;
}

void Data_set_spreadsheet_presenter_with_sensors::mark_subtree_gone(const tIndex_position& entry) {
    Item* e = record_of(entry);
    if (!e)
        return;
    e->flags |= Item::flag_gone;
    tIndex_entry at(false);
    at = entry;
    while (at.next_into(at)) {
        Item* below = record_of(at);
        if (!below || below->level <= e->level)
            break;
        below->flags |= Item::flag_gone;
    }
}

void Data_set_spreadsheet_presenter_with_sensors::reconcile_entry(Context& c, const tIndex_position& entry,
                                                                  std::uint32_t scan_flags) {
    Item* e = record_of(entry);
    if (!e)
        return;
    const std::int32_t r = c.rows_reread;
    const Row_key wanted = e->identity();
    const auto row_shows_entry = [&](std::int32_t k) {
        return k < row_count() && m_window->get_row(k)->item.identity() == wanted;
    };
    // An entry whose item (or a link's other end) the kernel deleted leaves the view with the entries
    // of its subtree: each one's row goes as the walk meets it. One whose row the window does not hold
    // gets no row either.
    if (c.gone_level != 0 && e->level <= c.gone_level)
        c.gone_level = 0;
    const bool removed_item = entry_went(*e);
    if (removed_item && c.gone_level == 0) {
        mark_subtree_gone(entry);
        c.gone_level = e->level;
    }
    // The collector marks a closed node whose children it has not walked the same way: its item
    // stays, and so does its row.
    const bool pending_node =
        (e->flags & Item::flag_collapsed) && !(e->flags & Item::flag_children_collected);
    if ((e->flags & Item::flag_gone) && (removed_item || c.gone_level != 0 || !pending_node)) {
        if (row_shows_entry(r)) {
            // The active entry's row goes, unless the active entry is not followed.
            if ((m_window->get_row(r)->flags & Data_window_row::flag_active) &&
                !(scan_flags & scan_active_not_followed))
                c.ctx.status |= Sheet_update_context::status_active_removed;
            remove_row_at(c, r);
        }
        e->flags |= Item::flag_removed;
        return;
    }
    // A loaded row whose entry comes next stays with its cells as computed; the rows before it showed
    // entries that the kernel took out of the index, that were hidden or now stand later. A new entry
    // and an entry no row shows get a row.
    std::int32_t shown = -1;
    if (!(e->flags & Item::flag_new) || row_shows_entry(r))
        for (std::int32_t k = r; k < row_count() && shown < 0; ++k)
            if (m_window->get_row(k)->item.identity() == wanted)
                shown = k;
    if (shown < 0) {
        insert_row_at(c, r, entry);
        e->flags &= static_cast<std::uint16_t>(~Item::flag_new);
        // The multiselection origin back in a row of its own.
        const Item* origin = m_sheet ? record_of(m_sheet->get_multiselection_origin()) : nullptr;
        if (origin && !e->is_group() && e->item != 0 && origin->item == e->item) {
            c.ctx.status |= Sheet_update_context::status_origin_found;
            c.ctx.origin_row = r;
        }
    } else {
        e->flags &= static_cast<std::uint16_t>(~Item::flag_new);
        while (shown-- > r) {
            // The active entry's row goes, unless the active entry is not followed.
            if ((m_window->get_row(r)->flags & Data_window_row::flag_active) &&
                !(scan_flags & scan_active_not_followed))
                c.ctx.status |= Sheet_update_context::status_active_removed;
            remove_row_at(c, r);
        }
        // The entry may have been taken out and put back: the row holds its place anew.
        Data_window_row& kept = *m_window->get_row(r);
        if (record_of(kept.position) != e)
            kept.fill(entry, *e);
        // A row of a kind without an item to focus that carries a value shows its changed value anew.
        const bool changed_value = (e->flags & Item::flags_no_focus_item) &&
                                   (e->item != 0 || e->accumulator_key != 0) &&
                                   (e->flags2 & Item::flag2_changed);
        if (changed_value || (e->flags2 & Item::flag2_refresh_requested)) {
            e->flags2 &= static_cast<std::uint16_t>(~Item::flag2_refresh_requested);
            refresh_entry_row(c, r, kept.position, 0);
        }
        // The knob measures the row again: it may want it taller now.
        if (Spreadsheet_manipulator_knob* k = c.ctx.knob) {
            const std::int32_t own = get_row_height(*e);
            const std::int32_t h =
                with_knob_height(*e, own, k->measure_row(kept.position, r, rows_length(r)));
            if (h != kept.height && own != 0)
                change_row_height(c, kept, h);
        }
    }
    // After a paste the pasted entries are selected afresh: the old selection is not followed.
    if (!(scan_flags & scan_active_not_followed) &&
        entry.entry() == m_sheet->get_selected_index_entry().entry()) {
        c.ctx.status |= Sheet_update_context::status_active_met;
        if (c.ctx.flags & Context::flag_reread_active) {
            c.ctx.set_active_row(r, false);
            c.ctx.status |= Sheet_update_context::status_active_replaced;
        }
    }
    ++c.rows_reread;
    c.l()[L::running_extent] = rows_length(c.rows_reread);
}

void Data_set_spreadsheet_presenter_with_sensors::reread_window(Context& c, const tIndex_position& from,
                                                                std::uint32_t scan_flags) {
    c.rows_reread = 0;
    c.gone_level = 0;
    c.l()[L::running_extent] = 0;
    const std::int32_t rows_at_start = row_count();
    {
        // The walk holds the index the first row's entry lies in, its position followed by the
        // index while it stands on it.
        const Index_hold hold(*this);
        Tree_data_iterator_instructions instructions = iterator_instructions();
        instructions.mode = 2;
        Tree_data_iterator it(from, &instructions, 2, 0);
        Tree_data_iterator_entry_protector protector(it);
        Item* e = record_of(from) ? it.init(from, m_iteration_level) : nullptr;
        if (e && !shown_in_order(*e))
            e = it.get_next_valid_entry();
        while (e && c.rows_reread < rows_at_start &&
               c.l()[L::running_extent] < c.l()[L::scroll_origin] + c.room()) {
            // An entry whose item the kernel deleted leaves with its subtree (marked gone, then
            // removed), and the next entry that stays takes their place.
            reconcile_entry(c, it.current_position(), scan_flags);
            // A collapsed entry's rows below it stay hidden: the walk goes on at its level.
            if (e->flags & Item::flag_collapsed) {
                it.set_word(Tree_data_iterator::word_climb);
                e = it.get_next_entry_at_the_same_level();
                it.set_word(0);
            } else {
                e = it.get_next_valid_entry();
            }
            if (e)
                it.set_level(e->level);
        }
        protector.unverify();
    }
    // The rows the walk did not reach show entries past the re-read ones: they go.
    while (row_count() > c.rows_reread)
        drop_last_row(c);
}

void Data_set_spreadsheet_presenter_with_sensors::on_rows_added_on_top(Context& c, std::int32_t n) {
    if (n <= 0)
        return;
    c.ctx.update_row_icons(0, n - 1);
    activate_added_row(c, false, n);
}

void Data_set_spreadsheet_presenter_with_sensors::on_rows_added_at_bottom(Context& c, std::int32_t n) {
    if (n <= 0)
        return;
    const std::int32_t w = row_count();
    c.ctx.update_row_icons(w - n, w - 1);
    activate_added_row(c, true, n);
}

void Data_set_spreadsheet_presenter_with_sensors::activate_added_row(Context& c, bool at_bottom,
                                                                     std::int32_t n) {
    Sheet_update_context& u = c.ctx;
    if (u.added_active_row < 0 || (u.flags & Sheet_update_context::flag_keep_active_row))
        return;
    // The rank counts the rows the context loaded at that end, the active entry's included: the last
    // n of them are this batch.
    const std::int32_t w = row_count();
    const std::int32_t offset =
        at_bottom ? u.added_active_row - u.rows_appended + w - 1 : u.rows_prepended - u.added_active_row;
    u.added_active_row = -1;
    if (offset < 0 || offset >= w || (at_bottom ? offset < w - n : offset >= n))
        return; // loaded by an earlier batch: its row is placed already
    u.new_active_row = offset;
    c.l()[L::active_row] = offset;
    c.l()[L::active_row_number] = c.l()[L::first_row_number] + offset;
}

void Data_set_spreadsheet_presenter_with_sensors::refill_from_first_row(std::uint32_t flags,
                                                                        std::uint32_t scan_flags) {
    if (!m_sheet || row_count() == 0)
        return;
    tIndex_entry first(false);
    first = m_window->get_row(0)->position;
    if (!record_of(first))
        return;
    {
        const Index_hold hold(*this);
        // The knob holds its redrawing while the rows are walked again.
        Context c(*this, flags | Sheet_update_context::flag_knob_batch);
        const auto empty_below = [&] {
            return c.room() - (c.l()[L::content_length] - c.l()[L::scroll_origin]);
        };
        const std::int32_t empty_at_start = empty_below();
        if (c.ctx.knob)
            c.ctx.knob->begin_rows_update();
        reread_window(c, first, scan_flags);
        if (row_count() > 0) {
            const std::int32_t rows_before = row_count();
            fill_downward(c);
            on_rows_added_at_bottom(c, row_count() - rows_before);
            // Rows that went leave room below: the rows move down by what it grew, and the entries
            // before the first row fill the room above.
            if (const std::int32_t grown = empty_below() - std::max(0, empty_at_start); grown > 0) {
                set_origin(c, c.l()[L::scroll_origin] - grown);
                const std::int32_t rows_below = row_count();
                fill_upward(c);
                on_rows_added_on_top(c, row_count() - rows_below);
            } else {
                trim_below(c, false);
            }
        }
        if (c.ctx.knob)
            c.ctx.knob->end_rows_update();
        place_active_row(c);
    }
    copy_window_to_sheet();
}

void Data_set_spreadsheet_presenter_with_sensors::refresh_row_range(Context& c, std::int32_t first,
                                                                    std::int32_t last,
                                                                    std::int32_t height_change) {
    // From absolute rows to the window's own.
    const std::int32_t start = c.l()[L::first_row_number];
    first -= start;
    last -= start;
    const std::int32_t reread = reevaluate_window_rows(first, last);
    if (reread >= 0)
        c.ctx.update_row_icons(reread, std::min(last, row_count() - 1));
    if (height_change != 0)
        c.ctx.update_rows(last + 1, row_count() - 1, height_change);
}

std::int32_t Data_set_spreadsheet_presenter_with_sensors::reevaluate_window_rows(std::int32_t first,
                                                                                 std::int32_t last) {
    std::int32_t reread = -1;
    for (std::int32_t r = std::max(0, first); r <= last && r < row_count(); ++r)
        if (iSensors_container* sensors = m_matrix ? m_matrix->get_row_sensors(r) : nullptr) {
            // The cells compute their values again when they are next read.
            for (int k = 0; k < sensors->get_sensors_count(); ++k)
                sensors->get_sensor(k)->clear_flag(iSensor::value_set);
            if (reread < 0)
                reread = r;
        }
    return reread;
}

void Data_set_spreadsheet_presenter_with_sensors::trim_rows(Context& c, std::int32_t n) {
    while (row_count() > n)
        drop_first_row(c);
}

void Data_set_spreadsheet_presenter_with_sensors::clear_window(Context& c) {
    trim_rows(c, 0);
    c.ctx.reset_extents();
}

bool Data_set_spreadsheet_presenter_with_sensors::select_added_entry(std::uint8_t change, Context& c,
                                                                     const tIndex_position& entry) {
    const Item* e = record_of(entry);
    if (!(change & (Data_set_manipulator::change_added | 0x4)) || !e || (e->flags2 & Item::flag2_not_shown))
        return false;
    const std::int32_t row = find_window_row(*m_window.get(), entry);
    if (row < 0)
        return true;
    m_sheet->set_selected_index_entry(entry);
    // A row at either end of the window is scrolled into view.
    select_row(c, row, false);
    c.ctx.flags |= Sheet_update_context::flag_change_kind_16;
    return false;
}

void Data_set_spreadsheet_presenter_with_sensors::apply_cursor_code(std::uint32_t code, Context& c,
                                                                    const tIndex_position& focus) {
    if (!(code & (Data_set_manipulator::cursor_to_next | Data_set_manipulator::cursor_to_previous |
                  Data_set_manipulator::cursor_none_left)))
        return;
    // The scan names the row the cursor goes to: after the row that went (past its rows below), or
    // the one before it at the end; none when no row is left.
    // The index's next or previous entry may have no row here: a row of a closed subtree (the link
    // rows of the activity above), one filtered out. The cursor takes the nearest row the sheet shows
    // on the same side, and the closed rows stay closed.
    tIndex_entry to(false);
    const bool forward = (code & Data_set_manipulator::cursor_to_next) != 0;
    if (!record_of(focus) || !(nearest_shown(focus, forward, to) || nearest_shown(focus, !forward, to))) {
        m_sheet->clear_selected_index_entry();
        c.ctx.selected_entry.clear();
        place_active_row(c);
        return;
    }
    m_sheet->set_selected_index_entry(to);
    anchor_on_entry(c, to);
    select_row(c, find_row_of_entry(to), false);
    c.ctx.flags |= Sheet_update_context::flag_change_kind_16;
}

void Data_set_spreadsheet_presenter_with_sensors::set_active_entry(Context& c, const tIndex_position& entry,
                                                                   std::int32_t row) {
    c.ctx.selected_entry = entry;
    m_sheet->set_selected_index_entry(entry);
    c.l()[L::active_row] = row >= 0 ? row : L::active_row_outside;
    c.l()[L::selection_changed] = 1;
    c.ctx.flags |= Sheet_update_context::flag_change_kind_16;
}

void Data_set_spreadsheet_presenter_with_sensors::select_index_entry(Context& c, const tIndex_position& entry,
                                                                     std::int32_t row) {
    m_sheet->set_selected_index_entry(entry);
    if (row != -1) {
        c.l()[L::active_row] = row;
        c.l()[L::selection_changed] = 1;
    }
}

Data_set_spreadsheet_presenter_with_sensors::Items_to_select_marker::Items_to_select_marker(
    const std::vector<kernel::handle_t>& items)
    : m_items(&items) {
    qThread* thread = Qarta_server::get_current_calling_thread();
    for (kernel::handle_t handle : items)
        if (qItem* item = qItem::from_handle(handle))
            item->get_item_thread_data(thread).mark = qItem::Item_thread_data::mark_focus;
}

void Data_set_spreadsheet_presenter_with_sensors::Items_to_select_marker::unmark() {
    if (!m_items)
        return;
    qThread* thread = Qarta_server::get_current_calling_thread();
    for (kernel::handle_t handle : *std::exchange(m_items, nullptr))
        if (qItem* item = qItem::from_handle(handle))
            item->get_item_thread_data(thread).mark = qItem::Item_thread_data::mark_none;
}

bool Data_set_spreadsheet_presenter_with_sensors::refocus_marked_entry(Context& c,
                                                                       const tIndex_position& entry) {
    qItem* item = live_item(record_of(entry));
    if (!item || item->is_deleted())
        return false;
    const qItem::Item_thread_data* data =
        item->peek_item_thread_data(Qarta_server::get_current_calling_thread());
    if (!data || data->mark != qItem::Item_thread_data::mark_focus)
        return false;
    // The focus activator takes the entry into the sheet's selection (alone where it takes one row).
    c.ctx.select_entry(entry, true, 0, 0);
    return true;
}

void Data_set_spreadsheet_presenter_with_sensors::reconcile_empty_window(std::uint32_t change) {
    Context c(*this, 0);
    std::int32_t remembered[2] = {0, 0};
    tIndex_entry anchor(false);
    tIndex_entry unused(false);
    if (choose_anchor_entry(anchor, remembered, 1, unused) == anchor_none || !record_of(anchor))
        return;
    const Tree_data_iterator_instructions instructions = iterator_instructions();
    Tree_data_iterator it(anchor, &instructions, Tree_data_iterator::mode_from_instructions, 0);
    if (!it.init(anchor, m_iteration_level))
        return;
    tIndex_entry entry(false);
    entry = it.current_position();
    clear_window(c);
    append_row(c, entry);
    fill_downward(c);
    // An entry the kernel added, or a cursor the change moved: the first row is the cursor's.
    if ((change & (Data_set_manipulator::change_added | 0x4)) || (change & 0xFF00u)) {
        m_sheet->set_selected_index_entry(m_window->get_row(0)->position);
        select_row(c, 0, false);
        c.ctx.flags |= Sheet_update_context::flag_change_kind_16;
    } else {
        place_active_row(c);
    }
}

bool Data_set_spreadsheet_presenter_with_sensors::start_from_focus(Context& c, const tIndex_position& focus) {
    auto give_up = [&] {
        m_sheet->clear_selected_index_entry();
        trim_rows(c, 0);
        place_active_row(c);
        return false;
    };
    const Item* e = record_of(focus);
    if (!e)
        return give_up();
    tIndex_entry at(false);
    at = focus;
    if (!shown_itself(*e)) {
        // An entry that shows no row itself gives way to the next one that does.
        const Tree_data_iterator_instructions instructions = iterator_instructions();
        Tree_data_iterator it(focus, &instructions, 3, 0);
        Item* next = it.init(focus, m_iteration_level);
        while (next && !shown_itself(*next))
            next = it.next_entry();
        if (!next)
            return give_up();
        at = it.current_position();
    }
    append_row(c, at);
    m_sheet->set_selected_index_entry(at);
    select_row(c, 0, false);
    c.ctx.flags |= Sheet_update_context::flag_change_kind_16;
    return true;
}

bool Data_set_spreadsheet_presenter_with_sensors::reselect_pasted_items(Context& c) {
    Items_to_select_marker marker(m_items_to_select);
    bool found = false;
    tIndex_entry first(false);
    tIndex_entry chosen(false);
    if (m_active_set && !m_active_set->empty() && m_active_set->attach_position_at_row(0, first) >= 0) {
        Tree_data_iterator_instructions instructions = iterator_instructions();
        Tree_data_iterator it(first, &instructions, 2, 0);
        for (Item* e = it.init(first, 0); e; e = it.next_entry()) {
            if (!refocus_marked_entry(c, it.current_position()) || found)
                continue;
            // The first pasted entry in the index's order is the selected one, its row the cursor's.
            found = true;
            chosen = it.current_position();
            c.ctx.selected_entry = chosen;
            select_index_entry(c, chosen, find_window_row(*m_window.get(), chosen));
        }
    }
    // A sheet that selects one row at a time keeps the last entry focused selected: the cursor's is
    // focused again, so it is the one selected.
    if (found && !(m_sheet->get_selection_flags() & iData_set_spreadsheet::selection_multi))
        c.ctx.select_entry(chosen, true, 0, 1);
    marker.unmark();
    m_items_to_select.clear();
    if (found) {
        if (row_count() > 0 && keep_entry_visible(keep_visible_scroll, c, chosen))
            anchor_on_selected_entry(c);
        place_active_row(c);
    }
    return found;
}

std::uint16_t Data_set_spreadsheet_presenter_with_sensors::change_scan_mode() {
    if (!m_contract)
        return 1;
    const vq_string extension = Presentation_resolver(m_contract).get_extension_class();
    const char* gantt = "VorelGantt";
    const bool is_gantt = std::strlen(extension.c_str()) == std::strlen(gantt) &&
                          string_collate_compare(extension.c_str(), gantt) == 0;
    return is_gantt ? 5 : 1;
}

namespace {

// The containers of a bookmark walk: from the first child (the container itself without children)
// along the siblings, passing over excluded and inactive ones; the given container answers with the
// given messages, the others with their own for the calling thread.
kernel::handle_t bookmark_kind_value(Container_info* start, Container_info* given,
                                     Item_move_message* messages, std::uint16_t thread_no,
                                     std::uint8_t kind) {
    for (Container_info* c = start->first_child ? start->first_child : start; c; c = c->next_sibling) {
        if ((c->flags & Container_info::flag_excluded) || c->state < 0)
            continue;
        const Item_move_message* head =
            c == given ? messages : Item_move_messages::has_incomming_move_messages(c, thread_no);
        if (const kernel::handle_t v = Item_move_message::find_kind(head, kind))
            return v;
    }
    return 0;
}

} // namespace

void Data_set_spreadsheet_presenter_with_sensors::record_refresh_bookmark(Container_info* info,
                                                                          Item_move_message* messages) {
    if (!m_contract || !info)
        return;
    qThread* thread = Qarta_server::get_current_calling_thread();
    const std::uint16_t thread_no = thread ? thread->get_thread_number() : 0;
    auto handle_of = [](const tIndex_position& entry) -> std::int32_t {
        qItem* item = live_item(record_of(entry));
        return item ? static_cast<std::int32_t>(item->get_handle()) : 0;
    };
    if (const kernel::handle_t added =
            bookmark_kind_value(info, info, messages, thread_no, Item_move_message::kind_new_item)) {
        m_contract->set_select_item(static_cast<std::int32_t>(added));
        m_contract->set_request_flag(request_select_second_item, false);
        if (row_count() > 0)
            if (const std::int32_t first = handle_of(m_window->get_row(0)->position))
                m_contract->set_second_select_item(first);
        return;
    }
    if (!bookmark_kind_value(info->get_master_container(), info, messages, thread_no,
                             Item_move_message::kind_monitored_field_changed))
        return;
    // A moved item: the entry before the selected one is where the cursor falls back to.
    tIndex_entry at(false);
    at = m_sheet->get_selected_index_entry();
    tIndex_entry before(false);
    if (record_of(at) && prev_valid(at, before))
        at = before;
    m_contract->set_second_select_item(handle_of(at));
    if (row_count() > 0)
        if (const std::int32_t first = handle_of(m_window->get_row(0)->position))
            m_contract->set_select_item(first);
    m_contract->set_request_flag(request_select_second_item, true);
}

bool Data_set_spreadsheet_presenter_with_sensors::data_changed(Container_info* info,
                                                               Item_move_message* messages) {
    m_recomputed = Recomputed();
    if (!m_sheet)
        return false;
    if (m_contract) {
        Presentation_resolver resolver(m_contract);
        const General_spreadsheet_presentation_settings* settings = resolver.get_general_settings();
        if (settings && settings->is_force_refresh()) {
            // The rows are not followed here: the table renews its source once, at the next idle
            // pass, however many changes come before it.
            m_contract->request_refresh(request_refresh_select_item);
            m_contract->set_request_flag(request_select_fallback_to_sheet, true);
            record_refresh_bookmark(info, messages);
            if (User_assistance_interface* target = m_contract->get_view_area())
                if (Update_request_list* requests = thread_update_requests())
                    requests->request_content_update(target, 0x101F);
            return true;
        }
    }
    if (!m_active_set)
        return true;
    qThread* thread = Qarta_server::get_current_calling_thread();
    Noting_manipulator m(thread, m_container, change_scan_mode());
    m.prepare_containers_stack(100);
    if (Activity_shape_descriptor shapes; read_activity_shape_descriptor(
            shapes, m_collector ? m_collector->get_data_set() : m_observed_set.get()))
        m.shapes = shapes;
    const tIndex_entry& selected = m_sheet->get_selected_index_entry();
    if (selected.entry())
        m.set_selected_entry(selected);
    // The first loaded row's position follows its entry through the scan (or is cleared with it).
    tIndex_entry first(true);
    if (row_count() > 0)
        first = m_window->get_row(0)->position;
    // A sheet shown from its top stays at its top: a row moved or placed above the first one shows.
    bool at_top = false;
    if (first.entry()) {
        tIndex_entry top(false);
        at_top = first_valid(top) && top.entry() == first.entry();
    }
    const bool had_rows = row_count() > 0;
    // The scan places the rows of new items through the collector, into an empty index too.
    if (m_collector)
        m.set_row_placer(m_collector.get());
    const int size_before = m_active_set->size();
    const int applied = had_rows ? m.scan_index_changes(thread, *m_active_set, info, messages)
                                 : m.scan_empty_index(thread, *m_active_set, info, messages);
    const std::uint32_t w = m.get_change_word();
    const bool pasted = m_paste_counter > m_reconciled_pastes;
    if (applied > 0 && m_collector && m_collector->get_data_set()) {
        const Data_set_index* rows = m_collector->get_data_set()->get_active_index();
        m_recomputed.totals = rows && rows == m_active_set && rows->accumulated;
    }
    // The rows loaded before the change: those still loaded after it kept their cells.
    std::set<Row_key> loaded;
    for (std::int32_t r = 0; r < row_count(); ++r)
        loaded.insert(m_window->get_row(r)->item.identity());
    // Changes that leave every entry where it was (an edit, an item the sheet made itself) reach the
    // cells through their sensors: the re-read keeps every row with its cells.
    const bool rows_stay = !pasted && m_active_set->size() == size_before && (w & 0xFFFFu) == 0;
    if (!had_rows) {
        reconcile_empty_window(w);
    } else {
        Context c(*this, 0);
        iData_accumulator* accumulator = c.ctx.accumulator;
        tIndex_entry focus(false);
        focus = m.get_focus_entry();
        tIndex_entry from(false);
        if (at_top)
            first_valid(from);
        else if (first.entry())
            from = first;
        bool reselect = false;
        kernel::handle_t remembered = 0; // the selected entry's item
        if (pasted) {
            // The pasted items become the selection: the old one goes, re-read first.
            m_reconciled_pastes = m_paste_counter;
            c.ctx.clear_selection(true);
            iSelection_set::instance().set_active_container(get_selection_container(), false);
            c.l()[L::active_row] = L::active_row_outside;
            c.l()[L::selection_changed] = 1;
            reselect = !m_items_to_select.empty();
        } else if ((w & 0xFF00u) == 0) {
            // No cursor code: the selected entry's row is the cursor's wherever the re-read finds it.
            c.ctx.flags = (c.ctx.flags & ~0xFF0000u) | Context::flag_reread_active;
            if (qItem* item = live_item(record_of(m_sheet->get_selected_index_entry()));
                item && !item->is_deleted())
                remembered = item->get_handle();
        }
        if (accumulator)
            accumulator->begin_reread();
        // The first row keeps how far it was scrolled up only while that leaves some of it in view.
        if (const Item* e = record_of(from)) {
            std::int32_t first_height = get_row_height(*e);
            if (const std::int32_t k = find_row_of_entry(from); k >= 0)
                first_height = m_window->get_row(k)->height;
            if (c.l()[L::scroll_origin] != 0 &&
                !(c.l()[L::scroll_origin] > 0 && c.l()[L::scroll_origin] < first_height))
                set_origin(c, 0);
        }
        reread_window(c, from, pasted ? scan_active_not_followed : 0u);
        bool ended = false;
        if (row_count() == 0) {
            // No row of the window is left: the window starts again at the entry to focus.
            std::int32_t remembered[2] = {0, 0};
            tIndex_entry unused(false);
            if (!(w & (Data_set_manipulator::change_added | 0x4)))
                choose_anchor_entry(focus, remembered, 1, unused);
            ended = !start_from_focus(c, focus);
        }
        if (!ended) {
            const std::int32_t gap = c.room() - (c.l()[L::content_length] - c.l()[L::scroll_origin]);
            const std::int32_t rows_before = row_count();
            fill_downward(c);
            on_rows_added_at_bottom(c, row_count() - rows_before);
            // At the data's end the view stays full: rows above the first fill what is left.
            const std::int32_t left = c.room() - (c.l()[L::content_length] - c.l()[L::scroll_origin]);
            if (gap > 0 && left > 0) {
                set_origin(c, c.l()[L::scroll_origin] - left);
                const std::int32_t rows_below = row_count();
                fill_upward(c);
                on_rows_added_on_top(c, row_count() - rows_below);
            } else {
                trim_below(c);
            }
            if (!reselect) {
                if (w & 0xFFu)
                    reselect = select_added_entry(static_cast<std::uint8_t>(w & 0xFFu), c, focus);
                if (w & 0xFF00u)
                    apply_cursor_code(w & ~0xFFu, c, focus);
                // A selected entry the change took away while its item stays in the rows: the
                // item's entry is the selected one again.
                if (tIndex_entry again(false); !record_of(m_sheet->get_selected_index_entry()) &&
                                               remembered &&
                                               find_item_entry(qItem::from_handle(remembered), again))
                    m_sheet->set_selected_index_entry(again);
                if (!record_of(m_sheet->get_selected_index_entry()))
                    m_sheet->clear_selected_index_entry();
                if (!(w & 0xFF00u))
                    place_active_row(c);
            }
        }
        // The sets the active one replaced go once the loaded rows followed the change and no reader
        // holds them.
        if (row_count() > 0)
            if (iData_set* set = m_collector ? m_collector->get_data_set() : m_observed_set.get())
                set->remove_all_except_acitve();
        if (accumulator)
            accumulator->end_reread();
        if (reselect && !ended) {
            if (pasted) {
                reselect_pasted_items(c);
            } else {
                // The added entry lies outside the window: the window moves to it.
                set_active_entry(c, focus, -1);
                if (row_count() > 0 && keep_entry_visible(keep_visible_scroll, c, focus))
                    anchor_on_selected_entry(c);
                select_row(c, find_row_of_entry(focus), false);
            }
        }
    }
    if (pasted)
        m_reconciled_pastes = m_paste_counter;
    // Rows that stayed loaded through the change and show a noted entry compute their cells afresh:
    // an item changed, or a row above entries that came or went (a group's sums).
    // Group rows show their groups' sums, which any applied change may have moved.
    std::vector<std::int32_t> changed;
    for (std::int32_t r = 0; r < row_count(); ++r) {
        const Data_window_row* row = m_window->get_row(r);
        const Row_key key = row->item.identity();
        if (row->item.is_group()) {
            const bool noted = m.touched.count(key) && loaded.count(key);
            if (noted || applied > 0) {
                const Item* now = record_of(row->position);
                if (bind_group_sensors(r, now ? *now : row->item) || noted)
                    m_recomputed.rows.push_back(r);
            }
            continue;
        }
        if (!m.touched.count(key) || !loaded.count(key))
            continue;
        changed.push_back(r);
        m_recomputed.rows.push_back(r);
    }
    if (!changed.empty()) {
        Context c(*this, Sheet_update_context::flag_no_refresh);
        const std::int32_t start = c.l()[L::first_row_number];
        for (std::int32_t r : changed)
            refresh_row_range(c, start + r, start + r);
    }
    if (!rows_stay || !had_rows || !m_recomputed.rows.empty())
        copy_window_to_sheet();
    // The move the change asked for runs once the rows show the change.
    if (const std::uint32_t follow = m.get_follow_up_word(); follow != 0 && row_count() > 0)
        follow_up_move(follow);
    // Rows that came or went before the first one change its number: the worker counts it again.
    if (had_rows)
        start_row_number_verification();
    return true;
}

bool Data_set_spreadsheet_presenter_with_sensors::follow_up_move(std::uint32_t code) {
    if (!m_sheet || row_count() == 0)
        return false;
    using M = Data_set_manipulator;
    bool moved = false;
    if (code & M::follow_up_next_sibling) {
        const std::int32_t row = active_row();
        const Data_window_row* r = row >= 0 ? row_record(row) : nullptr;
        if (const Item* e = r ? record_of(r->position) : nullptr) {
            const std::int32_t t = row + count_visible_descendants(r->position) + 1;
            Context c(*this, Sheet_update_context::flag_at_once);
            if (t < row_count()) {
                select_row(c, t, false);
                c.ctx.flags |= context_selection_changed;
                moved = true;
            } else {
                // Past the window: the next entry of the same level after the subtree, the window
                // made again around it. A shallower entry first means there is none.
                tIndex_entry at(false);
                at = r->position;
                for (tIndex_entry next(false); next_valid(at, next); at = next) {
                    const Item* n = record_of(next);
                    if (!n || n->level < e->level)
                        break;
                    if (n->level == e->level) {
                        take_new_row(c, next, -1);
                        moved = true;
                        break;
                    }
                }
            }
        }
    }
    if (code & M::follow_up_move_down) {
        const std::int32_t row = active_row();
        if (row >= 0) {
            if (row != row_count() - 1 && row != last_whole_row()) {
                Context c(*this, Sheet_update_context::flag_at_once);
                select_row(c, row + 1, false);
                c.ctx.flags |= context_selection_changed;
                moved = true;
            } else {
                moved = move_down(0) || moved;
            }
        }
    }
    if (code & M::follow_up_expand_active) {
        const std::int32_t row = active_row();
        if (row >= 0) {
            bool room = false;
            {
                Context c(*this, Sheet_update_context::flag_at_once);
                room = c.has_room_below();
                static_cast<void>(expand_at_row(c, row));
                if (room && row + 1 < row_count()) {
                    select_row(c, row + 1, false);
                    c.ctx.flags |= context_selection_changed;
                    moved = true;
                }
            }
            if (!room)
                moved = move_down(0) || moved;
        }
    }
    if (moved) {
        copy_window_to_sheet();
        note_planner_choice();
    }
    return moved;
}

bool Data_set_spreadsheet_presenter_with_sensors::find_visible_parent(const tIndex_position& entry,
                                                                      tIndex_entry& parent) const {
    parent.clear();
    const Item* start = record_of(entry);
    if (!start)
        return false;
    std::uint16_t level = start->level;
    tIndex_entry at(false);
    at = entry;
    for (tIndex_entry prev(false); static_cast<const tIndex_entry&>(at).prev_into(prev); at = prev) {
        const Item* p = record_of(prev);
        if (!p || p->level >= level)
            continue;
        if (!prev.is_shown()) {
            // A hidden group without a value of its own has no row to own the entry.
            if (!(p->flags & Item::flag_group_own_value))
                return false;
            level = p->level;
            continue;
        }
        parent = prev;
        return true;
    }
    return false;
}

int Data_set_spreadsheet_presenter_with_sensors::activate_row_of_entry(const tIndex_position& entry) {
    if (!entry.entry() || !m_sheet)
        return 0;
    const std::int32_t row = find_row_of_entry(entry);
    if (row < 0)
        return 0;
    Spreadsheet_table_interface* viewer = column_listener();
    if (viewer == nullptr)
        return 0;
    const std::int32_t column = std::max<std::int32_t>(0, viewer->get_active_graphics_column(0));
    m_sheet->clear_multiselection_origin();
    {
        Context c(*this, Sheet_update_context::flag_at_once);
        select_row(c, row, false);
        c.l()[L::active_column] = column;
    }
    copy_window_to_sheet();
    note_planner_choice();
    return 1;
}

void Data_set_spreadsheet_presenter_with_sensors::start_row_number_verification() {
    if (row_count() > 0 && has_visible_numbering_column())
        start_row_number_job(m_window->get_row(0)->position, first_row_number());
}

// ---- row actions
// ------------------------------------------------------------------------------------------

void set_selection_variables(qThread*, qItem* item) {
    // A kernel thread's scripts run on the machine of the OS thread that serves it: the caller's.
    *kernel::script::Script_machine::current().global_slot("UserSelection", true) =
        UserSelection::script_value_of({item});
}

bool Data_set_spreadsheet_presenter_with_sensors::run_action_on_selected_entry(qItem* target,
                                                                               const std::string& text) {
    const Item* e = m_sheet ? record_of(m_sheet->get_selected_index_entry()) : nullptr;
    // A filtered-out entry is never acted on.
    if (!e || e->is_hidden())
        return false;
    qItem* item = live_item(e);
    if (!item)
        return false;
    set_selection_variables(Qarta_server::get_current_calling_thread(), item);
    return run_script(item, text, nullptr, nullptr, true, nullptr, target);
}

int Data_set_spreadsheet_presenter_with_sensors::apply_row_choice(const std::vector<qItem*>& targets,
                                                                  const std::string& on_choice,
                                                                  const std::string& on_select) {
    // The choice action when there is one, else the select action, once for every target.
    const std::string& text = !on_choice.empty() ? on_choice : on_select;
    if (text.empty())
        return 0;
    int runs = 0;
    if (targets.empty())
        return run_action_on_selected_entry(nullptr, text) ? 1 : 0;
    for (qItem* target : targets)
        runs += run_action_on_selected_entry(target, text) ? 1 : 0;
    show_row_action_results(runs);
    return runs;
}

int Data_set_spreadsheet_presenter_with_sensors::apply_row_choice() {
    if (!m_action_holder)
        return 0;
    std::vector<qItem*> targets;
    // A bound collection without items has no target to act for; without a collection the bound
    // item (which may be none) is the one target.
    if (!m_action_holder->bound_collection(targets))
        targets = {m_action_holder->bound_item()};
    int runs = 0;
    for (qItem* target : targets)
        runs += run_target_action(target) ? 1 : 0;
    show_row_action_results(runs);
    return runs;
}

bool Data_set_spreadsheet_presenter_with_sensors::run_target_action(qItem* target) {
    if (!m_action_holder)
        return false;
    const std::string on_choice = m_action_holder->event_expression("_ppActionOnRowChoice");
    const std::string text =
        !on_choice.empty() ? on_choice : m_action_holder->event_expression("_ppActionOnRowSelect");
    return !text.empty() && run_action_on_selected_entry(target, text);
}

void Data_set_spreadsheet_presenter_with_sensors::show_row_action_results(int runs) {
    if (runs <= 0 || !m_sheet)
        return;
    {
        Context c(*this, Sheet_update_context::flag_repaint_all);
        place_active_row(c);
    }
    copy_window_to_sheet();
}

namespace {
Selection_script_repaint selection_script_repaint = nullptr;
} // namespace

void set_selection_script_repaint(Selection_script_repaint repaint) noexcept {
    selection_script_repaint = repaint;
}

bool Data_set_spreadsheet_presenter_with_sensors::run_tree_selection_script(qItem* target,
                                                                            const std::string& text) {
    if (row_count() == 0 || !m_sheet)
        return false;
    qItem* item = nullptr;
    {
        // Only the selected entry is read under the guard: the script may change the data set.
        std::optional<tIndex_guard<Tree_data_item>> guard;
        if (m_active_set)
            guard.emplace(&Qarta_server::lock_state_of(), &m_active_set->lock_record(), 1);
        const tIndex_entry& selected = m_sheet->get_selected_index_entry();
        const Item* e = record_of(selected);
        if (!e || !selected.is_shown())
            return false;
        item = live_item(e);
    }
    if (!item)
        return false;
    Qarta_vm_commander vm;
    vm.set_item("treeselecton", kernel::binding::item_object(item).get());
    variant ignored;
    const bool ran = run_script(item, text, nullptr, &ignored, false, nullptr, target);
    if (selection_script_repaint)
        selection_script_repaint(Qarta_server::get_current_calling_thread() == nullptr);
    return ran;
}

bool Data_set_spreadsheet_presenter_with_sensors::goto_selected_item() {
    if (!m_sheet || !do_wyrzucenia_przelotka_qkernel_qarta)
        return false;
    // A filtered-out entry is still the user's choice here: navigation does not look at the mark.
    qItem* item = live_item(record_of(m_sheet->get_selected_index_entry()));
    return item && v_system.goto_item(item, 0, 0, 0) != 0;
}

bool Data_set_spreadsheet_presenter_with_sensors::popup_selected_item() {
    if (!m_sheet || !do_wyrzucenia_przelotka_qkernel_qarta)
        return false;
    // Like navigation, the pop-up shows a filtered-out entry too.
    qItem* item = live_item(record_of(m_sheet->get_selected_index_entry()));
    if (!item)
        return false;
    v_system.popup_item(item, {}, {}, {}, 1, 0, -1, 0, 0);
    return true;
}

void Data_set_spreadsheet_presenter_with_sensors::on_collection_progress() {
    if (!m_sheet || !m_active_set || m_interaction_level < 0 || m_interaction_level > 2)
        return;
    if (m_interaction_level == 0) {
        // Untouched since the refresh: the rows from the start, a reapplied path's first row kept.
        const bool path = m_contract && m_contract->get_refresh_request() == request_refresh_tree_path;
        rebuild_rows(path ? rebuild_keep_first_row | 0x4u : 0x4u);
        return;
    }
    {
        const Index_hold hold(*this);
        Context c(*this, 0);
        const std::int32_t active = active_row();
        if (m_interaction_level == 2 && active > 0) {
            // The entries before the selected one fill the rows above it again, as far as they go.
            tIndex_entry anchor(false);
            anchor = m_window->get_row(active)->position;
            for (std::int32_t k = 0; k < active; ++k)
                if (!prev_valid(anchor, anchor))
                    break;
            fill_from_entry(c, anchor);
        } else {
            // The rows stay; the spare ones above the view go and the new entries after the last
            // fill the room below.
            while (row_count() > 1 &&
                   m_window->get_row(0)->height + m_window->get_row(1)->height <= c.l()[L::scroll_origin])
                drop_first_row(c);
            if (row_count() == 0) {
                tIndex_entry first(false);
                if (first_valid(first))
                    fill_from_entry(c, first);
            } else {
                fill_downward(c);
            }
            if (m_interaction_level == 2 && row_count() > 0) {
                m_sheet->set_selected_index_entry(m_window->get_row(0)->position);
                c.ctx.new_active_row = 0;
                c.l()[L::selection_changed] = 1;
                c.ctx.flags |= Sheet_update_context::flag_change_kind_16;
            }
        }
        place_active_row(c);
    }
    copy_window_to_sheet();
}

// ---- row numbers
// ---------------------------------------------------------------------------------------------------

namespace {
Row_number_job_poster installed_row_number_poster = nullptr;
} // namespace

void set_row_number_job_poster(Row_number_job_poster poster) noexcept {
    installed_row_number_poster = poster;
}

Row_number_job_poster row_number_job_poster() noexcept {
    return installed_row_number_poster;
}

bool Data_set_spreadsheet_presenter_with_sensors::has_visible_numbering_column() const {
    // Asked of the preset every time: a column the editor adds or shows counts at once.
    return Presentation_resolver::preset_has_visible_numbering_column(m_preset);
}

bool Data_set_spreadsheet_presenter_with_sensors::collected_as_tree() {
    if (m_contract)
        return Presentation_resolver(m_contract).is_collected_as_tree();
    const Auto_collector_instructions* code = m_collector ? m_collector->get_auto_collector_code() : nullptr;
    return code && code->is_tree();
}

int Data_set_spreadsheet_presenter_with_sensors::get_row_number_check_mode(int kind, std::uint32_t code) {
    if (!has_visible_numbering_column())
        return row_numbers_none;
    if (code == request_refresh_tree_path && kind == 3)
        return row_numbers_from_hint;
    return collected_as_tree() ? row_numbers_from_start : row_numbers_none;
}

std::int32_t Data_set_spreadsheet_presenter_with_sensors::first_row_number() const noexcept {
    return m_sheet ? m_sheet->get_layout()[L::first_row_number] : 0;
}

void Data_set_spreadsheet_presenter_with_sensors::note_window_start(Context& c) {
    m_window_rebuilt = true;
    const Data_window_row* first = row_count() > 0 ? m_window->get_row(0) : nullptr;
    // Exact where every entry is shown; the worker's count puts it right where some are folded away.
    c.l()[L::first_row_number] =
        first ? std::max(0, static_cast<const tIndex_entry&>(first->position).get_row_number()) : 0;
}

void Data_set_spreadsheet_presenter_with_sensors::restart_window_at(Context& c,
                                                                    const tIndex_position& entry) {
    if (!start_window_with(c, entry))
        return;
    // The entry's row ends at the view's bottom, the entries before it above.
    const std::int32_t below = c.room() - c.l()[L::content_length];
    if (below > 0)
        set_origin(c, -below);
    fill_upward(c);
    fill_downward(c);
    note_window_start(c);
}

void Data_set_spreadsheet_presenter_with_sensors::mark_numbering_columns(Context& c) {
    if (!m_preset)
        return;
    for (int column = 0; column < m_preset->get_columns_count(); ++column) {
        const Column_definition* d = m_preset->get_column(column);
        if (!d || !d->is_visible() || d->get_cell_type() != cell_type_numbering)
            continue;
        Spreadsheet_layout& l = c.l();
        l.set_band_2(
            L::Layout_band_2{L::Layout_band_2::flag_set, column, 0, column, std::max(0, row_count() - 1)});
    }
}

void Data_set_spreadsheet_presenter_with_sensors::verify_row_numbers(Context& c, const tIndex_position& entry,
                                                                     int hint) {
    // A presentation that collects without a thread has its numbers right in the same refresh.
    if (m_contract && Presentation_resolver(m_contract).get_collection_mode() == 0)
        verify_row_numbers_now(c, entry, hint);
    else
        start_row_number_job(entry, hint);
}

namespace {

// The iteration the presenter's rows follow: rows under a collapsed row and hidden rows take no number.
constexpr std::uint8_t row_number_iteration_flags = 1;

void fill_row_number_job(Row_number_job& job, Tree_data_index_set* index, iData_set* set,
                         tIndex_data_window* window, const tIndex_position& entry, int hint) {
    job.index = index;
    job.data_set = set;
    job.window = window;
    job.row_hint = hint;
    job.iteration_flags = row_number_iteration_flags;
    if (entry.entry())
        job.entry = entry;
    job.job->setup_row_number_verification(nullptr, set, index, entry, hint, job.iteration_flags,
                                           job.iteration_level);
}

} // namespace

void Data_set_spreadsheet_presenter_with_sensors::verify_row_numbers_now(Context& c,
                                                                         const tIndex_position& entry,
                                                                         int hint) {
    if (!m_active_set || !m_observed_set)
        return;
    ipointer<Row_number_job> job(new Row_number_job());
    job->job = new Data_set_worker_job();
    {
        tIndex_guard<Tree_data_item> guard(&Qarta_server::lock_state_of(), &m_active_set->lock_record(), 1);
        fill_row_number_job(*job.get(), m_active_set, m_observed_set.get(), m_window.get(), entry, hint);
    }
    data_set_worker.verify_row_number(job->job.get());
    take_row_number(c, *job.get());
}

void Data_set_spreadsheet_presenter_with_sensors::start_row_number_job(const tIndex_position& entry,
                                                                       int hint) {
    if (!m_active_set || !m_observed_set || !record_of(entry))
        return;
    ++m_row_number_checks;
    ipointer<Row_number_job> job(new Row_number_job());
    job->job = new Data_set_worker_job();
    job->job->set_owner(this);
    {
        tIndex_guard<Tree_data_item> guard(&Qarta_server::lock_state_of(), &m_active_set->lock_record(), 1);
        fill_row_number_job(*job.get(), m_active_set, m_observed_set.get(), m_window.get(), entry, hint);
    }
    append_job(m_row_number_jobs, job);
    if (row_number_job_poster()) {
        data_set_worker.add_job(job->job.get());
        if (register_job(job))
            return;
        // Nothing would bring the answer: the worker's copy is dropped and the count runs here.
        job->job->cancel();
        job->job = new Data_set_worker_job();
        tIndex_guard<Tree_data_item> guard(&Qarta_server::lock_state_of(), &m_active_set->lock_record(), 1);
        fill_row_number_job(*job.get(), m_active_set, m_observed_set.get(), m_window.get(), entry, hint);
    }
    job->actor = this;
    job->state = Row_number_job::state_posted;
    data_set_worker.verify_row_number(job->job.get());
    append_job(m_counted_row_number_jobs, job);
    if (m_open_contexts == 0)
        complete_counted_row_number_jobs();
}

bool Data_set_spreadsheet_presenter_with_sensors::register_job(const ipointer<Row_number_job>& job) {
    job->actor = this;
    job->state = Row_number_job::state_posted;
    job->animation_settings[0] = Row_number_job::reports;
    job->animation_settings[1] = Row_number_job::report_interval_ms;
    const Row_number_job_poster post = row_number_job_poster();
    return post && post(job);
}

void Data_set_spreadsheet_presenter_with_sensors::after_update() {
    if (m_window_rebuilt && !m_refreshing)
        check_row_numbers_after_rebuild();
    complete_counted_row_number_jobs();
}

void Data_set_spreadsheet_presenter_with_sensors::complete_counted_row_number_jobs() {
    std::vector<ipointer<Row_number_job>> jobs;
    jobs.swap(m_counted_row_number_jobs);
    for (const ipointer<Row_number_job>& job : jobs)
        complete_row_number_job(*job.get());
}

int Data_set_spreadsheet_presenter_with_sensors::animation_step(User_assistance::Animation_job& job) {
    const auto carried =
        std::find_if(m_row_number_jobs.begin(), m_row_number_jobs.end(),
                     [&job](const ipointer<Row_number_job>& j) { return j->animation == &job; });
    if (carried != m_row_number_jobs.end()) {
        const ipointer<Row_number_job> keep = *carried;
        complete_row_number_job(*keep.get());
    }
    return 0;
}

void Data_set_spreadsheet_presenter_with_sensors::complete_row_number_job(Row_number_job& job) {
    if (job.is_done() || job.state.load() != Row_number_job::state_posted || !job.is_counted())
        return;
    ipointer<Row_number_job> keep(&job);
    const auto listed = std::find_if(m_row_number_jobs.begin(), m_row_number_jobs.end(),
                                     [&job](const ipointer<Row_number_job>& j) { return j.get() == &job; });
    if (row_count() == 0 || !m_sheet) {
        // Nothing shows a number: the job ends and leaves the list.
        if (listed != m_row_number_jobs.end())
            m_row_number_jobs.erase(listed);
        job.entry.clear();
        job.mark_done();
        return;
    }
    const std::int32_t before = first_row_number();
    {
        Context c(*this, 0);
        take_row_number(c, job);
        if (listed != m_row_number_jobs.end())
            m_row_number_jobs.erase(listed);
    }
    // The entry points into rows that may go before the job does.
    job.entry.clear();
    job.mark_done();
    // The numbers are no edit of the user's: whoever shows the sheet is told to draw them again.
    if (m_cellChanged && first_row_number() != before && m_repaint.first_column >= 0)
        for (std::int32_t r = 0; r < row_count(); ++r)
            m_cellChanged(m_repaint.first_column, r);
}

void Data_set_spreadsheet_presenter_with_sensors::take_row_number(Context& c, Row_number_job& job) {
    if (!job.index || job.index != m_active_set || !job.job)
        return;
    c.l()[L::selection_changed] = 0;
    if (job.job->get_result_flags() & Data_set_worker_job::result_found) {
        const int start = window_row_number_of_job(job);
        if (start >= 0) {
            c.l()[L::first_row_number] = start;
            mark_numbering_columns(c);
        }
    }
    m_total_rows = std::max(0, job.job->get_row_count());
}

int Data_set_spreadsheet_presenter_with_sensors::window_row_number_of_job(const Row_number_job& job) const {
    if (row_count() == 0 || !job.job || !m_active_set || job.index != m_active_set)
        return -1;
    tIndex_guard<Tree_data_item> guard(&Qarta_server::lock_state_of(), &m_active_set->lock_record(), 1);
    const tIndex_entry& first = static_cast<const tIndex_entry&>(m_window->get_row(0)->position);
    const tIndex_entry& counted = job.entry;
    const Item* e = record_of(counted);
    if (!record_of(first) || !e || !shown_itself(*e) || counted.leaf()->owner != first.leaf()->owner)
        return -1;
    // The shown rows from one entry on up to the other; -1 when the walk passes it by.
    const auto steps = [this](const tIndex_entry& from, const tIndex_entry& to) {
        int n = 0;
        tIndex_entry at(false);
        at = from;
        while (at.entry() != to.entry()) {
            tIndex_entry next(false);
            if (!next_valid(at, next) || to.is_before(next))
                return -1;
            at = next;
            ++n;
        }
        return n;
    };
    const int counted_row = job.job->get_row_number();
    if (first.get_row_number() < counted.get_row_number()) {
        const int n = steps(first, counted);
        return n < 0 || counted_row - n < 0 ? -1 : counted_row - n;
    }
    const int n = steps(counted, first);
    return n < 0 ? -1 : counted_row + n;
}

void Data_set_spreadsheet_presenter_with_sensors::check_row_numbers_after_rebuild() {
    m_window_rebuilt = false;
    if (row_count() == 0 || !has_visible_numbering_column())
        return;
    start_row_number_job(m_window->get_row(0)->position, first_row_number());
}

void Data_set_spreadsheet_presenter_with_sensors::let_go_of_row_number_jobs(bool orphan) {
    for (const ipointer<Row_number_job>& job : m_row_number_jobs) {
        // The job's entry points into rows that may go; the answer no longer counts.
        job->entry.clear();
        job->index = nullptr;
        if (orphan) {
            job->actor = nullptr;
            if (job->job)
                job->job->cancel();
        }
    }
    if (orphan) {
        m_row_number_jobs.clear();
        m_counted_row_number_jobs.clear();
    }
}

void Data_set_spreadsheet_presenter_with_sensors::show_last_rows() {
    if (!m_sheet || !m_active_set || m_active_set->empty())
        return;
    m_interaction_level = std::max(m_interaction_level, 1);
    {
        Context c(*this, 0);
        tIndex_entry last(false);
        if (entry_at_or_after_row(m_active_set->size() - 1, last)) {
            restart_window_at(c, last);
            // The last row's number is the data sheet's count less one once a check counted it.
            const int kept = m_total_rows;
            const int last_row = kept > 0 ? kept - 1 : last.get_row_number();
            c.l()[L::first_row_number] = std::max(0, last_row - (row_count() - 1));
        }
        place_active_row(c);
    }
    copy_window_to_sheet();
}
