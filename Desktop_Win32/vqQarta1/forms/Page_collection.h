// Which pages a tab control offers for an item, in which order: the page definitions of the item's type
// that the page set takes, and the pages of other items the type lends its pages from (extra data
// servers, each shown while its visibility expression holds), followed recursively with guards against
// cycles.
#pragma once

#include "vqcore/counted_ptr.h"
#include "vqcore/h_ptr.h"
#include "vqframe/CFitDlgTabCtrl.h"
#include "vqframe/CPagesSet.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CEntitySheetPage;
class CFitDlgTabCtrl;
class CFitServer;
class CFormsExplorer;
class qItem;
class qType;
namespace vqdoc {
class Member_page_list;
}

// One page definition of a type.
struct SUserPageInfo {
    std::int32_t page_id = 0; // the dialog definition the page is built from
    std::string caption;
    // Outside -99..0 the page is left out unless the page set's own rule takes it.
    std::int32_t level = 0;
    std::string text_1, text_2;
    bool include_mode_a = false; // taken by page sets with flag bit 0
    bool include_default = true; // taken by page sets without it
    std::int32_t order = 0;
    std::int32_t value_1 = 0;
    std::int32_t include_mode_b = 0; // non-zero: taken by page sets with flag bit 3
    std::int32_t group = 0;
    std::uint16_t sub_value = 0;
};

// Another item whose pages an item shows as its own.
struct SInterfaceExtraServerInfo {
    std::string server_expression;     // yields the other item; empty: the declaration is skipped
    std::string visibility_expression; // empty: always shown
    std::string caption_expression;    // its text extends the display prefix of the other item's pages
    std::int32_t order = 0;
    std::uint8_t enabled = 1;
};

// Where the page definitions of a type come from.
class Page_definitions {
public:
    virtual ~Page_definitions();
    virtual std::vector<SUserPageInfo> GetPages(qType* type) const = 0;
    virtual std::vector<SInterfaceExtraServerInfo> GetExtraServers(qType* type) const = 0;
    // Whether a tab control showing the type's pages starts again on its first page.
    virtual bool GetResetActivePages(qType*) const { return false; }
};
// The definitions of the repository's user-interface storage: a page template for the type (or for any
// type) is a page definition whose id is its dialog's.
const Page_definitions& repository_page_definitions();

// Decides whether another item's pages are shown: evaluates its two expressions on the item. Observers
// come from a pool of their own and go back to it when the page set that holds them lets them go.
class CUIVisibilityObserver : public CPageRedirection {
public:
    // `context` is the collection's context, held for the observer's life (may be null); `lender` is
    // the observer through which the item itself was reached, or null at the outermost level.
    CUIVisibilityObserver(qItem* item, std::string visibility, std::string server,
                          h_target* context = nullptr, const CUIVisibilityObserver* lender = nullptr);
    // Null when the pool gives no memory (after it was shut down).
    static std::unique_ptr<CUIVisibilityObserver> Create(qItem* item, std::string visibility,
                                                         std::string server, h_target* context = nullptr,
                                                         const CUIVisibilityObserver* lender = nullptr);
    static void* operator new(std::size_t size);
    static void operator delete(void* block) noexcept;

    // The page visibility of a member's property sheet: after its built-in pages, the page definitions
    // of the type the type item stands for, in their order, as a page set without rules of its own
    // takes them (the default ones and those of levels -99 to 0). Each page is added with its dialog
    // definition as kind, its caption and its first text; nothing for a null item.
    static void AddTypeItemPages(qItem* typeItem, vqdoc::Member_page_list& pages,
                                 const Page_definitions& definitions = repository_page_definitions());

    bool IsVisible() const;
    // Whether the pages are shown to a tool that lists them for `context`: the expression sees it as
    // "ContextItem", which is put back afterwards; the observers that led here must agree too.
    bool IsVisibleFor(qItem* context) const override;
    // The item the server expression names, or null.
    qItem* GetEvaluatedServer() const;
    qItem* GetItem() const noexcept { return m_item; }
    const CUIVisibilityObserver* GetLender() const noexcept { return m_lender; }
    h_target* GetContext() const override { return m_context.get(); }

private:
    qItem* m_item; // the collection's item, alive for the set's life
    std::string m_visibility;
    std::string m_server;
    ipointer<h_target> m_context;
    const CUIVisibilityObserver* m_lender; // owned by the same page set
};

// Items already collected in one collection.
using Page_visited_set = std::set<const qItem*>;

// Fills the set with the item's pages. `context` goes to every visibility observer (may be null); `nest`
// is 0 at the outermost call; `names`, when given, gets the display text of each page under its
// identifier.
void collect_item_pages(qItem* item, CPagesSet& set, h_target* context = nullptr, int nest = 0,
                        const std::string& prefix = {}, std::map<std::uint64_t, std::string>* names = nullptr,
                        Page_visited_set* visited = nullptr,
                        const Page_definitions& definitions = repository_page_definitions());

// The pages an item shows, as text for tools that list them: for each page with an item behind it, the
// page's level, the item's type code, the item's id and the page's first value (0 when negative), each
// as 8 hexadecimal digits, then the page's display text and "#".
std::string list_visible_pages(qItem* item,
                               const Page_definitions& definitions = repository_page_definitions());

// The item an entity page is to show now; null when it has none any more.
using Page_item_resolver = std::function<qItem*(const CEntitySheetPage& page)>;

// Tabs made again from their page set after scripts changed what the pages show: the page in front
// lets go of its data, the tabs are put again and the same page comes back to the front, bound afresh.
// With a resolver, every entity page built is bound to the item it answers (the page in front always,
// the others when their item changed). Answers whether a page was in front.
bool refresh_page_tabs(CFitDlgTabCtrl& tabs, const Page_item_resolver& item_of = {});
// The same for the page a project window's explorer shows: it is left and shown again with its item.
bool refresh_explorer_page(CFormsExplorer& explorer);
