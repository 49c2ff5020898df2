#include "sheet_view/Spreadsheet_xy_cell_layout.h"

#include "vqcore/variant.h"

#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

std::int32_t clamp_to_int(double v) {
    if (!(v == v))
        return 0;
    if (v >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (v <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

} // namespace

std::int32_t xy_sensor_integer(const variant& value) {
    // An invalid value counts as none.
    if (value.GetFlags() & 0x10000000u)
        return 0;
    switch (value.GetType()) {
    case variant::vt_long:
    case variant::vt_bool:
    case variant::vt_value32:
        return static_cast<std::int32_t>(value.ToLong());
    case variant::vt_string:
        return static_cast<std::int32_t>(std::atoi(value.ToString().str().c_str()));
    case variant::vt_number:
    case variant::vt_currency:
    case variant::vt_span:
        return clamp_to_int(value.ToDouble());
    default:
        // Items and other objects are no numbers: never read a word of them.
        return 0;
    }
}

Xy_fit_result xy_fit_graphics_column(const Xy_fit_request& q) {
    Xy_fit_result r;
    const Sheet_rect& G = q.grabbed_himetric;
    const Sheet_rect& I = q.item_himetric;
    const Sheet_rect& Gp = q.grabbed_pixels;
    const Sheet_rect& Ip = q.item_pixels;
    const Sheet_rect& Gg = q.grabbed_grid;
    const Sheet_rect& Ig = q.item_grid;
    auto across = [&](std::int32_t left, std::int32_t right, std::int32_t width) {
        r.limit_mask = 1;
        r.limits.left = left;
        r.limits.right = right;
        r.width = width;
    };
    auto down = [&](std::int32_t top, std::int32_t bottom, std::int32_t width) {
        r.limit_mask = 2;
        r.limits.top = top;
        r.limits.bottom = bottom;
        r.width = std::abs(width);
    };
    switch (q.mode) {
    case 0:
    case 2:
        r.width = G.right - G.left - q.term;
        break;
    case 4:
    case 6:
        r.width = G.bottom - G.top - q.term;
        break;
    case 1:
        if (Gp.left != Ip.left)
            across(Ig.left, Gg.right, G.right - I.left);
        else
            across(Ig.right, Gg.right, G.right - I.right);
        break;
    case 3:
        if (Gp.right != Ip.right)
            across(Gg.left, Ig.right, I.right - G.left);
        else
            across(Gg.left, Ig.left, I.left - G.left);
        break;
    case 5:
        if (Gp.bottom != Ip.bottom)
            down(Ig.top, Ig.bottom, G.top - I.bottom);
        else
            down(Ig.top, Ig.top, G.top - I.top);
        break;
    case 7:
        if (Gp.top == Ip.top && q.term >= 1)
            down(Ig.bottom, Gg.bottom, G.bottom - I.bottom);
        else
            down(Ig.top, Gg.bottom, G.bottom - I.top);
        break;
    default:
        break;
    }
    return r;
}

bool xy_cell_refits_on(std::uint32_t code) {
    switch (code) {
    case 0x1008:
    case 0x1010:
    case 0x1011:
    case 0x101F:
    case 0x1022:
    case 0x1025:
        return true;
    default:
        return false;
    }
}

void xy_draw_placeholder(HDC dc, const RECT& rect, COLORREF colour, const std::string& text) {
    const win32::Saved_dc saved(dc);
    ::IntersectClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
    win32::fill_solid(dc, rect, colour);
    if (!text.empty()) {
        const win32::Font across{
            ::CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial")};
        const win32::Font turned{
            ::CreateFont(-11, 0, 900, 900, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial")};
        const win32::Selection font(dc, across.get());
        SIZE extent{};
        ::GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &extent);
        const int w = rect.right - rect.left, h = rect.bottom - rect.top;
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextAlign(dc, TA_LEFT | TA_TOP);
        if (w <= h && extent.cx > w) {
            // A tall, narrow cell reads its text upwards from the bottom corner.
            font.select(turned.get());
            ::TextOut(dc, rect.left + 6, rect.bottom - 6, text.c_str(), static_cast<int>(text.size()));
        } else {
            ::TextOut(dc, rect.left + 6, rect.top + 6, text.c_str(), static_cast<int>(text.size()));
        }
    }
}
