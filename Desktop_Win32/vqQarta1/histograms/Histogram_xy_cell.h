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
// sum as a line; or either along the site's locations. The grid that places the cell by its kind gives
// it its presentation; a cell made otherwise (by the document, or as a copy) shows nothing until then.
// A cell is in no chart, so it keeps a time axis of its own over the span of the project's activities
// and draws that axis's dates along the histogram's base.
class Histogram_xy_cell : public CVQXYGridItem, public Histogram_holder {
public:
    // The XY grid cell kinds of the histograms: loads and costs along time, then along the site; then
    // the costs with time running up the cell, and along the site running leftwards.
    static constexpr long resource_load_kind = 29;
    static constexpr long costs_kind = 30;
    static constexpr long site_load_kind = 31;
    static constexpr long site_costs_kind = 32;
    static constexpr long costs_upwards_kind = 33;
    static constexpr long site_costs_leftwards_kind = 34;
    // The presentations the cells show; their setting "Histogram kind" may choose another.
    static constexpr const char* resource_load_presentation = "Daily resource load";
    static constexpr const char* costs_presentation = "Costs";
    static constexpr const char* site_load_presentation = "Resource load along the site";
    static constexpr const char* site_costs_presentation = "Costs along the site";
    static constexpr const char* costs_upwards_presentation = "Costs upwards";
    static constexpr const char* site_costs_leftwards_presentation = "Costs along the site leftwards";

    // The commands of the cell's "Table" submenu: "Setup", "Reset to default", and a second reset that
    // the cell answers too; and the code with which the cell's data server is asked for its entries of
    // the context menu.
    static constexpr UINT cmd_setup = 1025, cmd_reset = 1026, cmd_reset_other = 1027;
    static constexpr long context_menu_code = static_cast<long>(0xB0000000);

    // The two words go to the grid item.
    Histogram_xy_cell(CWnd* pGrid, const RECT& rect, int nFirst, int nSecond);
    ~Histogram_xy_cell() override;
    Histogram_xy_cell(const Histogram_xy_cell&) = delete;
    Histogram_xy_cell& operator=(const Histogram_xy_cell&) = delete;
    // What the documents and the grid call to make a histogram cell: in no grid, with an empty
    // rectangle and the words 1 and 2, showing nothing.
    static CVQGridItem* create();
    // Placed as a cell of one of the kinds above: the cell shows that kind's presentation (for the project
    // of its data server, once it has one). Any other kind leaves the cell showing nothing.
    void show(long kind);

    const char* GetClassName() const noexcept override { return "Histogram_xy_cell"; }
    // A new empty cell: nothing of this cell's histogram or presentation comes with it.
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

    // The item's rectangle; the cell follows no chart area, so the histogram takes all of it.
    Histogram_rect get_rect() const override;
    // The frame computed again (an update request's refresh): the cell repaints.
    void redraw() override;

    // The kind the cell was placed as; 0 before.
    long kind() const noexcept { return kind_; }
    Histogram_frame& frame() noexcept { return frame_; }

    // The presentation the cell shows; null before it is placed.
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
    void paint_title(CDC& dc) const;
    void paint_scale(CDC& dc) const;

    long kind_ = 0;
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
