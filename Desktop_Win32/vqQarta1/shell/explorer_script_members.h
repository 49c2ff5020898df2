// The system object's operations on the explorers and the page of the application: the first page of
// the explorer shown, a sensor template put on the explorers' information strips, and the page size
// that reports are laid out on.
#pragma once

namespace kernel::script {
class Name_table;
}

class CVQSuperDoc;
class CView;

namespace shell {

void install_explorer_script_members(kernel::script::Name_table& system);

// Shows the first page of the explorer of the view: 1 when it was shown, 0 when the view has no
// explorer or its explorer lists no page (nothing is activated then).
int show_first_explorer_page(CView* view);

} // namespace shell
