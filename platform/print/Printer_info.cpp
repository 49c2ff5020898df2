#include "print/Printer_info.h"

#include <algorithm>

void Print_grid_info::register_spreadsheet_cell(CVQGridItem* cell) {
    if (cell == nullptr)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (std::find(m_cells.begin(), m_cells.end(), cell) == m_cells.end())
        m_cells.push_back(cell);
}

bool Print_grid_info::unregister_spreadsheet_cell(const CVQGridItem* cell) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto at = std::find(m_cells.begin(), m_cells.end(), cell);
    if (at == m_cells.end())
        return false;
    m_cells.erase(at);
    return true;
}

bool Print_grid_info::is_registered(const CVQGridItem* cell) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::find(m_cells.begin(), m_cells.end(), cell) != m_cells.end();
}

std::vector<CVQGridItem*> Print_grid_info::spreadsheet_cells() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_cells;
}

Printer_info& Printer_info::instance() {
    // Never destroyed: cells that go at exit may still take themselves out.
    static Printer_info* info = new Printer_info();
    return *info;
}
