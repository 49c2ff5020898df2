#include "vqkernel/item_reference_reader.h"

#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"

namespace kernel {

int Item_reference_reader::stored_item_no(const qType& type, std::string_view name) noexcept {
    const int no = type.get_property_no(name);
    const qMember* m = no >= 0 ? type.get_member(no) : nullptr;
    return m && m->kind == member_property && m->value_type == variant::vt_item ? no : -1;
}

template <class Find> int Member_number_cache::number(const qType& type, Find find) {
    if (&type != m_type || type.member_set_id() != m_member_set || type.get_members_count() != m_members) {
        m_type = &type;
        m_member_set = type.member_set_id();
        m_members = type.get_members_count();
        m_no = find(type);
    }
    return m_no;
}

variant Property_reader::read(const qItem* item) {
    const qType* type = item ? item->get_type() : nullptr;
    const int no = type ? m_no.number(*type, [&](const qType& t) { return t.get_property_no(m_name); }) : -1;
    return no < 0 ? variant() : item->get_property(no);
}

qItem* Item_reference_reader::read(qThread* thread, const qItem* item) {
    if (!item)
        return nullptr;
    const int no = m_no.number(*item->get_type(), [&](const qType& t) { return stored_item_no(t, m_name); });
    if (no >= 0)
        return item->get_property_item(thread, no);
    variant v;
    return item->GetProperty(thread, m_name, v) ? v.GetItem() : nullptr;
}

} // namespace kernel
