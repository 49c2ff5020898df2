#include "shell/Entity_sheet_page_holder.h"

#include "document/CRureVevDoc.h"
#include "forms/CEntityModalSheet.h"
#include "forms/Page_collection.h"
#include "shell/CEntityPropertySheet.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"
#include "vqkernel/ui_storage.h"

CVQSuperDoc* Entity_sheet_page_holder::GetPageDocument() const {
    return m_pDocument;
}

bool Entity_sheet_page_holder::GetPageInstance(std::uint64_t nPageId, Dynamic_page_definition& out) const {
    User_page_info info;
    if (m_pDocument == nullptr || !GetUserPageInfo(nPageId, info))
        return false;
    const std::string name = static_cast<LPCTSTR>(info.name);
    for (const CPageTemplate& t : CUIStorage::instance().GetPageTemplates()) {
        if (t.name != name)
            continue;
        qItem* item = ItemFor(t);
        if (item == nullptr || CUIStorage::instance().GetDialogDef(t.dialog_id) == nullptr)
            return false;
        out = Dynamic_page_definition{};
        out.page = t;
        out.item = item;
        out.undocked_mark = false;
        out.docked_mark = true;
        return true;
    }
    return false;
}

qItem* Entity_sheet_page_holder::ItemFor(const CPageTemplate& pageTemplate) const {
    qItem* project = m_pDocument != nullptr ? m_pDocument->GetProjectItem() : nullptr;
    if (project == nullptr)
        return nullptr;
    // The project's page collection: its own pages and those other items lend it, each request naming
    // its page by the dialog and the item the page shows.
    CPagesSet set;
    m_pDocument->FillPagesSet(project, set);
    for (int i = 0; i < set.GetCount(); ++i) {
        const SPageRequestInfo& r = *set.GetPtrAt(i);
        if (r.item == nullptr || r.id == static_cast<std::uint64_t>(-1) ||
            PageIdentifier2PageId(r.id) != pageTemplate.dialog_id)
            continue;
        const qType* type = r.item->get_type();
        if (pageTemplate.type_name.empty() || (type != nullptr && type->GetName() == pageTemplate.type_name))
            return r.item;
    }
    return nullptr;
}
