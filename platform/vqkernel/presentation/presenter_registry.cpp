#include "vqkernel/presentation/presenter_registry.h"

#include <atomic>

const Presentation_script_type itspreadsheet{"itspreadsheet"};

std::atomic<Register_projector_interface*> Register_projector_interface::_instance{nullptr};

Presenter_registry& Presenter_registry::instance() {
    // The program's list lives as long as the program: its block is never handed back to a thread heap
    // that is gone by the time static objects are destroyed.
    static Presenter_registry& registry = *new Presenter_registry;
    return registry;
}

Presenter_info& Presenter_registry::append() {
    const int last = m_records.get_count();
    m_records.set_size(last + 1);
    Presenter_info& record = m_records[last];
    record = Presenter_info{};
    return record;
}

Projector_interface* Presenter_registry::find(const Presentation_script_type* type,
                                              std::uint32_t kind) const noexcept {
    for (const Presenter_info& r : m_records)
        if (r.type == type && r.kind == kind)
            return r.projector;
    return nullptr;
}

Register_projector_interface::Register_projector_interface() noexcept {
    _instance.store(this);
}

Register_projector_interface::~Register_projector_interface() {
    Register_projector_interface* self = this;
    _instance.compare_exchange_strong(self, nullptr);
}

Projector_module::~Projector_module() = default;

namespace {

// The spreadsheet presentations' projectors: the registration's records of the kernel's list.
class Spreadsheet_projector_module : public Projector_module {
public:
    void register_projectors() override;
};

} // namespace

std::vector<Projector_module*>& projectors_controller() {
    static Spreadsheet_projector_module spreadsheets;
    static std::vector<Projector_module*> modules{&spreadsheets};
    return modules;
}

void register_projectors() {
    std::vector<Projector_module*>& modules = projectors_controller();
    for (std::size_t i = 0; i < modules.size(); ++i)
        modules[i]->register_projectors();
}

void Spreadsheet_projector_module::register_projectors() {
    if (Register_projector_interface* registration = Register_projector_interface::_instance.load())
        registration->register_presenters(Presenter_registry::instance(),
                                          Register_projector_interface::register_records);
}
