#include "CReportDrawManager.h"

#include "CWorkFlowStatementDo.h"

#include "figura/CDrawArea.h"
#include "figura/CEntityDrawObject.h"
#include "figura/CGraphicsManager.h"
#include "vqkernel/CTemplatesContainer.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/script_interpreter.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

CReportDrawManager::CReportDrawManager(CGraphicsManager* pGraphicsManager) : CEntityShapeManager(pGraphicsManager) {
    auto back = std::make_unique<CCalculationPath>(layer_logical, layer_himetric);
    back->Add(std::make_unique<CDraw2Himetric>([this] { return GetCurrentZoom(); }));
    AddCalculationPath(std::move(back));
}

CReportDrawManager::~CReportDrawManager() {
    // The thread may have gone first (the program closing): it is looked up, not trusted.
    if (qThread* thread = Qarta_server::instance().find_qthread(m_undoThread))
        thread->remove_undo_listener(this);
}

void CReportDrawManager::ListenToUndo() {
    qThread* thread = Qarta_server::get_current_calling_thread();
    qThread* listened = Qarta_server::instance().find_qthread(m_undoThread);
    if (thread == listened && thread != nullptr)
        return;
    if (listened != nullptr)
        listened->remove_undo_listener(this);
    m_undoThread = thread != nullptr ? thread->get_handle() : 0;
    if (thread != nullptr)
        thread->add_undo_listener(this);
}

void CReportDrawManager::SetProjectTemplate(const std::string& template_name, qItem* data_object, long) {
    m_template = template_name;
    m_pDataObject = data_object;
}

qCollection* CReportDrawManager::Elements() const {
    if (m_pDataObject == nullptr)
        return nullptr;
    const std::string source =
        qEngine_resources::instance().get_templates().GetTemplateField(m_template, "ShapesSource");
    return source.empty() ? nullptr : m_pDataObject->get_collection(source);
}

namespace {

// Whether an element's property names the item.
bool refers_to(qItem* element, const char* property, const qItem* item) {
    variant v;
    return element->GetProperty(nullptr, property, v) && v.GetType() == variant::vt_item &&
           v.GetItem() == item;
}

} // namespace

bool CReportDrawManager::DeleteShapeData(CShape* pShape) {
    qItem* element = pShape != nullptr ? pShape->GetDocumentItem() : nullptr;
    qCollection* elements = Elements();
    if (element == nullptr || elements == nullptr || element->is_deleted())
        return false;
    qThread* thread = Qarta_server::get_current_calling_thread();
    // A link may not stay behind with one end gone.
    std::vector<qItem*> links;
    for (int i = 0; i < elements->GetElementsNo(); ++i)
        if (qItem* other = elements->GetAt(i); other != nullptr && other != element && !other->is_deleted())
            if (refers_to(other, "From", element) || refers_to(other, "To", element))
                links.push_back(other);
    // A statement's template may delete it its own way.
    if (auto* statement = dynamic_cast<CWorkFlowStatementDo*>(pShape);
        statement && statement->RunDeleteExpression())
        return true;
    const bool deleted = elements->DeleteElement(thread, element);
    if (!deleted)
        return false;
    for (qItem* link : links)
        elements->DeleteElement(thread, link);
    if (!links.empty()) {
        // The area takes out the shapes it deletes; the shapes of links it did not select go here.
        std::vector<CShape*> going;
        for (int i = 0; i < GetShapeCount(); ++i) {
            CShape* shape = GetShapeAt(i);
            bool selected = false;
            for (int a = 0; a < GetAreaCount(); ++a)
                selected = selected || GetArea(a)->IsSelected(shape);
            if (shape != pShape && !selected && shape->GetDocumentItem() != nullptr &&
                std::find(links.begin(), links.end(), shape->GetDocumentItem()) != links.end())
                going.push_back(shape);
        }
        DeleteShapes(going);
        UpdateAllAreas(0, 0, nullptr);
    }
    return true;
}

std::unique_ptr<CShape> CReportDrawManager::MakeShape(qItem* element) {
    variant kind;
    if (element == nullptr || !element->GetProperty(nullptr, "ShapeKind", kind))
        return nullptr;
    std::unique_ptr<CShape> shape = CreateRegisteredDrawObject(kind.ToLong(), this);
    if (!shape)
        return nullptr;
    shape->SetDocumentItem(element);
    // Binding reads the element through the shape's sensors.
    if (auto* entity = dynamic_cast<CEntityDrawObject*>(shape.get()))
        entity->ReadData();
    return shape;
}

void CReportDrawManager::LoadShapes(bool) {
    RemoveAllShapes();
    ListenToUndo();
    qCollection* elements = Elements();
    if (elements == nullptr)
        return;
    for (int i = 0; i < elements->GetElementsNo(); ++i) {
        qItem* element = elements->GetAt(i);
        if (element == nullptr || element->is_deleted())
            continue;
        if (std::unique_ptr<CShape> shape = MakeShape(element))
            AddShape(std::move(shape));
    }
}

void CReportDrawManager::SyncShapes() {
    qCollection* elements = Elements();
    if (elements == nullptr)
        return;
    std::unordered_set<const qItem*> present;
    for (int i = 0; i < elements->GetElementsNo(); ++i)
        if (qItem* element = elements->GetAt(i); element != nullptr && !element->is_deleted())
            present.insert(element);
    std::vector<CShape*> going;
    std::unordered_set<const qItem*> shown;
    for (int i = 0; i < GetShapeCount(); ++i) {
        CShape* shape = GetShapeAt(i);
        const qItem* element = shape->GetDocumentItem();
        if (element == nullptr || present.count(element) == 0)
            going.push_back(shape);
        else
            shown.insert(element);
    }
    bool changed = DeleteShapes(going) != 0;
    for (int i = 0; i < elements->GetElementsNo(); ++i) {
        qItem* element = elements->GetAt(i);
        if (element == nullptr || element->is_deleted() || shown.count(element) != 0)
            continue;
        if (std::unique_ptr<CShape> shape = MakeShape(element)) {
            AddShape(std::move(shape));
            changed = true;
        }
    }
    if (changed)
        UpdateAllAreas(0, 0, nullptr);
}

bool CReportDrawManager::CreateLink(CShape* pFrom, CShape* pTo, long nLinkTemplate) {
    qItem* from = pFrom != nullptr ? pFrom->GetDocumentItem() : nullptr;
    qItem* to = pTo != nullptr ? pTo->GetDocumentItem() : nullptr;
    if (from == nullptr || to == nullptr || from == to || m_pDataObject == nullptr)
        return false;
    const std::string script =
        qEngine_resources::instance().get_templates().GetTemplateField(m_template, "NewLinkScript");
    if (script.empty())
        return false;
    using kernel::script::Value;
    Qvm_interpreter vm;
    vm.SetValue(kernel::binding::to_value(variant(from)), "g_LinkFrom");
    vm.SetValue(kernel::binding::to_value(variant(to)), "g_LinkTo");
    vm.SetValue(kernel::binding::to_value(variant(nLinkTemplate)), "g_nLinkTemplate");
    const Value previous = vm.GetSelfRef();
    vm.SetSelfRef(Value::from_object(kernel::binding::item_object(m_pDataObject)));
    Value result;
    const bool ok = vm.Evaluate(result, script, VM_EXECUTE);
    vm.SetSelfRef(previous);
    SyncShapes();
    return ok;
}
