// The ports the document makes for the trees and lists of its views.
#include "document/CRureVevDoc.h"

#include "vqkernel/ports/CVQTreeDocPort.h"
#include "vqkernel/ports/Doc_port_object.h"

namespace {

// Request bytes that give port flags of their own, beside the translated request flags.
constexpr unsigned long port_flag_1 = 0x1, port_flag_80 = 0x80;

} // namespace

CVQDocPort* CRureVevDoc::FindReusableViewPort(const View_port_request& request,
                                              unsigned long portFlags) const {
    return find_reusable_view_port(m_docPorts, request, portFlags);
}

kernel::script::Value CRureVevDoc::CreateViewPort(const View_port_request& request) {
    const unsigned long flags = translate_view_port_flags(request.flags);
    CVQDocPort* port = nullptr;
    if (m_docPorts.GetSuperTreeReuseMode())
        port = FindReusableViewPort(request, flags);
    if (port == nullptr) {
        auto* made = new CSuperDocPort(this);
        made->SetViewPort(true);
        made->SetAutoDelete(request.auto_delete);
        made->SetViewNo(0, request.view_no);
        made->SetMainTypeName(request.main_type_name.str());
        made->SetFlag(flags | (request.flag_1 ? port_flag_1 : 0) | (request.flag_80 ? port_flag_80 : 0),
                      true);
        made->SetExpandLevel(static_cast<int>(request.expand_level));
        made->SetAutoExpandExpression(request.auto_expand_expression);
        made->SetReadMode(request.read_mode);
        // The container's expression sees the view's number as "ViewContext", which keeps its own
        // value afterwards.
        if (!request.container_expression.IsEmpty() && !request.container_property.IsEmpty())
            made->SetContainerProperty(request.container_property,
                                       evaluate_view_port_container(request, true));
        if (request.root_item != nullptr)
            made->SetRootItem(request.root_item, request.show_root);
        else
            made->SetRootCollection(request.root_collection);
        if (!request.auto_delete) {
            std::erase_if(m_ownedViewPorts,
                          [](std::uint32_t h) { return CFitFace::from_fit_handle(h) == nullptr; });
            m_ownedViewPorts.push_back(made->get_fit_handle());
        }
        port = made;
    }
    // The value names the port by its checked handle: once the port is gone it refers to nothing.
    return kernel::script::Value::from_object(kernel::binding::doc_port_object(port).get());
}
