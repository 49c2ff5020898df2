// View ports: the ports a document makes for the trees and lists of its views, described by a
// request record; and the document's map of registered ports, through which a request may reuse a
// port made earlier for the same view.
#pragma once

#include "vqcore/vq_string.h"

#include <cstdint>
#include <vector>

class CVQDocPort;
class qCollection;
class qItem;

namespace kernel::script {
class Value;
}

struct View_port_request {
    qItem* root_item = nullptr;             // the root is an item ...
    qCollection* root_collection = nullptr; // ... or a collection
    bool auto_delete = false;
    bool flag_1 = false;  // the port gets flag 0x1
    bool flag_80 = false; // the port gets flag 0x80
    long view_no = 0;
    vq_string main_type_name;
    unsigned long flags = 0; // request flags, see translate_view_port_flags
    long expand_level = 0;
    vq_string auto_expand_expression;
    bool show_root = false;
    vq_string container_expression;
    vq_string container_property;
    long read_mode = 0;
};

// What a view port was made for: the port answers it through CVQDocPort::GetViewPortKey.
struct View_port_key {
    unsigned long flags = 0;
    long view_no = 0;
    vq_string main_type_name;
    long expand_level = 0;
    long read_mode = 0;
    vq_string auto_expand_expression;
    long parent_item = 0; // the container value the port was made for
    qItem* root_item = nullptr;
    qCollection* root_collection = nullptr;
};

// Request flags to port flags: bits 0-5 to 8-13, 6-8 to 15-17, 9 to 19, 10 to 21, 13 to 20, the rest
// dropped; then 0x100 with both 0x200 and 0x1000, 0x300 with 0x80000, and always 0x40000.
unsigned long translate_view_port_flags(unsigned long request_flags) noexcept;

// A container expression's result as a whole number: whole numbers, flags and time spans as they are,
// texts by their leading number, decimal numbers truncated (both held to 32 bits), an item by its
// number, anything else 0.
long view_port_container_value(const kernel::script::Value& result);

// The container value of a request: 0 unless both its container expression and property are set.
// With set_view_context the script variable "ViewContext" holds the request's view number while the
// expression runs, and its previous value again afterwards, also when the expression fails.
long evaluate_view_port_container(const View_port_request& request, bool set_view_context);

// The document's registered ports, in registration order. Ports are held by checked handles: one that
// went away is simply no longer listed.
class Doc_port_map {
public:
    void RegisterDocPort(CVQDocPort* port);
    void UnregisterDocPort(CVQDocPort* port);
    std::vector<CVQDocPort*> get_ports() const;
    void SetSuperTreeReuseMode(bool on) noexcept { m_reuse = on; }
    bool GetSuperTreeReuseMode() const noexcept { return m_reuse; }

private:
    std::vector<std::uint32_t> m_ports;
    bool m_reuse = false;
};

// The first registered port that a request may reuse: its container value (never 0) is the port's
// parent item, its flags hold every requested one, and view, type name, expand level, read mode,
// auto-expand expression and root are the same. Null when none matches.
CVQDocPort* find_reusable_view_port(const Doc_port_map& map, const View_port_request& request,
                                    unsigned long port_flags);
