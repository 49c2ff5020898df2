// Collection: the collector instructions, the collector, the data set and the active set, collected at
// once on the calling thread or as a job of the data-set worker. Everything the worker reads is put
// into the job's snapshot here, on the user-interface thread; the worker never sees the contract.
#include "presentation/Presentation_resolver.h"

#include "presentation/Data_accumulator_command_parser.h"
#include "presentation/Spreadsheet_manipulator_knob.h"

#include "vqkernel/dataset/accumulator.h"
#include "vqkernel/dataset/collector.h"
#include "vqkernel/dataset/data_container.h"
#include "vqkernel/dataset/data_set_spreadsheet.h"
#include "vqkernel/dataset/data_set_worker.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/presentation/Component_array.h"
#include "vqkernel/presentation/Presentation_library.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_interpreter.h"

#include "vqcore/lex_auto.h"
#include "vqcore/string_collate.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

namespace {

using S = General_spreadsheet_presentation_settings;
using ACI = Auto_collector_instructions;

enum : int {
    setting_collector_thread = 2,
    depth_collected = 50,
};

qThread_lock_state& calling_thread_locks() {
    if (qThread* thread = Qarta_server::get_current_calling_thread())
        return thread->m_lock_state;
    thread_local qThread_lock_state state;
    return state;
}

vq_string auto_preset_name(const Source_descriptor& d) {
    return vq_string(("AUTO " + std::to_string(d.type_id) + " " + std::to_string(d.attribute_index)).c_str());
}

// The instructions a presentation keeps as the automatic default for a source: a base repository's
// default first (a copy filed into the presentation), then its own default, then a repository's active
// ones (copied), last its own active ones.
ACI* find_automatic_default(Presentation_header* named, std::uint16_t kind, const Source_descriptor& key) {
    named->fill_current_content_array_if_needed();
    Repository_presentations_iterator it;
    const bool repositories =
        presentation_library.init_iterator_for_base_repositories_iteration(it, named) && it.is_valid();
    if (repositories)
        for (Presentation_header* h = it.get_current(); h; h = it.next())
            if (std::unique_ptr<ACI> copy =
                    Component_array<ACI>(h->get_base_content_array()).clone_default(kind, key)) {
                ACI* filed = copy.release();
                named->put_component(filed);
                return filed;
            }
    ACI* found = nullptr;
    if (Component_array<ACI>(named->get_base_content_array()).find_default(kind, key, &found) >= 0)
        return found;
    if (repositories) {
        it.rewind();
        for (Presentation_header* h = it.get_current(); h; h = it.next())
            if (Component_array<ACI>(h->get_base_content_array()).find_active(kind, key, &found) >= 0) {
                ACI* filed = kernel::presentation_detail::as_active_copy(*found).release();
                named->put_component(filed);
                return filed;
            }
    }
    if (Component_content_array* current = named->get_current_content_array())
        if (Component_array<ACI>(*current).find_active(kind, key, &found) >= 0)
            return found;
    return nullptr;
}

Auto_data_collector* as_auto(h_target* collector) {
    return dynamic_cast<Auto_data_collector*>(collector);
}

} // namespace

Auto_collector_instructions* Presentation_resolver::get_collector_instructions() {
    Presentation_contract& k = c();
    if (k.m_pInstructions)
        return k.m_pInstructions;
    Presentation_header* h = get_presentation_header();
    if (!h)
        return nullptr;
    ACI* found = find_saved_collector_instructions();
    if (!found)
        found = file(h, ask_knob_collector_instructions(get_knob()));
    if (!found)
        found = file(h, get_auto_collector_default());
    if (!found)
        found = file(h, build_collector_instructions());
    k.m_pInstructions = found;
    return found;
}

ACI* Presentation_resolver::get_source_instructions() {
    Presentation_header* h = get_presentation_header();
    const std::uint16_t kind = h ? get_source_kind() : std::uint16_t{0};
    if (kind == 0 || kind == contract_source_kind_none)
        return nullptr;
    const Source_descriptor* d = get_source_descriptor();
    return h->get_component<ACI>(kind, d ? *d : Source_descriptor());
}

