#include "shell/Entity_sheet_page_creator.h"

#include "document/CRureVevDoc.h"
#include "forms/CEntityModalSheet.h"
#include "shell/CEntityPropertySheet.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"
#include "vqkernel/ui_storage.h"

CVQPage* Entity_sheet_page_creator::CreatePage(std::uint64_t nPageId, CString& caption) {
    User_page_info info;
    if (m_pDocument == nullptr || !GetUserPageInfo(nPageId, info))
        return nullptr;
    const std::string name = static_cast<LPCTSTR>(info.name);
    for (const CPageTemplate& t : CUIStorage::instance().GetPageTemplates()) {
        if (t.name != name)
            continue;
        qItem* item = ItemFor(t);
        if (item == nullptr || CUIStorage::instance().GetDialogDef(t.dialog_id) == nullptr)
            return nullptr;
        caption = info.caption;
        return new CEntitySheetPage(t, item, m_pDocument);
    }
    return nullptr;
}

qItem* Entity_sheet_page_creator::ItemFor(const CPageTemplate& pageTemplate) const {
    qItem* project = m_pDocument != nullptr ? m_pDocument->GetProjectItem() : nullptr;
    if (project == nullptr)
        return nullptr;
    if (pageTemplate.type_name.empty())
        return project;
    const qType* type = project->get_type();
    return type != nullptr && type->GetName() == pageTemplate.type_name ? project : nullptr;
}
