#include "document/member_pages.h"

#include "vqcore/variant.h"
#include "vqkernel/qType.h"

namespace vqdoc {
using Member_page = vqdoc::Member_page_list::Member_page;
}

namespace vqdoc {

Page_visibility_observer page_visibility_observer;

namespace {

void add(std::vector<int>& pages, std::initializer_list<int> kinds) {
    pages.insert(pages.end(), kinds);
}

// The three reference kinds, and the kernel's own item value, which a property of the repository's
// "item" kind holds.
bool is_reference(std::uint32_t valueType) {
    return valueType == 0x102 || valueType == 0x103 || valueType == 0x104 || valueType == variant::vt_item;
}

} // namespace

Member_pages collect_member_pages(qType& type, const std::string& member, bool oldPages,
                                  const Referenced_type& referencedType) {
    Member_pages result;
    result.type_item = type.GetTypeQItem();
    const int no = type.get_member_no(member);
    const qMember* record = no >= 0 ? type.get_member(no) : nullptr;
    std::vector<int>& pages = result.builtin;
    switch (record != nullptr ? record->kind : member_none) {
    case member_property:
        if (oldPages)
            add(pages, {-2, -4, -6, -11});
        if (is_reference(record->value_type)) {
            if (qType* referenced = referencedType ? referencedType(*record) : nullptr)
                result.type_item = referenced->GetTypeQItem();
            if (oldPages)
                add(pages, {-3});
            add(pages, {-7, -8, -12, -22, -26});
        }
        break;
    case member_collection:
        if (oldPages)
            add(pages, {-3});
        add(pages, {-7, -8, -12, -22, -26});
        break;
    case member_operation:
        add(pages, {-27});
        break;
    default:
        if (record == nullptr) {
            if (oldPages)
                add(pages, {-3});
            add(pages, {-7, -8, -12, -22, -26, -27});
        }
        break;
    }
    return result;
}

} // namespace vqdoc
