#include "document/operation_menus.h"

#include "vqcore/vq_map_binary_tree.h"
#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_object.h"
#include "vqkernel/script_value.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace {

using kernel::script::Value;

Value item_value(qItem* item) {
    return item != nullptr ? Value::from_object(kernel::binding::item_object(item)) : Value::null();
}

bool live(const qItem* item) {
    return item != nullptr && !item->is_deleted();
}

qItem* item_property(const qItem* item, std::string_view name) {
    if (!live(item))
        return nullptr;
    const int no = item->get_type()->get_property_no(name);
    qItem* value =
        no >= 0 ? item->get_property_item(Qarta_server::get_current_calling_thread(), no) : nullptr;
    return live(value) ? value : nullptr;
}

qCollection* collection_property(const qItem* item, std::string_view name) {
    return live(item) ? item->find_collection(name) : nullptr;
}

// The live items of a collection, in its order.
std::vector<qItem*> elements_of(const qCollection* collection) {
    std::vector<qItem*> items;
    if (collection == nullptr)
        return items;
    for (int i = 0; i < collection->GetElementsNo(); ++i)
        if (qItem* item = collection->GetAt(i); live(item))
            items.push_back(item);
    return items;
}

// The first "UserOperationTypeRef" element of the type's "sysEntityType" item.
qItem* operation_type_ref(const qType* type) {
    if (type == nullptr)
        return nullptr;
    qItem* entity = item_property(const_cast<qType*>(type)->GetTypeQItem(), "sysEntityType");
    const std::vector<qItem*> refs = elements_of(collection_property(entity, "UserOperationTypeRef"));
    return refs.empty() ? nullptr : refs.front();
}

// The document's interpreter evaluates the text with `self`, and `element` when given; an invalid value
// when there is no interpreter or the script fails.
Value evaluate_on(CVQSuperDoc* document, const std::string& text, qItem* self, qItem* element = nullptr) {
    Qvm_interpreter* interpreter = document != nullptr ? document->GetBasicInterpreter() : nullptr;
    if (interpreter == nullptr)
        return Value::invalid();
    const Value saved_self = interpreter->GetSelfRef();
    Value saved_element;
    interpreter->SetSelfRef(item_value(self));
    if (element != nullptr)
        interpreter->SetElementRef(item_value(element), 0x130000, &saved_element);
    Value result;
    const bool ok = interpreter->Evaluate(result, text, 0, VM_EVALUATE);
    if (element != nullptr)
        interpreter->SetElementRef(saved_element);
    interpreter->SetSelfRef(saved_self);
    return ok ? result : Value::invalid();
}

// The first name of an association path, "self." left out.
std::string first_path_name(const std::string& path) {
    std::size_t at = 0;
    while (at < path.size() && std::isspace(static_cast<unsigned char>(path[at])))
        ++at;
    if (path.compare(at, 5, "self.") == 0)
        at += 5;
    std::size_t end = at;
    while (end < path.size() && (std::isalnum(static_cast<unsigned char>(path[end])) || path[end] == '_'))
        ++end;
    return path.substr(at, end - at);
}

// The record a "UserOperation" item gives in a listing (its kind is "KindKey").
SOperInfo listing_entry(qItem* operation, qItem* target) {
    User_operation_info info = read_operation_record(operation);
    info.Kind = operation->getQLong("KindKey");
    return SOperInfo(info, target, User_operation_info::state_admitted);
}

} // namespace

std::vector<inheritInfo>& operation_inheritance() {
    static std::vector<inheritInfo> records;
    return records;
}

void Type_menu_cache::insert(Type_menu_cache_record record) {
    const auto at =
        std::upper_bound(m_records.begin(), m_records.end(), record.type_id,
                         [](std::uint32_t id, const Type_menu_cache_record& r) { return id < r.type_id; });
    m_records.insert(at, std::move(record));
}

const Type_menu_cache_record* Type_menu_cache::find(std::uint32_t type_id) const {
    const auto at =
        std::lower_bound(m_records.begin(), m_records.end(), type_id,
                         [](const Type_menu_cache_record& r, std::uint32_t id) { return r.type_id < id; });
    // The newest copy of the type: the last of its id.
    auto last = at;
    while (last != m_records.end() && last->type_id == type_id)
        ++last;
    return last != at ? &*(last - 1) : nullptr;
}

Type_menu_cache& type_menu_cache() {
    static Type_menu_cache cache;
    return cache;
}

User_operation_menu& built_type_menu(const qType* type) {
    return UOKernel::instance().GetOrMakeTypeMenu(type);
}

void forget_built_type_menus() {
    UOKernel::instance().InvalidateMenus();
    type_menu_cache().clear();
}

qCollection* find_context_operations(const qType* type) {
    return collection_property(operation_type_ref(type), "ContextOperations");
}

qCollection* find_navigation_entries(const qType* type) {
    return collection_property(operation_type_ref(type), "NavigationTo");
}

