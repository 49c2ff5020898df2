// The manager of a report or diagram drawing: one shape per element of the collection the drawing's
// template names ("ShapesSource"), of the registered kind the element's "ShapeKind" gives, bound to
// its element.
#pragma once

#include "figura/CTimeLocShapeManager.h"
#include "figura/IEntity_drawing_manager.h"
#include "vqkernel/qThread.h"

#include <string>

class qCollection;

class CReportDrawManager : public CEntityShapeManager, public IEntity_drawing_manager, public Undo_listener {
public:
    // Pixels of its areas go back to the shapes' HIMETRIC at the zoom of its current area.
    explicit CReportDrawManager(CGraphicsManager* pGraphicsManager);
    ~CReportDrawManager() override;

    qItem* GetDataObject() const noexcept { return m_pDataObject; }
    void SetProjectTemplate(const std::string& template_name, qItem* data_object, long reserved) override;
    // Makes the shapes anew from the elements; an element of an unknown kind gets none.
    void LoadShapes(bool refresh) override;
    // A shape the user deletes takes its element out of the drawing's collection, and the links that
    // join it to others with it.
    bool DeleteShapeData(CShape* pShape) override;
    // A link drawn from one shape to another: the template's "NewLinkScript" runs on the data object
    // with the two items as g_LinkFrom and g_LinkTo and the link's template as g_nLinkTemplate; the new
    // element's shape shows at once.
    bool CreateLink(CShape* pFrom, CShape* pTo, long nLinkTemplate) override;
    // Brings the shapes in line with the elements: a shape for each element that has none, none for an
    // element that went. The shapes that stay keep their selection.
    void SyncShapes();
    // An undo or redo may bring elements back or take them away.
    void on_undo() override { SyncShapes(); }
    void on_redo() override { SyncShapes(); }

private:
    // The collection of the data object the template names; null without one.
    qCollection* Elements() const;
    // The shape of an element, bound and placed; null for an element of an unknown kind.
    std::unique_ptr<CShape> MakeShape(qItem* element);
    void ListenToUndo();

    std::string m_template;
    qItem* m_pDataObject = nullptr;
    // The kernel thread whose undo and redo the manager follows, by handle (0 none).
    kernel::handle_t m_undoThread = 0;
};
