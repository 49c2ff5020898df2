// Which presenter serves the presentations of a script type. The program registers its projectors once
// at start-up: it makes one registration object, and each of the kernel's projector modules calls back
// through it with the kernel's list, which receives a record per script type and presenter kind.
#pragma once

#include "vqcore/dynamic_array.h"

#include <atomic>
#include <cstdint>
#include <vector>

class iData_set_spreadsheet;
class qThread;

// The script type of the presentations shown as spreadsheets; its address is the type's key.
struct Presentation_script_type {
    const char* name;
};
extern const Presentation_script_type itspreadsheet;

// Presenter kinds.
enum : std::uint32_t { presenter_kind_sheet = 2, presenter_kind_sheet_control = 3 };

// Makes the presenters of the presentations it serves.
class Projector_interface {
public:
    virtual ~Projector_interface() = default;
    // A new presenter over the sheet for the presentation's contract; null when it makes none.
    virtual void* make_presenter(qThread* thread, iData_set_spreadsheet* sheet, void* contract) = 0;
};

struct Presenter_info {
    const Presentation_script_type* type = nullptr;
    std::uint32_t kind = 0;
    Projector_interface* projector = nullptr;

    void config(const Presentation_script_type* t, std::uint32_t k, Projector_interface* p) noexcept {
        type = t;
        kind = k;
        projector = p;
    }
};

// The kernel's list of presenter records: a growable array on the thread heap, taking a record from
// its spare room when it has some and moving to a block of whole growth steps when it has none.
class Presenter_registry {
public:
    using Records = dynamic_array<Presenter_info>;
    static Presenter_registry& instance();

    Records& records() noexcept { return m_records; }
    const Records& records() const noexcept { return m_records; }
    // A zeroed record at the end of the list, to be filled.
    Presenter_info& append();
    // The projector of the first record for the type and kind; null when none.
    Projector_interface* find(const Presentation_script_type* type, std::uint32_t kind) const noexcept;
    void clear() noexcept { m_records.remove_all(); }

private:
    Records m_records;
};

// The program's registration. Making one installs it, so that the projector modules reach it; there is
// at most one at a time, and destroying it uninstalls it.
class Register_projector_interface {
public:
    Register_projector_interface() noexcept;
    virtual ~Register_projector_interface();
    Register_projector_interface(const Register_projector_interface&) = delete;
    Register_projector_interface& operator=(const Register_projector_interface&) = delete;

    // The registration installed now, the only way the projector modules reach it; null when none is.
    static std::atomic<Register_projector_interface*> _instance;
    static Register_projector_interface* instance() noexcept { return _instance.load(); }

    // Flag bit 0 asks for the records; answers the last record appended (null when none was).
    enum : std::uint8_t { register_records = 0x1 };
    virtual Presenter_info* register_presenters(Presenter_registry& registry, std::uint8_t flags) = 0;
};

// A module of the kernel that has projectors: asked to register them, it calls back through the
// installed registration object with the kernel's list and its own flags.
class Projector_module {
public:
    virtual ~Projector_module();
    virtual void register_projectors() = 0;
};

// The kernel's projector modules, in index order (the spreadsheet presentations' module first).
std::vector<Projector_module*>& projectors_controller();

// The registration round: every module of projectors_controller, in index order, registers its
// projectors. Nothing is registered while no registration object is installed.
void register_projectors();
