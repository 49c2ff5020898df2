// The histogram engines: reference-counted objects that own the record of their kind and the rectangle
// it was last computed for, and paint it through their painter with a paint context built for the pass.
#pragma once

#include "histograms/Cost_histogram.h"
#include "histograms/Resource_histogram.h"

#include "sheet_presenter/Sheet_clip_guard.h"

#include "vqcore/h_ptr.h"

#include <cstdint>

class CDC;
class CDrawArea;

namespace histograms {

// The device mapping a paint context starts from: the HIMETRIC size of 10000 by 10000 device units of
// the device, the zoom (10000 = 1) and the screen's pixels-to-HIMETRIC ratios; the other words 0.
struct Histogram_device_mapping {
    std::int32_t himetric_x = 0, himetric_y = 0;
    std::int32_t zoom = 10000;
    std::int32_t screen_ratio_x = 0, screen_ratio_y = 0;
    std::int32_t reserved[4] = {0, 0, 0, 0};
    static Histogram_device_mapping of(CDC& dc);
};

// What every step of a pass shares: the device and the clip selected on it (all -1 while none is),
// the holder (its draw area's zoom scales fonts and icons), the draw area the holder is drawn in (null
// for a grid cell) and the device mapping.
template <class Record> struct Histogram_paint_context {
    Histogram_device_mapping mapping;
    Sheet_dc_holder clip; // the clip rectangle and the device it is selected on
    CDC* dc = nullptr;
    const Record* record = nullptr;
    const Histogram_holder* holder = nullptr;
    CDrawArea* draw_area = nullptr;
    // The zoom of the holder's draw area (1 without a holder).
    double zoom() const noexcept { return holder ? holder->zoom() : 1.0; }
};

struct Resource_histogram_paint_context : Histogram_paint_context<Resource_histogram_data> {
    // The whole pass: font, background, frame, row lines (unless hidden), bars, the two legends (each
    // only with its display flag). Answers 1.
    long paint();
    // The record's font, its height scaled by the zoom of the holder's draw area.
    void make_font(LOGFONTA& font) const;
    void paint_background();
    void paint_frame();
    void paint_row_lines();
    void paint_bars();
    void paint_first_legend();
    void paint_second_legend();
    void draw_centred_text(const RECT& r, std::string_view text);
    void draw_bar_dates(const Resource_histogram_bar& bar, const RECT& r);
    void draw_filter_icon();
};

// The engine of the resource kinds (4 and 8).
class Resource_histogram : public h_target {
public:
    Resource_histogram() = default;
    explicit Resource_histogram(const Histogram_rect& r) : rectangle(r) {}
    ~Resource_histogram() override = default;
    Resource_histogram(const Resource_histogram&) = delete;
    Resource_histogram& operator=(const Resource_histogram&) = delete;
    // Paints the record into `rect` (the rectangle to repaint); answers the painter's result.
    long paint(CDC& dc, const Histogram_holder* holder, CDrawArea* draw_area,
               const Histogram_rect& rect) const;

    Histogram_rect rectangle;
    Resource_histogram_data record;
};

// The engine of the cost kinds (1 and 2).
class Cost_histogram : public h_target {
public:
    Cost_histogram() = default;
    explicit Cost_histogram(const Histogram_rect& r) : rectangle(r) {}
    ~Cost_histogram() override = default;
    Cost_histogram(const Cost_histogram&) = delete;
    Cost_histogram& operator=(const Cost_histogram&) = delete;
    long paint(CDC& dc, const Histogram_holder* holder, CDrawArea* draw_area,
               const Histogram_rect& rect) const;

    Histogram_rect rectangle;
    Cost_histogram_data record;
};

} // namespace histograms
