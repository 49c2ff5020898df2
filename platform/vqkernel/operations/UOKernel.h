// The kernel's user operations: each type's operation menu read from the model's "UserOperation"
// (and "UserOperationAssoc") items, the operations offered for an item, a selection and a context
// item, and their execution.
#pragma once

#include "vqkernel/operations/Operation_id_to_item.h"
#include "vqkernel/operations/User_operation_info.h"
#include "vqkernel/qItem.h"

#include "vqcore/dynamic_array.h"
#include "vqcore/vq_string.h"

#include <cstdint>
#include <map>
#include <vector>

class CDocument;
class qType;

// One operation offered for one item, with its state there.
class SOperInfo {
public:
    SOperInfo(const User_operation_info& info, qItem* item, int state);

    long GetOperationId() const noexcept { return m_info.Id; }
    const std::string& GetCaption() const noexcept { return m_info.Caption; }
    // The display text of the item the operation acts on.
    vq_string getGetItemStr() const;
    int getState() const noexcept { return m_state; }
    bool IsAvailable() const noexcept { return m_state == User_operation_info::state_admitted; }
    qItem* GetItem() const noexcept { return m_item.get(); }
    const User_operation_info& GetInfo() const noexcept { return m_info; }

private:
    User_operation_info m_info; // a copy: the array outlives a rebuild of the menus
    qItemPtr m_item;
    int m_state;
};

class TOperationArray : public std::vector<SOperInfo> {
public:
    bool HasOperation(long id, const qItem* item) const;
    // Only operations sharing a bit with the filter match it; 0 matches all.
    void SetFilter(std::uint32_t flags) noexcept { m_filter = flags; }
    bool IsMatchingFiler(const User_operation_info& info) const noexcept {
        return m_filter == 0 || (info.Flags & m_filter) != 0;
    }

private:
    std::uint32_t m_filter = 0;
};

class UOKernel {
public:
    // GetUserOperations modes: only admitted operations, or every operation with its state; the
    // status records of adaptive toolbars ask for the admitted ones.
    enum : int { mode_admitted = 0, mode_all_states = 1, mode_status_records = 4 };

    static UOKernel& instance();

    // The type's menu, read from the model on first use; null when the type has no operations. The
    // records stay where they are until InvalidateMenus (the model was reloaded).
    User_operation_menu* GetTypeMenu(const qType* type);
    // The type's menu for a builder outside the kernel to fill, made empty when the type has none; it
    // stays until the menus are read again from the model.
    User_operation_menu& GetOrMakeTypeMenu(const qType* type);
    void InvalidateMenus();

    // The operations offered for `item` (or, when `selection` is not empty, for every item of it
    // together: a selection of items of different types offers none) and then for the context item;
    // once the focused item is activated, none of the context's own. Fills the records in offering order and,
    // per id, what they act on.
    void CollectContextOperations(qItem* item, const std::vector<qItem*>& selection, qItem* context_item,
                                  bool context_activated, long page,
                                  dynamic_array<User_operation_info*>& operations, Operation_id_to_item& ids);

    // The operations of the item the user works on: the context-menu item, else the cursor-focus
    // item, else the page's item, else the explorer's item, else the extra item; then those of the page
    // item when that is another one. Answers the number of entries added.
    int GetUserOperations(CDocument* document, qItem* explorer_item, qItem* page_item,
                          qItem* cursor_focus_item, qItem* context_menu_item, TOperationArray& operations,
                          long page, bool negative, int mode, qItem* extra_item, void* reserved1,
                          void* reserved2);

    // Runs the operation's script on its item (Target and self), after checking its state again.
    // 1 when it ran, 0 when it was refused or failed.
    int ExecuteOperation(const SOperInfo& operation, int flags = 0);
    // The same; when the script's result is an item (a command that makes one answers it), `result`
    // names it, else it is cleared.
    int ExecuteOperation(const SOperInfo& operation, int flags, qItemPtr& result);
    // Runs the operation on every item an evaluator binds.
    int ExecuteOperation(const User_operation_info& info, const Multicontext_evaluator& evaluator);

private:
    UOKernel() = default;
    void build_menus();
    void collect_item_operations(qItem* item, qItem* context_item, std::uint32_t origin, long page,
                                 long subject, dynamic_array<User_operation_info*>& operations,
                                 Operation_id_to_item& ids, long insert_mode, long anchor_id,
                                 bool follow_associations, bool intersect);
    void collect_type_menu_operations(qItem* item, qItem* context_item, User_operation_menu& menu,
                                      std::uint32_t origin, long page, long subject,
                                      dynamic_array<User_operation_info*>& operations,
                                      Operation_id_to_item& ids, long insert_mode, long anchor_id,
                                      bool intersect);
    int add_item_operations(qItem* item, qItem* context_item, std::uint32_t origin, long page, int mode,
                            TOperationArray& operations);

    bool m_built = false;
    std::uint64_t m_generation = 0; // the model's, when the menus were read
    int m_operation_count = 0;
    std::map<std::uint32_t, User_operation_menu> m_menus; // by type code
};

// The operations an execution runs among: a toolbar sets its array (with a mode word) around the run
// of one of its operations, so that what runs can see what was offered beside it.
namespace UO {
void SetOperationExecuteContext(TOperationArray* operations, int mode);
void ClearOperationExecuteContext();
// Null outside an execution.
TOperationArray* GetOperationExecuteContext();
int GetOperationExecuteContextMode();
} // namespace UO

// The operation record of a model "UserOperation" item; an empty record for none.
User_operation_info read_operation_record(qItem* item);

// What an association path is evaluated as: a path that starts with a name other than "self" gets
// "self." in front; a path without any name yields nothing (empty).
std::string normalise_association_path(const std::string& path);
