#include "histograms/Histogram_bar_points.h"

#include "figura/CHistogramDo.h"
#include "figura/CHistogramManager.h"
#include "figura/CTimeLocShapeManager.h"

#include "vqcore/vq_number.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace histograms {

namespace {

// A run of values in one interval: where it lies along the axis and which interval it is in.
struct Run {
    double start, end;
    int interval;
};

// The shown value as text in the bar's number format; the thread's own format is put back after.
std::string shown_text(const CHistogramBarData& bar, const vq_number& value) {
    if (value.IsZero())
        return {};
    Number_formats& formats = Number_formats::current();
    const vq_string previous = formats.format_string;
    vq_number::SetFormatString(bar.GetNumberFormatA());
    std::string text(value.GetFormattedString().view());
    vq_number::SetFormatString(previous.c_str());
    return text;
}

// The point at the position, reused when it is a bar point, else a new one put there.
CHistogramBarPoint& point_at(CGPContainer& container, int position) {
    if (auto* p = dynamic_cast<CHistogramBarPoint*>(container.GetGP(position)))
        return *p;
    if (container.GetGP(position) != nullptr)
        container.RemovePrimitive(position);
    auto made = std::make_unique<CHistogramBarPoint>();
    CHistogramBarPoint& point = *made;
    container.Add(std::move(made), position);
    return point;
}

int put_runs(CGPContainer& container, CHistogramBarData& bar, int index, int position,
             const std::vector<Run>& runs) {
    for (std::size_t i = 0; i < runs.size();) {
        std::size_t j = i;
        while (j + 1 < runs.size() && runs[j + 1].interval == runs[i].interval)
            ++j;
        const vq_number value = bar.GetIntervalValue(runs[i].interval);
        CHistogramBarPoint& point = point_at(container, position);
        const std::string text = shown_text(bar, value);
        if (!text.empty())
            bar.SetAreValueInBar(true);
        point.SetPointData(runs[i].start, runs[j].end, index, text);
        point.SetValue(value);
        ++position;
        i = j + 1;
    }
    return position;
}

} // namespace

void fill_histogram_bar_points(CGPContainer& container, CHistogramDo& object) {
    // The places before the bar points are the object's: a container holding fewer keeps them empty,
    // so the points stand at their own places from one fill to the next.
    while (container.GetPrimitiveCount() < first_bar_point_position)
        container.Add(std::make_unique<CGPrimitive>());
    const auto* chart = dynamic_cast<const CTimeLocShapeManager*>(object.GetShapeManager());
    const int mode = chart != nullptr && chart->GetProjectCalendarMode() ? 1 : 0;
    int position = first_bar_point_position;
    const int n = object.GetHistogramBarsNo(false);
    for (int i = 0; i < n; ++i)
        position = build_bar_points(container, object, object.GetHistogram(i), i, position, 4, mode);
    while (container.GetGP(position) != nullptr)
        container.RemovePrimitive(position);
}

int build_bar_points(CGPContainer& container, CHistogramDo& object, CXHistogram* histogram, int bar,
                     int position, long point_kind, int calendar_mode) {
    CHistogramBarData* data = object.GetHistogramBar(bar);
    if (data == nullptr)
        return position;
    data->SetAreValueInBar(false);
    if (data->GetValuesFromTable())
        return build_bar_points_from_table(container, object, histogram, bar, position, point_kind,
                                           calendar_mode);
    if (histogram == nullptr || histogram->GetValueSeries(calendar_mode).empty())
        return position;
    const std::vector<double>& values = histogram->GetValueSeries(calendar_mode);
    const double from = object.IsTimeHistogram() ? object.GetStartDate().GetData() : object.GetStartLoc();
    const double to = object.IsTimeHistogram() ? object.GetEndDate().GetData() : object.GetEndLoc();
    // The values are the histogram's intervals in order: each takes an equal part of the axis.
    const double step = (to - from) / static_cast<double>(values.size());
    std::vector<Run> runs;
    for (std::size_t i = 0; i < values.size(); ++i)
        runs.push_back(Run{from + step * static_cast<double>(i), from + step * static_cast<double>(i + 1),
                           data->GetValueIntervalId(values[i] / data->GetFactor())});
    return put_runs(container, *data, bar, position, runs);
}

int build_bar_points_from_table(CGPContainer& container, CHistogramDo& object, CXHistogram*, int bar,
                                int position, long, int) {
    CHistogramBarData* data = object.GetHistogramBar(bar);
    if (data == nullptr || data->GetTabelValuesNo() == 0)
        return position;
    const double from = object.GetStartDate().GetData(), to = object.GetEndDate().GetData();
    const auto within = [&](const vq_date& d) {
        return std::clamp<double>(d.GetData(), from, std::max(from, to));
    };
    std::vector<Run> runs;
    for (int i = 0; i < data->GetTabelValuesNo(); ++i) {
        const CHistogramValueData& v = data->GetTabelValue(i);
        runs.push_back(Run{within(v.start), within(v.end),
                           data->GetValueIntervalId(v.value.GetDouble() / data->GetFactor())});
    }
    return put_runs(container, *data, bar, position, runs);
}

} // namespace histograms
