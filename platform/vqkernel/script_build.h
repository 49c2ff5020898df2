// The build of a project's script modules: every module of the project and of its repositories
// compiled and linked at once, in the order their dependencies give; each syntax error with its
// module, line and column; every call that no routine, constant, global, type or the system answers,
// once per caller; and the invariants the modules declare, checked over the items of their types.
#pragma once

#include "vqkernel/script_machine.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class qThread;

namespace kernel::script {

struct Build_module {
    std::string name;
    std::string source;
    int origin = 0; // the repository that holds it (1-based), 0 for the project
};

struct Build_problem {
    enum Kind { syntax, missing_symbol, invariant };
    Kind kind = syntax;
    std::string module;
    int line = 0;
    int column = 0; // 0 when the place is a whole line
    std::string text;
    bool declared = false; // a missing symbol that is a routine declared and never defined

    // "Module(line,column): error: text", as the build output and the standard error show it.
    std::string describe() const;
};

struct Build_report {
    std::vector<std::string> order; // the modules in the order they were compiled
    int compiled = 0;               // modules that compiled
    int failed = 0;                 // modules left with their earlier version for a syntax error
    std::vector<Build_problem> problems;
    std::uint64_t generation = 0; // the namespace's generation the build left

    // No syntax error and no missing symbol. A failed invariant is reported, not a failed build.
    bool ok() const;
    std::size_t count(Build_problem::Kind kind) const;
    // One problem a line, then the summary line.
    std::string text() const;
    std::string summary() const;
    // The missing symbols, one a line: "Name (chiamata da Module, riga N)", or "dichiarata in" for a
    // routine declared and never defined.
    std::string missing_symbols_text() const;
};

// The order to compile in: a module after the modules that define the types, constants and routines
// it uses, otherwise as listed; of modules that use each other, the one listed first comes last.
std::vector<std::size_t> dependency_order(const std::vector<Build_module>& modules);

// Compiles and links the modules into `ns`, then looks for the calls nothing answers. Modules of `ns`
// that are not among them stay as they are.
Build_report build_modules(Script_namespace& ns, const std::vector<Build_module>& modules);

// The calls of the namespace's modules that nothing answers, and the routines declared and never
// defined: once per caller and line, in module and line order.
std::vector<Build_problem> check_calls(const Script_namespace& ns);

// Every script module the kernel holds (the project's and its repositories'), as listed.
std::vector<Build_module> project_modules();

// Checks each invariant of the namespace's modules over every item of the model type it is declared
// for; a failed one is added to the report with the item. At most `limit` items are listed per
// invariant, then their count.
void scan_invariants(Script_machine& machine, Build_report& report, std::size_t limit = 20);

// The script machine's build settings: switches at positions 0, 1 and 3 of the leading bytes, off
// until set. 0 leaves the invariant scan out of a build, 1 leaves out the check of the calls, 3 makes
// every build of a document compile every module, not only those whose text changed.
struct Build_settings {
    enum : std::size_t { no_invariant_scan = 0, no_call_check = 1, always_full = 3 };
    std::uint8_t switches[4] = {0, 0, 0, 0};

    bool on(std::size_t position) const noexcept { return position < 4 && switches[position] != 0; }
    void flip(std::size_t position) noexcept {
        if (position < 4)
            switches[position] = switches[position] ? 0 : 1;
    }
};
// The process-wide settings every build reads.
Build_settings& qvm_build_settings();

// The kernel's build state: what the last build reported, and the state word the document resets
// before a build (0 none, 1 built, 2 failed).
class Build_state {
public:
    static Build_state& instance();

    enum : int { none = 0, built = 1, failed = 2 };
    void set_state(int state) noexcept { m_state = state; }
    int state() const noexcept { return m_state; }
    void set_report(Build_report report);
    const Build_report& report() const noexcept { return m_report; }
    bool has_report() const noexcept { return m_hasReport; }

    // The missing symbols of the modules as they stand now (checked again when a module changed).
    bool are_missing_symbols_reported(const Script_namespace& ns) const;
    std::string missing_symbols_report(const Script_namespace& ns) const;
    // The debug information is current while no module changed since the last build; without a build
    // it is, since modules are compiled as they are loaded.
    bool is_debug_info_current(const Script_namespace& ns) const;
    std::string debug_info_state_report(const Script_namespace& ns) const;

private:
    std::vector<Build_problem> missing(const Script_namespace& ns) const;

    int m_state = none;
    bool m_hasReport = false;
    Build_report m_report;
    mutable std::mutex m_mutex;
    mutable const Script_namespace* m_checked = nullptr;
    mutable std::uint64_t m_checkedGeneration = 0;
    mutable std::vector<Build_problem> m_missing;
};

} // namespace kernel::script

// Rebuilds every script module of the project for a kernel thread, as the "b" start-up switch and
// the build command ask: the build, then the invariant scan, kept as the kernel's build state.
class Qarta_vm_builder {
public:
    Qarta_vm_builder(qThread* thread, std::string text);
    // Answers true when the build is sound; the report stays in the build state either way.
    bool rebuild_all();
    const kernel::script::Build_report& report() const noexcept { return m_report; }

private:
    qThread* m_thread;
    std::string m_text; // a module to build alone; empty for all
    kernel::script::Build_report m_report;
};
