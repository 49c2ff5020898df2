// State shared by the GDI sources: the checked handle table, objects and device contexts.
#pragma once

#include "display/paint.h"
#include "win32/region.h"
#include "win32/win32_gdi.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace display {
class Surface;
}

namespace win32::detail {

enum class GdiKind : std::uint8_t { pen = 1, brush, font, bitmap, region, palette, icon, dc };

struct GdiObject;
using ObjectPtr = std::shared_ptr<GdiObject>;

struct DcState {
    ObjectPtr pen, brush, font, bitmap, palette;
    COLORREF text_color = 0;
    COLORREF bk_color = 0xFFFFFF;
    int bk_mode = OPAQUE;
    UINT text_align = 0;
    int rop2 = R2_COPYPEN;
    int poly_fill = ALTERNATE;
    int stretch_mode = BLACKONWHITE;
    int char_extra = 0;
    int map_mode = MM_TEXT;
    POINT window_org{0, 0}, viewport_org{0, 0};
    SIZE window_ext{1, 1}, viewport_ext{1, 1};
    POINT brush_org{0, 0};
    POINT position{0, 0};
    bool has_clip = false;
    Region clip; // device coordinates
    COLORREF dc_brush_color = 0xFFFFFF;
    COLORREF dc_pen_color = 0;
    int smoothing_mode = 0; // win32::set_smoothing_mode
};

struct Dc {
    bool memory = false;
    // What the device is and its resolution, as GetDeviceCaps reports them.
    int technology = DT_RASDISPLAY;
    int dpi_x = 96, dpi_y = 96;
    display::Surface* window_surface = nullptr; // surface DCs
    // Something was drawn through this DC onto its window's surface: only then has the window a new
    // picture to show when the DC is let go.
    bool written = false;
    POINT origin{0, 0}; // surface pixel of device (0,0)
    bool has_visible = false;
    Region visible; // device coordinates
    HWND hwnd = nullptr;
    DcState st;
    std::vector<DcState> saved;
    // Path being recorded (between BeginPath and EndPath) or finished, in device coordinates.
    enum class PathState : std::uint8_t { none, open, closed } path = PathState::none;
    struct Figure {
        std::vector<POINT> points;
        bool closed = false;
    };
    std::vector<Figure> figures;
};

// While a path is open, drawing calls add figures to it instead of painting. Points are logical.
bool path_recording(const Dc& dc);
void path_move_to(Dc& dc, POINT p);
void path_line_to(Dc& dc, const POINT* pts, int n); // continues the current figure
void path_figure(Dc& dc, const POINT* pts, int n, bool closed);

struct GdiObject {
    GdiKind kind = GdiKind::pen;
    bool stock = false;
    void* handle = nullptr; // set by add_object
    // pen
    int pen_style = PS_SOLID;
    int pen_width = 1;
    COLORREF color = 0; // pen and brush colour
    // brush
    int brush_style = BS_SOLID;
    int hatch = 0;
    bool dc_brush = false; // DC_BRUSH / DC_PEN: colour taken from the DC
    std::shared_ptr<display::Surface> pattern;
    // font
    LOGFONTA font{};
    // bitmap and icon
    std::shared_ptr<display::Surface> surface;
    std::shared_ptr<display::Surface> mask; // icons: white where transparent
    int bits_pixel = 32;
    GdiObject* selected_in = nullptr; // the memory DC's object holding this bitmap
    // region
    Region region;
    // dc
    std::unique_ptr<Dc> dc;
};

// Handle table. Lookups give nullptr for null, stale, forged or wrong-kind handles.
void* add_object(ObjectPtr obj);
ObjectPtr find_object(const void* handle);
ObjectPtr find_object(const void* handle, GdiKind kind);
bool remove_object(const void* handle);
void* handle_of(const GdiObject* obj);
// Calls `fn` on every live object while the table is locked; `fn` must not call back into the table.
void for_each_object(const std::function<void(GdiObject&)>& fn);

ObjectPtr stock_object(int index);
ObjectPtr make_region(Region r);

// DC helpers.
ObjectPtr find_dc(HDC hdc);
display::Surface* dc_target(const Dc& dc); // the surface painted on, nullptr when nothing to paint
// The same, for drawing on it: the DC then counts as written.
display::Surface* dc_draw_target(Dc& dc);
display::PaintState paint_state(const Dc& dc);
// Logical to surface pixels and back, with the DC's mapping mode.
display::Point to_device(const DcState& st, POINT p);
POINT to_logical(const DcState& st, POINT d);
display::Point to_surface(const Dc& dc, POINT logical);
display::Rect rect_to_surface(const Dc& dc, const RECT& r); // normalised
int length_to_device_x(const DcState& st, int len);
int length_to_device_y(const DcState& st, int len);
int length_to_logical_y(const DcState& st, int len);
int length_to_logical_x(const DcState& st, int len);
// The region where drawing lands, in device coordinates; `limited` false means unlimited.
Region effective_clip(const Dc& dc, bool* limited);

display::Font font_of(const Dc& dc);
display::Brush brush_of(const Dc& dc, const GdiObject* brush);
std::vector<display::Rect> to_rects(const Region& r, POINT offset);

// Region shapes.
Region ellipse_region(LONG l, LONG t, LONG r, LONG b);
Region round_rect_region(LONG l, LONG t, LONG r, LONG b, LONG w, LONG h);
Region polygon_region(const std::vector<POINT>& pts, const std::vector<int>& counts, bool winding);
Region union_of_rows(std::vector<RECT> rows);

// A colour as the display library's 0xRRGGBB.
inline std::uint32_t rgb_of(COLORREF c) {
    return (static_cast<std::uint32_t>(GetRValue(c)) << 16) |
           (static_cast<std::uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
}

} // namespace win32::detail
