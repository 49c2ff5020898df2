// The system object's operations on the main frame's docking property sheets, the interface mode, the
// explorer's navigation history and the context help; installed with the application.
#pragma once

class CEntityPropertySheet;

namespace kernel::script {
class Name_table;
}

namespace shell {

void install_frame_sheet_operations(kernel::script::Name_table& system);

// The keyboard into the sheet's page in front: control id 0 keeps a focus already inside the page,
// -1 takes the page's first control, another id the data-bound control of that id; the page itself
// when none matches. Nothing without sheet or page.
void focus_sheet_control(CEntityPropertySheet* sheet, long control_id);
// 1 for key 0; otherwise 0 when the sheet is missing or hidden, 2 when the focus is inside it, else 1.
int property_sheet_focus_state(long key);
// The bar alignment flag of a docking style 0 to 3 (left, top, right, bottom); script error 19 for
// any other style.
long dock_style_flag(long style);
// Dock modes 0 and 1 become 1, 2 and 3 become 2; others pass unchanged.
long dock_mode(long mode);
// The key of the floating sheet a script remembered last (0 when none).
long last_remembered_floating_sheet();

} // namespace shell
