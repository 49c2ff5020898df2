// The tree ports the project's views show.
#include "document/CRureVevDoc.h"

#include "vqkernel/ports/CVQTreeDocPort.h"

namespace {

// Request bytes that carry port flags of their own.
constexpr unsigned long port_flag_1 = 0x1;
constexpr unsigned long port_flag_80 = 0x80;

} // namespace

CSuperDocPort* CRureVevDoc::CreateViewPort(const View_port_request& request) {
    unsigned long flags = translate_view_port_flags(request.flags);
    if (request.flag_1)
        flags |= port_flag_1;
    if (request.flag_80)
        flags |= port_flag_80;
    if (m_docPorts.GetSuperTreeReuseMode())
        if (auto* reused = dynamic_cast<CSuperDocPort*>(find_reusable_view_port(m_docPorts, request, flags)))
            return reused;
    auto port = std::make_unique<CSuperDocPort>(this);
    port->SetAutoDelete(request.auto_delete);
    port->SetViewNo(0, request.view_no);
    port->SetMainTypeName(request.main_type_name.str());
    port->SetFlag(flags, true);
    port->SetExpandLevel(static_cast<int>(request.expand_level));
    port->SetAutoExpandExpression(request.auto_expand_expression.str());
    port->SetReadMode(request.read_mode);
    if (!request.container_expression.IsEmpty() && !request.container_property.IsEmpty())
        port->SetContainerProperty(request.container_property.str(),
                                   evaluate_view_port_container(request, true));
    if (request.root_item != nullptr)
        port->SetRootItem(request.root_item, request.show_root);
    else
        port->SetRootCollection(request.root_collection);
    return port.release();
}
