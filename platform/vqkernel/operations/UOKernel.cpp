#include "vqkernel/operations/UOKernel.h"

#include "vqcore/lex_auto.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_interpreter.h"

#include <algorithm>
#include <cctype>

namespace {

using kernel::script::Value;

Value item_value(qItem* item) {
    return item ? Value::from_object(kernel::binding::item_object(item)) : Value::null();
}

// A script on an item that should give an item: null on any failure.
qItem* evaluate_item(const std::string& text, qItem* item) {
    try {
        Qarta_vm_commander commander;
        const Value v = commander.evaluate(text, item_value(item), 0x21, 1);
        return v.type() == kernel::script::Vt::item ? kernel::binding::object_item(v.object()) : nullptr;
    } catch (...) {
        return nullptr;
    }
}

// A condition on an item; a failing script counts as false.
bool condition_holds(const std::string& text, qItem* item) {
    try {
        Qarta_vm_commander commander;
        const Value v = commander.evaluate_ui(text, item_value(item), 0);
        return !v.is_invalid() && kernel::script::to_long(v) != 0;
    } catch (...) {
        return false;
    }
}

std::size_t skip_menu_subtree(const User_operation_menu& menu, std::size_t next,
                              const User_operation_info& rec) {
    const auto& r = menu.records;
    if (rec.is_group_header())
        while (next < r.size() && !r[next].is_group_header() && r[next].level >= rec.level)
            ++next;
    else if (rec.is_submenu())
        while (next < r.size() && r[next].level > rec.level)
            ++next;
    return next;
}

void drop(User_operation_info* rec, dynamic_array<User_operation_info*>& operations,
          Operation_id_to_item& ids) {
    ids.remove(rec->Id);
    for (int i = operations.get_count() - 1; i >= 0; --i)
        if (operations[i] == rec)
            operations.remove_at(i);
}

// Drops the record and the records of its group or submenu from the result; the index after them.
std::size_t remove_menu_subtree(User_operation_menu& menu, std::size_t next, User_operation_info& rec,
                                dynamic_array<User_operation_info*>& operations, Operation_id_to_item& ids) {
    drop(&rec, operations, ids);
    const std::size_t end = skip_menu_subtree(menu, next, rec);
    for (std::size_t j = next; j < end; ++j)
        drop(&menu.records[j], operations, ids);
    return end;
}

qItem* item_argument(kernel::script::Args args) {
    return !args.empty() && args[0].type() == kernel::script::Vt::item
               ? kernel::binding::object_item(args[0].object())
               : nullptr;
}

// What scripts ask of an operation's model item: its state, caption and icon for the item it would
// act on, read from the same record the menus are built from.
struct Install_operation_members {
    Install_operation_members() {
        using kernel::binding::register_item_operation;
        register_item_operation("UserOperation", "CS_HIDDEN", 0, [](qItem*, kernel::script::Args) {
            return Value::from_long(User_operation_info::state_hidden);
        });
        register_item_operation("UserOperation", "EvalState", 1, [](qItem* self, kernel::script::Args args) {
            qItem* target = item_argument(args);
            if (!target || target->is_deleted())
                return Value::from_long(User_operation_info::state_hidden);
            const User_operation_info info = read_operation_record(self);
            return Value::from_long(info.get_operation_state_in_current_context(
                target, get_operation_context(), 0, User_operation_info::subject_item, false,
                operation_context_flags));
        });
        register_item_operation(
            "UserOperation", "GetDisplayString4Item", 1, [](qItem* self, kernel::script::Args) {
                std::string caption = self->getQString("Caption").str();
                return Value::from_text(caption.empty() ? self->getQString("Name").str() : caption);
            });
        // The icon expression runs on the target; without one, or when it fails, the fixed key.
        register_item_operation(
            "UserOperation", "GetIconKey4Item", 1, [](qItem* self, kernel::script::Args args) {
                const long fixed = self->getQLong("IconKey");
                const std::string expr = self->getQString("IconExpr").str();
                qItem* target = item_argument(args);
                if (expr.empty() || !target)
                    return Value::from_long(fixed);
                try {
                    Qarta_vm_commander commander;
                    const Value v = commander.evaluate_ui(expr, item_value(target), 0);
                    return Value::from_long(v.is_invalid() ? fixed : kernel::script::to_long(v));
                } catch (...) {
                    return Value::from_long(fixed);
                }
            });
        register_item_operation(
            "UserOperation", "GetContextOperationIcon", 0,
            [](qItem* self, kernel::script::Args) { return Value::from_long(self->getQLong("IconKey")); });
    }
} install_operation_members;

} // namespace

