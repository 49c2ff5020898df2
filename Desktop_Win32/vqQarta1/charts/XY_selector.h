// The selector of a chart's draw area (custom tools 114 to 117): the area's selection requests become
// calls on the program's focus activator and selection set, and each chart element carries a mark while
// its item is selected through the chart. Every request finds its element again by the item's key in
// the chart's element index, so only elements of the area's own chart are ever touched.
#pragma once

#include "figura/quad_chart.h"
#include "vqkernel/dataset/tIndex.h"

#include <cstdint>
#include <vector>

class XY_chart_tool_base;
class qItem;

// What the four selectors do; they differ only in their custom-tool ids.
namespace xy_selection {

// Template fields run for a deletion: the guard (a non-zero result allows it) and the action,
// "self.delete" when the template has none.
inline constexpr long delete_guard_field = 7451;
inline constexpr long delete_action_field = 7450;
inline constexpr const char* default_delete_action = "self.delete";
// Flags as the focus activator reads them.
enum : std::uint32_t { flag_activate = 0x1, flag_add = 0x2 };
// The event a shape hears before it leaves the chart for a deletion.
inline constexpr long shape_event_deleting = 10503;

bool select_shape(CDrawArea& area, CShape* shape, std::uint32_t flags);
bool select_item(CDrawArea& area, qItem* item, std::uint32_t flags);
bool unselect_shape(CDrawArea& area, CShape* shape);
bool select_all(CDrawArea& area);
bool unselect_all(CDrawArea& area);
bool select_area_item(CDrawArea& area);
void delete_selection(CDrawArea& area);
void mark_selection(CDrawArea& area, bool marked);
void clear_selection_marks(CDrawArea& area);
// The chart's own item: the item the area's evaluator serves; null when it serves none.
qItem* get_area_item(CDrawArea& area);
// Deletes the element's object: the shape's document, else the template's action on the item.
void delete_element_object(const Quad_element_info& element);
// The items selected through the area (the focus first); none when another container holds the
// selection.
std::vector<qItem*> selected_items(CDrawArea& area);

} // namespace xy_selection

// One instance per converter class; no member depends on it.
template <class C> class XY_selector final : public Area_shapes_selector {
public:
    bool select_shape(CDrawArea& area, CShape* shape, std::uint32_t flags) override {
        return xy_selection::select_shape(area, shape, flags);
    }
    bool select_item(CDrawArea& area, qItem* item, std::uint32_t flags) override {
        return xy_selection::select_item(area, item, flags);
    }
    bool unselect_shape(CDrawArea& area, CShape* shape, std::uint32_t) override {
        return xy_selection::unselect_shape(area, shape);
    }
    bool select_all(CDrawArea& area, std::uint32_t) override { return xy_selection::select_all(area); }
    bool unselect_all(CDrawArea& area, std::uint32_t) override { return xy_selection::unselect_all(area); }
    bool select_area_item(CDrawArea& area, std::uint32_t) override {
        return xy_selection::select_area_item(area);
    }
    void unmark_selection(CDrawArea& area) override { xy_selection::clear_selection_marks(area); }
    void delete_selection(CDrawArea& area) override { xy_selection::delete_selection(area); }
    void mark_selection(CDrawArea& area, bool marked) override { xy_selection::mark_selection(area, marked); }
};
