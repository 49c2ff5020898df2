// What a chart's draw area calls back: the converter between device and data units of its chart kind,
// and the selector that maps the area's selection requests onto the program's selection.
#pragma once

#include "figura/CTool.h"
#include "figura/Quad_index.h"
#include "win32/win32_types.h"

#include <cstdint>

class CDrawArea;

// Device (the area's logical units) to data units and back, for one kind of chart. The chart's
// collection tool holds it as a member; the area only calls it and never deletes it.
class Quad_unit_converter {
public:
    virtual void device_to_data_point(POINT& result, const POINT& device) const = 0;
    virtual void device_to_data_size(SIZE& result, const SIZE& device) const = 0;
    virtual void device_to_data_rect(Quad_rect& result, const RECT& device) const = 0;
    virtual void himetric_to_data_size(SIZE& result, const SIZE& himetric) const = 0;
    virtual void data_to_device_size(SIZE& result, const SIZE& data) const = 0;
    virtual std::int32_t first_coordinate_difference(std::int32_t from, std::int32_t to) const = 0;
    virtual std::int32_t second_coordinate_difference(std::int32_t from, std::int32_t to) const = 0;

protected:
    Quad_unit_converter() = default;
    Quad_unit_converter(const Quad_unit_converter&) = default;
    Quad_unit_converter& operator=(const Quad_unit_converter&) = default;
    ~Quad_unit_converter() = default;
};

// The custom tool a chart area selects through (custom tools 114-117). The base selects nothing.
class Area_shapes_selector : public Custom_tool {
public:
    // Selects (or unselects) the element's item; flags as the area's SelectShape.
    virtual bool select_shape(CDrawArea&, Quad_element_info&, std::uint32_t) { return false; }
    virtual bool unselect_shape(CDrawArea&, Quad_element_info&) { return false; }
    virtual void unselect_all(CDrawArea&) {}
    virtual void select_all(CDrawArea&) {}
    virtual bool delete_selection(CDrawArea&) { return false; }
};
