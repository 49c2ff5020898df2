// User operations: the commands the model defines for the items of a script type ("UserOperation"
// items of the repository), kept per type as a flat menu in menu order, and the state of one in the
// present context.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class qItem;

struct User_operation_info {
    enum : long { kind_group = 0, kind_submenu = 30 };
    enum : std::uint32_t { flag_always_shown = 0x200, flag_multi_item = 0x800 };
    enum : std::uint32_t { origin_own = 1, origin_context = 2, origin_association = 4 };
    // Subject codes of a state evaluation.
    enum : long { subject_item = 1, subject_context = 0x100, subject_context_itself = 0x101 };
    // States: 0 admitted; the others refuse.
    enum : int { state_admitted = 0, state_disabled = 1, state_hidden = 2 };

    long Id = 0;
    long Kind = 1;
    std::string Caption;
    std::string Expression;
    std::string SourceExpression;
    std::string PreCondition;
    std::string IconExpr;
    std::string StateExpression;
    std::int16_t level = 0;
    std::uint8_t visibility_bits = 0; // bit 0: the lowest bit of VisibilityMask
    std::uint32_t VisibilityMask = 0;
    std::uint32_t origin = 0;
    long IconKey = 0;
    std::uint32_t Flags = 0;
    std::uint64_t model_item = 0; // id of the "UserOperation" item it was read from

    bool is_group_header() const noexcept { return Kind == kind_group; }
    bool is_submenu() const noexcept { return Kind == kind_submenu; }

    // 0 admits the operation for `item`: the context flags' bits 16-26 must meet the visibility mask
    // (when any is set), the precondition must hold and the state expression must answer 0. Both
    // scripts run with "self" and "Target" the item and "ContextItem" the context item; a script
    // error refuses.
    int get_operation_state_in_current_context(qItem* item, qItem* context_item, long page, long subject,
                                               bool intersect, std::uint32_t context_flags) const;
    bool is_available(qItem* item, qItem* context_item) const;
};

struct User_operation_assoc {
    long AfterOperationId = 0;
    std::string Path; // yields the associated item from the item
    std::string OperationAccessCondition;
    long InsertModeKey = 1; // 1 append, else insert after AfterOperationId
};

// A type's operations in menu order, and its associations.
struct User_operation_menu {
    std::vector<User_operation_info> records;
    std::vector<User_operation_assoc> associations;
};

// The context flags every state evaluation receives; changed only inside guards.
extern std::uint32_t operation_context_flags;

// Sets, for its lifetime, the context-flag bit (n + 15) mod 32 when that lies in bits 16 to 26.
class Operation_context_flags_guard {
public:
    explicit Operation_context_flags_guard(int n) noexcept;
    ~Operation_context_flags_guard();
    Operation_context_flags_guard(const Operation_context_flags_guard&) = delete;
    Operation_context_flags_guard& operator=(const Operation_context_flags_guard&) = delete;

private:
    std::uint32_t m_saved;
};

// The context item of the operations being collected (held by id: it may go away meanwhile).
void set_operation_context(qItem* context_item);
qItem* get_operation_context();