std::string normalise_association_path(const std::string& path) {
    // Read with the script lexer up to the first name: a word inside a string literal is none.
    Lex_auto lexer(path);
    bool first = true;
    for (int code = lexer.lexem_ex(true); code != vqcore::lex::end_of_text; code = lexer.lexem_ex(true)) {
        if (code == vqcore::lex::white_space || code == vqcore::lex::comment || code == vqcore::lex::line_end)
            continue;
        if (code != vqcore::lex::identifier) {
            first = false;
            continue;
        }
        std::string name(lexer.lexem_string());
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        if (!first || name == "self")
            return path;
        return "self." + path.substr(lexer.token_start());
    }
    return {};
}

User_operation_info read_operation_record(qItem* it) {
    User_operation_info info;
    if (!it)
        return info;
    info.Id = it->getQLong("Id");
    info.Kind = it->getQLong("KindKey");
    info.Caption = it->getQString("Caption").str();
    info.Expression = it->getQString("Expression").str();
    if (info.Expression.empty())
        info.Expression = it->getQString("Script").str();
    info.SourceExpression = it->getQString("SourceExpression").str();
    info.PreCondition = it->getQString("PreCondition").str();
    info.IconExpr = it->getQString("IconExpr").str();
    info.StateExpression = it->getQString("StateExpression").str();
    info.level = static_cast<std::int16_t>(it->getQLong("Level"));
    info.VisibilityMask = static_cast<std::uint32_t>(it->getQLong("VisibilityMask"));
    info.visibility_bits = static_cast<std::uint8_t>(info.VisibilityMask & 1);
    info.IconKey = it->getQLong("IconKey");
    info.Flags = static_cast<std::uint32_t>(it->getQLong("Flags"));
    info.model_item = it->GetId();
    return info;
}

// ---------------------------------------------------------------------------------------------------

SOperInfo::SOperInfo(const User_operation_info& info, qItem* item, int state)
    : m_info(info), m_item(item), m_state(state) {}

vq_string SOperInfo::getGetItemStr() const {
    return m_item ? m_item->GetDisplayText() : vq_string();
}

bool TOperationArray::HasOperation(long id, const qItem* item) const {
    return std::any_of(begin(), end(),
                       [&](const SOperInfo& o) { return o.GetOperationId() == id && o.GetItem() == item; });
}

// ---------------------------------------------------------------------------------------------------

UOKernel& UOKernel::instance() {
    static auto* kernel = new UOKernel;
    return *kernel;
}

User_operation_menu& UOKernel::GetOrMakeTypeMenu(const qType* type) {
    build_menus();
    return m_menus[type != nullptr ? type->get_type_code() : 0];
}

void UOKernel::InvalidateMenus() {
    m_built = false;
    m_menus.clear();
}

void UOKernel::build_menus() {
    auto& engine = qEngine_resources::instance();
    qType* op_type = engine.get_qtype("UserOperation");
    const int count = op_type ? op_type->GetQAllItemCollection()->GetElementsNo() : 0;
    // A reloaded model, or operations added or removed since: read again.
    if (m_built && m_generation == engine.get_model_generation() && m_operation_count == count)
        return;
    m_menus.clear();
    m_built = true;
    m_generation = engine.get_model_generation();
    m_operation_count = count;
    if (!op_type)
        return;
    struct Read {
        long order;
        std::size_t seq;
        User_operation_info info;
    };
    std::map<std::uint32_t, std::vector<Read>> by_type;
    qCollection* all = op_type->GetQAllItemCollection();
    for (int i = 0; i < all->GetElementsNo(); ++i) {
        qItem* it = all->GetAt(i);
        if (!it || it->is_deleted())
            continue;
        const qType* owner = engine.get_qtype(it->getQString("OwnerType").view());
        if (!owner)
            continue;
        User_operation_info info = read_operation_record(it);
        auto& list = by_type[owner->get_type_code()];
        list.push_back({it->getQLong("OrderNo"), list.size(), std::move(info)});
    }
    for (auto& [code, list] : by_type) {
        std::stable_sort(list.begin(), list.end(),
                         [](const Read& a, const Read& b) { return a.order < b.order; });
        auto& menu = m_menus[code];
        for (auto& r : list)
            menu.records.push_back(std::move(r.info));
    }
    if (qType* assoc_type = engine.get_qtype("UserOperationAssoc")) {
        qCollection* assocs = assoc_type->GetQAllItemCollection();
        for (int i = 0; i < assocs->GetElementsNo(); ++i) {
            qItem* it = assocs->GetAt(i);
            const qType* owner = it ? engine.get_qtype(it->getQString("OwnerType").view()) : nullptr;
            if (!owner || it->is_deleted())
                continue;
            User_operation_assoc a;
            a.AfterOperationId = it->getQLong("AfterOperationId");
            a.Path = it->getQString("Path").str();
            a.OperationAccessCondition = it->getQString("OperationAccessCondition").str();
            a.InsertModeKey = it->getQLong("InsertModeKey");
            m_menus[owner->get_type_code()].associations.push_back(std::move(a));
        }
    }
}

