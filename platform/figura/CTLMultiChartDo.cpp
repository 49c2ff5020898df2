#include "figura/CTLMultiChartDo.h"

#include "figura/CDrawArea.h"
#include "figura/CMLShapeManager.h"

#include <algorithm>

// ---- a line ----

CTLMultiChartLine::CTLMultiChartLine(CTLMultiChartDo& chart, qItem* line_item)
    : m_chart(&chart), m_item(line_item) {}

int CTLMultiChartLine::GetMultiChartLineNo() const noexcept {
    return m_chart->line_no(this);
}

variant CTLMultiChartLine::SensorGetValue(long id) const {
    const auto it = m_values.find(id);
    return it != m_values.end() ? it->second : variant();
}

void CTLMultiChartLine::SensorSetValue(long id, const variant& value) {
    m_values[id] = value;
}

RECT CTLMultiChartLine::GetLineRect(const CDrawArea* pArea) const {
    RECT r = m_chart->GetRect(pArea);
    const int n = m_chart->GetLinesNo(), no = GetMultiChartLineNo();
    if (n <= 0 || no < 0)
        return RECT{0, 0, 0, 0};
    const LONG top = std::min(r.top, r.bottom), height = std::abs(r.bottom - r.top);
    r.top = top + height * no / n;
    r.bottom = top + height * (no + 1) / n;
    return r;
}

// ---- the multi-chart ----

CTLMultiChartDo::CTLMultiChartDo(CShapeManager* pManager) : CEntityDrawObject(nullptr, 20, pManager) {}

CTLMultiChartDo::~CTLMultiChartDo() = default;

CTLMultiChartLine* CTLMultiChartDo::GetLine(int no) const noexcept {
    return no >= 0 && no < GetLinesNo() ? m_lines[static_cast<std::size_t>(no)].get() : nullptr;
}

CTLMultiChartLine* CTLMultiChartDo::FindComponentTLLine(const qItem* line_item) const noexcept {
    if (line_item == nullptr)
        return nullptr;
    for (const auto& line : m_lines)
        if (line->GetLineItem() == line_item)
            return line.get();
    return nullptr;
}

CTLMultiChartLine* CTLMultiChartDo::add_line(qItem* line_item, int index) {
    index = std::clamp(index, 0, GetLinesNo());
    auto line = std::make_unique<CTLMultiChartLine>(*this, line_item);
    CTLMultiChartLine* added = line.get();
    m_lines.insert(m_lines.begin() + index, std::move(line));
    return added;
}

int CTLMultiChartDo::line_no(const CTLMultiChartLine* line) const noexcept {
    for (std::size_t i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].get() == line)
            return static_cast<int>(i);
    return -1;
}

void CTLMultiChartDo::update_z_order(CShape* pPart) {
    if (pPart != nullptr && pPart != this && pPart->GetZOrder() <= GetZOrder())
        pPart->SetZOrder(GetZOrder() + 1);
}

// ---- a part ----

CMultiChartPartDo::CMultiChartPartDo(iSensor_class* pSensorClass, CShapeManager* pManager, long nDataLayer)
    : CEntityDrawObject(pSensorClass, nDataLayer, pManager) {}

CMultiChartPartDo::~CMultiChartPartDo() = default;

void CMultiChartPartDo::SetMultiChartPartData(CTLMultiChartLine* pLine, int nLineNo) noexcept {
    m_pLine = pLine;
    m_nLineNo = pLine != nullptr ? nLineNo : 0;
}

RECT CMultiChartPartDo::GetRect(const CDrawArea* pArea, long) const {
    return m_pLine != nullptr ? m_pLine->GetLineRect(pArea) : RECT{0, 0, 0, 0};
}

long CMultiChartPartDo::legend_strip(const CDrawArea* pArea, bool bSecond) const {
    if (m_pLine == nullptr)
        return 0;
    return convHimetric2DP(m_pLine->GetMultiChart().GetLegendWidth(bSecond),
                           pArea != nullptr ? pArea->GetZoom() : 1.0f);
}

RECT CMultiChartPartDo::GetAreaPhysicalRectLP(const CDrawArea* pArea) const {
    RECT r = GetRect(pArea);
    if (AreLegendsOutside()) {
        if (IsTopLegendVisible())
            r.left = std::min<LONG>(r.right, r.left + static_cast<LONG>(legend_strip(pArea, false)));
        if (IsBottomLegendVisible())
            r.right = std::max<LONG>(r.left, r.right - static_cast<LONG>(legend_strip(pArea, true)));
    }
    return r;
}

RECT CMultiChartPartDo::GetLegendRect(const CDrawArea* pArea, bool bSecond) const {
    if (!(bSecond ? IsBottomLegendVisible() : IsTopLegendVisible()))
        return RECT{0, 0, 0, 0};
    const RECT band = GetRect(pArea), area = GetAreaPhysicalRectLP(pArea);
    return bSecond ? RECT{area.right, band.top, band.right, band.bottom}
                   : RECT{band.left, band.top, area.left, band.bottom};
}

bool CMultiChartPartDo::CanBeDrawn(const CDrawArea* pArea) const {
    const RECT r = GetRect(pArea);
    return CEntityDrawObject::CanBeDrawn(pArea) && m_pLine != nullptr && r.right > r.left && r.bottom > r.top;
}
