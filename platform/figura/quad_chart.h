// What a chart's draw area calls back: the converter between device and data units of its chart kind,
// and the selector that maps the area's selection requests onto the program's selection.
#pragma once

#include "figura/CTool.h"
#include "figura/Quad_index.h"
#include "win32/win32_types.h"

#include <cstdint>

class CDrawArea;
class CShape;
class qItem;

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

// The custom tool a chart area selects through (custom tools 114-117): it keeps the area's selection
// in the program's selection. The base selects nothing.
class Area_shapes_selector : public Custom_tool {
public:
    // The operations in the order of their slots. Flags are the focus activator's (2: add to the
    // selection); a flag argument not named so is not read by the charts' selectors.
    // True when the shape's element is selected.
    virtual bool select_shape(CDrawArea&, CShape*, std::uint32_t /*flags*/) { return false; }
    // Makes the item's element the only selection; true when it is selected.
    virtual bool select_item(CDrawArea&, qItem*, std::uint32_t /*flags*/) { return false; }
    // True when the shape's element was found.
    virtual bool unselect_shape(CDrawArea&, CShape*, std::uint32_t) { return false; }
    virtual bool select_all(CDrawArea&, std::uint32_t) { return false; }
    virtual bool unselect_all(CDrawArea&, std::uint32_t) { return false; }
    // Focuses the chart's own item when nothing is focused; true when it was.
    virtual bool select_area_item(CDrawArea&, std::uint32_t) { return false; }
    // Clears the selection marks of the selected elements.
    virtual void unmark_selection(CDrawArea&) {}
    // Deletes the objects of the selected elements in one undo step.
    virtual void delete_selection(CDrawArea&) {}
    // Sets or clears the selection marks of the selected elements.
    virtual void mark_selection(CDrawArea&, bool /*marked*/) {}
};
