#include "vqkernel/presentation/Type_name_index.h"

#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qType.h"

#include "vqcore/string_collate.h"

bool Type_name_index::Collate_less::operator()(const vq_string& a, const vq_string& b) const {
    if (vq_string_eq_vq_string(a, b))
        return false;
    const int c = string_collate_compare(a.c_str(), b.c_str());
    if (c)
        return c < 0;
    return a.GetLength() < b.GetLength();
}

bool Type_name_index::contains(vq_string name, std::uint32_t& out) const {
    auto it = m_names.find(name);
    if (it == m_names.end())
        return false;
    out = it->second;
    return true;
}

Type_name_index Type_name_index::of_kernel_types() {
    Type_name_index index;
    for (qType* type : qEngine_resources::instance().get_types())
        index.insert(vq_string(type->GetName()), type->get_type_code());
    return index;
}
