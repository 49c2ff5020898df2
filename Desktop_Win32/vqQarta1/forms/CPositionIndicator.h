// Shows in the status bar where the mouse is over a chart: the values of the horizontal and vertical
// axis under it (a date and time, a location, a linear value or a percentage, by the axis' mode),
// followed by the pixel position.
#pragma once

#include "figura/CMouseObserver.h"
#include "vqcore/vq_string.h"

#include <functional>

// A mouse observer of the graphics manager: every move over a draw area writes the position.
class CPositionIndicator : public CMouseObserver {
public:
    // What the indicator reads of the chart under the mouse.
    class Position_axes {
    public:
        enum Mode : int { mode_percentage = 1, mode_location = 2, mode_date = 4, mode_linear = 8 };
        virtual ~Position_axes() = default;
        // The data values at a device point; false when the chart has no axes (not a time-location chart).
        virtual bool to_values(long x, long y, double& horizontal, double& vertical) const = 0;
        virtual int horizontal_mode() const = 0;
        virtual int vertical_mode() const = 0;
        virtual double location_unit_factor() const { return 1.0; }
        virtual vq_string location_unit() const { return vq_string(); }
        virtual double linear_unit_factor(bool horizontal) const {
            (void)horizontal;
            return 1.0;
        }
        virtual vq_string linear_unit(bool horizontal) const {
            (void)horizontal;
            return vq_string();
        }
    };

    // Where the text goes: the main frame's position pane.
    using Output = std::function<void(const vq_string& text)>;

    CPositionIndicator() = default;
    explicit CPositionIndicator(Output output) : m_output(std::move(output)) {}

    void SetOutput(Output output) { m_output = std::move(output); }
    // A move over a draw area: the axes of its chart, when it is a time-location or value chart.
    void OnMouseMove(int x, int y, CDrawArea* pArea) override;
    // The mouse moved over a chart with these axes (null: over no chart).
    void show_position(long x, long y, const Position_axes* area);
    // The position no longer applies: the pane is cleared, once.
    void OnReset() override;
    bool IsCleared() const { return m_cleared; }

    static vq_string axis_text(int mode, double value, bool horizontal, const Position_axes& axes);
    static vq_string position_text(long x, long y, const Position_axes* area);

private:
    Output m_output;
    bool m_cleared = true;
};
