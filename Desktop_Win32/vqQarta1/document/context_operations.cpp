#include "document/context_operations.h"

#include "document/CRureVevDoc.h"
#include "document/Document_host.h"
#include "document/focus_items.h"
#include "document/uiFocus_activator.h"

#include "mfc/afx_frame.h"
#include "vqcore/vq_exception.h"
#include "vqkernel/fit_binding.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/ports/Doc_item.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_value.h"
#include "vqkernel/ui_storage.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

using kernel::script::Value;
using kernel::script::Vt;

constexpr const char* operations_popup_caption = "&Operazioni";
constexpr const char* no_operations_caption = "(nessuna operazione)";

qItem* as_item(h_target* object) {
    if (auto* item = dynamic_cast<qItem*>(object))
        return item->is_deleted() ? nullptr : item;
    auto* doc_item = dynamic_cast<Doc_item*>(object);
    return doc_item != nullptr ? doc_item->GetQItem() : nullptr;
}

// The focused object, or the focus record's while its activation is still due.
qItem* focused_item() {
    if (qItem* item = as_item(focus_activator.focused_object()))
        return item;
    return as_item(focus_activator.focus_record().object.get());
}

// The answer written in the kind the value already holds: an empty value becomes a whole number; a
// value of a kind that cannot hold the answer (a text, say) is a conversion error, 50, and stays.
void put_answer(Value& value, long answer) {
    switch (value.type()) {
    case Vt::empty:
    case Vt::null:
    case Vt::long_:
        value = Value::from_long(static_cast<std::int32_t>(answer));
        return;
    case Vt::number:
        value = Value::from_number(static_cast<double>(answer));
        return;
    case Vt::boolean:
        value = Value::from_bool(answer != 0);
        return;
    case Vt::date:
        value = Value::from_date(answer);
        return;
    default:
        throw vq_exception(50, std::string("a page answer cannot be held by a value of type ") +
                                   kernel::script::type_name(value.type()));
    }
}

void put_answer(Value& value, qItem* answer) {
    if (value.type() != Vt::empty && value.type() != Vt::null && value.type() != Vt::item)
        throw vq_exception(50, std::string("an item cannot be held by a value of type ") +
                                   kernel::script::type_name(value.type()));
    value = Value::from_object(kernel::binding::item_object(answer));
}

Document_host::Explorer_page explorer_page_of(CRureVevDoc* document) {
    Document_host* host = Document_host::get();
    CView* view = document != nullptr ? document->GetDocumentView() : nullptr;
    return host != nullptr && view != nullptr ? host->explorer_page(view) : Document_host::Explorer_page{};
}

} // namespace

void build_context_operations(CRureVevDoc* document, dynamic_array<User_operation_info*>& operations,
                              Operation_id_to_item& ids, unsigned flags, qItem* item, qItem* context_item) {
    const bool given = item != nullptr;
    if (!given && (flags & (context_ops_focused_item | context_ops_toolbar)) != 0)
        item = focused_item();
    // The context: the document item the focus activator holds as the one the user works in.
    if (context_item == nullptr)
        context_item = as_item(focus_activator.context_doc_item());
    // Each item as its most derived type in the calling thread.
    qThread* thread = document != nullptr ? document->GetCallingThread() : nullptr;
    const auto most_derived = [thread](qItem* of) -> qItem* {
        return of != nullptr ? of->as_type(of->end_type(thread), thread) : nullptr;
    };
    item = most_derived(item);
    context_item = most_derived(context_item);
    // A multiple selection: the focused item and the others the selection set holds.
    std::vector<qItem*> selection;
    if (!given && item != nullptr && item != context_item)
        if (iSelection_set* set = focus_activator.selection_set())
            for (const Selected_item& s : set->items())
                if (qItem* selected = as_item(s.object.get());
                    selected != nullptr &&
                    std::find(selection.begin(), selection.end(), selected) == selection.end()) {
                    if (selection.empty() && selected != item)
                        selection.push_back(item);
                    if (selected != item)
                        selection.push_back(selected);
                }
    Value page;
    const long page_number = get_active_page_info(document, 0, page) ? kernel::script::to_long(page) : 0;
    UOKernel::instance().CollectContextOperations(
        item, selection, context_item, focus_activator.is_activated(), page_number, operations, ids);
}

