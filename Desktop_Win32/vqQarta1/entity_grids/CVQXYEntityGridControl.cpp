#include "entity_grids/CVQXYEntityGridControl.h"

#include "vqgrid/CFitGrid.h"
#include "vqgrid/CVQXYEntityFactory.h"

CVQXYEntityGridControl::CVQXYEntityGridControl(iSensor_class* parentSensorClass)
    : m_pSensorClass(parentSensorClass) {}

CVQXYEntityGridControl::~CVQXYEntityGridControl() {
    // No refresh of the server reaches the panes while they go.
    m_follower.reset();
    // The panes let their factories go before the factories are destroyed.
    for (int r = 0; r < GetPaneRows(); ++r)
        for (int c = 0; c < GetPaneCols(); ++c)
            if (CFitGrid* pane = GetPaneGrid(c, r))
                pane->Init(nullptr);
    m_factories.clear();
}

std::unique_ptr<CFitGrid> CVQXYEntityGridControl::CreatePaneGrid() {
    auto grid = std::make_unique<CFitGrid>();
    PreparePaneGrid(*grid);
    return grid;
}

void CVQXYEntityGridControl::PreparePaneGrid(CFitGrid& grid) const {
    grid.SetHeaderRowsNo(0);
    grid.ShowGridLines(false);
    grid.SetUIMode(m_nUIMode);
}

BOOL CVQXYEntityGridControl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    m_factories.clear();
    if (!CSplitGridControl::Create(style, rect, parent, id))
        return FALSE;
    // A factory per pane, in row order.
    for (int r = 0; r < GetPaneRows(); ++r)
        for (int c = 0; c < GetPaneCols(); ++c) {
            m_factories.push_back(std::make_unique<CVQXYEntityFactory>());
            if (CFitGrid* pane = GetPaneGrid(c, r))
                pane->Init(m_factories.back().get());
        }
    if (m_dataItem || m_bHasTemplate)
        ApplyTemplate();
    return TRUE;
}

CVQXYEntityFactory* CVQXYEntityGridControl::GetXYFactory(int col, int row) const {
    if (col < 0 || col >= GetPaneCols() || row < 0 || row >= GetPaneRows())
        return nullptr;
    const std::size_t i = static_cast<std::size_t>(row * GetPaneCols() + col);
    return i < m_factories.size() ? m_factories[i].get() : nullptr;
}

bool CVQXYEntityGridControl::SetTemplate(CDocument* document, const std::string& name,
                                         const std::string& dataPath) {
    m_pDocument = document;
    m_templateName = name;
    m_dataPath = dataPath;
    m_bHasTemplate = true;
    m_templateError.clear();
    Xy_grid_template found;
    const bool known = Xy_grid_templates::instance().Find(name, found, &m_templateError);
    if (m_hWnd != nullptr)
        ApplyTemplate();
    return known;
}

void CVQXYEntityGridControl::SetDataItem(qItem* item) {
    m_dataItem = qItemPtr(item);
    for (const auto& f : m_factories)
        f->SetDataItem(item);
}

void CVQXYEntityGridControl::FollowDataServer(CFitServer* server) {
    if (server == nullptr) {
        m_follower.reset();
        return;
    }
    if (!m_follower)
        m_follower = std::make_unique<Server_follower>(*this);
    m_follower->link(server, 0, 0);
    TakeServerItem();
}

void CVQXYEntityGridControl::TakeServerItem() {
    CFitServer* server = m_follower ? m_follower->GetServer(0) : nullptr;
    qItem* item = server != nullptr ? server->GetServerItem() : nullptr;
    if (item != m_dataItem.get())
        SetDataItem(item);
}

void CVQXYEntityGridControl::Server_follower::on_data_server_changed(CFitServer* server, long a, long b) {
    CFitClient::on_data_server_changed(server, a, b);
    m_owner.TakeServerItem();
}

int CVQXYEntityGridControl::Server_follower::OnRun(long code, long index, CFitFace* sender, long extra) {
    const int taken = CFitClient::OnRun(code, index, sender, extra);
    if (code == 2)
        m_owner.TakeServerItem();
    return taken;
}

void CVQXYEntityGridControl::SetUIMode(int mode) {
    m_nUIMode = mode;
    for (int r = 0; r < GetPaneRows(); ++r)
        for (int c = 0; c < GetPaneCols(); ++c)
            if (CFitGrid* pane = GetPaneGrid(c, r))
                pane->SetUIMode(mode);
}

void CVQXYEntityGridControl::ApplyTemplate() {
    for (const auto& f : m_factories) {
        if (m_bHasTemplate)
            f->SetTemplate(m_pDocument, m_templateName, m_dataPath);
        f->SetDataItem(m_dataItem.get());
    }
}