ACI* Presentation_resolver::find_saved_collector_instructions() {
    Presentation_contract& k = c();
    const std::uint16_t kind = get_source_kind();
    if (kind == 0)
        return nullptr;
    Presentation_header* h = get_presentation_header();
    if (!h)
        return nullptr;
    const Source_descriptor* d = get_source_descriptor();
    const Source_descriptor key = d ? *d : Source_descriptor();
    ACI* found = nullptr;
    if (!k.m_request.test(request_named_instructions)) {
        found = h->get_component<ACI>(kind, key);
    } else {
        k.m_request.set(request_named_instructions, false);
        if (Presentation_header* named = get_named_presentation()) {
            if (ACI* theirs = named->get_component<ACI>(kind, key))
                found = file(h, theirs->flat_copy());
        } else {
            found = h->activate_default<ACI>(kind, key);
        }
    }
    if (found && !found->is_usable()) {
        // Stale instructions go, together with the automatic defaults made from them.
        while (h->delete_preset<ACI>(kind, key, auto_preset_name(key))) {
        }
        h->remove_component(found);
        if (!found->is_owned())
            delete found;
        return nullptr;
    }
    if (found && k.is_fixed())
        apply_combo_parameters(*found);
    return found;
}

std::unique_ptr<ACI> Presentation_resolver::get_auto_collector_default() {
    Presentation_header* named = get_named_presentation();
    if (!named)
        return nullptr;
    const std::uint16_t kind = get_source_kind();
    if (kind == 0)
        return nullptr;
    const Source_descriptor* d = get_source_descriptor();
    const Source_descriptor key = d ? *d : Source_descriptor();
    ACI* theirs = find_automatic_default(named, kind, key);
    if (!theirs || !theirs->is_usable())
        return nullptr;
    if (!theirs->is_used_as_stored() && !theirs->is_current_only())
        named->save_as_default(*theirs, auto_preset_name(key));
    return theirs->flat_copy();
}

std::unique_ptr<ACI> Presentation_resolver::build_collector_instructions() {
    const std::uint16_t kind = get_source_kind();
    if (kind == 0)
        return nullptr;
    const Source_descriptor* d = get_source_descriptor();
    auto built = build_auto_collector_instructions(get_row_type(), kind, d ? *d : Source_descriptor());
    if (built && c().is_fixed())
        apply_combo_parameters(*built);
    return built;
}

void Presentation_resolver::apply_combo_parameters(ACI& instructions) const {
    // An open-combo list keeps the items its filter text lets through, in the order of its order text.
    const std::array<vq_string, 4>& texts = c().get_combo_column_texts();
    if (!texts[1].IsEmpty())
        instructions.set_filter_expression(texts[1].str());
    std::vector<Collector_sort_key>& keys = instructions.sort_keys();
    if (!texts[3].IsEmpty() && (keys.empty() || keys.front().expression != texts[3].view())) {
        keys.insert(keys.begin(), Collector_sort_key{texts[3].str(), Collector_sort_direction::ascending});
        if (keys.size() > ACI::max_sort_keys)
            keys.resize(ACI::max_sort_keys);
    }
}

std::unique_ptr<ACI> Presentation_resolver::compose_collector_instructions() {
    const std::uint16_t kind = get_source_kind();
    if (kind == 0)
        return nullptr;
    if (auto built = ask_knob_collector_instructions(get_knob()))
        return built;
    if (ACI* saved = find_saved_collector_instructions())
        return saved->flat_copy();
    return build_collector_instructions();
}

std::unique_ptr<ACI>
Presentation_resolver::ask_knob_collector_instructions(Spreadsheet_manipulator_knob* knob) {
    const std::uint16_t kind = get_source_kind();
    if (kind == 0 || !knob)
        return nullptr;
    return knob->build_collector_instructions(c().m_source, kind, get_source_descriptor(),
                                              c().m_nKnobParameter);
}

