#include "forms/Page_collection.h"

#include "forms/CEntityModalSheet.h"
#include "forms/CFormsExplorer.h"

#include "document/member_pages.h"
#include "figura/CEntityDocItem.h"
#include "figura/ui_settings.h"
#include "vqcore/memory_cache.h"
#include "vqframe/CFitDlgTabCtrl.h"
#include "vqframe/CVQPage.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/sensors.h"
#include "vqkernel/ui_storage.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>

Page_definitions::~Page_definitions() = default;

namespace {

class Repository_page_definitions : public Page_definitions {
public:
    std::vector<SUserPageInfo> GetPages(qType* type) const override {
        std::vector<SUserPageInfo> pages;
        if (type == nullptr)
            return pages;
        const std::string name = type->GetName();
        for (const CPageTemplate& t : CUIStorage::instance().GetPageTemplates()) {
            if (!t.type_name.empty() && t.type_name != name)
                continue;
            SUserPageInfo info;
            info.page_id = t.dialog_id;
            info.caption = t.name;
            info.order = t.order;
            pages.push_back(std::move(info));
        }
        return pages;
    }
    std::vector<SInterfaceExtraServerInfo> GetExtraServers(qType* type) const override {
        std::vector<SInterfaceExtraServerInfo> servers;
        if (type == nullptr)
            return servers;
        const std::string name = type->GetName();
        for (const CPageServerTemplate& t : CUIStorage::instance().GetPageServers()) {
            if (t.type_name != name)
                continue;
            SInterfaceExtraServerInfo info;
            info.server_expression = t.server_expression;
            info.visibility_expression = t.visibility_expression;
            info.caption_expression = t.caption_expression;
            info.order = t.order;
            info.enabled = t.enabled ? 1 : 0;
            servers.push_back(std::move(info));
        }
        return servers;
    }
};

// Extra servers already followed since the last outermost collection: a server lends its pages once.
std::set<const qItem*>& collected_extra_servers() {
    static std::set<const qItem*> servers;
    return servers;
}

bool visibility_value_holds(const variant& v) {
    if (v.IsEmpty())
        return false;
    if (v.GetType() == variant::vt_string)
        return std::atoi(v.ToString().str().c_str()) != 0;
    if (v.GetType() == variant::vt_item)
        return v.GetItem() != nullptr;
    return v.ToLong() != 0;
}

std::string trimmed_page_prefix(const std::string& s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

using Visibility_observer_pool = Memory_cache<"CUIVisibilityObserver", sizeof(CUIVisibilityObserver), 32>;

// The script variable "ContextItem" names an item while a visibility expression is evaluated, and has
// its earlier value again afterwards.
class Context_item_binding {
public:
    explicit Context_item_binding(qItem* item)
        : m_slot(kernel::script::Script_machine::current().global_slot("ContextItem")) {
        m_previous = *m_slot;
        *m_slot = item != nullptr ? kernel::script::Value::from_object(kernel::binding::item_object(item))
                                  : kernel::script::Value::null();
    }
    ~Context_item_binding() { *m_slot = m_previous; }
    Context_item_binding(const Context_item_binding&) = delete;
    Context_item_binding& operator=(const Context_item_binding&) = delete;

private:
    kernel::script::Value* m_slot;
    kernel::script::Value m_previous;
};

struct Page_candidate {
    std::int32_t order = 0;
    bool is_extra = false;
    std::size_t index = 0; // into the pages or the extra servers
    int nest = 0;
};

} // namespace

const Page_definitions& repository_page_definitions() {
    static const Repository_page_definitions definitions;
    return definitions;
}

CUIVisibilityObserver::CUIVisibilityObserver(qItem* item, std::string visibility, std::string server,
                                             h_target* context, const CUIVisibilityObserver* lender)
    : m_item(item), m_visibility(std::move(visibility)), m_server(std::move(server)), m_context(context),
      m_lender(lender) {}

std::unique_ptr<CUIVisibilityObserver> CUIVisibilityObserver::Create(qItem* item, std::string visibility,
                                                                     std::string server, h_target* context,
                                                                     const CUIVisibilityObserver* lender) {
    try {
        return std::make_unique<CUIVisibilityObserver>(item, std::move(visibility), std::move(server),
                                                       context, lender);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void* CUIVisibilityObserver::operator new(std::size_t size) {
    void* block = size <= sizeof(CUIVisibilityObserver) ? Visibility_observer_pool::GetNew() : nullptr;
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

void CUIVisibilityObserver::operator delete(void* block) noexcept {
    Visibility_observer_pool::Free(block);
}

bool CUIVisibilityObserver::IsVisibleFor(qItem* context) const {
    for (const CUIVisibilityObserver* observer = this; observer != nullptr; observer = observer->m_lender) {
        if (observer->m_visibility.empty())
            continue;
        const Context_item_binding binding(context);
        if (!observer->IsVisible())
            return false;
    }
    return true;
}

bool CUIVisibilityObserver::IsVisible() const {
    if (m_visibility.empty())
        return true;
    variant v;
    // An expression that fails hides the pages.
    return m_item != nullptr && kernel::evaluate_sensor_expression(m_item, m_visibility, v) &&
           visibility_value_holds(v);
}

qItem* CUIVisibilityObserver::GetEvaluatedServer() const {
    variant v;
    if (m_item == nullptr || m_server.empty() || !kernel::evaluate_sensor_expression(m_item, m_server, v))
        return nullptr;
    return v.GetType() == variant::vt_item ? v.GetItem() : nullptr;
}

namespace {

// The item's pages into the set; `lent_by` is the observer of the extra server that led to the item.
void collect_pages_lent_by(qItem* item, CPagesSet& set, h_target* context, int nest,
                           const std::string& prefix, std::map<std::uint64_t, std::string>* names,
                           Page_visited_set* visited, const Page_definitions& definitions,
                           const CUIVisibilityObserver* lent_by) {
    if (item == nullptr)
        return;
    Page_visited_set own;
    if (visited == nullptr)
        visited = &own;
    if (!visited->insert(item).second)
        return;
    const std::string level_prefix = trimmed_page_prefix(prefix) + " ";
    if (nest == 0)
        collected_extra_servers().clear();

    qType* type = item->get_type();
    const std::vector<SUserPageInfo> pages = definitions.GetPages(type);
    const std::vector<SInterfaceExtraServerInfo> extras = definitions.GetExtraServers(type);
    const std::uint32_t flags = set.GetFlags();

    std::vector<Page_candidate> candidates;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const SUserPageInfo& p = pages[i];
        bool taken;
        if (flags & CPagesSet::flag_mode_b)
            taken = p.include_mode_b != 0;
        else if (set.IsSingleGroup())
            taken = p.group == set.GetGroup();
        else
            taken = (flags & CPagesSet::flag_mode_a) ? p.include_mode_a : p.include_default;
        if (!taken)
            taken = p.level >= -99 && p.level <= 0;
        if (taken)
            candidates.push_back({p.order, false, i, 0});
    }
    int counter = nest > 0 ? nest * 25 : 25;
    for (std::size_t i = 0; i < extras.size(); ++i) {
        ++counter;
        if (!extras[i].server_expression.empty() && extras[i].enabled != 0)
            candidates.push_back({extras[i].order, true, i, counter});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Page_candidate& a, const Page_candidate& b) { return a.order < b.order; });

    CFitServer* own_server = CEntityDocItem::CreateItemCommunicator(item);
    int added = 0;
    for (const Page_candidate& c : candidates) {
        if (!c.is_extra) {
            const SUserPageInfo& p = pages[c.index];
            CFitServer* server = own_server;
            if (server == nullptr)
                continue;
            SPageRequestInfo request;
            const bool nesting_context =
                User_interface_settings::instance().nesting_level_as_page_identifier_context();
            request.id = MakePageIdentifier(nesting_context ? nest : 0, p.page_id);
            request.server = server;
            request.text_1 = p.text_1;
            request.text_2 = p.text_2;
            request.prefix = level_prefix;
            request.item = item;
            request.value_1 = p.value_1;
            request.include_mode_b = p.include_mode_b;
            request.group = p.group;
            request.packed = (static_cast<std::uint32_t>(p.sub_value) << 16) |
                             (static_cast<std::uint32_t>(p.group) & 0xFFFFu);
            request.sort_value = p.order;
            request.lent_by = lent_by;
            set.AddPageExt(request);
            if (names != nullptr)
                (*names)[request.id] = level_prefix + " " + p.caption;
            ++added;
            continue;
        }
        const SInterfaceExtraServerInfo& e = extras[c.index];
        auto observer = CUIVisibilityObserver::Create(item, e.visibility_expression, e.server_expression,
                                                      context, lent_by);
        if (observer == nullptr)
            continue; // no memory for the observer: the server lends nothing
        const CUIVisibilityObserver& watch = *observer;
        set.AddPageRedirectionInfo(std::move(observer));
        if (!watch.IsVisible())
            continue;
        qItem* server = watch.GetEvaluatedServer();
        // The item itself, or a server followed already, lends nothing: cycles end here.
        if (server == nullptr || server == item || collected_extra_servers().count(server) != 0)
            continue;
        std::string caption;
        if (!e.caption_expression.empty()) {
            variant v;
            if (kernel::evaluate_sensor_expression(item, e.caption_expression, v))
                caption = v.ToString().str();
        }
        collected_extra_servers().insert(server);
        collect_pages_lent_by(server, set, context, c.nest, level_prefix + caption, names, visited,
                              definitions, &watch);
    }
    if (flags & CPagesSet::flag_mode_b)
        set.wwwSort();
    if (added == 0)
        set.AddPage(static_cast<std::uint64_t>(-1), own_server, {}, {});
    if (definitions.GetResetActivePages(type) && nest == 0)
        set.ResetActivatePage();
}

} // namespace

void collect_item_pages(qItem* item, CPagesSet& set, h_target* context, int nest, const std::string& prefix,
                        std::map<std::uint64_t, std::string>* names, Page_visited_set* visited,
                        const Page_definitions& definitions) {
    collect_pages_lent_by(item, set, context, nest, prefix, names, visited, definitions, nullptr);
}

void CUIVisibilityObserver::AddTypeItemPages(qItem* typeItem, vqdoc::Member_page_list& pages,
                                             const Page_definitions& definitions) {
    qType* type = typeItem != nullptr ? typeItem->get_type() : nullptr;
    if (type == nullptr)
        return;
    std::vector<SUserPageInfo> defined = definitions.GetPages(type);
    std::stable_sort(defined.begin(), defined.end(),
                     [](const SUserPageInfo& a, const SUserPageInfo& b) { return a.order < b.order; });
    for (const SUserPageInfo& d : defined)
        if (d.include_default || (d.level >= -99 && d.level <= 0))
            pages.add_page(d.page_id, nullptr, d.caption, d.text_1);
}

std::string list_visible_pages(qItem* item, const Page_definitions& definitions) {
    if (item == nullptr)
        return {};
    CPagesSet set(CPagesSet::flag_mode_b);
    std::map<std::uint64_t, std::string> names;
    collect_item_pages(item, set, nullptr, 0, {}, &names, nullptr, definitions);
    const auto hex = [](std::uint32_t v) {
        char text[9];
        std::snprintf(text, sizeof text, "%08X", v);
        return std::string(text);
    };
    std::string listing;
    for (int i = 0; i < set.GetCount(); ++i) {
        const SPageRequestInfo& r = *set.GetPtrAt(i);
        if (r.server == nullptr || r.item == nullptr || r.id == static_cast<std::uint64_t>(-1))
            continue;
        if (r.lent_by != nullptr && !r.lent_by->IsVisibleFor(item))
            continue;
        std::int32_t level = 0;
        for (const SUserPageInfo& p : definitions.GetPages(r.item->get_type()))
            if (p.page_id == PageIdentifier2PageId(r.id)) {
                level = p.level;
                break;
            }
        listing += hex(static_cast<std::uint32_t>(level)) + hex(r.item->get_type()->get_type_code()) +
                   hex(r.item->get_id_lo()) + hex(static_cast<std::uint32_t>(std::max(r.value_1, 0))) +
                   names[r.id] + "#";
    }
    return listing;
}

bool refresh_page_tabs(CFitDlgTabCtrl& tabs, const Page_item_resolver& item_of) {
    CVQPage* active = tabs.GetActivePage();
    const std::uint64_t activeId = active != nullptr ? active->GetPageIdentifier() : 0;
    if (active != nullptr) {
        active->OnKillActive();
        if (active->GetSafeHwnd() != nullptr)
            active->ShowWindow(SW_HIDE);
    }
    // Entity pages show what they are to show now, bound while out of sight: the page that was in
    // front reads every value afresh, another page is bound again only when its item changed.
    for (int i = 0; i < tabs.GetPageCount(); ++i) {
        auto* page = dynamic_cast<CEntitySheetPage*>(tabs.GetPage(i));
        if (page == nullptr)
            continue;
        qItem* item = item_of ? item_of(*page) : page->GetItem();
        if (page == active || item != page->GetItem())
            page->Rebind(item);
    }
    tabs.PutPages(activeId, TRUE);
    // The tab control keeps a page that is in front already: it comes back here.
    CVQPage* front = tabs.GetActivePage();
    if (front != nullptr && front == active && front->GetSafeHwnd() != nullptr && !front->IsWindowVisible()) {
        front->OnSetActive();
        front->ShowWindow(SW_SHOW);
    }
    return active != nullptr;
}

bool refresh_explorer_page(CFormsExplorer& explorer) {
    CDynPropertyPage* page = explorer.GetActivePage();
    if (page == nullptr)
        return false;
    qItem* item = page->GetItem();
    page->OnKillActive();
    page->Rebind(item);
    page->OnSetActive();
    // The strip above the page names what it shows afresh too.
    CInfoBarCtrl& bar = explorer.GetInfoBar();
    bar.invalidate_all_sensors();
    if (bar.GetSafeHwnd() != nullptr)
        bar.Invalidate(TRUE);
    return true;
}
