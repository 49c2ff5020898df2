// Histograms painted offscreen, saved as PNG and compared with the kept references within a
// tolerance: the resource histogram in two orientations, and the cost histogram in each bar and line
// mode, with a summary strip of values that do not fit, shares, a currency and negative
// balances.
#include "histograms/Cost_histogram.h"
#include "histograms/Cost_histogram_painter.h"
#include "histograms/Resource_histogram.h"
#include "histograms/Resource_histogram_painter.h"

#include "mfc/afx_gdi.h"
#include "win32/tests/png_picture.h"
#include "win32/win32_gdi.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace histograms;

namespace histogram_pictures {

constexpr int width = 640, height = 300;

// The chart area leaves room for the legends before and after time: left and right, or above and below
// when time runs down.
class Picture_holder : public Histogram_holder {
public:
    explicit Picture_holder(std::int32_t orientation = 0) : downwards_(orientation == 1) {}
    Histogram_rect get_rect() const override { return {0, 0, width, height}; }
    Histogram_rect get_area_rect() const override {
        return downwards_ ? Histogram_rect{0, 40, width, height - 40}
                          : Histogram_rect{90, 0, width - 60, height};
    }

private:
    bool downwards_;
};

const std::filesystem::path& reference_dir() {
    static const std::filesystem::path dir = VQ_TEST_DATA_DIR;
    return dir;
}

// Paints on a white surface, saves the picture and compares it with the kept reference (or keeps it
// as the reference when VQ_UPDATE_REFERENCES is set).
template <class Paint> void paint_and_compare(const std::string& name, Paint paint) {
    HDC screen = GetDC(nullptr);
    CDC dc;
    dc.Attach(CreateCompatibleDC(screen));
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc.GetSafeHdc(), bitmap);
    const RECT all{0, 0, width, height};
    dc.FillSolidRect(&all, 0xFFFFFF);
    paint(dc);
    const std::string produced = ::testing::TempDir() + name + ".png";
    ASSERT_TRUE(win32::detail::save_dc_png(dc.GetSafeHdc(), produced.c_str())) << name;
    const std::string reference = (reference_dir() / (name + ".png")).string();
    if (std::getenv("VQ_UPDATE_REFERENCES")) {
        std::filesystem::copy_file(produced, reference, std::filesystem::copy_options::overwrite_existing);
    } else {
        const ctltest::Picture ref(reference);
        ASSERT_TRUE(ref.ok()) << "no reference " << reference;
        // Fonts may render a little differently from one system to another; the bars may not.
        EXPECT_LT(ref.share_unlike(dc.GetSafeHdc(), width, height), 0.02) << name << ": see " << produced;
    }
    SelectObject(dc.GetSafeHdc(), old);
    DeleteObject(bitmap);
    DeleteDC(dc.Detach());
}

Histogram_series series(const char* label, std::uint32_t colour, std::int32_t kind,
                        std::vector<double> values, std::uint32_t flags = shown_in_chart | shown_in_summary) {
    Histogram_series s;
    s.label = label;
    s.color = colour;
    s.value_kind = kind;
    s.flags = flags;
    s.values = std::move(values);
    s.line_width = 2;
    return s;
}

// Lays the record out over eight equal intervals and measures it, as the frame does.
void measure(Cost_histogram_data& d, std::int32_t orientation) {
    d.geometry.set_orientation(orientation);
    d.geometry.layout(Picture_holder(orientation), d.summary_row_count(), d.display_flags, 15.0, 0, 0);
    const std::int32_t span = d.geometry.time_axis_length(d.geometry.plot);
    const int n = d.interval_count();
    d.interval_lengths.clear();
    for (int i = 0; i < n; ++i)
        d.interval_lengths.push_back(span * (i + 1) / n - span * i / n);
    d.first_interval_offset = 0;
    d.compute_summary_scale();
    d.compute_value_scale();
    d.compute_series_lengths();
}

Cost_histogram_data costs(std::uint32_t grouping, std::uint32_t flags) {
    Cost_histogram_data d;
    d.display_flags = show_first_legend | show_second_legend | flags;
    d.grouping_flags = grouping;
    d.currency_symbol = "EUR";
    d.name = "Costs";
    return d;
}

} // namespace histogram_pictures

using namespace histogram_pictures;

