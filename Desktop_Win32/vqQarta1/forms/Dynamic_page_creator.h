// The one way the program's sheets get their run-time pages: a tab control asks its page creator for
// the page of an identifier, and the creator builds it from the definition its user-interface holder
// keeps, if the definition belongs in the kind of sheet that asks.
#pragma once

#include "vqframe/CFitDlgTabCtrl.h"
#include "vqkernel/ui_storage.h"

#include <cstdint>
#include <memory>

class CRureVevDoc;
class CVQSuperDoc;
class qItem;

// The creator flags a tab control passes on.
enum : unsigned {
    page_creator_docked = 0x1,            // a sheet of docked pages
    page_creator_without_ui_server = 0x4, // a sheet whose pages keep away from the user-interface server
};

// A page definition as the creator reads it.
struct Dynamic_page_definition {
    CPageTemplate page; // its name is the page's title
    qItem* item = nullptr;
    // Permanent pages are always active and shown by every docked sheet.
    bool permanent = false;
    // Offered to sheets of undocked pages; a page with only the docked mark is kept from them.
    bool undocked_mark = true;
    bool docked_mark = false;
    std::int32_t pages_set = 0;
};

// What a tab control's pages are built from and for.
class Dynamic_page_holder : public CUIHolder {
public:
    virtual CVQSuperDoc* GetPageDocument() const = 0;
    // False when the holder has no definition for the identifier.
    virtual bool GetPageInstance(std::uint64_t identifier, Dynamic_page_definition& out) const = 0;
};

// The holder of a document's user pages, for a tab control that has no holder of its own but names its
// document (long data 142200). The application says how one is made; each document's is made on first
// use and kept while the document lives and the maker stays.
using Document_page_holder_maker = std::unique_ptr<Dynamic_page_holder> (*)(CRureVevDoc& document);
void set_document_page_holder_maker(Document_page_holder_maker maker) noexcept;
// The holder of the document a 142200 answer stands for; null for a stale or foreign handle or without
// a maker.
Dynamic_page_holder* document_page_holder(long document_handle);

// Whether a definition belongs in the asking sheet: a tab control restricted to a pages set takes the pages
// of its set alone, a docked sheet the permanent pages and those with the docked mark, any other sheet the
// pages with the undocked mark or without the docked one.
bool DynamicPageWanted(const Dynamic_page_definition& definition, unsigned flags, bool restricted,
                       std::int32_t pages_set);

// The run-time page of an identifier for the object that asks (a tab control, or a data object that
// names its document), or null: without a holder (a tab control's own, else the owner's document's),
// without a definition, or when the page does not belong in that sheet. The title receives the page's
// name. `reserved` is not read.
CVQPage* CreateDynamicPage(std::uint64_t identifier, CString& title, const void* reserved, CFitServer* owner,
                           unsigned flags);

// The page creator every sheet installs: CreateDynamicPage with the tab control and its creator flag.
class Dynamic_page_creator : public CPageCreator {
public:
    explicit Dynamic_page_creator(CFitDlgTabCtrl& tabs) noexcept : m_tabs(tabs) {}
    CVQPage* CreatePage(std::uint64_t identifier, CString& caption) override;

private:
    CFitDlgTabCtrl& m_tabs;
};
