#include "vqkernel/presentation/presenter_registry.h"

#include <atomic>

const Presentation_script_type itspreadsheet{"itspreadsheet"};

namespace {
std::atomic<Register_projector_interface*> g_registration{nullptr};
} // namespace

Presenter_registry& Presenter_registry::instance() {
    static Presenter_registry registry;
    return registry;
}

Projector_interface* Presenter_registry::find(const Presentation_script_type* type,
                                              std::uint32_t kind) const noexcept {
    for (const Presenter_info& r : m_records)
        if (r.type == type && r.kind == kind)
            return r.projector;
    return nullptr;
}

Register_projector_interface::Register_projector_interface() noexcept {
    g_registration.store(this);
}

Register_projector_interface::~Register_projector_interface() {
    Register_projector_interface* self = this;
    g_registration.compare_exchange_strong(self, nullptr);
}

Register_projector_interface* Register_projector_interface::instance() noexcept {
    return g_registration.load();
}

void register_projectors() {
    // The kernel has one projector module: the spreadsheet presentations'.
    if (Register_projector_interface* registration = Register_projector_interface::instance())
        registration->register_presenters(Presenter_registry::instance(),
                                          Register_projector_interface::register_records);
}
