#include "document/view_ports.h"

#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qItem.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_value.h"

#include <cctype>
#include <cmath>
#include <limits>
#include <strings.h>

namespace vqdoc {

using kernel::script::Value;
using kernel::script::Vt;

std::uint32_t translate_port_flags(std::uint32_t request) noexcept {
    std::uint32_t port = (request & 0x3Fu) << 8;
    port |= ((request >> 6) & 0x7u) << 15;
    if (request & (1u << 9))
        port |= 1u << 19;
    if (request & (1u << 10))
        port |= 1u << 21;
    if (request & (1u << 13))
        port |= 1u << 20;
    if ((port & 0x200u) && (port & 0x1000u))
        port |= 0x100u;
    if (port & 0x80000u)
        port |= 0x300u;
    return port | 0x40000u;
}

namespace {

std::int32_t clamp_to_int(double d) {
    if (std::isnan(d))
        return 0;
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(d < lo ? lo : d > hi ? hi : d);
}

// As atoi reads it, without its undefined overflow.
std::int32_t leading_decimal(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    double n = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        n = n * 10 + (text[i] - '0');
    return clamp_to_int(negative ? -n : n);
}

// Puts the variable back on every way out.
class Saved_variable {
public:
    Saved_variable(Value* slot, const Value& replacement) : m_pSlot(slot), m_saved(*slot) {
        *slot = replacement;
    }
    ~Saved_variable() { *m_pSlot = m_saved; }
    Saved_variable(const Saved_variable&) = delete;
    Saved_variable& operator=(const Saved_variable&) = delete;

private:
    Value* m_pSlot;
    Value m_saved;
};

} // namespace

std::int32_t container_value(const Value& result) {
    if (result.is_invalid())
        return 0;
    switch (result.type()) {
    case Vt::long_:
    case Vt::boolean:
    case Vt::date:
        return result.raw_long();
    case Vt::text:
        return leading_decimal(result.raw_text());
    case Vt::number:
        return clamp_to_int(result.raw_number());
    case Vt::item:
        if (qItem* item = kernel::binding::object_item(result.object()))
            return static_cast<std::int32_t>(item->get_id_lo());
        return 0;
    default:
        return 0;
    }
}

std::int32_t evaluate_container(const View_port_request& request, bool setViewContext) {
    if (request.container_expression.empty() || request.container_property.empty())
        return 0;
    Qarta_vm_commander commander;
    const auto run = [&] {
        try {
            return container_value(commander.evaluate(request.container_expression, Value(), 0x21, 1));
        } catch (const basic_exeption&) {
            return 0;
        }
    };
    if (!setViewContext)
        return run();
    Saved_variable context(commander.get_variable_ptr("ViewContext", 0x30000),
                           Value::from_long(request.view_no));
    return run();
}

bool port_matches(const View_port_request& request, std::uint32_t portFlags, std::int32_t container,
                  const void* root, const View_port_state& port) {
    return container != 0 && container == port.parent_item && (port.flags & portFlags) == portFlags &&
           port.view_no == request.view_no && request.main_type.size() == port.main_type.size() &&
           ::strcasecmp(request.main_type.c_str(), port.main_type.c_str()) == 0 &&
           port.expand_level == request.expand_level && port.read_mode == request.read_mode &&
           port.auto_expand == request.auto_expand && port.root == root;
}

} // namespace vqdoc