TEST(HistogramPictures, TheResourceHistogramLikeItsReference) {
    Resource_load_table table;
    table.first = vq_date(2027, 1, 4);
    table.days = 28;
    const struct {
        const char* name;
        double capacity;
        double a, b;
    } crews[] = {{"Crew", 2, 1, 3}, {"Crane", 1, 1, 0}, {"Team", 4, 2, 5}};
    for (const auto& c : crews) {
        Resource_load_table::Resource r{c.name, c.capacity, {}};
        for (int d = 0; d < table.days; ++d)
            r.loads.push_back(d % 7 >= 5 ? 0.0 : (d < 14 ? c.a : c.b));
        table.resources.push_back(std::move(r));
    }
    std::vector<double> capacities;
    for (const auto& r : table.resources)
        capacities.push_back(r.capacity);
    // Time to the right, and time downwards with the rows side by side.
    for (const std::int32_t orientation : {0, 1}) {
        Resource_histogram_data data;
        data.geometry.set_orientation(orientation);
        data.layout(Picture_holder());
        const Histogram_rect& plot = data.geometry.plot;
        const Histogram_time_axis axis{table.first, table.days, orientation == 0 ? plot.left : plot.top,
                                       orientation == 0 ? plot.right : plot.bottom};
        compute_resource_rows(data, table, axis);
        paint_and_compare("resource_histogram_" + std::to_string(orientation),
                          [&](CDC& dc) { paint_resource_histogram(dc, data, capacities); });
    }
}

TEST(HistogramPictures, TheCostHistogramInEachModeLikeItsReferences) {
    const std::vector<double> planned{40, 55, 70, 65, 50, 45, 30, 20}, earned{35, 60, 50, 70, 40, 0, 0, 0};
    struct Case {
        const char* name;
        std::int32_t orientation;
        std::uint32_t grouping, flags;
        std::vector<Histogram_series> series;
    };
    Histogram_series cumulated =
        series("Planned, cumulated", 0xC06020, 2, planned, shown_in_chart | summary_value);
    Histogram_series filled =
        series("Earned", 0x40A040, 2, earned, shown_in_chart | fill_under_line | shown_in_summary);
    filled.pattern = 4;
    filled.pattern_color = 0x205020;
    Histogram_series hatched = series("Earned", 0x40A040, 1, earned);
    hatched.pattern = 5;
    hatched.pattern_color = 0x000000;
    Histogram_series add = series("Income", 0x40A040, 1, {60, 20, 80, 10, 50, 90, 30, 40});
    add.group = 1;
    Histogram_series take = series("Spending", 0x4040C0, 1, {30, 70, 40, 60, 20, 30, 80, 10});
    take.group = 2;
    // Opposed groups: the computation hands the subtract group over negated.
    Histogram_series taken = take;
    for (double& v : taken.values)
        v = -v;
    const std::vector<double> huge{4e9, 3e9, 5e9, 2e9, 1e9, 6e9, 2e9, 3e9};
    std::vector<Case> cases = {
        {"cost_bars_side_by_side",
         0,
         0,
         show_currency,
         {series("Planned", 0xC08040, 1, planned), hatched, cumulated}},
        {"cost_bars_stacked",
         0,
         0x1,
         0,
         {series("Planned", 0xC08040, 1, planned), series("Earned", 0x40A040, 1, earned)}},
        {"cost_bars_groups_side_by_side", 0, 0x1 | 0x2, 0, {add, take}},
        {"cost_bars_opposed", 0, 0x1 | 0x4, 0, {add, taken}},
        {"cost_balance_with_red_negatives", 0, 0x1 | 0x8, show_group_summary, {add, take}},
        {"cost_lines_one_by_one",
         0,
         0,
         relative_s_curve,
         {series("Planned", 0xC08040, 2, planned), filled, cumulated}},
        {"cost_lines_stacked",
         0,
         0x1,
         0,
         {series("Planned", 0xC08040, 2, planned, shown_in_chart | fill_under_line | shown_in_summary),
          series("Earned", 0x40A040, 2, earned, shown_in_chart | fill_under_line | shown_in_summary)}},
        {"cost_summary_values_that_do_not_fit", 0, 0, 0, {series("Huge", 0x2060C0, 1, huge)}},
        // Time downwards, values to the left, the summary strip at the right and the texts turned.
        {"cost_bars_and_lines_downwards",
         1,
         0,
         show_currency,
         {series("Planned", 0xC08040, 1, planned), hatched, cumulated}},
        {"cost_balance_downwards", 1, 0x1 | 0x8, show_group_summary, {add, take}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cost_histogram_data d = costs(c.grouping, c.flags);
        d.series = c.series;
        for (const Histogram_series& s : d.series)
            if (s.flags & fill_under_line)
                d.display_flags |= some_line_filled;
        if (c.grouping & 0x8)
            build_balance_series(d);
        measure(d, c.orientation);
        paint_and_compare(c.name, [&](CDC& dc) { paint_cost_histogram(dc, d); });
    }
}
