// The manager of a report or diagram drawing: one shape per element of the collection the drawing's
// template names ("ShapesSource"), of the registered kind the element's "ShapeKind" gives, bound to
// its element.
#pragma once

#include "figura/CTimeLocShapeManager.h"
#include "figura/IEntity_drawing_manager.h"

#include <string>

class qCollection;

class CReportDrawManager : public CEntityShapeManager, public IEntity_drawing_manager {
public:
    explicit CReportDrawManager(CGraphicsManager* pGraphicsManager) noexcept
        : CEntityShapeManager(pGraphicsManager) {}
    ~CReportDrawManager() override;

    qItem* GetDataObject() const noexcept { return m_pDataObject; }
    void SetProjectTemplate(const std::string& template_name, qItem* data_object, long reserved) override;
    // Makes the shapes anew from the elements; an element of an unknown kind gets none.
    void LoadShapes(bool refresh) override;
    // A shape the user deletes takes its element out of the drawing's collection.
    bool DeleteShapeData(CShape* pShape) override;

private:
    // The collection of the data object the template names; null without one.
    qCollection* Elements() const;

    std::string m_template;
    qItem* m_pDataObject = nullptr;
};
