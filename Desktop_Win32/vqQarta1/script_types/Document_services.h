// The system object's members on the calling script's project document: the statistics of the user
// operations shown and used, the facts of the active page, the texts the document keeps and the
// locked sensor command.
#pragma once

namespace kernel::script {
class Name_table;
}

namespace script_types {

void install_document_services(kernel::script::Name_table& system);

} // namespace script_types