std::array<std::int32_t, 5> Presentation_resolver::get_collector_key(const Auto_data_collector* collector) {
    std::array<std::int32_t, 5> key{};
    Source_descriptor d;
    if (const ACI* instructions = get_collector_instructions())
        d = instructions->get_source_descriptor();
    static_assert(sizeof(Source_descriptor) == 4 * sizeof(std::int32_t));
    std::memcpy(key.data(), &d, sizeof d);
    const std::uint16_t kind = get_source_kind();
    if (collector && kind >= source_kind_owned_collection && kind <= source_kind_recursive_tree)
        if (const qType* row = collector->get_row_type())
            key[4] = static_cast<std::int32_t>(row->get_type_code());
    return key;
}

Auto_data_collector* Presentation_resolver::get_data_collector() {
    Presentation_contract& k = c();
    if (k.m_collector)
        return as_auto(k.m_collector.get());
    if (!get_presentation_header())
        return nullptr;
    const std::uint16_t kind = get_source_kind();
    if (kind == contract_source_kind_none) {
        // The source item is its own collector.
        qItem* item = source_item();
        Auto_data_collector* own = as_auto(find_item_collector(item));
        k.m_collector = own;
        return own;
    }
    if (kind == 0)
        return nullptr;
    ACI* instructions = get_collector_instructions();
    if (!instructions)
        return nullptr;
    ipointer<Auto_data_collector> collector(new Auto_data_collector());
    collector->set_auto_expand_level(get_auto_expand_level());
    collector->set_auto_code(*instructions);
    if (vq_string_eq_vq_string(get_extension_class(), vq_string("VorelGantt"))) {
        collector->set_removing_intermediate_accumulators(0);
        // A Gantt sheet shows each link under its two tasks.
        collector->set_link_rows("Links");
        // ... and each activity's descriptions as the sub-entries of its row, which the chart draws.
        collector->set_description_rows("Descriptions");
    }
    if (qCollection* collection = k.get_source_collection())
        collector->set_source_collection(collection);
    k.m_collector = collector.get();
    return collector.get();
}

int Presentation_resolver::get_auto_expand_level() {
    Presentation_contract& k = c();
    if (!k.m_state.test(state_auto_expand_cached)) {
        int level = 0;
        S* settings = get_general_settings();
        if (settings && settings->has_expression_def(0, S::setting_auto_expand_level)) {
            Expression_definition e;
            settings->get_expression_def(0, S::setting_auto_expand_level, e);
            level = static_cast<std::int16_t>(settings->get_expression_long(0, S::setting_auto_expand_level));
        } else if (ACI* instructions = get_collector_instructions()) {
            level = instructions->get_expand_level();
        } else {
            return 0;
        }
        k.m_nAutoExpandLevel = std::clamp(level, 1, 63);
        k.m_state.set(state_auto_expand_cached);
    }
    return k.m_nAutoExpandLevel;
}

iData_set* Presentation_resolver::get_data_set() {
    Presentation_contract& k = c();
    if (!k.m_dataSet)
        k.m_dataSet = new iData_set();
    return k.m_dataSet.get();
}

int Presentation_resolver::get_collection_mode() {
    if (c().is_fixed() || c().m_bForceSynchronous)
        return 0;
    S* settings = get_general_settings();
    if (!settings || !settings->has_expression_def(0, setting_collector_thread))
        return 0;
    const std::int32_t thread = settings->get_expression_long(0, setting_collector_thread);
    return thread == -1 || thread == 0 ? 0 : 1;
}

void Presentation_resolver::prepare_collector(Auto_data_collector* collector) {
    collector->set_options_item(get_options_item());
    S* settings = get_general_settings();
    vq_string none_name("none");
    vq_string others_name("others");
    if (settings) {
        if (settings->has_expression_def(0, S::setting_none_group_name))
            none_name = settings->get_expression_def(0, S::setting_none_group_name);
        if (settings->has_expression_def(0, S::setting_others_group_name))
            others_name = settings->get_expression_def(0, S::setting_others_group_name);
    }
    collector->set_none_group(uses_none_group(), none_name);
    collector->set_others_group(uses_others_group(), others_name);
    collector->set_source_type(get_source_type());
    collector->set_row_type(get_row_type());
    std::vector<std::uint64_t> ids;
    if (Id_presentation_filter* filter = get_id_presentation_filter())
        for (const Presented_item_id& id : filter->ids())
            ids.push_back((std::uint64_t(id.hi) << 32) | id.lo);
    // A list narrowed to a typed word keeps only those of its items the presentation lets through.
    if (const std::vector<std::uint64_t>& typed = c().get_typed_item_ids(); !typed.empty()) {
        std::vector<std::uint64_t> wanted(typed);
        std::sort(wanted.begin(), wanted.end());
        if (!ids.empty()) {
            std::sort(ids.begin(), ids.end());
            std::vector<std::uint64_t> both;
            std::set_intersection(ids.begin(), ids.end(), wanted.begin(), wanted.end(),
                                  std::back_inserter(both));
            // Nothing in common: no id the collection has, so nothing is collected.
            wanted = both.empty() ? std::vector<std::uint64_t>{0} : std::move(both);
        }
        ids = std::move(wanted);
    }
    collector->set_id_filter(std::move(ids));
}

