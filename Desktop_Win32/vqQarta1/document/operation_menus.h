// The program's own builder of the types' operation menus from the model: a type's "sysEntityType"
// item lists, in the first element of its "UserOperationTypeRef" collection, the type's operations
// ("ContextOperations", nested by "SubOperations") and its association entries ("NavigationTo"); the
// inheritance records ("UserOperationBaseTypeRef") add the operations of base types. Beside it, a
// script-filtered listing of the operations of a collection, and the small operations around running
// one.
#pragma once

#include "vqkernel/operations/UOKernel.h"
#include "vqkernel/operations/User_operation_info.h"

#include <cstdint>
#include <vector>

class CVQSuperDoc;
class qCollection;
class qItem;
class qType;

namespace kernel::script {
class Name_table;
}

// One "UserOperationBaseTypeRef" instance that takes part: the operations of the base type follow
// those of the derived type.
struct inheritInfo {
    std::int32_t base_type_key = 0;
    std::int32_t derived_type_key = 0;
    std::int32_t reserved = 0;
};

// The program-wide inheritance records.
std::vector<inheritInfo>& operation_inheritance();

// The menu cache: a copy of each built type menu with its associations, sorted by type id.
struct Type_menu_cache_record {
    std::uint32_t type_id = 0;
    User_operation_menu menu;
};
class Type_menu_cache {
public:
    // Inserted at the place a binary search over the type ids finds (after the records of the same id).
    void insert(Type_menu_cache_record record);
    const Type_menu_cache_record* find(std::uint32_t type_id) const;
    const std::vector<Type_menu_cache_record>& records() const noexcept { return m_records; }
    void clear() noexcept { m_records.clear(); }

private:
    std::vector<Type_menu_cache_record> m_records;
};
Type_menu_cache& type_menu_cache();

// The type's menu and association list, the kernel's, which the context operations walk; the builder
// fills it. Forgetting the built menus has the kernel read them from the model again and empties the
// cache.
User_operation_menu& built_type_menu(const qType* type);
void forget_built_type_menus();

// Rebuilds the menu and the association list of the item's type and files copies in the menu cache.
// Nothing for a null or deleted item.
void build_type_operation_menu(qItem* item, CVQSuperDoc* document);
// The operations of a collection in "OrderNo" order, each followed by its "SubOperations" one level
// deeper, appended to the type's menu.
void append_operation_records(const qType* type, int level, qCollection* operations);
// One "UserOperation" item as a record of the given level, appended to the type's menu.
void append_operation_record(const qType* type, qItem* operation, int level);
// The navigation entries that take part and whose path names a property of the type, appended as
// associations.
void append_type_associations(qItem* item, const qType* type, qCollection* entries);
// The context operations of each base type (the inheritance records naming the type as derived, in
// their order), appended after the type's own.
void add_base_type_operations(const qType* type);
// "ContextOperations" and "NavigationTo" of the first "UserOperationTypeRef" element of the type's
// "sysEntityType" item; null when the model has none.
qCollection* find_context_operations(const qType* type);
qCollection* find_navigation_entries(const qType* type);
// Empties the inheritance records and appends one for each "UserOperationBaseTypeRef" instance whose
// "ShowOperations" is not 0, as the document's interpreter lists them. Answers the number appended.
std::size_t read_operation_inheritance(CVQSuperDoc* document);

// Visits the item's type and, through the inheritance records, its base types, each once; in modes 1
// and 2 a separator ends the array unless its last entry is one. Answers the number of types visited
// (0 for an item that is not valid).
int list_item_operations(qItem* item, TOperationArray& operations, int mode);
// Lists the "UserOperation" items of the collection for the target item: entries that pass the filter,
// a group only while its header passed, a submenu followed by its entries for the type key.
void list_operations_of_collection(qCollection* collection, TOperationArray& operations, qItem* target,
                                   long type_key, CVQSuperDoc* document);
// The "SubOperations" of a submenu item whose "OpTypeKey" is 0 or the type key, each through the filter.
void list_submenu_operations(qItem* submenu, TOperationArray& operations, qItem* target, long type_key,
                             CVQSuperDoc* document);
// A separator passes; an operation the array holds already for its item, or outside the array's filter,
// fails; otherwise the operation's model item answers whether its context flags let it show.
bool filter_operation_by_context_flags(const TOperationArray& operations, const SOperInfo& operation,
                                       CVQSuperDoc* document);
// An empty entry: the separator of operation arrays.
SOperInfo operation_separator();
bool is_operation_separator(const SOperInfo& operation);

// Takes the record out of the collected operations and answers its former index; when they do not hold
// it, its id leaves the id map and the answer is -1.
int remove_collected_operation(const User_operation_info* record,
                               dynamic_array<User_operation_info*>& operations, Operation_id_to_item& ids);
// Runs the operation through the kernel; its result.
int execute_operation(const SOperInfo& operation);
// The document interpreter's "uoPhase" becomes the phase (0 when none is given).
void set_operation_phase(CVQSuperDoc* document, int phase = 0);
// A group header or a submenu.
bool is_group_or_submenu_kind(long kind) noexcept;

// The system object's members these scripts use: AllInstances(type name) and GetItem(id, type code).
void install_operation_menu_script_members(kernel::script::Name_table& system);