bool get_active_page_info(CRureVevDoc* document, int kind, Value& value) {
    if (document == nullptr || document->GetDocumentView() == nullptr)
        return false;
    // A modal user dialog, or the page in front of a modal sheet, comes before the explorer's page.
    Document_host* host = Document_host::get();
    Document_host::Explorer_page page = host != nullptr ? host->modal_page() : Document_host::Explorer_page{};
    if (!page.shown)
        page = explorer_page_of(document);
    // Only a run-time page (or a user dialog) answers: an explorer page of another kind does not.
    if (!page.shown || !page.run_time)
        return false;
    switch (kind) {
    case 1: {
        qItem* item = as_item(page.server);
        if (item == nullptr)
            return false;
        put_answer(value, item);
        return true;
    }
    case 2:
    case 3: {
        // The client area of the page itself (or of the dialog), not of the explorer around it.
        RECT r{};
        if (page.window == nullptr || !::GetClientRect(page.window, &r))
            return false;
        put_answer(value, static_cast<long>(kind == 2 ? r.right - r.left : r.bottom - r.top));
        return true;
    }
    case 0: {
        // The context number of the page's dialog definition.
        const CDialogDef* def =
            page.dialog_id != 0 ? document->getUIStorage().GetDialogDef(page.dialog_id) : nullptr;
        if (def == nullptr)
            return false;
        put_answer(value, static_cast<long>(def->context_number));
        return true;
    }
    default:
        return false;
    }
}

qItem* get_context_menu_context_item(CRureVevDoc* document) {
    Qvm_interpreter* vm = document != nullptr ? document->GetBasicInterpreter() : nullptr;
    if (vm == nullptr)
        return nullptr;
    // Only an item value names an item: a number is never taken for one.
    const Value v = vm->GetValue("g_ContextMenuContextItem");
    if (v.type() != Vt::item)
        return nullptr;
    qItem* item = kernel::binding::object_item(v.object());
    return item != nullptr && !item->is_deleted() ? item : nullptr;
}

int gather_user_operations(CRureVevDoc* document, TOperationArray& operations, int mode, qItem* extra_item) {
    Value page;
    const long page_number = get_active_page_info(document, 0, page) ? kernel::script::to_long(page) : 0;
    // The item the property explorer of the document's window shows.
    CFitServer* explorer = document != nullptr ? document->GetExplorerDataServer() : nullptr;
    qItem* explorer_item = explorer != nullptr ? explorer->GetServerItem() : nullptr;
    if (explorer_item != nullptr && explorer_item->is_deleted())
        explorer_item = nullptr;
    qItem* page_item = get_active_page_item(document);
    qItem* cursor_item = get_cursor_focus_item(document);
    return UOKernel::instance().GetUserOperations(
        document, explorer_item, page_item, cursor_item, get_context_menu_context_item(document), operations,
        page_number, page_number < 0, mode, extra_item, nullptr, nullptr);
}

// ---------------------------------------------------------------------------------------------------

