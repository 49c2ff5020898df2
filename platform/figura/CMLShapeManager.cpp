#include "figura/CMLShapeManager.h"

#include "win32/win32_gdi.h"

#include <cmath>

namespace {

constexpr int figura_logical_dpi = 96;
constexpr int himetric_per_inch = 2540;

} // namespace

namespace {

float usable_zoom(const std::function<float()>& zoom) {
    const float z = zoom ? zoom() : 1.0f;
    return z > 0.0f && std::isfinite(z) ? z : 1.0f;
}

} // namespace

CCalcFunction::~CCalcFunction() = default;

CDraw2Himetric::CDraw2Himetric(std::function<float()> zoom)
    : CCalcFunction(CMultiLayerCalcManager::layer_logical, CMultiLayerCalcManager::layer_himetric),
      m_zoom(std::move(zoom)) {}

CDraw2Himetric::~CDraw2Himetric() = default;

void CDraw2Himetric::Calculate(double& x, double& y) const {
    // As convDP2Himetric computes it, so that both give the same HIMETRIC.
    const double zoom = usable_zoom(m_zoom);
    x = x * himetric_per_inch / figura_logical_dpi / zoom;
    y = y * himetric_per_inch / figura_logical_dpi / zoom;
}

CHimetric2Draw::CHimetric2Draw(std::function<float()> zoom)
    : CCalcFunction(CMultiLayerCalcManager::layer_himetric, CMultiLayerCalcManager::layer_logical),
      m_zoom(std::move(zoom)) {}

CHimetric2Draw::~CHimetric2Draw() = default;

void CHimetric2Draw::Calculate(double& x, double& y) const {
    const double zoom = usable_zoom(m_zoom);
    x = x * figura_logical_dpi * zoom / himetric_per_inch;
    y = y * figura_logical_dpi * zoom / himetric_per_inch;
}

CCalcFunction* CCalculationPath::GetAt(int nIndex) const noexcept {
    return nIndex >= 0 && nIndex < GetTransCount() ? m_steps[static_cast<std::size_t>(nIndex)].get() : nullptr;
}

std::vector<CCalcFunction*> CCalculationPath::GetArray() const {
    std::vector<CCalcFunction*> steps;
    for (const auto& step : m_steps)
        steps.push_back(step.get());
    return steps;
}

bool CCalculationPath::Add(std::unique_ptr<CCalcFunction> step) {
    const long reached = m_steps.empty() ? m_nFrom : m_steps.back()->GetToLayer();
    if (!step || step->GetFromLayer() != reached)
        return false;
    m_steps.push_back(std::move(step));
    return true;
}

bool CCalculationPath::Calculate(double& x, double& y) const {
    if (m_steps.empty() ? m_nFrom != m_nTo : m_steps.back()->GetToLayer() != m_nTo)
        return false;
    for (const auto& step : m_steps)
        step->Calculate(x, y);
    return true;
}

CMultiLayerCalcManager::~CMultiLayerCalcManager() = default;

void CMultiLayerCalcManager::AddCalculationPath(std::unique_ptr<CCalculationPath> path) {
    if (!path)
        return;
    std::erase_if(m_paths, [&](const auto& p) {
        return p->GetFromLayer() == path->GetFromLayer() && p->GetToLayer() == path->GetToLayer();
    });
    m_paths.push_back(std::move(path));
}

const CCalculationPath* CMultiLayerCalcManager::GetCalculationPath(long nFromLayer, long nToLayer) const noexcept {
    for (const auto& p : m_paths)
        if (p->GetFromLayer() == nFromLayer && p->GetToLayer() == nToLayer)
            return p.get();
    return nullptr;
}

bool Linear2Linear(const CMultiLayerCalcManager* pManager, long nFromLayer, long nToLayer, double& x, double& y) {
    const CCalculationPath* path = pManager ? pManager->GetCalculationPath(nFromLayer, nToLayer) : nullptr;
    return path != nullptr && path->Calculate(x, y);
}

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
