// A histogram on a line of a multi-chart of a time-location chart.
#pragma once

#include "histograms/Histogram_frame.h"

#include "figura/CTLMultiChartDo.h"
#include "figura/CTimeLocShapeManager.h"
#include "vqkernel/fit_binding.h"

#include <string>

class iSensor_class;

namespace histograms {

// A part of a multi-chart that shows, in its line's band, the histogram of a presentation, with its
// bars at the chart's own dates. The chart makes it through draw object 29 (22 is the same). Its
// sensors name the multi-chart (1: the item whose "Shape" is the multi-chart's draw object), the line
// (2), the presentation (3) and the histogram's name (6); 4 is kept for what a template puts there.
// It computes again at every paint; when selected, its tracker's "Refresh" button takes the
// presentation anew.
class Histogram_shape : public CMultiChartPartDo, public CFitClient, public Histogram_holder {
public:
    static constexpr long draw_object_id = 29;
    static constexpr long resource_draw_object_id = 22;
    enum : long {
        multichart_sensor = 1,
        line_sensor = 2,
        presentation_sensor = 3,
        spare_sensor = 4,
        name_sensor = 6,
    };

    // A null sensor class takes the class "Histogram_shape".
    explicit Histogram_shape(CShapeManager* pManager, iSensor_class* pSensorClass = nullptr);
    ~Histogram_shape() override;

    static iSensor_class& sensor_class();

    // Binds the sensors to the item and, with a context item from the drawing, shows the presentation
    // and the name the sensors give on the multi-chart line they name.
    void SetDocumentItem(qItem* pItem) override;
    void on_presentation_changed();
    void on_name_changed();
    // Places the shape on its multi-chart line, a new one when the multi-chart has none for the line
    // item, or on none.
    void attach_to_multichart();

    void Draw(HDC dc, long nFlags, CDrawArea* pArea) override;
    bool CanBeDrawn(const CDrawArea* pArea) const override;
    // Selected (3005), the histogram becomes the one the thread's scripts see as focused; losing the
    // focus (1) gives that up unless another histogram took it meanwhile.
    bool OnEvent(long nCode, long a, long b) override;
    // The multi-chart places the band: a drag does not move it.
    bool Track(long, long, long, CDrawArea*) override { return false; }
    bool AreLegendsOutside() const override { return false; }
    bool IsTopLegendVisible() const override { return true; }
    bool IsBottomLegendVisible() const override { return true; }
    bool IsDataAxisShared() const override { return false; }

    Histogram_rect get_rect() const override;
    Histogram_rect get_area_rect() const override;
    Histogram_rect get_first_legend_rect() const override;
    Histogram_rect get_second_legend_rect() const override;
    void redraw() override { RedrawShape(); }
    bool is_visible() const override { return CanBeDrawn(m_pArea); }
    CDrawArea* get_draw_area() const override { return m_pArea; }

    Histogram_frame& frame() noexcept { return m_frame; }

private:
    const CTimeLocShapeManager* chart() const;
    // The bound item and the drawing's object, when the shape has both.
    bool binding_items(qItem*& bound, qItem*& context);
    std::string sensor_text(long id);

    Histogram_frame m_frame;
    // Converts the histogram's interval boundaries into the chart's positions; goes before the frame.
    CMultiLayerCalcObject m_calc;
    CDrawArea* m_pArea = nullptr;
};

// Does nothing; calling it keeps in the program the objects that register draw objects 29 and 22
// with the graphics library when the plug-ins are activated.
void link_histogram_shape_registrations();

} // namespace histograms
