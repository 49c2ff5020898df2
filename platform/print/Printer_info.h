// What the print engine keeps beside the printer settings: the spreadsheet cells of fixed-density
// grids (report pages), whose sheets are laid out at the printer's density when a printout runs.
#pragma once

#include <mutex>
#include <vector>

class CVQGridItem;

class Print_grid_info {
public:
    // A cell is listed once, however often it registers.
    void register_spreadsheet_cell(CVQGridItem* cell);
    // Takes the cell's entry out; false when it had none.
    bool unregister_spreadsheet_cell(const CVQGridItem* cell);
    bool is_registered(const CVQGridItem* cell) const;
    // The cells listed now, the first registered first.
    std::vector<CVQGridItem*> spreadsheet_cells() const;

private:
    mutable std::mutex m_mutex;
    std::vector<CVQGridItem*> m_cells;
};

class Printer_info : public Print_grid_info {
public:
    static Printer_info& instance();

private:
    Printer_info() = default;
};
