// The selector of a chart's draw area (custom tools 114 to 117): a click on a shape makes the item behind
// it the program's focus, Shift adds it to the selection, and Delete deletes the selected items through
// their templates' scripts. The chart's elements carry a mark while their items are selected through it.
// Every request finds its element again by the item's key, so only elements of the area's own chart are
// ever touched.
#pragma once

#include "figura/quad_chart.h"

#include <vector>

class XY_chart_tool_base;
class qItem;

class XY_selector final : public Area_shapes_selector {
public:
    // Template fields run for a deletion: the guard (a non-zero result allows it) and the action,
    // "self.delete" when the template has none.
    static constexpr long delete_guard_field = 7451;
    static constexpr long delete_action_field = 7450;
    static constexpr const char* default_delete_action = "self.delete";
    // Flags as the focus activator reads them.
    enum : std::uint32_t { flag_activate = 0x1, flag_add = 0x2 };

    bool select_shape(CDrawArea& area, Quad_element_info& element, std::uint32_t flags) override;
    bool unselect_shape(CDrawArea& area, Quad_element_info& element) override;
    void unselect_all(CDrawArea& area) override;
    void select_all(CDrawArea& area) override;
    bool delete_selection(CDrawArea& area) override;

    // The items selected through the area (the focus first); none when another container holds the
    // selection.
    static std::vector<qItem*> selected_items(CDrawArea& area);

private:
    static XY_chart_tool_base* tool_of(CDrawArea& area);
    static void clear_marks(CDrawArea& area);
};
