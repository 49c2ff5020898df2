// The XY entity grid control: a split control whose pane grids lay their cells out from an XY
// template bound to a data item (charts, histograms and forms stand on it).
#pragma once

#include "entity_grids/CVQGridControl.h"
#include "figura/CVQDragNDropTool.h"

#include "vqkernel/fit_binding.h"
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
    using Drag_drop_expressions = ::Drag_drop_expressions;

    explicit CVQXYEntityGridControl(iSensor_class* parentSensorClass = nullptr);
    ~CVQXYEntityGridControl() override;

    // Keeps the three and lays every pane out from the template (now, or when the window is made).
    // False when no template of that name exists or it is malformed; GetTemplateError says which.
    bool SetTemplate(CDocument* document, const std::string& name, const std::string& dataPath);
    const std::string& GetTemplateName() const noexcept { return m_templateName; }
    const std::string& GetTemplateError() const noexcept { return m_templateError; }
    const std::string& GetDataPath() const noexcept { return m_dataPath; }
    // The item the data path starts from.
    void SetDataItem(qItem* item);
    qItem* GetDataItem() const noexcept { return m_dataItem.get(); }
    // Takes its data item from the server (a form's page) and follows it whenever the server shows
    // another item or asks its clients to refresh; null stops following.
    void FollowDataServer(CFitServer* server);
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
    // What every pane grid is given, whichever class it is of: no title row, no lines between the
    // cells, the control's interface mode.
    void PreparePaneGrid(CFitGrid& grid) const;

private:
    // Hears the server the control follows.
    class Server_follower : public CFitClient {
    public:
        explicit Server_follower(CVQXYEntityGridControl& owner) : m_owner(owner) {}
        void on_data_server_changed(CFitServer* server, long a, long b) override;
        int OnRun(long code, long index, CFitFace* sender, long extra) override;

    private:
        CVQXYEntityGridControl& m_owner;
    };

    void ApplyTemplate();
    void TakeServerItem();

    iSensor_class* m_pSensorClass;
    int m_nUIMode = 3;
    Drag_drop_expressions m_dragDrop;
    CDocument* m_pDocument = nullptr;
    std::string m_templateName;
    std::string m_dataPath;
    std::string m_templateError;
    bool m_bHasTemplate = false;
    qItemPtr m_dataItem;
    std::vector<std::unique_ptr<CVQXYEntityFactory>> m_factories;
    std::unique_ptr<Server_follower> m_follower;
};
