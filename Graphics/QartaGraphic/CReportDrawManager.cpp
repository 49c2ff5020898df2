#include "CReportDrawManager.h"

#include "figura/CEntityDrawObject.h"
#include "figura/CGraphicsManager.h"
#include "vqkernel/CTemplatesContainer.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"

CReportDrawManager::~CReportDrawManager() = default;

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

bool CReportDrawManager::DeleteShapeData(CShape* pShape) {
    qItem* element = pShape != nullptr ? pShape->GetDocumentItem() : nullptr;
    qCollection* elements = Elements();
    if (element == nullptr || elements == nullptr || element->is_deleted())
        return false;
    return elements->DeleteElement(Qarta_server::get_current_calling_thread(), element);
}

void CReportDrawManager::LoadShapes(bool) {
    RemoveAllShapes();
    qCollection* elements = Elements();
    if (elements == nullptr)
        return;
    for (int i = 0; i < elements->GetElementsNo(); ++i) {
        qItem* element = elements->GetAt(i);
        if (element == nullptr)
            continue;
        variant kind;
        if (!element->GetProperty(nullptr, "ShapeKind", kind))
            continue;
        std::unique_ptr<CShape> shape = CreateRegisteredDrawObject(kind.ToLong(), this);
        if (!shape)
            continue;
        shape->SetDocumentItem(element);
        // Binding reads the element through the shape's sensors.
        if (auto* entity = dynamic_cast<CEntityDrawObject*>(shape.get()))
            entity->ReadData();
        AddShape(std::move(shape));
    }
}
