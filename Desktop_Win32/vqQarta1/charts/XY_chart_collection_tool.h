// The collection tool of one chart kind, through its converter: collection tools 1000 (time-location),
// 1001 (value-value), 1002 (time-value) and 1003 (location-value).
#pragma once

#include "charts/XY_chart_tool_base.h"

template <class C> class XY_chart_collection_tool final : public XY_chart_tool_base {
public:
    XY_chart_collection_tool() = default;
    C& converter() noexcept { return m_converter; }
    Chart_converter_base& base_converter() override { return m_converter; }
    long collection_tool_id() const override { return C::collection_tool_id; }
    long selector_tool_id() const override { return C::collection_tool_id - 1000 + 114; }
    XY_knob_base* make_knob() override { return new XY_knob<C>(this); }
    static Shapes_collection_tool* create();

protected:
    int item_rect(Quad_rect& rect, std::int8_t& level, const qItem* item, std::int32_t kind,
                  const Shape_property_record& record) const override {
        return m_converter.get_item_rect(rect, level, item, kind, record);
    }

private:
    C m_converter;
};
