// Rectangles, points and axis geometry of the histograms, and the holder interface an object
// showing a histogram implements.
#pragma once

#include <cstdint>

class CDrawArea;

namespace histograms {

struct Histogram_rect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    std::int32_t width() const noexcept { return right - left; }
    std::int32_t height() const noexcept { return bottom - top; }
    bool empty() const noexcept { return right <= left || bottom <= top; }
    friend bool operator==(const Histogram_rect&, const Histogram_rect&) = default;
};

struct Histogram_point {
    std::int32_t x = 0, y = 0;
    friend bool operator==(const Histogram_point&, const Histogram_point&) = default;
    friend Histogram_point operator+(Histogram_point a, Histogram_point b) noexcept {
        return {a.x + b.x, a.y + b.y};
    }
    friend Histogram_point operator-(Histogram_point a, Histogram_point b) noexcept {
        return {a.x - b.x, a.y - b.y};
    }
};

// What shows a histogram: its whole rectangle and the rectangle of the chart area the histogram
// follows along time. Device units.
class Histogram_holder {
public:
    virtual ~Histogram_holder() = default;
    virtual void redraw() {}
    virtual Histogram_rect get_rect() const { return {}; }
    virtual Histogram_rect get_area_rect() const { return {}; }
    // Where the holder shows the first and second legend; empty where it shows none of its own.
    virtual Histogram_rect get_first_legend_rect() const { return {}; }
    virtual Histogram_rect get_second_legend_rect() const { return {}; }
    // The draw area the holder lies in; null without one (a grid cell).
    virtual CDrawArea* get_draw_area() const { return nullptr; }
    virtual bool is_visible() const { return true; }
    // Pixels per inch of the screen and the zoom of the draw area the holder lies in (1 without one).
    virtual int pixels_per_inch() const { return 96; }
    virtual double zoom() const;
};

// Display flags a histogram's layout reads.
enum Histogram_display_flag : std::uint32_t {
    show_first_legend = 0x2,
    show_second_legend = 0x4,
    legend_outside = 0x80,
};

// Where a histogram lies in its holder: the orientation (0 time rightwards, values up; 4 time
// leftwards; 1 time downwards, values leftwards; 2 time upwards), its unit vectors, and the nine
// rectangles its painters fill.
struct Histogram_geometry {
    std::int32_t orientation = 0;
    std::int32_t time_dx = 0, time_dy = 0;
    std::int32_t fall_dx = 0, fall_dy = 0;
    Histogram_rect area, plot, plot_span, inner_plot, first_legend_band, second_legend_band, summary_band,
        summary_span, inner_summary_band;
    std::int32_t origin_x = 0, origin_y = 0;

    static bool is_known(std::int32_t o) noexcept { return o == 0 || o == 1 || o == 2 || o == 4; }
    bool time_is_horizontal() const noexcept { return orientation == 0 || orientation == 4; }
    // Keeps `o`; sets the vectors for the four known orientations, leaves them for any other.
    void set_orientation(std::int32_t o) noexcept;

    Histogram_point far_start_corner(const Histogram_rect& r) const noexcept;
    Histogram_point far_end_corner(const Histogram_rect& r) const noexcept;
    Histogram_point base_start_corner(const Histogram_rect& r) const noexcept;
    Histogram_point base_end_corner(const Histogram_rect& r) const noexcept;
    std::int32_t time_axis_length(const Histogram_rect& r) const noexcept;
    std::int32_t value_axis_length(const Histogram_rect& r) const noexcept;
    // A point's coordinate along time (x for orientations 0 and 4, y for 1 and 2) and along the values
    // (the other one); 0 for an unknown orientation, whose setters change nothing.
    std::int32_t time_position(const Histogram_point& p) const noexcept;
    std::int32_t value_position(const Histogram_point& p) const noexcept;
    void set_time_position(Histogram_point& p, std::int32_t v) const noexcept;
    void set_value_position(Histogram_point& p, std::int32_t v) const noexcept;

    // Where the first interval starts on the far side of `r`: its far start corner moved back along time
    // by the chart area's origin, then along time by the first interval's offset. Along the values the
    // plot and the chart area share their coordinates, so the origin moves nothing there.
    Histogram_point interval_start(const Histogram_rect& r, std::int32_t first_offset) const noexcept;
    // A span measured from the chart area's origin (`plot_span`, `summary_span`: their edges along a
    // horizontal time axis) in the holder's coordinates again.
    Histogram_rect in_area(const Histogram_rect& span) const noexcept;

    // Cuts the holder's rectangle: `rows` summary rows of `row_size` each at the base side, the
    // legend bands of the flags beside the plot (legend widths in hundredths of a millimetre). In a
    // draw area the chart area's far start corner becomes the origin, and along a horizontal time axis
    // `plot_span` and `summary_span` are measured from it.
    void layout(const Histogram_holder& holder, int rows, std::uint32_t flags, double row_size,
                std::int32_t first_width, std::int32_t second_width);
};

// A vector times a length, each component truncated on its own as every painter does.
inline Histogram_point scaled(std::int32_t dx, std::int32_t dy, double length) noexcept {
    return {static_cast<std::int32_t>(dx * length), static_cast<std::int32_t>(dy * length)};
}

} // namespace histograms