namespace {

// The scripts that give an offered operation's state, caption and icon run on its model item; the
// item the operation would act on reaches them as the bound variable Target, never as text.
constexpr const char* status_state_script =
    "if Target= null then CS_HIDDEN else self.EvalState(Target) end if";
constexpr const char* status_caption_script = "self.GetDisplayString4Item(Target)";
constexpr const char* status_icon_expr_script = "self.IconExpr";
constexpr const char* status_icon_key_script = "self.GetIconKey4Item (Target)";
constexpr const char* status_fixed_icon_script = "self.GetContextOperationIcon()";

// A failing script answers an empty value, which counts as 0 or an empty text.
Value evaluate_status_script(qItem* model, qItem* target, const char* text, int flags = 0x20) {
    try {
        Qarta_vm_commander commander;
        // The calling script's own Target is put back afterwards.
        Value* slot = commander.get_variable_ptr("Target");
        const Value previous = slot != nullptr ? *slot : Value();
        Value result;
        try {
            commander.set_value("Target", target != nullptr
                                              ? Value::from_object(kernel::binding::item_object(target))
                                              : Value::null());
            result = commander.evaluate(text, Value::from_object(kernel::binding::item_object(model)), flags);
        } catch (...) {
            result = Value();
        }
        if (slot != nullptr)
            *slot = previous;
        return result.is_invalid() ? Value() : result;
    } catch (...) {
        return Value();
    }
}

long status_long(const Value& v) {
    if (v.type() == Vt::text)
        return std::atol(v.raw_text().c_str());
    try {
        return kernel::script::to_long(v);
    } catch (...) {
        return 0;
    }
}

std::string status_text(const Value& v) {
    try {
        return v.type() == Vt::null ? std::string() : kernel::script::to_text(v);
    } catch (...) {
        return {};
    }
}

qItem* model_item_of(const User_operation_info& info) {
    qItem* item = qEngine_resources::instance().get_qitem(static_cast<std::uint32_t>(info.model_item >> 32),
                                                          static_cast<std::uint32_t>(info.model_item));
    return item != nullptr && !item->is_deleted() ? item : nullptr;
}

bool add_operation_status_item(CRureVevDoc* document, qType* status_type, qItem* model, const SOperInfo& op) {
    qItem* target = op.GetItem();
    if (status_long(evaluate_status_script(model, target, status_state_script)) ==
        User_operation_info::state_hidden)
        return false;
    const std::string caption = status_text(evaluate_status_script(model, target, status_caption_script));
    const bool has_icon_expr =
        !status_text(evaluate_status_script(model, target, status_icon_expr_script, 0x10)).empty();
    const long icon = status_long(evaluate_status_script(
        model, target, has_icon_expr ? status_icon_key_script : status_fixed_icon_script));
    SOperationStat stat;
    document->GetOperationStatistics().GetOperationStat(op.GetOperationId(), stat);
    qItem* status = qEngine_resources::instance().create_item(document->GetCallingThread(), status_type);
    if (status == nullptr)
        return false;
    status->setQLong("OperationId", op.GetOperationId());
    // The caption as the user reads it; quoting is for script text only.
    status->setQString("Caption", vq_string(caption.c_str()));
    status->setQLong("IconKey", icon);
    status->setQLong("StatusKey", stat.state & SOperationStat::mode_mask);
    status->setQLong("UpperOperationId", model->getQLong("UpperOperationId"));
    return true;
}

} // namespace

int build_operation_status_items(CRureVevDoc* document) {
    qType* status_type = qEngine_resources::instance().get_qtype("UserOperationStatus");
    if (document == nullptr || status_type == nullptr)
        return 0;
    TOperationArray operations;
    gather_user_operations(document, operations, UOKernel::mode_status_records, nullptr);
    int made = 0;
    bool group_hidden = false;
    for (const SOperInfo& op : operations) {
        qItem* model = model_item_of(op.GetInfo());
        if (model == nullptr) {
            group_hidden = false;
            continue;
        }
        // A header's own state decides for its whole group; it gets no record of its own.
        if (op.GetInfo().is_group_header()) {
            group_hidden = status_long(evaluate_status_script(model, op.GetItem(), status_state_script)) ==
                           User_operation_info::state_hidden;
            continue;
        }
        if (!group_hidden && add_operation_status_item(document, status_type, model, op))
            ++made;
    }
    return made;
}

int apply_operation_status_items(CRureVevDoc* document) {
    qType* status_type = qEngine_resources::instance().get_qtype("UserOperationStatus");
    qCollection* all = status_type != nullptr ? status_type->GetQAllItemCollection() : nullptr;
    if (document == nullptr || all == nullptr)
        return 0;
    COperationStatistics& statistics = document->GetOperationStatistics();
    int applied = 0;
    for (int i = 0; i < all->GetElementsNo(); ++i) {
        qItem* status = all->GetAt(i);
        if (status == nullptr || status->is_deleted())
            continue;
        const long mode = status->getQLong("StatusKey");
        // Only a display mode: the promoted and expired bits are the statistics' own.
        if (mode != SOperationStat::mode_always_shown && mode != SOperationStat::mode_always_hidden &&
            mode != SOperationStat::mode_adaptive)
            continue;
        const long id = status->getQLong("OperationId");
        SOperationStat stat;
        statistics.GetOperationStat(id, stat);
        stat.state = (stat.state & ~SOperationStat::mode_mask) | static_cast<std::int32_t>(mode);
        statistics.PutOperationStat(id, stat);
        ++applied;
    }
    return applied;
}

// ---------------------------------------------------------------------------------------------------

const User_operation_info* Operation_menu::GetOperation(UINT id) const {
    return IsCommand(id) ? &m_entries[id - first_command].info : nullptr;
}

