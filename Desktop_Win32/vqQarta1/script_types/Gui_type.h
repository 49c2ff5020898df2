// The script type "GUI" and its one object, bound to the script global "gui": the way scripts reach
// the program's open views (their presentations, refreshes, selections, XY cells and the palette).
#pragma once

#include "vqkernel/script_object.h"
#include "vqkernel/script_type_object.h"

class CVQXYEntityFactory;
namespace histograms {
class Histogram_frame;
}
class Presentation_header;
class Spreadsheet_xy_cell;
class qItem;

namespace script_types {

// The GUI object: all it does, its type's members do; it holds nothing of its own.
class iGUI : public kernel::script::Script_item {
public:
    using Script_item::Script_item;
    // What a histogram tool may ask the GUI object for its presentation, outside the scripts: the
    // object keeps none, so nothing.
    static Presentation_header* get_active_presentation() noexcept { return nullptr; }
    // Nor a frame: the histogram tool takes the frame that has the focus itself.
    static histograms::Histogram_frame* get_active_frame() noexcept { return nullptr; }
    // The factory of the first split grid of XY cells on the project's page the user sees (its pane at
    // row 0, column 0); null without a page, a grid or a factory of XY entities.
    static CVQXYEntityFactory* find_xy_factory();
    // The spreadsheet cell of that factory whose data server stands for the item; null when none does.
    static Spreadsheet_xy_cell* find_xy_cell(const qItem* item);
};

// The type object of "GUI". Its items are always GUI objects, whatever type asks; registering its members
// also binds the global "gui" to a GUI object when the global holds none.
class itGUI final : public cType {
public:
    itGUI() : cType("GUI", 0, 1) {}
    void register_type(kernel::script::Script_namespace& ns) override;
    void register_type_members(kernel::script::Script_namespace& ns) override;
    kernel::script::Ref<kernel::script::Script_item>
    new_item(kernel::script::Ref<kernel::script::Script_type> type) override;
};
extern itGUI it_gui;

} // namespace script_types
