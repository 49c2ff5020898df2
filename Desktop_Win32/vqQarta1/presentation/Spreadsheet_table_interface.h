// The table that shows a data sheet, as the sheet and the presenter that fills it know it: the sheet
// keeps it as its viewer, the presenter tells it when the sheet's columns changed and asks it where a
// paste lands, which drawing is current and which window frames it; the update context reaches that
// window, where the sheet's refreshes are queued, through it.
#pragma once

#include "vqkernel/focus/uiFocus_activator.h"

#include <cstdint>

class Clipboard_paste_destination;
class Graphics_container_array;
class iData_set_spreadsheet;
class Spreadsheet_holder;

class Spreadsheet_table_interface : public Multiselection_container {
public:
    // The sheet's column preset changed: the table reads its columns again; 0 when it shows nothing.
    virtual std::int32_t on_columns_changed() = 0;
    // Where a paste into the sheet lands: the table's part that answers it; null for none.
    virtual Clipboard_paste_destination* get_paste_destination() { return nullptr; }
    // The column of the sheet's current drawing, which a row activated from a chart makes active;
    // -1 when the sheet shows no drawing.
    virtual std::int32_t get_active_graphics_column(int) { return -1; }
    // The table's drawings by row type as they stand now; null for a table that keeps none.
    virtual const Graphics_container_array* get_graphics_container_array() { return nullptr; }
    // The window that frames the table (the spreadsheet frame); null for none.
    virtual Spreadsheet_holder* get_holder() { return nullptr; }
    // The selection's refresh switch: false while a refresh repaints the whole sheet for a selection
    // that is not to be redrawn row by row; the table keeps no state of it.
    virtual void set_refresh_enabled(bool on) { (void)on; }
};

// The viewer a sheet keeps; null without a sheet or a viewer.
Spreadsheet_table_interface* sheet_viewer(const iData_set_spreadsheet* sheet);
