#include "vqkernel/ports/Doc_port_object.h"

#include "vqkernel/ports/CVQDocPort.h"

namespace kernel::binding {

namespace {

class Doc_port_object final : public script::Script_object {
public:
    explicit Doc_port_object(kernel::handle_t handle) : m_handle(handle) {}
    std::string type_name() const override { return "DocPort"; }
    kernel::handle_t handle() const noexcept { return m_handle; }
    CVQDocPort* port() const noexcept {
        return dynamic_cast<CVQDocPort*>(CFitFace::from_fit_handle(m_handle));
    }

private:
    kernel::handle_t m_handle;
};

} // namespace

script::Ref<script::Script_object> doc_port_object(CVQDocPort* port) {
    if (port == nullptr)
        return {};
    return script::Ref<script::Script_object>(new Doc_port_object(port->get_fit_handle()));
}

CVQDocPort* object_doc_port(script::Script_object* object) {
    auto* o = dynamic_cast<Doc_port_object*>(object);
    return o != nullptr ? o->port() : nullptr;
}

kernel::handle_t object_doc_port_handle(script::Script_object* object) {
    auto* o = dynamic_cast<Doc_port_object*>(object);
    return o != nullptr ? o->handle() : 0;
}

} // namespace kernel::binding
