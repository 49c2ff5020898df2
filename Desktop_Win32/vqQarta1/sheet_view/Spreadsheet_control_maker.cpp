#include "sheet_view/Spreadsheet_control_maker.h"

#include <atomic>

namespace {
std::atomic<Spreadsheet_control_maker> g_maker{nullptr};
} // namespace

void set_spreadsheet_control_maker(Spreadsheet_control_maker maker) {
    g_maker.store(maker);
}

std::unique_ptr<Spreadsheet_control_pane> make_spreadsheet_control(HWND parent, const RECT& rect, int id,
                                                                   DWORD style) {
    const Spreadsheet_control_maker maker = g_maker.load();
    return maker ? maker(parent, rect, id, style) : nullptr;
}
