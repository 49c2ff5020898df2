// The grid report of entity grids: the system operation "PrintReport" that the report command's script
// calls, and the grid that operation prints while the command runs.
#pragma once

class CVQGrid;

// Makes "system.PrintReport(name, flags)" and the constant RGF_GRIDREPORT known to the scripts, each
// only when the repository does not define it already. With the RGF_GRIDREPORT flag and no name the
// operation prints the grid of the running report command to the printer the user chooses in the
// print dialog, and answers 1 (0 when cancelled); other reports raise a script error.
void register_grid_report_script_members();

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
