#include "vqkernel/item_reference_reader.h"

#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"

namespace kernel {

int Item_reference_reader::stored_item_no(const qType& type, std::string_view name) noexcept {
    const int no = type.get_property_no(name);
    const qMember* m = no >= 0 ? type.get_member(no) : nullptr;
    return m && m->kind == member_property && m->value_type == variant::vt_item ? no : -1;
}

qItem* Item_reference_reader::read(qThread* thread, const qItem* item) {
    if (!item)
        return nullptr;
    const qType* type = item->get_type();
    if (type != m_type || type->member_set_id() != m_member_set) {
        m_type = type;
        m_member_set = type->member_set_id();
        m_no = stored_item_no(*type, m_name);
    }
    if (m_no >= 0)
        return item->get_property_item(thread, m_no);
    variant v;
    return item->GetProperty(thread, m_name, v) ? v.GetItem() : nullptr;
}

} // namespace kernel
