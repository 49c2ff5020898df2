#include "entity_grids/Grid_report.h"

#include "vqgrid/CVQGrid.h"

#include "vqkernel/script_error.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_value.h"

namespace {

using kernel::script::Args;
using kernel::script::Name_registry;
using kernel::script::Script_machine;
using kernel::script::Value;

thread_local CVQGrid* t_reportedGrid = nullptr;

Named_report_printer& named_report_printer() {
    static Named_report_printer printer;
    return printer;
}

constexpr const char* grid_report_flag = "RGF_GRIDREPORT";
// The flag's value when the repository does not give one.
constexpr long default_grid_report_flag = 0x400;

Value print_report(Script_machine& m, Args args) {
    const std::string name = args.size() > 0 ? kernel::script::to_text(args[0]) : std::string();
    const long flags = args.size() > 1 ? kernel::script::to_long(args[1]) : 0;
    Value flag;
    const long gridReport = m.ns().find_constant(Name_registry::intern(grid_report_flag), flag)
                                ? kernel::script::to_long(flag)
                                : default_grid_report_flag;
    if (!name.empty() && args.size() > 2 && named_report_printer()) {
        const std::string file = kernel::script::to_text(args[2]);
        if (file.empty())
            throw_basic_exeption(kernel::script::err_generic,
                                 "system.PrintReport - no file named for the report \"" + name + "\"");
        std::string error;
        const int pages = named_report_printer()(name, args.size() > 3 ? args[3] : Value(), file, error);
        if (pages <= 0)
            throw_basic_exeption(kernel::script::err_generic, "system.PrintReport - " + error);
        return Value::from_long(pages);
    }
    if (!name.empty() || flags != gridReport)
        throw_basic_exeption(kernel::script::err_generic,
                             "system.PrintReport - there is no report \"" + name + "\" to print");
    CVQGrid* grid = Grid_report_scope::current();
    if (grid == nullptr)
        throw_basic_exeption(kernel::script::err_generic, "system.PrintReport - no grid report is running");
    return Value::from_long(grid->PrintToPrinter(true) ? 1 : 0);
}

} // namespace

void set_named_report_printer(Named_report_printer printer) {
    named_report_printer() = std::move(printer);
}

void register_print_report_operation() {
    auto& ns = Script_machine::current().ns();
    const std::string_view operation = "PrintReport";
    if (!ns.system().has_member(kernel::script::Member_name{Name_registry::intern(operation), operation}))
        ns.system().set_function(operation, print_report, 0, 4);
}

void register_grid_report_script_members() {
    register_print_report_operation();
    auto& ns = Script_machine::current().ns();
    Value flag;
    if (!ns.find_constant(Name_registry::intern(grid_report_flag), flag))
        ns.add_module("GridReportFlags", std::string("const ") + grid_report_flag + " = " +
                                             std::to_string(default_grid_report_flag) + "\n");
}

Grid_report_scope::Grid_report_scope(CVQGrid* grid) : m_previous(t_reportedGrid) {
    t_reportedGrid = grid;
}

Grid_report_scope::~Grid_report_scope() {
    t_reportedGrid = m_previous;
}

CVQGrid* Grid_report_scope::current() {
    return t_reportedGrid;
}
