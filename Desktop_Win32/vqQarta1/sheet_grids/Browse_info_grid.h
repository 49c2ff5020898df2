// The spreadsheet control of a browse-information window of the script editor: a spreadsheet control
// in every operation, which also knows the window that owns it and the place where the window's host
// keeps its reference to itself, through which the grid reaches the host.
#pragma once

#include "sheet_grids/Spreadsheet_control.h"

class Browse_info_host;
class Browse_info_window;

class Browse_info_grid : public Spreadsheet_control {
public:
    Browse_info_grid(Browse_info_host* const* host_reference, Browse_info_window* owner) noexcept
        : m_host_reference(host_reference), m_owner(owner) {}
    ~Browse_info_grid() override;
    Browse_info_grid(const Browse_info_grid&) = delete;
    Browse_info_grid& operator=(const Browse_info_grid&) = delete;

    // The host the grid's window belongs to now: none without a reference, or after the host let its
    // reference go.
    Browse_info_host* host() const noexcept {
        return m_host_reference != nullptr ? *m_host_reference : nullptr;
    }
    bool has_host_reference() const noexcept { return m_host_reference != nullptr; }
    Browse_info_window* owner_window() const noexcept { return m_owner; }

private:
    Browse_info_host* const* m_host_reference;
    Browse_info_window* m_owner;
};
