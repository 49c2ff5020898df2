// The user operations offered in the present situation: those of the item the user works on (or of
// every item of a multiple selection), of the context item around it and of associated items; the
// records of the adaptive-toolbar dialog ("UserOperationStatus" items); and the operation menus that
// the program's menu bar and context menus show, built from the model.
#pragma once

#include "document/COperationStatistics.h"

#include "vqkernel/operations/UOKernel.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CRureVevDoc;
class qItem;

namespace kernel::script {
class Value;
}

// Flags of build_context_operations: take the focused item when none is given.
enum : unsigned { context_ops_focused_item = 0x1, context_ops_toolbar = 0x2 };

// Fills the operations in offering order and, per id, the items each acts on. Without an item and
// with flag bit 0 or 1 the focused item (or the focus activator's selection) is taken; without a
// context item, the focus activator's context document item (what the last go-to showed, else the
// project).
void build_context_operations(CRureVevDoc* document, dynamic_array<User_operation_info*>& operations,
                              Operation_id_to_item& ids, unsigned flags, qItem* item, qItem* context_item);

// The active run-time page of the document's explorer (or the user dialog or modal sheet's page that
// is modal now): kind 0 its dialog's context number, 1 its item, 2 and 3 its width and height in
// pixels. The answer keeps the kind `value` holds (an empty value becomes a whole number, an item an
// item reference; a kind that cannot hold it raises error 50); false (value unchanged) for a question
// it cannot answer.
bool get_active_page_info(CRureVevDoc* document, int kind, kernel::script::Value& value);
// The item a script left in "g_ContextMenuContextItem"; only an item value counts.
qItem* get_context_menu_context_item(CRureVevDoc* document);
// The user operations of the whole interface state, through the kernel.
int gather_user_operations(CRureVevDoc* document, TOperationArray& operations, int mode, qItem* extra_item);

// ---- Operation status records
// One "UserOperationStatus" item for every operation offered now that is not hidden; answers how
// many were made.
int build_operation_status_items(CRureVevDoc* document);
// Writes the display modes chosen in the status items back into the statistics: StatusKey 1, 2 or
// 4; any other value is refused and that record left alone. Answers how many were applied.
int apply_operation_status_items(CRureVevDoc* document);

// ---- Operation menus
// A popup of the operations offered for an item and its context item, and what each command runs.
class Operation_menu {
public:
    // Command ids of the entries: first_command + index.
    static constexpr UINT first_command = 0xD000;
    static constexpr UINT last_command = 0xD1FF;

    // Empties the popup and fills it afresh: group headers start a new section, submenus become
    // nested popups. Answers the number of commands.
    int Fill(HMENU popup, CRureVevDoc* document, qItem* item, qItem* context_item);
    // Runs the command's operation on the items it was offered for, commits the change as one undo
    // step and counts the execution in the statistics. False for an id that is not an entry or an
    // operation that refused to run.
    bool Run(UINT id);
    bool IsCommand(UINT id) const noexcept {
        return id >= first_command && id < first_command + m_entries.size();
    }
    std::size_t GetCount() const noexcept { return m_entries.size(); }
    const User_operation_info* GetOperation(UINT id) const;
    // The item the last command run made and answered (a command that adds one), else null.
    qItem* GetLastResult() const noexcept { return m_lastResult.get(); }

private:
    struct Entry {
        User_operation_info info; // a copy: the model may be read again meanwhile
        std::vector<qItemPtr> items;
    };
    CRureVevDoc* m_pDocument = nullptr;
    std::vector<Entry> m_entries;
    std::vector<COperationStatistics::Offered> m_offered;
    qItemPtr m_lastResult;
};

// The popup "Operazioni" of the menu bar; null when the bar has none.
HMENU find_operations_popup(HMENU menu_bar);
// Adds "Operazioni" to the menu bar unless it is there; answers the popup.
HMENU add_operations_popup(HMENU menu_bar);
// The one menu of the program's frame and views.
Operation_menu& program_operation_menu();
