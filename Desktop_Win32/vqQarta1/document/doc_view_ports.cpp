// The tree ports the project's views show, and the records super ports are described by.
#include "document/CRureVevDoc.h"

#include "figura/CEntityDocItem.h"
#include "vqkernel/fit_binding.h"
#include "vqkernel/ports/CVQCollectionDocPort.h"
#include "vqkernel/ports/CVQTreeDocPort.h"
#include "vqkernel/ports/Doc_port_object.h"
#include "vqkernel/ports/Super_info.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"

#include <algorithm>

namespace {

// Request bytes that carry port flags of their own.
constexpr unsigned long port_flag_1 = 0x1;
constexpr unsigned long port_flag_80 = 0x80;

// The item of the type whose name is the record's.
qItem* named_item(qType* type, const vq_string& name) {
    qCollection* items = type != nullptr ? type->GetQAllItemCollection() : nullptr;
    if (items == nullptr)
        return nullptr;
    for (int i = 0; i < items->GetElementsNo(); ++i)
        if (qItem* item = items->GetAt(i);
            item != nullptr && !item->is_deleted() && item->getQString("Name").view() == name.view())
            return item;
    return nullptr;
}

} // namespace

CVQDocPort* CRureVevDoc::FindReusableViewPort(const View_port_request& request,
                                              unsigned long portFlags) const {
    return find_reusable_view_port(m_docPorts, request, portFlags);
}

kernel::script::Value CRureVevDoc::CreateViewPort(const View_port_request& request) {
    unsigned long flags = translate_view_port_flags(request.flags);
    if (request.flag_1)
        flags |= port_flag_1;
    if (request.flag_80)
        flags |= port_flag_80;
    CVQDocPort* port = m_docPorts.GetSuperTreeReuseMode() ? FindReusableViewPort(request, flags) : nullptr;
    if (port == nullptr) {
        auto* made = new CSuperDocPort(this);
        made->SetAutoDelete(request.auto_delete);
        made->SetViewNo(0, request.view_no);
        made->SetMainTypeName(request.main_type_name.str());
        made->SetFlag(flags, true);
        made->SetExpandLevel(static_cast<int>(request.expand_level));
        made->SetAutoExpandExpression(request.auto_expand_expression.str());
        made->SetReadMode(request.read_mode);
        if (!request.container_expression.IsEmpty() && !request.container_property.IsEmpty())
            made->SetContainerProperty(request.container_property.str(),
                                       evaluate_view_port_container(request, true));
        if (request.root_item != nullptr)
            made->SetRootItem(request.root_item, request.show_root);
        else
            made->SetRootCollection(request.root_collection);
        // A port that does not delete itself is the caller's. One that deletes itself with its last
        // client may never get one: the document lets go of those still there when it goes.
        if (request.auto_delete) {
            std::erase_if(m_viewPorts,
                          [](std::uint32_t h) { return CFitFace::from_fit_handle(h) == nullptr; });
            m_viewPorts.push_back(made->get_fit_handle());
        }
        port = made;
    }
    // The value names the port by its checked handle: once the port is gone it refers to nothing.
    return kernel::script::Value::from_object(kernel::binding::doc_port_object(port).get());
}

bool CRureVevDoc::InterpretSuperInfos(CSuperDocPort* port, std::vector<CSuperInfo>& infos) {
    if (port == nullptr)
        return false;
    for (CSuperInfo& info : infos) {
        if (info.kind < CSuperInfo::kind_first || info.kind > CSuperInfo::kind_last)
            return false;
        CFitServer* object = nullptr;
        switch (info.kind) {
        case CSuperInfo::kind_entity_type: {
            // The port over the type's items, which is also where the record's position points.
            qType* type = GetEntityType(info.name.str());
            object = type != nullptr
                         ? CVQCollectionDocPort::GetCollectionCommunicator(type->GetQAllItemCollection(), 0)
                         : nullptr;
            if (object != nullptr)
                info.position_target = object;
            break;
        }
        case CSuperInfo::kind_unresolvable:
            return false;
        case CSuperInfo::kind_type_folder_server:
            object = GetTypeFolderServer();
            break;
        case CSuperInfo::kind_type_folder:
            object = FindTypeFolder(info.name);
            break;
        default:
            object = CEntityDocItem::CreateItemCommunicator(
                named_item(GetEntityType(info.type_name.str()), info.name));
            break;
        }
        if (object == nullptr)
            return false;
        info.object = object;
        if (info.asks_for_property()) {
            variant value;
            object->GetVData(value, info.property_index);
            port->InterpretVar(info, value, 1);
        }
    }
    return true;
}
