#include "sheet_view/Sheet_operation_context.h"

#include "sheet_view/Frame_update_batch.h"
#include "sheet_view/Spreadsheet_frame.h"

#include "document/Document_host.h"
#include "document/context_operations.h"
#include "presentation/Presentation_contract.h"
#include "sheet_presenter/Data_set_spreadsheet_presenter.h"

#include "vqkernel/dataset/tree_data_item.h"
#include "vqkernel/operations/User_operation_info.h"

#include <memory>

Sheet_operation_context::Sheet_operation_context(Spreadsheet_frame& frame)
    : m_frame(frame), m_presenter(frame.table_presenter()), m_sourceType(frame.get_source_type()) {
    if (m_presenter != nullptr) {
        m_sheet = m_presenter->sheet();
        m_contract = m_presenter->contract();
    }
    if (m_contract != nullptr)
        m_dataSet = m_contract->peek_cached_data_set();
    if (const tIndex_entry* selected = frame.get_selected_entry())
        if (const auto* entry = selected->get<Tree_data_item>())
            m_treeLevel = entry->level;
}

namespace {

// The menu's own record of the operation, else its record of the same operation of the model; 0: none.
UINT find_offered(const Operation_menu& menu, const User_operation_info& operation) {
    UINT id = 0;
    for (UINT i = Operation_menu::first_command; i < Operation_menu::first_command + menu.GetCount(); ++i) {
        const User_operation_info* offered = menu.GetOperation(i);
        if (offered == &operation)
            return i;
        if (id == 0 && offered != nullptr && offered->Id == operation.Id &&
            offered->model_item == operation.model_item)
            id = i;
    }
    return id;
}

} // namespace

bool Sheet_operation_context::run_user_operation(const User_operation_info& operation, int) {
    std::unique_ptr<Operation_menu>& menu = m_frame.m_item_commands;
    UINT id = menu ? find_offered(*menu, operation) : 0;
    if (id == 0) {
        // Chosen from another menu (the program's own): it runs as the sheet's item menu offers it for
        // the selected row's item, within the sheet's context.
        qItem* item = m_frame.get_selected_item();
        CRureVevDoc* document =
            Document_host::get() != nullptr ? Document_host::get()->first_project_document() : nullptr;
        if (item == nullptr || document == nullptr)
            return false;
        if (!menu)
            menu = std::make_unique<Operation_menu>();
        HMENU popup = ::CreatePopupMenu();
        (void)menu->Fill(popup, document, item,
                         m_presenter != nullptr ? m_presenter->operation_context() : nullptr);
        ::DestroyMenu(popup);
        id = find_offered(*menu, operation);
    }
    if (id == 0 || !menu->Run(id))
        return false;
    // An item the operation made shows at once where the sheet places it.
    const Spreadsheet_frame::Created_item_placer placer = Spreadsheet_frame::get_created_item_placer();
    if (qItem* made = menu->GetLastResult();
        made != nullptr && m_presenter != nullptr && placer != nullptr && placer(*m_presenter, made))
        m_frame.post_update(Frame_update_batch::code_repaint);
    return true;
}
