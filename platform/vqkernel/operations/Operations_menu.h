// A context menu of the user operations the model offers for one kernel item: filled as commands from
// `first_command` (group headers become separators, submenus popups), and the command chosen from it
// run on what the operation acts on.
#pragma once

#include "vqkernel/operations/Operation_id_to_item.h"
#include "vqkernel/operations/User_operation_info.h"

#include "win32/win32_types.h"

#include <cstdint>
#include <vector>

class qItem;

// The record a menu request points to: its second word is the menu the entries are appended to.
struct Menu_request_record {
    std::uint32_t flags = 0;
    HMENU menu = nullptr;
};

class Operations_menu {
public:
    static constexpr UINT first_command = 0xD000;
    static constexpr UINT max_commands = 0x200;
    // The kernel's menu requests (the low bit of a code is ignored).
    enum : unsigned long { request_fill = 0xB0000000, request_command = 0xC0000000 };

    // A menu request for the item: a fill with id 1 appends its operations (1 when it offered any; other
    // ids do nothing and answer 1), a command runs one (1 when it ran); 0 for any other code.
    int Request(qItem* item, unsigned long code, long id, HMENU menu);

    // Appends the operations offered for the item that are available there; false, with the menu as it
    // was, when none is (or there is no menu or no live item).
    bool Fill(qItem* item, HMENU menu);
    // Whether the id is a command the last filling offered.
    bool IsCommand(long id) const noexcept;
    // Runs the operation of a command the last filling offered; false for any other id. The offer is
    // forgotten first: the operation may remove the item, and whoever holds this menu with it.
    bool Run(long id);
    void Clear();

private:
    std::vector<User_operation_info> m_operations;
    Operation_id_to_item m_targets;
};
