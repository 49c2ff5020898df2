// A histogram drawn as a band beneath the locations of a time-location chart.
#pragma once

#include "histograms/Histogram_frame.h"

#include "figura/CEntityDrawObject.h"

#include <memory>
#include <string>

class CMultiLayerCalcObject;
class CTimeLocShapeManager;

namespace histograms {

// A histogram on a line of a time-location chart: the band beneath the chart's locations, as wide as
// its dates, shows the presentation's histogram with its bars at the chart's own dates. The chart makes
// it through draw object 29 (22 is the same). It computes again when the project's data changes; when
// selected, its tracker's "Refresh" button takes the presentation anew.
class Histogram_shape : public CEntityDrawObject, public Histogram_holder {
public:
    static constexpr long draw_object_id = 29;
    static constexpr long resource_draw_object_id = 22;
    // The chart hands the presentation over as this script variable of the shape.
    static constexpr const char* presentation_variable = "HistogramPresentation";
    // The band: this far beneath the chart's last location, this high (hundredths of a millimetre).
    static constexpr long band_gap = 300, band_height = 2000;

    explicit Histogram_shape(CShapeManager* pManager);
    ~Histogram_shape() override;

    void Draw(HDC dc, long nFlags, CDrawArea* pArea) override;
    RECT GetRect(const CDrawArea* pArea = nullptr, long nFlag = 0) const override;
    RECT GetDrawRect(const CDrawArea* pArea = nullptr) const override;
    bool CanBeDrawn(const CDrawArea* pArea) const override;
    // Selected (3005), the histogram becomes the one the thread's scripts see as focused; losing the
    // focus (1) gives that up unless another histogram took it meanwhile.
    bool OnEvent(long nCode, long a, long b) override;
    // The chart's axes place the band: a drag does not move it.
    bool Track(long, long, long, CDrawArea*) override { return false; }

    Histogram_rect get_rect() const override;
    Histogram_rect get_area_rect() const override { return get_rect(); }
    void redraw() override { RedrawShape(); }
    bool is_visible() const override { return CanBeDrawn(m_pArea); }
    CDrawArea* get_draw_area() const override { return m_pArea; }

    Histogram_frame& frame() noexcept { return m_frame; }

private:
    const CTimeLocShapeManager* chart() const;
    void bind();

    // Converts the histogram's interval boundaries into the chart's positions; outlives the frame.
    std::unique_ptr<CMultiLayerCalcObject> m_calc;
    Histogram_frame m_frame;
    CDrawArea* m_pArea = nullptr;
    const qItem* m_boundTo = nullptr;
};

// Does nothing; calling it keeps in the program the objects that register draw objects 29 and 22
// with the graphics library when the plug-ins are activated.
void link_histogram_shape_registrations();

} // namespace histograms
