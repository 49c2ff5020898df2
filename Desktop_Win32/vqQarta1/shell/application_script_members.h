// The system object's operations that the application answers; installed with the application.
#pragma once

#include "vqcore/vq_string.h"

#include <string>

namespace kernel::script {
class Name_table;
}

namespace shell {

void install_application_script_members(kernel::script::Name_table& system);

// The application's info text of a kind: 1 the title, 3 the product with its release, 4 to 6 the
// maker's texts, 9 the build date (eight digits); empty for any other kind.
vq_string get_application_info_text(int kind);

// True for a name that stays in its folder as a file of it: not empty, no separators, not "." or "..".
bool is_plain_file_name(const std::string& name);

} // namespace shell