bool Presentation_resolver::start_collection() {
    Presentation_contract& k = c();
    if (k.m_pActiveSet)
        return true;
    iData_set* set = get_data_set();
    Auto_data_collector* collector = get_data_collector();
    if (!collector)
        return false;
    prepare_collector(collector);
    const int must_run = collector->attach_to_set(set);
    // What the columns sum up the tree.
    if (Column_preset_definition* preset = get_column_preset()) {
        const Data_accumulator_command_parser parser(*preset, get_general_settings(), get_source_type());
        if (std::shared_ptr<Data_accumulator_definition> definition = parser.build_accumulator_definition())
            collector->set_accumulator(std::make_shared<iData_accumulator>(std::move(definition)));
    }
    const std::uint16_t kind = get_source_kind();
    if (k.m_pAccumulatorProvider && kind != contract_source_kind_none && !k.is_fixed()) {
        k.m_pAccumulatorProvider->unregister_container();
        const Auto_collector_instructions* code = collector->get_auto_collector_code();
        k.m_pAccumulatorProvider->register_auto_collector_container(
            code ? code->get_code_number() : 0, get_source_type(), collector->get_options_item(),
            get_source_type(), collector->get_accumulator(), collector->get_monitored_fields());
        get_iterator_instructions();
        k.m_iteration.options |= Iteration_instructions::option_registered_with_provider;
        // Only a pending tree-path request gives way; another refresh request keeps its turn.
        k.m_request.word(1) &= ~request_refresh_tree_path;
        if (k.get_refresh_request() == 1 && kind >= 3 && kind <= 6 && get_save_scroll_position() &&
            (!k.m_dataSheet ||
             !(k.m_dataSheet->get_options() & iData_set_spreadsheet::option_keep_position_off)))
            k.request_refresh(request_refresh_tree_path);
    }
    if (must_run == 1) {
        collector->set_source_type(get_source_type());
        collector->set_row_type(get_row_type());
        if (get_collection_mode() == 0) {
            collect_synchronously();
            k.m_lastCollectionJob.reset();
        } else {
            k.m_lastCollectionJob = collect_asynchronously();
        }
    }
    k.m_state.set(state_collection_started);
    return true;
}

void Presentation_resolver::collect_synchronously() {
    Auto_data_collector* collector = get_data_collector();
    if (!collector)
        return;
    const bool own_source = get_source_kind() != contract_source_kind_none;
    std::unique_ptr<CE_Lookup> lookup;
    if (own_source)
        if (CE_Lookup* found = find_ce_lookup())
            lookup = found->clone();
    Collector_context context;
    context.index_set_observer = c().m_pIndexSetObserver;
    context.saved_tree_path = can_reapply_tree_path() ? get_saved_tree_path() : nullptr;
    context.depth = depth_collected;
    context.expansion = lookup.get();
    data_set_worker.collect_data_using_collector(Qarta_server::get_current_calling_thread(), context,
                                                 collector);
    context.reset();
}

