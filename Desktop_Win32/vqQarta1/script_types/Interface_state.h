// The system object's operations on the state of the interface: the interface mode word, the screen's
// resolution, a refresh of the interface at the next idle pass, the more section of the operation bars,
// and the expressions a project runs when the cursor moves from one item to another.
#pragma once

class CRureVevDoc;
class qItem;

namespace kernel::script {
class Name_table;
}

namespace script_types {

void install_interface_state(kernel::script::Name_table& system);

// The document's cursor-change expressions for a move of the cursor: the first runs on the item the
// cursor leaves, the second on the item it reaches (each only when there is such an item). A failing
// expression is reported by the document and the other still runs. Answers how many ran.
int run_cursor_change_expressions(CRureVevDoc& document, qItem* left, qItem* reached);

} // namespace script_types
