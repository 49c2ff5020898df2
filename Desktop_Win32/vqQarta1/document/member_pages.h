// Which built-in property pages a member of an entity type shows, and whose type-defined pages follow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CFitServer;
class qItem;
class qType;
struct qMember;

namespace vqdoc {

struct Member_pages {
    // Built-in page kinds of the frame library, in the order they are added.
    std::vector<int> builtin;
    // The type item whose repository-defined pages are added after them.
    qItem* type_item = nullptr;
};

// The referenced entity type of a reference member (value types 0x102 to 0x104, or an item); null
// when none.
using Referenced_type = std::function<qType*(const qMember& member)>;

Member_pages collect_member_pages(qType& type, const std::string& member, bool oldPagesVisible,
                                  const Referenced_type& referencedType);

// The page list gets the first page's identifier only when it holds more than one page.
inline bool wants_page_identifier(std::size_t pages) noexcept {
    return pages > 1;
}

// The pages the frame library builds a member's property sheet from.
class Member_page_list {
public:
    // One page of a member's property sheet: a built-in kind (negative) or a kind the forms subsystem adds.
    struct Member_page {
        int kind = 0;
        CFitServer* server = nullptr;
        std::string first_text;
        std::string second_text;
    };

    void add_page(int kind, CFitServer* server, std::string first = {}, std::string second = {}) {
        m_pages.push_back({kind, server, std::move(first), std::move(second)});
    }
    std::size_t page_count() const noexcept { return m_pages.size(); }
    const std::vector<Member_page>& pages() const noexcept { return m_pages; }
    // The page shown first, as the kernel's page identifier (two words).
    void set_page_identifier(std::int32_t first, std::int32_t second) { m_identifier = {first, second}; }
    const std::optional<std::pair<std::int32_t, std::int32_t>>& page_identifier() const noexcept {
        return m_identifier;
    }

private:
    std::vector<Member_page> m_pages;
    std::optional<std::pair<std::int32_t, std::int32_t>> m_identifier;
};

// The forms subsystem's page-visibility observer: it adds the pages the repository defines for the
// type item. Empty until the forms subsystem installs it.
using Page_visibility_observer =
    std::function<void(qItem* typeItem, Member_page_list& pages, qItem* ownTypeItem, long value,
                       const std::string& text, long last, long reserved)>;
extern Page_visibility_observer page_visibility_observer;

} // namespace vqdoc
