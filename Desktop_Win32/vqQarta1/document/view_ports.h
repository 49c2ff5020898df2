// What the document needs to build the ports that trees and lists are shown through: the request,
// the translation of its flags, the container a script expression picks, and the test for reusing a
// registered port.
#pragma once

#include <cstdint>
#include <string>

namespace kernel::script {
class Value;
}

namespace vqdoc {

struct View_port_request {
    bool auto_delete = false;
    bool flag_1 = false;
    bool flag_80 = false;
    std::int32_t view_no = 0;
    std::string main_type;
    std::uint32_t flags = 0;
    std::int32_t expand_level = 0;
    std::string auto_expand;
    bool show_root = false;
    std::string container_expression;
    std::string container_property;
    std::int32_t read_mode = 0;
};

// Request flags to port flags.
std::uint32_t translate_port_flags(std::uint32_t requestFlags) noexcept;

// The whole number a container expression's result stands for; 0 for an error or a value of no such
// meaning.
std::int32_t container_value(const kernel::script::Value& result);

// Evaluates the expression on the calling thread's script machine. With the view number given,
// "ViewContext" holds it while the expression runs and its previous value again afterwards, also
// when the expression fails. 0 without an expression or property.
std::int32_t evaluate_container(const View_port_request& request, bool setViewContext);

// What a registered port answers about itself.
struct View_port_state {
    std::int32_t parent_item = 0;
    std::uint32_t flags = 0;
    std::int32_t view_no = 0;
    std::string main_type;
    std::int32_t expand_level = 0;
    std::int32_t read_mode = 0;
    std::string auto_expand;
    const void* root = nullptr;
};

// Whether a registered port serves the request: the container (never 0) and every other field match,
// and the port has every requested flag.
bool port_matches(const View_port_request& request, std::uint32_t portFlags, std::int32_t container,
                  const void* root, const View_port_state& port);

} // namespace vqdoc
