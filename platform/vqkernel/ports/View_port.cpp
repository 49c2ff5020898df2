#include "vqkernel/ports/View_port.h"

#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/ports/CVQDocPort.h"
#include "vqkernel/qItem.h"
#include "vqkernel/script_interpreter.h"

#include "vqcore/string_collate.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

unsigned long translate_view_port_flags(unsigned long request) noexcept {
    struct Move {
        unsigned from_bit, count, to_bit;
    };
    static constexpr Move moves[] = {{0, 6, 8}, {6, 3, 15}, {9, 1, 19}, {10, 1, 21}, {13, 1, 20}};
    unsigned long port = 0;
    for (const Move& m : moves) {
        const unsigned long mask = (1UL << m.count) - 1;
        port |= ((request >> m.from_bit) & mask) << m.to_bit;
    }
    if ((port & 0x200) && (port & 0x1000))
        port |= 0x100;
    if (port & 0x80000)
        port |= 0x300;
    return port | 0x40000;
}

namespace {

long clamp_to_long32(double d) {
    if (std::isnan(d))
        return 0;
    constexpr double lo = -2147483648.0, hi = 2147483647.0;
    return static_cast<long>(d < lo ? lo : d > hi ? hi : d);
}

// A text's leading decimal number, as atoi reads it, held to 32 bits instead of overflowing.
long leading_decimal(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    double n = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        n = n * 10 + (text[i] - '0');
    return clamp_to_long32(negative ? -n : n);
}

} // namespace

long view_port_container_value(const kernel::script::Value& result) {
    using kernel::script::Vt;
    if (result.is_invalid())
        return 0;
    switch (result.type()) {
    case Vt::long_:
    case Vt::boolean:
        return result.raw_long();
    case Vt::date:
        return clamp_to_long32(static_cast<double>(result.raw_minutes()));
    case Vt::text:
        return leading_decimal(result.raw_text());
    case Vt::number:
        return clamp_to_long32(result.raw_number());
    case Vt::item: {
        // The item's number, never its address.
        qItem* item = kernel::binding::object_item(result.object());
        return item ? static_cast<long>(item->get_id_lo()) : 0;
    }
    default:
        return 0;
    }
}

long evaluate_view_port_container(const View_port_request& request, bool set_view_context) {
    if (request.container_expression.IsEmpty() || request.container_property.IsEmpty())
        return 0;
    using kernel::script::Value;
    Value result = Value::invalid();
    try {
        Qarta_vm_commander commander;
        Value* context = set_view_context ? commander.get_variable_ptr("ViewContext", 0x30000) : nullptr;
        const Value previous = context ? *context : Value();
        if (context)
            *context = Value::from_long(static_cast<std::int32_t>(request.view_no));
        try {
            result = commander.evaluate(request.container_expression.str(), Value(), 0x21, 1);
        } catch (...) {
            result = Value::invalid();
        }
        if (context)
            *context = previous;
    } catch (...) {
        return 0;
    }
    return view_port_container_value(result);
}

void Doc_port_map::RegisterDocPort(CVQDocPort* port) {
    if (!port)
        return;
    const std::uint32_t h = port->get_fit_handle();
    std::erase_if(m_ports, [](std::uint32_t p) { return !CFitFace::from_fit_handle(p); });
    if (std::find(m_ports.begin(), m_ports.end(), h) == m_ports.end())
        m_ports.push_back(h);
}

void Doc_port_map::UnregisterDocPort(CVQDocPort* port) {
    if (port)
        std::erase(m_ports, port->get_fit_handle());
}

std::vector<CVQDocPort*> Doc_port_map::get_ports() const {
    std::vector<CVQDocPort*> ports;
    for (std::uint32_t h : m_ports)
        if (auto* port = dynamic_cast<CVQDocPort*>(CFitFace::from_fit_handle(h)))
            ports.push_back(port);
    return ports;
}

CVQDocPort* find_reusable_view_port(const Doc_port_map& map, const View_port_request& request,
                                    unsigned long port_flags) {
    const long container = evaluate_view_port_container(request, false);
    // Without a container value nothing is reused.
    if (container == 0)
        return nullptr;
    for (CVQDocPort* port : map.get_ports()) {
        View_port_key key;
        if (!port->GetViewPortKey(key))
            continue;
        // An item root against the port's root item; otherwise the port's root port and its collection.
        const bool same_root = request.root_item
                                   ? key.root_item == request.root_item
                                   : !key.root_item && key.root_collection == request.root_collection;
        if (key.parent_item == container && (key.flags & port_flags) == port_flags &&
            key.view_no == request.view_no &&
            vq_string_eq_vq_string(key.main_type_name, request.main_type_name) &&
            key.expand_level == request.expand_level && key.read_mode == request.read_mode &&
            key.auto_expand_expression.view() == request.auto_expand_expression.view() && same_root)
            return port;
    }
    return nullptr;
}