Data_set_worker_job* Presentation_resolver::collect_asynchronously() {
    Presentation_contract& k = c();
    Auto_data_collector* collector = get_data_collector();
    if (!collector)
        return nullptr;
    std::unique_ptr<CE_Lookup> lookup;
    if (get_source_kind() != contract_source_kind_none)
        if (CE_Lookup* found = find_ce_lookup())
            lookup = found->clone();
    auto* job = new Data_set_worker_job(0, 0, 0, 1);
    k.m_collectionJob = job;
    job->set_job_listener(static_cast<Data_set_job_listener*>(k.m_jobListener.get()));
    const void* path = can_reapply_tree_path() ? get_saved_tree_path() : nullptr;
    // The snapshot of everything the job reads is taken here, on this thread.
    if (!collector->prepare_collect_data_asynch_job(k.m_pIndexSetObserver, path, depth_collected,
                                                    lookup.get(), job) ||
        !collector->collect_data_asynch(job))
        return nullptr;
    return job;
}

Data_set_worker_job* Presentation_resolver::collect() {
    if (get_collection_mode() == 0) {
        collect_synchronously();
        return nullptr;
    }
    return collect_asynchronously();
}

Tree_data_index_set* Presentation_resolver::get_active_set() {
    Presentation_contract& k = c();
    if (k.m_pActiveSet)
        return adopt_active_set();
    if (!k.m_state.test(state_collection_started) && !start_collection())
        return nullptr;
    iData_set* set = get_data_set();
    if (Auto_data_collector* collector = get_data_collector())
        collector->wait_for_collect_data_asynch_lock_release();
    k.m_state.set(state_collection_started, false);
    k.m_pActiveSet = set->get_active_set();
    if (k.has_none_row())
        insert_none_row();
    return k.m_pActiveSet;
}

Tree_data_index_set* Presentation_resolver::adopt_active_set() {
    // Collecting the rows again (a sort, a link drawn) replaces the data set's index, and the one
    // replaced is freed once its readers moved on: the contract reads whatever the data set holds now.
    Presentation_contract& k = c();
    k.m_pActiveSet = k.m_dataSet ? k.m_dataSet->get_active_set() : nullptr;
    return k.m_pActiveSet;
}

Tree_data_index_set* Presentation_resolver::peek_active_set() {
    return c().m_pActiveSet ? adopt_active_set() : nullptr;
}

Tree_data_index_set* Presentation_resolver::get_active_set_collected(int* out) {
    if (out)
        *out = 0;
    start_collection();
    return get_active_set();
}

Data_set_worker_job* Presentation_resolver::get_running_collection() {
    auto* job = static_cast<Data_set_worker_job*>(c().m_lastCollectionJob.get());
    if (!job || (job->get_status() & Data_set_worker_job::status_taken))
        return nullptr;
    return job;
}

Tree_data_index_set* Presentation_resolver::get_active_set_so_far() {
    Presentation_contract& k = c();
    if (k.m_pActiveSet)
        return adopt_active_set();
    if (!k.m_state.test(state_collection_started) && !start_collection())
        return nullptr;
    if (!get_running_collection())
        return get_active_set();
    // Not kept: the finished collection replaces it.
    return get_data_set()->get_active_set();
}

Tree_data_index_set* Presentation_resolver::take_finished_collection() {
    Presentation_contract& k = c();
    Data_set_worker_job* job = get_running_collection();
    if (job) {
        if (!job->is_completed())
            return nullptr;
        job->hand_over();
    }
    // Taken once: the started collection's rows replace what was shown while it ran.
    if (k.m_state.test(state_collection_started))
        k.m_pActiveSet = nullptr;
    return get_active_set();
}

void Presentation_resolver::wait_for_collection() {
    if (Auto_data_collector* collector = as_auto(c().m_collector.get()))
        collector->wait_for_collect_data_asynch_lock_release();
}

void Presentation_resolver::insert_none_row() {
    Data_set_index* index = get_data_set()->get_active_index();
    if (!index)
        return;
    Column_preset_definition* preset = get_column_preset();
    Tree_data_item row;
    row.row_kind = Tree_data_item::row_kind_group;
    row.level = 1;
    if (preset && preset->get_columns_count() >= 1)
        row.group_keys[0] = index->add_group(Data_set_group{variant("<none>"), vq_string("<none>"), 1, 0});
    tIndex_guard<Tree_data_item> guard(&calling_thread_locks(), &index->lock_record(), 2);
    index->insert_row(0, row);
}

