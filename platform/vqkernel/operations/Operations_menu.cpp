#include "vqkernel/operations/Operations_menu.h"

#include "vqkernel/operations/UOKernel.h"
#include "vqkernel/qItem.h"

#include "vqcore/dynamic_array.h"
#include "win32/win32_menus.h"

#include <climits>
#include <utility>

void Operations_menu::Clear() {
    m_operations.clear();
    m_targets.clear();
}

bool Operations_menu::Fill(qItem* item, HMENU menu) {
    Clear();
    if (menu == nullptr || item == nullptr || item->is_deleted())
        return false;
    dynamic_array<User_operation_info*> found;
    UOKernel::instance().CollectContextOperations(item, {}, nullptr, false, 0, found, m_targets);
    const int before = ::GetMenuItemCount(menu);
    // The popups open at each level: a submenu takes the deeper entries that follow it.
    struct Open_popup {
        HMENU menu;
        int level;
    };
    std::vector<Open_popup> open{{menu, INT_MIN}};
    for (const User_operation_info* op : found) {
        while (open.size() > 1 && op->level <= open.back().level)
            open.pop_back();
        HMENU into = open.back().menu;
        if (op->is_group_header()) {
            // A group starts a section; the menu tidies separators at its ends and in pairs, and drops
            // submenus left empty.
            ::AppendMenuA(into, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        if (op->is_submenu()) {
            HMENU sub = ::CreatePopupMenu();
            ::AppendMenuA(into, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), op->Caption.c_str());
            open.push_back({sub, op->level});
            continue;
        }
        const Multicontext_evaluator* target = m_targets.look_up(op->Id);
        if (target == nullptr || m_operations.size() >= max_commands ||
            !op->is_available(target->item ? target->item.get() : item, nullptr))
            continue;
        ::AppendMenuA(into, MF_STRING, first_command + static_cast<UINT>(m_operations.size()),
                      op->Caption.c_str());
        m_operations.push_back(*op);
    }
    if (m_operations.empty()) {
        while (::GetMenuItemCount(menu) > before)
            ::DeleteMenu(menu, static_cast<UINT>(before), MF_BYPOSITION);
        return false;
    }
    return true;
}

int Operations_menu::Request(qItem* item, unsigned long code, long id, HMENU menu) {
    const unsigned long request = code & ~1ul;
    if (request == request_fill)
        return id != 1 || Fill(item, menu) ? 1 : 0;
    if (request == request_command)
        return Run(id) ? 1 : 0;
    return 0;
}

bool Operations_menu::IsCommand(long id) const noexcept {
    const long index = id - static_cast<long>(first_command);
    return index >= 0 && index < static_cast<long>(m_operations.size());
}

bool Operations_menu::Run(long id) {
    if (!IsCommand(id))
        return false;
    const User_operation_info operation = m_operations[static_cast<std::size_t>(id - first_command)];
    Multicontext_evaluator* found = m_targets.look_up(operation.Id);
    if (found == nullptr)
        return false;
    Multicontext_evaluator target = std::move(*found);
    Clear();
    return UOKernel::instance().ExecuteOperation(operation, target) != 0;
}