void append_operation_record(const qType* type, qItem* operation, int level) {
    if (!live(operation))
        return;
    User_operation_info record;
    record.Caption = operation->getQString("Caption").str();
    record.PreCondition = operation->getQString("PreCondition").str();
    const qItem* kind = item_property(operation, "Kind");
    record.Kind = kind != nullptr ? kind->getQLong("Key") : 0;
    record.VisibilityMask = static_cast<std::uint32_t>(operation->getQLong("VisibilityMask"));
    // Bit 0 copies the mask's lowest bit; bits 1 to 3 start cleared.
    record.visibility_bits = static_cast<std::uint8_t>(record.VisibilityMask & 1u);
    record.Expression = operation->getQString("Expression").str();
    record.StateExpression = operation->getQString("StateExpression").str();
    record.SourceExpression = operation->getQString("SourceExpression").str();
    record.Id = operation->getQLong("Id");
    record.Flags = static_cast<std::uint32_t>(operation->getQLong("Flags"));
    record.IconKey = operation->getQLong("IconKey");
    record.IconExpr = operation->getQString("IconExpr").str();
    record.level = static_cast<std::int16_t>(level);
    record.model_item = operation->GetId();
    built_type_menu(type).records.push_back(std::move(record));
}

void append_operation_records(const qType* type, int level, qCollection* operations) {
    std::vector<qItem*> ordered = elements_of(operations);
    std::stable_sort(ordered.begin(), ordered.end(), [](const qItem* a, const qItem* b) {
        return a->getQLong("OrderNo") < b->getQLong("OrderNo");
    });
    for (qItem* operation : ordered) {
        append_operation_record(type, operation, level);
        append_operation_records(type, level + 1, collection_property(operation, "SubOperations"));
    }
}

void append_type_associations(qItem* item, const qType* type, qCollection* entries) {
    (void)item;
    if (type == nullptr)
        return;
    for (qItem* entry : elements_of(entries)) {
        if (entry->getQLong("ShowOperations") == 0)
            continue;
        const std::string path = entry->getQString("Path").str();
        const std::string name = first_path_name(path);
        if (name.empty() || const_cast<qType*>(type)->get_property_no(name) < 0)
            continue;
        User_operation_assoc association;
        association.AfterOperationId = entry->getQLong("AfterOperationId");
        association.Path = path;
        association.OperationAccessCondition = entry->getQString("OperationAccessCondition").str();
        association.InsertModeKey = entry->getQLong("InsertModeKey");
        built_type_menu(type).associations.push_back(std::move(association));
    }
}

void add_base_type_operations(const qType* type) {
    if (type == nullptr)
        return;
    const qEngine_resources& kernel = qEngine_resources::instance();
    for (const inheritInfo& record : operation_inheritance()) {
        if (static_cast<std::uint32_t>(record.derived_type_key) != type->get_type_code())
            continue;
        const qType* base = kernel.get_qtype(static_cast<std::uint32_t>(record.base_type_key));
        if (base != nullptr && base != type)
            if (qCollection* operations = find_context_operations(base))
                append_operation_records(type, 0, operations);
    }
}

void build_type_operation_menu(qItem* item, CVQSuperDoc* document) {
    (void)document;
    if (!live(item))
        return;
    const qType* type = qEngine_resources::instance().get_qtype(item->get_type()->get_type_code());
    if (type == nullptr)
        return;
    User_operation_menu& menu = built_type_menu(type);
    menu.records.clear();
    menu.associations.clear();
    if (qCollection* operations = find_context_operations(type))
        append_operation_records(type, 0, operations);
    if (qCollection* entries = find_navigation_entries(type))
        append_type_associations(item, type, entries);
    add_base_type_operations(type);
    type_menu_cache().insert({type->get_type_code(), menu});
}

std::size_t read_operation_inheritance(CVQSuperDoc* document) {
    std::vector<inheritInfo>& records = operation_inheritance();
    records.clear();
    const Value all = evaluate_on(document, "system.AllInstances(\"UserOperationBaseTypeRef\")", nullptr);
    if (all.type() != kernel::script::Vt::item)
        return 0;
    for (qItem* instance : elements_of(kernel::binding::object_collection(all.object())))
        if (instance->getQLong("ShowOperations") != 0)
            records.push_back({static_cast<std::int32_t>(instance->getQLong("BaseTypeKey")),
                               static_cast<std::int32_t>(instance->getQLong("DerivenTypeKey")), 0});
    return records.size();
}

SOperInfo operation_separator() {
    return SOperInfo(User_operation_info{}, nullptr, User_operation_info::state_admitted);
}

bool is_operation_separator(const SOperInfo& operation) {
    return operation.GetOperationId() == 0 && operation.GetCaption().empty() &&
           operation.GetItem() == nullptr && operation.GetInfo().model_item == 0;
}

int list_item_operations(qItem* item, TOperationArray& operations, int mode) {
    if (!live(item))
        return 0;
    const qEngine_resources& kernel = qEngine_resources::instance();
    // The types visited, each once.
    vq_map_binary_tree<const qType*, const qType*> visited;
    visited.init_hash_table();
    std::vector<const qType*> waiting{item->get_type()};
    while (!waiting.empty()) {
        const qType* type = waiting.back();
        waiting.pop_back();
        const qType* seen = nullptr;
        if (type == nullptr || visited.lookup(type, seen))
            continue;
        visited.set_at(type, type);
        for (const inheritInfo& record : operation_inheritance())
            if (static_cast<std::uint32_t>(record.derived_type_key) == type->get_type_code())
                waiting.push_back(kernel.get_qtype(static_cast<std::uint32_t>(record.base_type_key)));
    }
    if ((mode == 1 || mode == 2) && (operations.empty() || !is_operation_separator(operations.back())))
        operations.push_back(operation_separator());
    return visited.size();
}

