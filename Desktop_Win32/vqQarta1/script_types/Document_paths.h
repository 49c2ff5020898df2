// The system object's item paths and the document's thread: an item's selection path and its path in
// the project tree handed to script variables, and the ending of the document's own thread (a project here keeps none).
#pragma once

#include <string>
#include <vector>

class qItem;

namespace kernel::script {
class Name_table;
}

namespace script_types {

// The ids of the item's owners from the top down to the item, as the document trees write a node's
// path ("hi:lo/hi:lo"); empty for no item.
std::string selection_path(const qItem* item);

// The item's owners from the one below the root down to the item itself: the rows a grid rooted at
// the project opens to reach it. The item alone when it has no owner.
std::vector<qItem*> tree_path(qItem* item);

void install_document_paths(kernel::script::Name_table& system);

} // namespace script_types