User_operation_menu* UOKernel::GetTypeMenu(const qType* type) {
    if (!type)
        return nullptr;
    build_menus();
    const auto it = m_menus.find(type->get_type_code());
    return it == m_menus.end() ? nullptr : &it->second;
}

void UOKernel::collect_type_menu_operations(qItem* item, qItem* context_item, User_operation_menu& menu,
                                            std::uint32_t origin, long page, long subject,
                                            dynamic_array<User_operation_info*>& operations,
                                            Operation_id_to_item& ids, long insert_mode, long anchor_id,
                                            bool intersect) {
    std::ptrdiff_t anchor = -1;
    if (anchor_id != 0)
        for (int i = 0; i < operations.get_count(); ++i)
            if (operations[i] != nullptr && operations[i]->Id == anchor_id) {
                anchor = i;
                break;
            }
    auto& records = menu.records;
    for (std::size_t i = 0; i < records.size();) {
        User_operation_info& rec = records[i];
        Multicontext_evaluator* known = ids.look_up(rec.Id);
        const int state = rec.get_operation_state_in_current_context(item, context_item, page, subject,
                                                                     intersect, operation_context_flags);
        const int mark = (known ? 16 : 0) + (state == User_operation_info::state_admitted ? 1 : 0);
        std::size_t next = i + 1;
        if (!intersect) {
            if (mark == 1) {
                rec.origin = origin;
                if (insert_mode == 1 || anchor < 0) {
                    operations.insert_at(&rec);
                } else {
                    // Records after one anchor keep their menu order; past the end the list grows.
                    ++anchor;
                    operations.insert_at(&rec, static_cast<int>(anchor));
                }
                ids.insert(rec.Id, item);
            } else {
                next = skip_menu_subtree(menu, next, rec);
            }
        } else if (mark == 0 || mark == 1) {
            next = skip_menu_subtree(menu, next, rec);
        } else if (mark == 16) {
            next = remove_menu_subtree(menu, next, rec, operations, ids);
        } else {
            known->bind_item(item, (rec.Flags & User_operation_info::flag_multi_item) != 0);
        }
        i = next;
    }
}

void UOKernel::collect_item_operations(qItem* item, qItem* context_item, std::uint32_t origin, long page,
                                       long subject, dynamic_array<User_operation_info*>& operations,
                                       Operation_id_to_item& ids, long insert_mode, long anchor_id,
                                       bool follow_associations, bool intersect) {
    User_operation_menu* menu = item ? GetTypeMenu(item->get_type()) : nullptr;
    if (!menu)
        return;
    collect_type_menu_operations(item, context_item, *menu, origin, page, subject, operations, ids,
                                 insert_mode, anchor_id, intersect);
    if (!follow_associations)
        return;
    // The menu may be walked again below: copy the associations first.
    const auto associations = menu->associations;
    for (const auto& a : associations) {
        if (!a.OperationAccessCondition.empty() && !condition_holds(a.OperationAccessCondition, item))
            continue;
        const std::string path = normalise_association_path(a.Path);
        if (path.empty())
            continue;
        qItem* associated = evaluate_item(path, item);
        if (!associated)
            continue;
        collect_item_operations(associated, context_item, origin | User_operation_info::origin_association,
                                page, subject, operations, ids, a.InsertModeKey, a.AfterOperationId, false,
                                intersect);
    }
}

void UOKernel::CollectContextOperations(qItem* item, const std::vector<qItem*>& selection,
                                        qItem* context_item, bool context_activated, long page,
                                        dynamic_array<User_operation_info*>& operations,
                                        Operation_id_to_item& ids) {
    qItem* subject_item = !selection.empty() ? selection.front() : item;
    set_operation_context(context_item);
    long subject = User_operation_info::subject_item;
    if (!subject_item)
        subject = User_operation_info::subject_context;
    else if (subject_item == context_item)
        subject = User_operation_info::subject_context_itself;
    operations.set_size(0);
    ids.clear();
    if (subject_item && subject_item != context_item) {
        if (!selection.empty()) {
            const qType* first_type = nullptr;
            for (qItem* selected : selection) {
                if (!selected)
                    continue;
                const bool first = first_type == nullptr;
                if (!first && selected->get_type() != first_type) {
                    // Items of different types have no operations in common.
                    operations.set_size(0);
                    ids.clear();
                }
                if (first)
                    first_type = selected->get_type();
                collect_item_operations(selected, context_item, User_operation_info::origin_own, page,
                                        User_operation_info::subject_item, operations, ids, 1, 0, true,
                                        !first);
            }
        } else {
            collect_item_operations(subject_item, context_item, User_operation_info::origin_own, page,
                                    subject, operations, ids, 1, 0, true, false);
        }
        subject = User_operation_info::subject_context;
    }
    // Once the focused item is activated, its page stands for it: the context's own operations stay
    // out.
    if (context_item && !context_activated)
        collect_item_operations(context_item, context_item, User_operation_info::origin_context, page,
                                subject, operations, ids, 1, 0, true, false);
}

