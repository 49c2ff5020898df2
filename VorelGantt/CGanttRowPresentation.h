// One look of the rows of a Gantt page, read from a row-style item through three bound values: the
// rows' font with its text colour ("face;points;weight;italic;colour"), the pen of the line along a
// row ("style;width in hundredths of a point;colour") and the colour of the row's band (a negative
// colour: no band). The chart keeps one for every row style, keyed by the style item's number, and a
// default one for the rows that name no style; a row names its style by the number its own bound
// value gives. A change of any of the three values reads all three again and repaints the chart.
#pragma once

#include "VorelGantt/gantt_tree.h"

#include "vqkernel/fit_binding.h"
#include "win32/gdi_scoped.h"

#include <string>

class CGanttChart;
class qItem;

class CGanttRowPresentation : public CFitClient {
public:
    enum Sensor : long { font_sensor = 1, pen_sensor = 2, band_sensor = 3 };
    static iSensor_class& sensor_class();

    explicit CGanttRowPresentation(iSensor_class* derived = nullptr);
    ~CGanttRowPresentation() override;
    CGanttRowPresentation(const CGanttRowPresentation&) = delete;
    CGanttRowPresentation& operator=(const CGanttRowPresentation&) = delete;

    // Keyed by `id`, the three values take the expressions of the sensor template `template_id` over
    // `source` (none: nothing to read, the look stays as made), and are read.
    void SetUp(long id, qItem* source, long template_id, CGanttChart* chart);
    // Reads the three values again.
    void Read();
    // A value changed: read again and repaint the chart.
    void OnValueChanged(long id, long stage, long flags, void* subject);
    // Texts run for the presentation see the chart's drawing as their view.
    int Evaluate(variant& result, std::string_view expression, std::string_view context, long flags) override;

    long Id() const noexcept { return m_id; }
    qItem* Source() const noexcept { return m_server.GetServerItem(); }
    const Gantt_row_presentation& Look() const noexcept { return m_look; }
    // The font, made when first asked for after a change and kept until the next one.
    HFONT Font();

private:
    long m_id = 0;
    CGanttChart* m_chart = nullptr;
    CFitServer m_server;
    Gantt_row_presentation m_look;
    win32::Font m_font;
    Gantt_font m_font_made;
};

// Which row style a row's item names: the row's bound value over the item (a style item, or its number;
// 0 or anything else, none). The number is kept between changes; a change of what the value read reads
// it again and repaints the chart.
class CGanttRowStyleWatch : public CFitClient {
public:
    enum Sensor : long { style_sensor = 200 };
    static iSensor_class& sensor_class();

    CGanttRowStyleWatch(const std::string& expression, qItem* item, CGanttChart* chart);
    ~CGanttRowStyleWatch() override;
    CGanttRowStyleWatch(const CGanttRowStyleWatch&) = delete;
    CGanttRowStyleWatch& operator=(const CGanttRowStyleWatch&) = delete;

    long StyleId() const noexcept { return m_id; }
    void OnValueChanged(long id, long stage, long flags, void* subject);

private:
    void Read();
    CFitServer m_server;
    CGanttChart* m_chart;
    long m_id = 0;
};

namespace vorel_gantt {
// A row style's number as a bound value gives it: an item's number, else the value's whole number.
long row_style_number(const variant& v);
} // namespace vorel_gantt
