#include "desktop/CReportTrackTool.h"

#include "desktop/CReportGrid.h"

#include "figura/CDrawArea.h"
#include "figura/CShape.h"

namespace {

// Every selected shape of every area of the grid, with its area.
template <class Fn> void for_each_report_selected(const CReportGrid* grid, Fn&& fn) {
    if (grid == nullptr)
        return;
    for (CDrawArea* area : grid->GetAreas())
        for (int i = 0; i < area->GetSelectionCount(); ++i)
            if (CShape* shape = area->GetSelectedAt(i))
                fn(*shape, *area);
}

} // namespace

CReportTrackTool::~CReportTrackTool() = default;

CReportTrackTool& CReportTrackTool::Instance() {
    static CReportTrackTool tool;
    return tool;
}

void CReportTrackTool::SetGrid(CReportGrid* grid) noexcept {
    m_pGrid = grid;
    SetMessageSourceObject(grid);
}

void CReportTrackTool::Forget(const CReportGrid& grid) noexcept {
    if (m_pGrid == &grid)
        SetGrid(nullptr);
}

void CReportTrackTool::DoMove() {
    if (m_pGrid == nullptr)
        return;
    const std::vector<CDrawArea*> areas = m_pGrid->GetAreas();
    for (CDrawArea* area : areas)
        if (CShapeManager* manager = area->GetShapeManager())
            manager->OnBeforeSingleTrack();
    const STrackContext& track = GetTrackContext();
    for_each_report_selected(m_pGrid, [&](CShape& shape, CDrawArea& area) {
        if (shape.CanBeTracked(&area))
            shape.Track(track.dx, track.dy, shape_hit::body, &area);
    });
    for (CDrawArea* area : areas)
        if (CShapeManager* manager = area->GetShapeManager())
            manager->OnAfterSingleTrack();
    m_pGrid->RepaintGrid();
}

void CReportTrackTool::NofifyObjectsOnBeginTracking() {
    InitPrimitives();
    for_each_report_selected(m_pGrid, [&](CShape& shape, CDrawArea& area) {
        shape.OnBeginTracking(GetTrackContext().hit_code, &area);
    });
}

void CReportTrackTool::NofifyObjectsOnEndTracking() {
    for_each_report_selected(m_pGrid, [&](CShape& shape, CDrawArea& area) {
        shape.OnEndTracking(GetTrackContext().hit_code, &area);
    });
}

std::vector<CShape*> CReportTrackTool::tracked_shapes() const {
    std::vector<CShape*> shapes;
    for_each_report_selected(m_pGrid, [&](CShape& shape, CDrawArea& area) {
        if (shape.CanBeTracked(&area))
            shapes.push_back(&shape);
    });
    return shapes;
}
