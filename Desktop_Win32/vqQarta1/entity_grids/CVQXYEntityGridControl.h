// The XY entity grid control: a split control whose pane grids lay their cells out from an XY
// template bound to a data item (charts, histograms and forms stand on it).
#pragma once

#include "entity_grids/CVQGridControl.h"

#include "vqkernel/qItem.h"

#include <memory>
#include <string>
#include <vector>

class CDocument;
class CVQXYEntityFactory;
class iSensor_class;
class qItem;

class CVQXYEntityGridControl : public CSplitGridControl {
public:
    // The drag-and-drop expressions a form sets on the control.
    struct Drag_drop_expressions {
        std::string can_drag;
        std::string on_start_dragging;
        std::string on_cancel_dragging;
        std::string can_drop;
        std::string on_drop;
    };

    explicit CVQXYEntityGridControl(iSensor_class* parentSensorClass = nullptr);
    ~CVQXYEntityGridControl() override;

    // Keeps the three and lays every pane out from the template (now, or when the window is made).
    // False when no template of that name exists.
    bool SetTemplate(CDocument* document, const std::string& name, const std::string& dataPath);
    const std::string& GetTemplateName() const noexcept { return m_templateName; }
    const std::string& GetDataPath() const noexcept { return m_dataPath; }
    // The item the data path starts from.
    void SetDataItem(qItem* item);
    // The factory of a pane; null for a pane that does not exist.
    CVQXYEntityFactory* GetXYFactory(int col = 0, int row = 0) const;
    iSensor_class* GetParentSensorClass() const noexcept { return m_pSensorClass; }

    // 2 works with the user-interface server, 3 read-only browsing; handed to the pane grids.
    void SetUIMode(int mode);
    int GetUIMode() const noexcept { return m_nUIMode; }
    Drag_drop_expressions& GetDragDropExpressions() noexcept { return m_dragDrop; }
    const Drag_drop_expressions& GetDragDropExpressions() const noexcept { return m_dragDrop; }

    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

protected:
    // Each pane is a grid without a title row over an XY entity factory the control keeps.
    std::unique_ptr<CFitGrid> CreatePaneGrid() override;

private:
    void ApplyTemplate();

    iSensor_class* m_pSensorClass;
    int m_nUIMode = 3;
    Drag_drop_expressions m_dragDrop;
    CDocument* m_pDocument = nullptr;
    std::string m_templateName;
    std::string m_dataPath;
    bool m_bHasTemplate = false;
    qItemPtr m_dataItem;
    std::vector<std::unique_ptr<CVQXYEntityFactory>> m_factories;
};