int UOKernel::add_item_operations(qItem* item, qItem* context_item, std::uint32_t origin, long page, int mode,
                                  TOperationArray& operations) {
    User_operation_menu* menu = item ? GetTypeMenu(item->get_type()) : nullptr;
    if (!menu)
        return 0;
    int added = 0;
    const auto& records = menu->records;
    for (std::size_t i = 0; i < records.size();) {
        const User_operation_info& rec = records[i];
        const int state = rec.get_operation_state_in_current_context(
            item, context_item, page, User_operation_info::subject_item, false, operation_context_flags);
        std::size_t next = i + 1;
        if (!operations.IsMatchingFiler(rec) || operations.HasOperation(rec.Id, item)) {
            i = next;
            continue;
        }
        if (state == User_operation_info::state_admitted || mode == mode_all_states) {
            SOperInfo info(rec, item, state);
            const_cast<User_operation_info&>(info.GetInfo()).origin = origin;
            operations.push_back(std::move(info));
            ++added;
        } else {
            // A refused header takes its group or submenu with it.
            next = skip_menu_subtree(*menu, next, rec);
        }
        i = next;
    }
    return added;
}

int UOKernel::GetUserOperations(CDocument*, qItem* explorer_item, qItem* page_item, qItem* cursor_focus_item,
                                qItem* context_menu_item, TOperationArray& operations, long page, bool,
                                int mode, qItem* extra_item, void*, void*) {
    qItem* item = context_menu_item   ? context_menu_item
                  : cursor_focus_item ? cursor_focus_item
                  : page_item         ? page_item
                  : explorer_item     ? explorer_item
                                      : extra_item;
    set_operation_context(page_item);
    int added = add_item_operations(item, page_item, User_operation_info::origin_own, page, mode, operations);
    if (page_item && page_item != item)
        added += add_item_operations(page_item, page_item, User_operation_info::origin_context, page, mode,
                                     operations);
    return added;
}

int UOKernel::ExecuteOperation(const SOperInfo& operation, int flags) {
    qItemPtr result;
    return ExecuteOperation(operation, flags, result);
}

int UOKernel::ExecuteOperation(const SOperInfo& operation, int, qItemPtr& made) {
    made = qItemPtr();
    const User_operation_info& info = operation.GetInfo();
    qItem* item = operation.GetItem();
    if (!item || item->is_deleted() || info.Expression.empty() ||
        !info.is_available(item, get_operation_context()))
        return 0;
    try {
        Qarta_vm_commander commander;
        const Value self = item_value(item);
        commander.set_value("Target", self);
        Value result;
        commander.execute_ui(result, info.Expression, self, 0, 0);
        if (result.type() == kernel::script::Vt::item)
            if (qItem* item = kernel::binding::object_item(result.object()); item && !item->is_deleted())
                made = qItemPtr(item);
        return 1;
    } catch (...) {
        return 0;
    }
}

int UOKernel::ExecuteOperation(const User_operation_info& info, const Multicontext_evaluator& evaluator) {
    int ran = 0;
    for (qItem* item : evaluator.get_items())
        ran += ExecuteOperation(SOperInfo(info, item, 0), 0);
    return ran;
}

namespace UO {
namespace {
struct Execute_context {
    TOperationArray* operations = nullptr;
    int mode = 0;
};
// Per thread: a toolbar's run belongs to the thread that shows it.
Execute_context& execute_context() {
    thread_local Execute_context context;
    return context;
}
} // namespace

void SetOperationExecuteContext(TOperationArray* operations, int mode) {
    execute_context() = {operations, mode};
}

void ClearOperationExecuteContext() {
    execute_context() = {};
}

TOperationArray* GetOperationExecuteContext() {
    return execute_context().operations;
}

int GetOperationExecuteContextMode() {
    return execute_context().mode;
}
} // namespace UO
