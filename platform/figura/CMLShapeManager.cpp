#include "figura/CMLShapeManager.h"

#include "win32/win32_gdi.h"

#include <cmath>

namespace {

constexpr int figura_logical_dpi = 96;
constexpr int himetric_per_inch = 2540;

} // namespace

CMultiLayerCalcManager::~CMultiLayerCalcManager() = default;

void CMultiLayerCalcManager::OnInvalidateLayer(long nLayer) {
    ++m_stamps[nLayer];
}

unsigned long CMultiLayerCalcManager::GetLayerStamp(long nLayer) const noexcept {
    const auto it = m_stamps.find(nLayer);
    return 1 + (it != m_stamps.end() ? it->second : 0);
}

void CMultiLayerCalcManager::ResetMultiLayerData() {
    m_stamps.try_emplace(layer_logical, 0);
    for (auto& [layer, stamp] : m_stamps)
        ++stamp;
}

long convHimetric2DP(long himetric, float zoom) noexcept {
    const long pixels = ::MulDiv(static_cast<int>(himetric), figura_logical_dpi, himetric_per_inch);
    if (zoom == 1.0f || !(zoom > 0.0f))
        return pixels;
    // Rounded half away from zero, as MulDiv rounds.
    const double exact = static_cast<double>(himetric) * figura_logical_dpi / himetric_per_inch * zoom;
    return static_cast<long>(std::lround(exact));
}

double convDP2Himetric(long pixels, float zoom) noexcept {
    const double z = zoom > 0.0f ? zoom : 1.0;
    return static_cast<double>(pixels) * himetric_per_inch / figura_logical_dpi / z;
}

CMLShapeManager::~CMLShapeManager() = default;

void CMLShapeManager::OnInvalidateLayer(long nLayer) {
    CMultiLayerCalcManager::OnInvalidateLayer(nLayer);
    if (nLayer == layer_logical)
        UpdateAllAreas(0, 0, nullptr);
}
