#pragma once

#include "histograms/Cost_histogram.h"
#include "histograms/Resource_histogram.h"

#include "figura/grid_item.h"

#include <cstdint>
#include <optional>

class CDC;
class qItem;

namespace histograms {

// A histogram in a cell of an XY grid, of one of two kinds: the load of each resource of the cell's
// project as a row of coloured bars along the project's days, or the project's costs per week as bars
// with their running sum as a line. A cell is in no chart, so it keeps a time axis of its own over the
// span of the project's activities and draws that axis's dates beneath the histogram.
class Histogram_grid_cell : public Histogram_xy_cell, public Histogram_holder {
public:
    // The XY grid cell kinds of the two histograms.
    static constexpr long resource_load_kind = 29;
    static constexpr long costs_kind = 30;

    explicit Histogram_grid_cell(long kind = resource_load_kind);
    // What the documents and the grid call to make a histogram cell.
    static CVQGridItem* create(long kind = resource_load_kind);

    void Draw(CDC* pDC) override;

    Histogram_rect get_rect() const override;
    Histogram_rect get_area_rect() const override;

    // Recomputes the histogram for the project at the cell's present rectangle.
    void compute(qItem* project);
    long kind() const noexcept { return kind_; }

private:
    // What the kept histogram was computed from.
    struct Computed_for {
        std::uint64_t change_stamp;
        const qItem* project;
        RECT rect;
        std::int32_t day;
        bool operator==(const Computed_for& o) const noexcept {
            return change_stamp == o.change_stamp && project == o.project && rect.left == o.rect.left &&
                   rect.top == o.rect.top && rect.right == o.rect.right && rect.bottom == o.rect.bottom &&
                   day == o.day;
        }
    };
    void refresh_if_stale();
    qItem* project() const;
    void paint_scale(CDC& dc) const;
    void compute_costs(qItem* project);

    long kind_;
    Resource_histogram_data data_;
    Cost_histogram_data costs_;
    std::vector<double> capacities_;
    Histogram_time_axis axis_;
    std::optional<Computed_for> computed_for_;
};

// Lets XY grids make histogram cells of their kind.
void install_histogram_cells();

} // namespace histograms
