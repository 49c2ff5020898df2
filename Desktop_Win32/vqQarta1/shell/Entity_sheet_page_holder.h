// The pages of the user toolbars' property sheets: a user page instance names a page template of the
// repository, and the page is that template built by the forms for the item it shows.
#pragma once

#include "forms/Dynamic_page_creator.h"

class CRureVevDoc;
class qItem;
struct CPageTemplate;

class Entity_sheet_page_holder : public Dynamic_page_holder {
public:
    explicit Entity_sheet_page_holder(CRureVevDoc* document) noexcept : m_pDocument(document) {}

    CVQSuperDoc* GetPageDocument() const override;
    // False when the page instance is gone, no template has its name, or there is no item to show. Every
    // page instance is a page of the docked sheets.
    bool GetPageInstance(std::uint64_t nPageId, Dynamic_page_definition& out) const override;

    // The item a template's page shows, as the project's page collection gives it: the project for its
    // own pages, the lending item for a page another item lends it; null for a page it does not offer.
    qItem* ItemFor(const CPageTemplate& pageTemplate) const;

private:
    CRureVevDoc* m_pDocument;
};
