#include "forms/CPositionIndicator.h"

#include "vqcore/vq_date.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string two_decimals(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

} // namespace

vq_string CPositionIndicator::axis_text(int mode, double value, bool horizontal, const Position_axes& axes) {
    std::string text;
    switch (mode) {
    case Position_axes::mode_percentage: {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%2.2f", static_cast<double>(static_cast<long>(value)) * 0.01);
        text = std::string(buf) + "%";
        break;
    }
    case Position_axes::mode_location: {
        const double factor = axes.location_unit_factor();
        text = two_decimals(factor != 0.0 ? value / factor : value) + axes.location_unit().c_str();
        break;
    }
    case Position_axes::mode_date: {
        const vq_date date = vq_date::FromData(static_cast<std::int32_t>(static_cast<long>(value)));
        const vq_string day = date.GetFormattedDate(2);
        const vq_string time = date.GetFormattedDate(8);
        text = std::string(day.c_str()) + (std::strlen(time.c_str()) < 5 ? "  " : " ") + time.c_str();
        break;
    }
    case Position_axes::mode_linear: {
        const double factor = axes.linear_unit_factor(horizontal);
        text = two_decimals(factor != 0.0 ? value / factor : value) + axes.linear_unit(horizontal).c_str();
        break;
    }
    default:
        break;
    }
    return vq_string(text.c_str());
}

vq_string CPositionIndicator::position_text(long x, long y, const Position_axes* area) {
    std::string horizontal, vertical;
    double hx = 0, vy = 0;
    if (area != nullptr && area->to_values(x, y, hx, vy)) {
        horizontal = axis_text(area->horizontal_mode(), hx, true, *area).c_str();
        vertical = axis_text(area->vertical_mode(), vy, false, *area).c_str();
    }
    const std::string text =
        horizontal + ", " + vertical + "   (" + std::to_string(x) + "," + std::to_string(y) + ")";
    return vq_string(text.c_str());
}

void CPositionIndicator::OnMouseMove(long x, long y, const Position_axes* area) {
    m_cleared = false;
    if (area == nullptr)
        return;
    if (m_output)
        m_output(position_text(x, y, area));
}

void CPositionIndicator::OnReset() {
    if (m_cleared)
        return;
    if (m_output)
        m_output(vq_string());
    m_cleared = true;
}
