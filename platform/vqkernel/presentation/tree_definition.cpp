#include "vqkernel/presentation/tree_definition.h"

#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"

iTree_definition::iTree_definition(qType* source_type) noexcept : m_source_type(source_type) {
    m_descriptor.type_id = source_type != nullptr ? source_type->get_type_code() : 0;
    m_descriptor.flags = Source_descriptor::flag_untyped_rows;
}

void iTree_definition::set_root_item(qItem* root) noexcept {
    m_root = root;
    if (root != nullptr)
        m_descriptor.type_id = root->get_type_code();
}

variant iTree_definition::source_value() const {
    return m_root != nullptr ? variant(m_root) : variant();
}
