// The pages of the user toolbars' property sheets: a user page instance names a page template of the
// repository, and the page is that template built by the forms for the item it shows.
#pragma once

#include "vqframe/CFitDlgTabCtrl.h"

class CRureVevDoc;
class qItem;
struct CPageTemplate;

class Entity_sheet_page_creator : public CPageCreator {
public:
    explicit Entity_sheet_page_creator(CRureVevDoc* document) noexcept : m_pDocument(document) {}

    // Null when the page instance is gone, no template has its name, or there is no item to show.
    CVQPage* CreatePage(std::uint64_t nPageId, CString& caption) override;

    // The item a template's page shows: the project, for a template of the project or of no type.
    qItem* ItemFor(const CPageTemplate& pageTemplate) const;

private:
    CRureVevDoc* m_pDocument;
};
