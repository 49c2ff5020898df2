#include "histograms/Histogram_engines.h"

#include "histograms/Cost_histogram_painter.h"

#include "mfc/afx_gdi.h"

namespace histograms {

namespace {

// HIMETRIC (hundredths of a millimetre) that 10000 units measure at `per_inch` units per inch.
std::int32_t himetric_of(int per_inch) noexcept {
    return per_inch > 0 ? MulDiv(10000, 2540, per_inch) : 0;
}

template <class Context, class Record>
Context make_context(CDC& dc, const Record& record, const Histogram_holder* holder, CDrawArea* draw_area,
                     const Histogram_rect& rect) {
    Context c;
    c.mapping = Histogram_device_mapping::of(dc);
    c.clip.dc = dc.GetSafeHdc();
    c.clip.metafile = GetDeviceCaps(c.clip.dc, TECHNOLOGY) == DT_METAFILE;
    c.dc = &dc;
    c.record = &record;
    c.holder = holder;
    c.draw_area = draw_area;
    c.clip.clip = Sheet_rect{rect.left, rect.top, rect.right, rect.bottom};
    return c;
}

} // namespace

Histogram_device_mapping Histogram_device_mapping::of(CDC& dc) {
    Histogram_device_mapping m;
    m.himetric_x = himetric_of(dc.GetDeviceCaps(LOGPIXELSX));
    m.himetric_y = himetric_of(dc.GetDeviceCaps(LOGPIXELSY));
    HDC screen = GetDC(nullptr);
    m.screen_ratio_x = himetric_of(GetDeviceCaps(screen, LOGPIXELSX));
    m.screen_ratio_y = himetric_of(GetDeviceCaps(screen, LOGPIXELSY));
    ReleaseDC(nullptr, screen);
    return m;
}

long Resource_histogram::paint(CDC& dc, const Histogram_holder* holder, CDrawArea* draw_area,
                               const Histogram_rect& rect) const {
    // The clip a step puts back is the rectangle to repaint, which the device may never have had
    // selected: the device's own state comes back after the pass.
    const int saved = dc.SaveDC();
    auto context = make_context<Resource_histogram_paint_context>(dc, record, holder, draw_area, rect);
    const long result = context.paint();
    dc.RestoreDC(saved);
    return result;
}

long Cost_histogram::paint(CDC& dc, const Histogram_holder* holder, CDrawArea* draw_area,
                           const Histogram_rect& rect) const {
    const int saved = dc.SaveDC();
    auto context = make_context<Cost_histogram_paint_context>(dc, record, holder, draw_area, rect);
    const long result = context.paint();
    dc.RestoreDC(saved);
    return result;
}

} // namespace histograms
