// A chart inside a time-location chart: a rectangle of the drawing cut into lines, one band each, on
// which parts lie (a histogram, say). The multi-chart keeps its lines in order; a part is placed on one
// line and takes that line's band, less the legend strips at the band's start and end where the part
// keeps its legends outside its chart area.
#pragma once

#include "figura/CEntityDrawObject.h"
#include "figura/CTimeLocShapeManager.h"
#include "vqkernel/qItem.h"

#include <map>
#include <memory>
#include <vector>

class CTLMultiChartDo;

// One line of a multi-chart, bound to its line item.
class CTLMultiChartLine {
public:
    // The line's sensor that lets a part lie on it: a non-zero number.
    static constexpr long MCLS_SHAPE = 1;

    CTLMultiChartLine(CTLMultiChartDo& chart, qItem* line_item);

    qItem* GetLineItem() const noexcept { return m_item.get(); }
    CTLMultiChartDo& GetMultiChart() const noexcept { return *m_chart; }
    // The line's place among the multi-chart's lines, from 0.
    int GetMultiChartLineNo() const noexcept;
    bool is_line_visible() const noexcept { return m_visible; }
    void set_line_visible(bool visible) noexcept { m_visible = visible; }
    // The line's bound values by sensor id; empty for a sensor given none.
    variant SensorGetValue(long id) const;
    void SensorSetValue(long id, const variant& value);
    // The line's band of the multi-chart's rectangle in an area's logical units: the lines share the
    // rectangle's height equally, the first at its top.
    RECT GetLineRect(const CDrawArea* pArea) const;

private:
    CTLMultiChartDo* m_chart;
    qItemPtr m_item;
    bool m_visible = true;
    std::map<long, variant> m_values;
};

class CTLMultiChartDo : public CEntityDrawObject {
public:
    explicit CTLMultiChartDo(CShapeManager* pManager);
    ~CTLMultiChartDo() override;

    int GetLinesNo() const noexcept { return static_cast<int>(m_lines.size()); }
    CTLMultiChartLine* GetLine(int no) const noexcept;
    // The line bound to the item; null when none is.
    CTLMultiChartLine* FindComponentTLLine(const qItem* line_item) const noexcept;
    // A new line for the item at `index` (clamped to the lines there are); the lines after it move on.
    CTLMultiChartLine* add_line(qItem* line_item, int index);
    int line_no(const CTLMultiChartLine* line) const noexcept;
    // Puts a part of the multi-chart right above it in the drawing order, so that it is drawn over it.
    void update_z_order(CShape* pPart);

    // The legend strips at the start and the end of each line, HIMETRIC (0: none).
    void SetLegendWidths(long first, long second) noexcept {
        m_legend[0] = first;
        m_legend[1] = second;
    }
    long GetLegendWidth(bool second) const noexcept { return m_legend[second ? 1 : 0]; }

    // The parts draw the lines' contents; the multi-chart itself draws nothing and is not selected.
    void Draw(HDC, long, CDrawArea*) override {}
    bool CanBeSelected(const CDrawArea*) const override { return false; }
    long HitTest(int, int, long, long, HitTestInfo*, CDrawArea*) override { return 0; }

private:
    std::vector<std::unique_ptr<CTLMultiChartLine>> m_lines;
    long m_legend[2] = {0, 0};
};

// A part of a multi-chart: a shape lying on one of its lines. Off a line it has no rectangle and is not
// drawn. Its own calculation part carries the part's points; it computes through the manager's
// calculator.
class CMultiChartPartDo : public CEntityDrawObject {
public:
    CMultiChartPartDo(iSensor_class* pSensorClass, CShapeManager* pManager, long nDataLayer = 30);
    ~CMultiChartPartDo() override;

    // Binds the part to its item; parts that read their line from it override.
    void SetDocumentItem(qItem* pItem) override { CShape::SetDocumentItem(pItem); }

    // Places the part on a line (null: on none).
    void SetMultiChartPartData(CTLMultiChartLine* pLine, int nLineNo) noexcept;
    CTLMultiChartLine* GetMultiChartLine() const noexcept { return m_pLine; }
    int GetMultiChartPartLineNo() const noexcept { return m_nLineNo; }

    // The line's band; empty off a line.
    RECT GetRect(const CDrawArea* pArea = nullptr, long nFlag = 0) const override;
    RECT GetDrawRect(const CDrawArea* pArea = nullptr) const override { return GetRect(pArea); }
    // The part's chart area: the band, less its legend strips when the legends lie outside it.
    RECT GetAreaPhysicalRectLP(const CDrawArea* pArea) const;
    // The strip of the first (start) or the second (end) legend: empty when that legend is hidden; of
    // no width, at the area's edge, when the legends lie inside the chart area.
    RECT GetLegendRect(const CDrawArea* pArea, bool bSecond) const;
    // On a line, with a rectangle, as a shape can be drawn.
    bool CanBeDrawn(const CDrawArea* pArea) const override;

    virtual bool AreLegendsOutside() const { return true; }
    virtual bool IsTopLegendVisible() const { return false; }
    virtual bool IsBottomLegendVisible() const { return false; }
    // The axis of the part's values (0 none) and whether the part shares it with the multi-chart.
    virtual long GetDataAxis() const { return 0; }
    virtual bool IsDataAxisShared() const { return true; }

private:
    long legend_strip(const CDrawArea* pArea, bool bSecond) const;

    CTLMultiChartLine* m_pLine = nullptr;
    int m_nLineNo = 0;
};
