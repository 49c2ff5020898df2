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

// Puts the sensor template with the id on the information strip of every explorer of the document's
// views, and on those opened later. Answers how many strips took it; 0 for an id that names no template
// (the strips stay as they are).
int apply_info_bar_template(CVQSuperDoc& document, long template_id);

// Shows the first page of the explorer of the view: 1 when it was shown, 0 when the view has no
// explorer or its explorer lists no page (nothing is activated then).
int show_first_explorer_page(CView* view);

} // namespace shell
