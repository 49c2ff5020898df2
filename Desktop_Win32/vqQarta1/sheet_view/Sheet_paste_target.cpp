#include "sheet_view/Sheet_paste_target.h"

bool Sheet_paste_target::is_landing_place(std::uint32_t code) {
    switch (code) {
    case 0x1:
    case 0x1000:
    case 0x2000:
    case 0x4000:
    case 0x10000:
    case 0x20000:
    case 0x40000:
    case 0x80000:
    case 0x100000:
    case 0x200000:
    case 0x400000:
        return true;
    default:
        return false;
    }
}

int Sheet_paste_target::find_paste_target(Sheet& sheet, std::uint32_t id, Destination& d) {
    if (!sheet.has_presenter())
        return 1;
    // A manually ordered column refuses before any point is looked at.
    if (sheet.is_clipboard_disabled() || sheet.has_column_manually_ordered())
        return 2;
    if (d.flags & destination_focused_row)
        return sheet.find_graphics_for_focused_row(id, d);
    if (!(d.flags & (destination_point | destination_drop_point)))
        return 2;
    const Hit hit = sheet.hit_test_point(POINT{d.x, d.y});
    if (!is_landing_place(hit.code) || (hit.flags & hit_flag_refused))
        return 2;
    if (hit.flags & hit_flag_no_row) {
        d.result_flags |= result_no_row;
        return sheet.find_graphics_for_focused_item(id, d);
    }
    return sheet.find_graphics_for_row(id, hit.column, hit.row, d);
}

bool Sheet_paste_target::is_drop_target(const Hit& hit) {
    return hit.code == hit_cell && !(hit.flags & hit_flag_no_row) && hit.row >= 0;
}
