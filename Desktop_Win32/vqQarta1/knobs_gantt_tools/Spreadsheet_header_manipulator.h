// Passes a chart ruler's new value on to the sheet that hosts the chart: the sheet's rows are laid out
// again below a header of that depth. Plugged into the graphics library as custom tool 112.
#pragma once

#include "figura/Ruler_observer.h"

class Spreadsheet_header_manipulator final : public Ruler_observer {
public:
    static constexpr long tool_id = 112;

    // A ruler without a shape manager, or one whose drawing no sheet hosts, changes nothing.
    void on_ruler_changed(CShape* ruler, std::int32_t value) override;
};
