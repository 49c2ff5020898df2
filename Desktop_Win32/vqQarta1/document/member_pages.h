// Which built-in property pages a member of an entity type shows, and whose type-defined pages follow.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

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

// The referenced entity type of a reference member (value types 0x102 to 0x104); null when none.
using Referenced_type = std::function<qType*(const qMember& member)>;

Member_pages collect_member_pages(qType& type, const std::string& member, bool oldPagesVisible,
                                  const Referenced_type& referencedType);

// The page list gets the first page's identifier only when it holds more than one page.
inline bool wants_page_identifier(std::size_t pages) noexcept {
    return pages > 1;
}

} // namespace vqdoc
