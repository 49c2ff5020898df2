#include "histograms/Histogram_engines.h"

#include "histograms/Cost_histogram_painter.h"
#include "histograms/Resource_histogram_painter.h"

#include "mfc/afx_gdi.h"
#include "win32/gdi_scoped.h"

namespace histograms {

namespace {

// HIMETRIC (hundredths of a millimetre) that 10000 units measure at `per_inch` units per inch.
std::int32_t himetric_of(int per_inch) noexcept {
    return per_inch > 0 ? MulDiv(10000, 2540, per_inch) : 0;
}

// A pass's context: the device mapping, no clip until `rect` is given, the device, the record, the
// holder and the draw area.
template <class Context, class Record>
Context make_context(CDC& dc, const Record& record, const Histogram_holder* holder, CDrawArea* draw_area,
                     const Histogram_rect* rect) {
    Context c;
    c.mapping = Histogram_device_mapping::of(dc);
    c.clip.dc = dc.GetSafeHdc();
    c.clip.metafile = GetDeviceCaps(c.clip.dc, TECHNOLOGY) == DT_METAFILE;
    c.dc = &dc;
    c.record = &record;
    c.holder = holder;
    c.draw_area = draw_area;
    if (rect != nullptr)
        c.clip.clip = Sheet_rect{rect->left, rect->top, rect->right, rect->bottom};
    return c;
}

// One pass of an engine. The clip a step puts back is the rectangle to repaint, which the device may
// never have had selected: the device's own state comes back after the pass.
template <class Context, class Record>
long paint_pass(CDC& dc, const Record& record, const Histogram_holder* holder, CDrawArea* draw_area,
                const Histogram_rect& rect) {
    const win32::Saved_dc saved(dc.GetSafeHdc());
    return make_context<Context>(dc, record, holder, draw_area, &rect).paint();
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
    return paint_pass<Resource_histogram_paint_context>(dc, record, holder, draw_area, rect);
}

long Cost_histogram::paint(CDC& dc, const Histogram_holder* holder, CDrawArea* draw_area,
                           const Histogram_rect& rect) const {
    return paint_pass<Cost_histogram_paint_context>(dc, record, holder, draw_area, rect);
}

long paint_resource_histogram(CDC& dc, const Resource_histogram_data& data, const Histogram_holder* holder) {
    return make_context<Resource_histogram_paint_context>(dc, data, holder, nullptr, nullptr).paint();
}

} // namespace histograms