int Operation_menu::Fill(HMENU popup, CRureVevDoc* document, qItem* item, qItem* context_item) {
    while (::GetMenuItemCount(popup) > 0)
        ::DeleteMenu(popup, 0, MF_BYPOSITION);
    m_pDocument = document;
    m_entries.clear();
    m_offered.clear();

    dynamic_array<User_operation_info*> operations;
    Operation_id_to_item ids;
    build_context_operations(document, operations, ids, context_ops_focused_item, item, context_item);

    struct Open_popup {
        HMENU menu;
        int level;
    };
    std::vector<Open_popup> open{{popup, INT_MIN}};
    std::uint32_t origin = 0;
    const std::size_t capacity = last_command - first_command + 1;
    for (const User_operation_info* op : operations) {
        if (op == nullptr)
            continue;
        while (open.size() > 1 && op->level <= open.back().level)
            open.pop_back();
        HMENU target = open.back().menu;
        const bool starts_section = op->is_group_header() || (origin != 0 && op->origin != origin);
        origin = op->origin;
        if (starts_section && ::GetMenuItemCount(target) > 0) {
            const int last = ::GetMenuItemCount(target) - 1;
            if ((::GetMenuState(target, static_cast<UINT>(last), MF_BYPOSITION) & MF_SEPARATOR) == 0)
                ::AppendMenuA(target, MF_SEPARATOR, 0, nullptr);
        }
        if (op->is_group_header())
            continue;
        if (op->is_submenu()) {
            HMENU sub = ::CreatePopupMenu();
            ::AppendMenuA(target, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), op->Caption.c_str());
            open.push_back({sub, op->level});
            continue;
        }
        if (m_entries.size() >= capacity)
            break;
        Entry entry{*op, {}};
        if (const Multicontext_evaluator* evaluator = ids.look_up(op->Id))
            for (qItem* bound : evaluator->get_items())
                entry.items.emplace_back(bound);
        if (entry.items.empty())
            continue;
        const std::uint32_t owner = entry.items.front()->get_type_code();
        m_offered.push_back({op->Id, owner, 0});
        ::AppendMenuA(target, MF_STRING, first_command + static_cast<UINT>(m_entries.size()),
                      op->Caption.c_str());
        m_entries.push_back(std::move(entry));
    }
    if (m_entries.empty() && ::GetMenuItemCount(popup) == 0)
        ::AppendMenuA(popup, MF_STRING | MF_GRAYED, 0, no_operations_caption);
    return static_cast<int>(m_entries.size());
}

bool Operation_menu::Run(UINT id) {
    if (!IsCommand(id))
        return false;
    // A copy: the operation's script may lead to the menu being filled again.
    const Entry entry = m_entries[id - first_command];
    const std::vector<COperationStatistics::Offered> offered = m_offered;
    int ran = 0;
    m_lastResult = qItemPtr();
    for (const qItemPtr& item : entry.items) {
        qItemPtr made;
        ran += UOKernel::instance().ExecuteOperation(SOperInfo(entry.info, item.get(), 0), 0, made);
        if (made && !m_lastResult)
            m_lastResult = made;
    }
    if (ran == 0)
        return false;
    if (m_pDocument != nullptr) {
        if (qThread* thread = m_pDocument->GetCallingThread();
            thread != nullptr && thread->has_open_transaction())
            thread->commit_transaction(0, 0, 0);
        COperationStatistics& statistics = m_pDocument->GetOperationStatistics();
        statistics.SetLastOfferedOperations(offered);
        statistics.OnOperationExecuted(entry.info.Id);
        m_pDocument->UpdateAllViews(nullptr);
    }
    return true;
}

HMENU find_operations_popup(HMENU menu_bar) {
    if (menu_bar == nullptr)
        return nullptr;
    const int count = ::GetMenuItemCount(menu_bar);
    for (int i = 0; i < count; ++i) {
        char text[64] = {};
        ::GetMenuStringA(menu_bar, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        if (std::strcmp(text, operations_popup_caption) == 0)
            return ::GetSubMenu(menu_bar, i);
    }
    return nullptr;
}

HMENU add_operations_popup(HMENU menu_bar) {
    if (menu_bar == nullptr)
        return nullptr;
    if (HMENU found = find_operations_popup(menu_bar))
        return found;
    HMENU popup = ::CreatePopupMenu();
    ::AppendMenuA(menu_bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), operations_popup_caption);
    return popup;
}

Operation_menu& program_operation_menu() {
    // Never destroyed: the items it holds must not be released after the kernel has gone at exit.
    static auto* menu = new Operation_menu;
    return *menu;
}
