// Drags the selected shapes of every cell of a report grid together. One instance serves every
// report grid: the grid's pointer aims it at its grid before each drag.
#pragma once

#include "figura/CTrackTool.h"

class CReportGrid;

class CReportTrackTool : public CTrackTool {
public:
    static constexpr long tool_id = 60001;

    CReportTrackTool() noexcept : CTrackTool(tool_id) {}
    ~CReportTrackTool() override;

    static CReportTrackTool& Instance();

    // The grid whose shapes the next drag moves; its window hears of the press.
    void SetGrid(CReportGrid* grid) noexcept;
    CReportGrid* GetGrid() const noexcept { return m_pGrid; }
    // A grid that goes is let go of.
    void Forget(const CReportGrid& grid) noexcept;

    void DoMove() override;
    void NofifyObjectsOnBeginTracking() override;
    void NofifyObjectsOnEndTracking() override;

protected:
    std::vector<CShape*> tracked_shapes() const override;

private:
    CReportGrid* m_pGrid = nullptr;
};
