#include "forms/CPositionIndicator.h"

#include "figura/CDrawArea.h"
#include "figura/CTimeLocShapeManager.h"
#include "vqcore/number_text.h"
#include "vqcore/vq_date.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

std::string two_decimals(double v) {
    return number_text::format_fixed(v, 2);
}

// The axes of the chart a draw area shows, at a point in the pixels of the area's window.
class Draw_area_axes : public CPositionIndicator::Position_axes {
public:
    explicit Draw_area_axes(const CDrawArea& area)
        : m_area(area), m_chart(dynamic_cast<const CTimeLocShapeManager*>(area.GetShapeManager())) {}

    bool to_values(long x, long y, double& horizontal, double& vertical) const override {
        return Draw2LL(m_area, x, y, horizontal, vertical);
    }
    int horizontal_mode() const override { return m_chart ? static_cast<int>(m_chart->GetHorzAxeMode()) : 0; }
    int vertical_mode() const override { return m_chart ? static_cast<int>(m_chart->GetVertAxeMode()) : 0; }
    double location_unit_factor() const override {
        return m_chart ? m_chart->get_location_unit_factor() : 1.0;
    }
    vq_string location_unit() const override {
        return m_chart ? vq_string(m_chart->get_location_unit_name().c_str()) : vq_string();
    }
    double linear_unit_factor(bool horizontal) const override {
        if (m_chart == nullptr)
            return 1.0;
        return horizontal ? m_chart->get_linear_x_axis_unit_factor()
                          : m_chart->get_linear_y_axis_unit_factor();
    }
    vq_string linear_unit(bool horizontal) const override {
        return m_chart ? vq_string(m_chart->get_linear_axis_unit_name(horizontal).c_str()) : vq_string();
    }

private:
    const CDrawArea& m_area;
    const CTimeLocShapeManager* m_chart;
};

} // namespace

vq_string CPositionIndicator::axis_text(int mode, double value, bool horizontal, const Position_axes& axes) {
    std::string text;
    switch (mode) {
    case Position_axes::mode_percentage: {
        text = number_text::format_fixed(static_cast<double>(static_cast<long>(value)) * 0.01, 2) + "%";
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

void CPositionIndicator::OnMouseMove(int x, int y, CDrawArea* pArea) {
    m_cleared = false;
    CMouseObserver::OnMouseMove(x, y, pArea);
    if (pArea == nullptr)
        return;
    const Draw_area_axes axes(*pArea);
    show_position(x, y, &axes);
}

void CPositionIndicator::show_position(long x, long y, const Position_axes* area) {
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
