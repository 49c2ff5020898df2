#include "forms/Dynamic_page_creator.h"

#include "document/document_data_part.h"
#include "forms/CEntityModalSheet.h"

#include <vector>

namespace {

Document_page_holder_maker g_holder_maker = nullptr;

// By the checked handle of the document's data part, so a document that went is known as gone.
struct Kept_holder {
    long document;
    std::unique_ptr<Dynamic_page_holder> holder;
};
std::vector<Kept_holder>& kept_holders() {
    static std::vector<Kept_holder> kept;
    return kept;
}

Dynamic_page_holder* holder_of(CFitServer& owner, const CFitDlgTabCtrl* tabs) {
    if (tabs != nullptr)
        if (auto* holder = dynamic_cast<Dynamic_page_holder*>(tabs->GetUIHolder()))
            return holder;
    long handle = 0;
    if (owner.GetLongData(handle, Document_data_part::data_document) == 0 || handle == 0)
        return nullptr;
    return document_page_holder(handle);
}

} // namespace

void set_document_page_holder_maker(Document_page_holder_maker maker) noexcept {
    // The holders made so far were another maker's.
    if (maker != g_holder_maker)
        kept_holders().clear();
    g_holder_maker = maker;
}

Dynamic_page_holder* document_page_holder(long document_handle) {
    auto& kept = kept_holders();
    std::erase_if(
        kept, [](const Kept_holder& k) { return Document_data_part::document_of(k.document) == nullptr; });
    CRureVevDoc* document = Document_data_part::document_of(document_handle);
    if (document == nullptr)
        return nullptr;
    for (const Kept_holder& k : kept)
        if (k.document == document_handle)
            return k.holder.get();
    if (g_holder_maker == nullptr)
        return nullptr;
    std::unique_ptr<Dynamic_page_holder> holder = g_holder_maker(*document);
    if (holder == nullptr)
        return nullptr;
    kept.push_back(Kept_holder{document_handle, std::move(holder)});
    return kept.back().holder.get();
}

bool DynamicPageWanted(const Dynamic_page_definition& definition, unsigned flags, bool restricted,
                       std::int32_t pages_set) {
    if (restricted)
        return definition.pages_set == pages_set;
    if (flags & page_creator_docked)
        return definition.permanent || definition.docked_mark;
    return definition.undocked_mark || !definition.docked_mark;
}

CVQPage* CreateDynamicPage(std::uint64_t identifier, CString& title, const void*, CFitServer* owner,
                           unsigned flags) {
    auto* tabs = dynamic_cast<CFitDlgTabCtrl*>(owner);
    Dynamic_page_holder* holder = owner != nullptr ? holder_of(*owner, tabs) : nullptr;
    if (holder == nullptr)
        return nullptr;
    Dynamic_page_definition definition;
    if (!holder->GetPageInstance(identifier, definition))
        return nullptr;
    // A tab control of a pages set restricted to one group takes the pages of that group alone.
    const bool restricted = tabs != nullptr && tabs->GetPagesSet().IsSingleGroup();
    if (!DynamicPageWanted(definition, flags, restricted, restricted ? tabs->GetPagesSet().GetGroup() : 0))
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