bool Presentation_resolver::is_collected_as_tree() {
    const std::uint16_t kind = get_source_kind();
    if (kind == 0 || kind == contract_source_kind_none)
        return false;
    Auto_data_collector* collector = get_data_collector();
    const ACI* code = collector ? collector->get_auto_collector_code() : nullptr;
    return code && code->is_tree();
}

bool Presentation_resolver::has_accumulators() {
    Auto_data_collector* collector = get_data_collector();
    const iData_accumulator* acc = collector ? collector->get_accumulator() : nullptr;
    return acc && acc->get_definition() && acc->get_definition()->get_accumulators_count() > 0;
}

const Iteration_instructions* Presentation_resolver::get_iterator_instructions() {
    Iteration_instructions& it = c().m_iteration;
    if (it.flags & Iteration_instructions::flag_built)
        return &it;
    it.flags |= Iteration_instructions::flag_built;
    const std::uint16_t kind = get_source_kind();
    it.tree_part = kind == contract_source_kind_none ? nullptr : get_collector_instructions();
    it.row_type = get_source_type();
    if ((kind == source_kind_tree || kind == source_kind_recursive_tree) &&
        (c().m_descriptor.flags & Source_descriptor::flag_untyped_rows))
        it.row_type = nullptr;
    it.word = 1;
    it.options = 0;
    S* settings = get_general_settings();
    if (settings && settings->hides_empty_group_entries())
        it.options |= Iteration_instructions::option_hide_empty_groups;
    return &it;
}

qItem* Presentation_resolver::get_options_item() {
    const vq_string type_name = get_options_source_name();
    if (type_name.IsEmpty())
        return nullptr;
    const std::string text = get_options_source_text().str();
    // The expression follows the "=" that the name scan stopped at.
    Lex_auto lex(text);
    std::size_t expression_start = std::string::npos;
    for (int code = lex.lexem(); code != vqcore::lex::end_of_text; code = lex.lexem())
        if (code == vqcore::lex::op_eq) {
            expression_start = lex.token_end();
            break;
        }
    if (expression_start == std::string::npos)
        return nullptr;
    qType* context = get_row_type();
    try {
        Qarta_vm_commander vm;
        const kernel::script::Value self =
            context ? kernel::binding::to_value(variant(context->GetTypeQItem())) : kernel::script::Value();
        const kernel::script::Value result = vm.evaluate_ui(text.substr(expression_start), self);
        qItem* item = kernel::binding::object_item(result.object());
        if (item && vq_string_eq_vq_string(vq_string(item->get_type()->GetName().c_str()), type_name))
            return item;
    } catch (const basic_exeption&) {
    }
    return nullptr;
}

const Contract_component_key* Presentation_resolver::get_tree_path_key() {
    Presentation_contract& k = c();
    if (!k.m_state.test(state_tree_path_key_built)) {
        k.m_treePathKey = Contract_component_key();
        if (const Source_descriptor* d = get_source_descriptor())
            k.m_treePathKey.descriptor = *d;
        Auto_data_collector* collector = as_auto(k.m_collector.get());
        qType* row = collector && collector->get_row_type() ? collector->get_row_type() : get_row_type();
        k.m_treePathKey.type_id = row ? row->get_type_code() : 0;
        k.m_state.set(state_tree_path_key_built);
    }
    return &k.m_treePathKey;
}

const Contract_component_key* Presentation_resolver::get_ce_lookup_key() {
    Presentation_contract& k = c();
    if (!k.m_state.test(state_ce_lookup_key_built)) {
        k.m_ceLookupKey = Contract_component_key();
        if (const Source_descriptor* d = get_source_descriptor())
            k.m_ceLookupKey.descriptor = *d;
        qType* source = get_source_type();
        k.m_ceLookupKey.type_id = source ? source->get_type_code() : 0;
        k.m_state.set(state_ce_lookup_key_built);
    }
    return &k.m_ceLookupKey;
}

Data_set_worker_job* Presentation_resolver::get_last_collection_job() const noexcept {
    return static_cast<Data_set_worker_job*>(m_pContract->m_lastCollectionJob.get());
}
