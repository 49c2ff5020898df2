// The grid report of entity grids: the system operation "PrintReport" that the report command's script
// calls, and the grid that operation prints while the command runs.
#pragma once

#include <functional>
#include <string>

class CVQGrid;

namespace kernel::script {
class Value;
}

// Makes "system.PrintReport(name, flags)" and the constant RGF_GRIDREPORT known to the scripts, each
// only when the repository does not define it already. With the RGF_GRIDREPORT flag and no name the
// operation prints the grid of the running report command to the printer the user chooses in the
// print dialog, and answers 1 (0 when cancelled). A named report of the repository is printed by the
// printer installed below: "system.PrintReport(name, flags, file, rows)" writes the report over the
// rows (an item or a collection of items) into a PDF file and answers the pages written. Anything
// else raises a script error.
void register_grid_report_script_members();
// Only the operation, on the current script machine's system object, when it has none yet.
void register_print_report_operation();

// Writes the repository report `name` over `rows` into the PDF file `file`; answers the pages
// written, 0 with the reason.
using Named_report_printer = std::function<int(const std::string& name, const kernel::script::Value& rows,
                                               const std::string& file, std::string& error)>;
void set_named_report_printer(Named_report_printer printer);

// While it lives, `grid` is the grid a grid report prints on this thread.
class Grid_report_scope {
public:
    explicit Grid_report_scope(CVQGrid* grid);
    ~Grid_report_scope();
    Grid_report_scope(const Grid_report_scope&) = delete;
    Grid_report_scope& operator=(const Grid_report_scope&) = delete;
    static CVQGrid* current();

private:
    CVQGrid* m_previous;
};