bool filter_operation_by_context_flags(const TOperationArray& operations, const SOperInfo& operation,
                                       CVQSuperDoc* document) {
    if (is_operation_separator(operation))
        return true;
    qItem* target = operation.GetItem();
    if (operations.HasOperation(operation.GetOperationId(), target) ||
        !operations.IsMatchingFiler(operation.GetInfo()))
        return false;
    qItem* model_item = qEngine_resources::instance().get_qitem(
        static_cast<std::uint32_t>(operation.GetInfo().model_item >> 32),
        static_cast<std::uint32_t>(operation.GetInfo().model_item & 0xFFFFFFFFu));
    if (!live(model_item) || !live(target))
        return false;
    const std::string get_item = "system.GetItem(" + std::to_string(target->get_id_lo()) + ", " +
                                 std::to_string(target->get_type()->get_type_code()) + ")";
    const Value visible =
        evaluate_on(document, "self.GetContextFlagsVisibility(" + get_item + ")", model_item);
    return !visible.is_invalid() && kernel::script::to_long(visible) != 0;
}

void list_submenu_operations(qItem* submenu, TOperationArray& operations, qItem* target, long type_key,
                             CVQSuperDoc* document) {
    const std::string condition = "element.OpTypeKey = 0 or element.OpTypeKey = " + std::to_string(type_key);
    for (qItem* entry : elements_of(collection_property(submenu, "SubOperations"))) {
        const Value wanted = evaluate_on(document, condition, entry, entry);
        if (wanted.is_invalid() || kernel::script::to_long(wanted) == 0)
            continue;
        SOperInfo info = listing_entry(entry, target);
        if (filter_operation_by_context_flags(operations, info, document))
            operations.push_back(std::move(info));
    }
}

void list_operations_of_collection(qCollection* collection, TOperationArray& operations, qItem* target,
                                   long type_key, CVQSuperDoc* document) {
    bool group_visible = true;
    for (qItem* operation : elements_of(collection)) {
        if (operation->get_type()->GetName() != "UserOperation")
            continue;
        SOperInfo info = listing_entry(operation, target);
        const bool passes = filter_operation_by_context_flags(operations, info, document);
        const long kind = info.GetInfo().Kind;
        if (kind == User_operation_info::kind_group) {
            group_visible = passes;
            if (passes)
                operations.push_back(std::move(info));
            continue;
        }
        if (!passes || !group_visible)
            continue;
        operations.push_back(std::move(info));
        if (kind == User_operation_info::kind_submenu)
            list_submenu_operations(operation, operations, target, type_key, document);
    }
}

int remove_collected_operation(const User_operation_info* record,
                               dynamic_array<User_operation_info*>& operations, Operation_id_to_item& ids) {
    if (record == nullptr)
        return -1;
    const auto at = std::find(operations.begin(), operations.end(), record);
    if (at == operations.end()) {
        ids.remove(record->Id);
        return -1;
    }
    const int index = static_cast<int>(at - operations.begin());
    operations.remove_at(index);
    return index;
}

int execute_operation(const SOperInfo& operation) {
    return UOKernel::instance().ExecuteOperation(operation, 0);
}

void set_operation_phase(CVQSuperDoc* document, int phase) {
    if (Qvm_interpreter* interpreter = document != nullptr ? document->GetBasicInterpreter() : nullptr)
        interpreter->SetValue(Value::from_long(phase), "uoPhase");
}

bool is_group_or_submenu_kind(long kind) noexcept {
    return kind == User_operation_info::kind_group || kind == User_operation_info::kind_submenu;
}

void install_operation_menu_script_members(kernel::script::Name_table& system) {
    using kernel::script::Args;
    using kernel::script::Script_machine;
    // AllInstances(type name): every item of the type; null for a name the model does not know.
    system.set_function(
        "AllInstances",
        [](Script_machine&, Args args) {
            qType* type =
                qEngine_resources::instance().get_qtype(std::string_view(kernel::script::to_text(args[0])));
            return type != nullptr
                       ? Value::from_object(kernel::binding::collection_object(type->GetQAllItemCollection()))
                       : Value::null();
        },
        1, 1);
    // GetItem(instance, type code): the live item of that number among the type's; null when none.
    system.set_function(
        "GetItem",
        [](Script_machine&, Args args) {
            const auto id = static_cast<std::uint32_t>(kernel::script::to_long(args[0]));
            const auto code = static_cast<std::uint32_t>(kernel::script::to_long(args[1]));
            qItem* item = qEngine_resources::instance().get_qitem(code, id);
            return live(item) && item->get_type()->get_type_code() == code ? item_value(item) : Value::null();
        },
        2, 2);
}
