#include "figura/CHistogramDo.h"

int CHistogramBarData::GetValueIntervalId(double quotient) const noexcept {
    if (m_bounds.empty())
        return -1;
    for (std::size_t i = 0; i < m_bounds.size(); ++i)
        if (quotient <= m_bounds[i])
            return static_cast<int>(i);
    return static_cast<int>(m_bounds.size()) - 1;
}

vq_number CHistogramBarData::GetIntervalValue(int id) const {
    return id >= 0 && static_cast<std::size_t>(id) < m_shown.size() ? m_shown[static_cast<std::size_t>(id)]
                                                                    : vq_number(0);
}

CHistogramDo::CHistogramDo(CShapeManager* pManager, bool bTime)
    : CEntityDrawObject(nullptr, 20, pManager), m_bTime(bTime) {}

CHistogramDo::~CHistogramDo() = default;

CXHistogram* CHistogramDo::GetHistogram(int i) const noexcept {
    return i >= 0 && i < GetHistogramBarsNo(false) ? m_bars[static_cast<std::size_t>(i)].histogram : nullptr;
}

CHistogramBarData* CHistogramDo::GetHistogramBar(int i) noexcept {
    return i >= 0 && i < GetHistogramBarsNo(false) ? &m_bars[static_cast<std::size_t>(i)].data : nullptr;
}

void CHistogramDo::AddHistogramBar(CXHistogram* pHistogram, CHistogramBarData data) {
    m_bars.push_back(Bar{pHistogram, std::move(data)});
}
