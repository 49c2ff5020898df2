// A histogram shown in a cell of an XY grid, with a time axis of its own.
#pragma once

#include "histograms/Histogram_frame.h"

#include "vqgrid/grid_items.h"

#include <cstdint>
#include <string>

class CDC;
class qItem;

namespace histograms {

// A histogram in a cell of an XY grid: the load of each resource of the cell's project as a row of
// coloured bars along the project's days, or the project's costs per week as bars with their running
// sum as a line; or either along the site's locations. A cell is in no chart, so it keeps a time axis of its
// own over the span of the project's activities and draws that axis's dates beneath the histogram.
class Histogram_xy_cell : public CVQXYGridItem, public Histogram_holder {
public:
    // The XY grid cell kinds of the histograms: loads and costs along time, then along the site.
    static constexpr long resource_load_kind = 29;
    static constexpr long costs_kind = 30;
    static constexpr long site_load_kind = 31;
    static constexpr long site_costs_kind = 32;
    // The presentations the cells show; their setting "Histogram kind" may choose another.
    static constexpr const char* resource_load_presentation = "Resource load";
    static constexpr const char* costs_presentation = "Costs";
    static constexpr const char* site_load_presentation = "Resource load along the site";
    static constexpr const char* site_costs_presentation = "Costs along the site";

    // The commands of the cell's "Table" submenu: "Setup", "Reset to default", and a second reset that
    // the cell answers too; and the code with which the cell's data server is asked for its entries of
    // the context menu.
    static constexpr UINT cmd_setup = 1025, cmd_reset = 1026, cmd_reset_other = 1027;
    static constexpr long context_menu_code = static_cast<long>(0xB0000000);

    // The two words go to the chart item; the kind chooses the presentation.
    Histogram_xy_cell(CWnd* pGrid, const RECT& rect, int nFirst, int nSecond, long kind = resource_load_kind);
    ~Histogram_xy_cell() override;
    Histogram_xy_cell(const Histogram_xy_cell&) = delete;
    Histogram_xy_cell& operator=(const Histogram_xy_cell&) = delete;
    // What the documents and the grid call to make a histogram cell: in no grid, with an empty
    // rectangle and the words 1 and 2.
    static CVQGridItem* create(long kind = resource_load_kind);

    const char* GetClassName() const noexcept override { return "Histogram_xy_cell"; }
    // A new empty cell of the same kind: nothing of this cell's histogram comes with it.
    CVQGridItem* Clone() const override;
    // Taken into a grid, the cell computes its histogram in its rectangle.
    void Init(CWnd* pGrid) override;
    // Paints the histogram last computed. It computes first only when the cell's rectangle or project
    // changed since (bars laid out for another size would stand in the wrong places); changes of the
    // project's data reach it through the update requests of request_histogram_cell_updates.
    void Draw(CDC* pDC) override;
    // Moving over the cell does nothing, not even what a grid item does by default.
    bool OnMouseMove(unsigned, POINT) override { return false; }
    // A click computes the histogram again after what the grid item does with it.
    bool OnLButtonDown(unsigned flags, POINT point) override;

    Histogram_rect get_rect() const override;
    Histogram_rect get_area_rect() const override;
    // The frame computed again (an update request's refresh): the cell repaints.
    void redraw() override;

    long kind() const noexcept { return kind_; }
    Histogram_frame& frame() noexcept { return frame_; }

    const char* presentation() const noexcept;

    // Asks the frame to refresh through the thread's update requests when the kernel's data or the day
    // changed since the cell last computed; answers whether it asked.
    bool request_update_if_changed();

private:
    qItem* project() const;
    // Gives the frame the cell's presentation for the project of the cell's data server, once for each
    // project; answers whether it gave a new one.
    bool present();
    void compute_now(CDC* dc);
    // What the cell's histogram was last computed from.
    void note_computed();
    void paint_scale(CDC& dc) const;

    long kind_;
    Histogram_frame frame_;
    qItem* presented_for_ = nullptr; // the project the presentation was set for
    bool computed_ = false;
    Histogram_rect computed_rect_{};
    std::uint64_t computed_stamp_ = 0;
    std::int32_t computed_day_ = 0;
};

// Every histogram cell shown whose data changed since it last computed refreshes through an update
// request of the user-interface thread; answers how many were asked. The idle pass calls it.
int request_histogram_cell_updates();

// Writes the text beside the file and renames it over the file. False with the reason in error.
bool write_text_file(const std::string& path, const std::string& text, std::string& error);

// Lets XY grids make histogram cells of their kind, with their context menu.
void install_histogram_cells();

} // namespace histograms
