// The knob of a chart's presentation contract.
#pragma once

#include "presentation/Spreadsheet_manipulator_knob.h"

class XY_chart_tool_base;

// The knob a chart's presentation contract carries: the resolver asks it for the collector instructions
// of the chart's rows. It has none of its own, so the presentation's saved or built ones are used. The
// tool and the contracts that carry the knob share it (counted); the tool's going leaves it toolless.
class XY_knob final : public Spreadsheet_manipulator_knob {
public:
    explicit XY_knob(XY_chart_tool_base* tool) noexcept : m_pTool(tool) {}
    XY_chart_tool_base* tool() const noexcept { return m_pTool; }
    void forget_tool() noexcept { m_pTool = nullptr; }

private:
    XY_chart_tool_base* m_pTool;
};
