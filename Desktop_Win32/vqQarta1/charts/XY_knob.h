// The knob of a chart's presentation contract.
#pragma once

#include "presentation/Spreadsheet_manipulator_knob.h"

class XY_chart_tool_base;

// The knob a chart's presentation contract carries: the resolver asks it for the collector instructions
// of the chart's rows when the presentation has none. It looks in the chart's default presentation
// (and its repositories) and, where it finds none or older ones, builds or upgrades them and keeps them
// there as the default "AUTO " instructions. The tool and the contracts that carry the knob share it
// (counted); the tool's going leaves it toolless. What it does is the same for every chart kind.
class XY_knob_base : public Spreadsheet_manipulator_knob {
public:
    explicit XY_knob_base(XY_chart_tool_base* tool) noexcept : m_pTool(tool) {}
    XY_chart_tool_base* tool() const noexcept { return m_pTool; }
    void forget_tool() noexcept { m_pTool = nullptr; }

    // Null without a tool, a default presentation or a type for the source's rows.
    std::unique_ptr<Auto_collector_instructions>
    build_collector_instructions(const variant& source, std::uint16_t source_kind,
                                 const Source_descriptor* descriptor, std::int32_t knob_parameter) override;

private:
    XY_chart_tool_base* m_pTool;
};

// The knob of one chart kind, by its converter: made by the tool of the same kind.
template <class C> class XY_knob final : public XY_knob_base {
public:
    using XY_knob_base::XY_knob_base;
};
