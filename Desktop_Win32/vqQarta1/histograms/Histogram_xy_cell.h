// A histogram shown in a cell of an XY grid, with a time axis of its own.
#pragma once

#include "histograms/Histogram_frame.h"

#include "vqgrid/grid_items.h"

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
    // What the documents and the grid call to make a histogram cell: in no grid, with an empty
    // rectangle and the words 1 and 2.
    static CVQGridItem* create(long kind = resource_load_kind);

    const char* GetClassName() const noexcept override { return "Histogram_xy_cell"; }
    // A new empty cell of the same kind: nothing of this cell's histogram comes with it.
    CVQGridItem* Clone() const override;
    // Taken into a grid, the cell computes its histogram in its rectangle.
    void Init(CWnd* pGrid) override;
    // Paints the histogram last computed; computes it first when the cell's rectangle or the
    // project's data changed since.
    void Draw(CDC* pDC) override;
    // Moving over the cell does nothing, not even what a grid item does by default.
    bool OnMouseMove(unsigned, POINT) override { return false; }
    // A click computes the histogram again after what the grid item does with it.
    bool OnLButtonDown(unsigned flags, POINT point) override;

    Histogram_rect get_rect() const override;
    Histogram_rect get_area_rect() const override;
    void redraw() override;

    long kind() const noexcept { return kind_; }
    Histogram_frame& frame() noexcept { return frame_; }

    const char* presentation() const noexcept;

private:
    qItem* project() const;
    // Gives the frame the cell's presentation for the project of the cell's data server, once for each
    // project.
    void present();
    void paint_scale(CDC& dc) const;

    long kind_;
    Histogram_frame frame_;
    qItem* presented_for_ = nullptr; // the project the presentation was set for
};

// Writes the text beside the file and renames it over the file. False with the reason in error.
bool write_text_file(const std::string& path, const std::string& text, std::string& error);

// Lets XY grids make histogram cells of their kind, with their context menu.
void install_histogram_cells();

} // namespace histograms
