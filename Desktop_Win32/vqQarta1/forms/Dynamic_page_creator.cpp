#include "forms/Dynamic_page_creator.h"

#include "forms/CEntityModalSheet.h"

bool DynamicPageWanted(const Dynamic_page_definition& definition, unsigned flags, bool restricted,
                       std::int32_t pages_set) {
    if (restricted)
        return definition.pages_set == pages_set;
    if (flags & page_creator_docked)
        return definition.permanent || definition.docked_mark;
    return definition.undocked_mark || !definition.docked_mark;
}

CVQPage* CreateDynamicPage(std::uint64_t identifier, CString& title, const void*, CFitDlgTabCtrl* owner,
                           unsigned flags) {
    auto* holder = owner != nullptr ? dynamic_cast<Dynamic_page_holder*>(owner->GetUIHolder()) : nullptr;
    if (holder == nullptr)
        return nullptr;
    Dynamic_page_definition definition;
    if (!holder->GetPageInstance(identifier, definition))
        return nullptr;
    // A tab control of a pages set restricted to one group takes the pages of that group alone.
    const auto* sheet_tabs = dynamic_cast<const CEntityModalSheet::CEntitySheetTabCtrl*>(owner);
    const CPagesSet* set = sheet_tabs != nullptr ? &sheet_tabs->GetPagesSet() : nullptr;
    const bool restricted = set != nullptr && set->IsSingleGroup();
    if (!DynamicPageWanted(definition, flags, restricted, restricted ? set->GetGroup() : 0))
        return nullptr;
    auto* page = new CEntitySheetPage(definition.page, definition.item, holder->GetPageDocument());
    page->SetPageIdentifier(identifier);
    title = definition.page.name.c_str();
    page->SetPermanentActive(definition.permanent);
    page->SetColaborateWithUIServer((flags & (page_creator_docked | page_creator_without_ui_server)) == 0);
    return page;
}

CVQPage* Dynamic_page_creator::CreatePage(std::uint64_t identifier, CString& caption) {
    return CreateDynamicPage(identifier, caption, nullptr, &m_tabs, m_tabs.GetPageCreatorFlag());
}
