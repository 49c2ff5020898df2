// The page requests a tab control's tabs are made from: for each page its identifier and what it shows
// (the server, the item, the texts and the values it is sorted and grouped by).
#pragma once

#include "vqkernel/kernel_handles.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CFitServer;
class h_target;
class qItem;

// What lent a page of another item to the set: it decides whether the lent pages are shown.
class CPageRedirection {
public:
    virtual ~CPageRedirection();
    // Whether the lent pages are shown to a tool that lists them for `context`.
    virtual bool IsVisibleFor(qItem* context) const = 0;
    // The context the redirection evaluates in (may be null).
    virtual h_target* GetContext() const = 0;
};

// One page request: the page's identifier and what it shows.
struct SPageRequestInfo {
    std::uint64_t id = 0;
    CFitServer* server = nullptr;
    std::string text_1, text_2;
    std::string prefix; // display prefix of the level the page was collected at
    qItem* item = nullptr;
    std::int32_t value_1 = 0;
    std::int32_t include_mode_b = 0;
    std::int32_t group = 0;
    std::uint32_t packed = 0;    // sub value in the high half, group in the low half
    std::int32_t sort_value = 0; // the definition's order
    // What lent the page; null for the item's own pages.
    const CPageRedirection* lent_by = nullptr;
    // The server's checked handle, taken as the request enters a set.
    kernel::handle_t server_handle = 0;
};

class CPagesSet {
public:
    enum : std::uint32_t { flag_mode_a = 0x1, flag_mode_b = 0x8 };

    explicit CPagesSet(std::uint32_t flags = 0) : m_flags(flags) {}
    std::uint32_t GetFlags() const noexcept { return m_flags; }
    // Restricted to the pages of one group.
    void SetSingleGroup(bool on, std::int32_t group) noexcept {
        m_singleGroup = on;
        m_group = group;
    }
    bool IsSingleGroup() const noexcept { return m_singleGroup; }
    std::int32_t GetGroup() const noexcept { return m_group; }

    void AddPageExt(const SPageRequestInfo& request);
    // A request that only names a server (the placeholder of an item with no page).
    void AddPage(std::uint64_t id, CFitServer* server, const std::string& text_1, const std::string& text_2);
    void AddPageRedirectionInfo(std::unique_ptr<CPageRedirection> redirection);
    std::size_t GetRedirectionCount() const noexcept { return m_redirections.size(); }
    const CPageRedirection* GetRedirectionAt(std::size_t i) const noexcept {
        return i < m_redirections.size() ? m_redirections[i].get() : nullptr;
    }
    // Orders the requests by their sort values (stable).
    void wwwSort();
    void ResetActivatePage() noexcept { m_resetActive = true; }
    bool WantsActivePageReset() const noexcept { return m_resetActive; }

    int GetCount() const noexcept { return static_cast<int>(m_requests.size()); }
    const SPageRequestInfo* GetPtrAt(int i) const;
    // The server of the request while it lives; null once it went (or for none).
    static CFitServer* GetLiveServer(const SPageRequestInfo& request) noexcept;
    // The first request of the identifier, or null.
    const SPageRequestInfo* Find(std::uint64_t id) const;
    // Every request and redirection let go; the flags and the group stay.
    void RemoveAll() noexcept;

private:
    std::uint32_t m_flags;
    bool m_singleGroup = false;
    std::int32_t m_group = 0;
    bool m_resetActive = false;
    std::vector<SPageRequestInfo> m_requests;
    std::vector<std::unique_ptr<CPageRedirection>> m_redirections;
};
