// Parser of the script language. The entry point fixes the mode: in expression mode `=` compares, in
// statement mode a `=` after a target assigns.
#pragma once

#include "vqkernel/script_ast.h"

#include <memory>
#include <string_view>

namespace kernel::script {

enum class Parse_mode { expression, statements, module };

// Strict parsing raises basic_exeption (syntax error, with module and line) at the first error.
// Tolerant parsing never raises: it records errors in the result and keeps what it could read, as
// completion and browsing need on text being typed.
std::shared_ptr<Script_code> parse_script(std::string_view text, Parse_mode mode, int module = 0,
                                          bool tolerant = false);

// Collection operations whose arguments are evaluated per element with `element` bound.
bool is_lazy_collection_operation(int name_id);

} // namespace kernel::script
