// After the presenter changed what a sheet shows, the planner turns the change into the fewest update
// commands (scroll this rectangle by so much, repaint that one) and queues them for the sheet's update
// target on the calling thread's update-request list; the painter carries them out at idle time, or at
// once when the change must show immediately.
#pragma once

#include "sheet_view/Sheet_geometry.h"

#include "vqcore/update_request.h"

#include <cstdint>

// A device rectangle to repaint with the painter passes of the mask.
class Sheet_repaint_command : public Update_content_command {
public:
    static constexpr std::uint32_t code_value = 0x10101001;
    Sheet_repaint_command(const Sheet_rect& r, std::uint32_t pass_mask) noexcept
        : Update_content_command(code_value), rect(r), mask(pass_mask) {}
    Sheet_rect rect;
    std::uint32_t mask;
};

// Pixels to move by (dx, dy) within the scroll rectangle, limited to the clip rectangle.
class Sheet_scroll_command : public Update_content_command {
public:
    static constexpr std::uint32_t code_value = 0x10101002;
    Sheet_scroll_command(std::int32_t x, std::int32_t y, const Sheet_rect& scroll,
                         const Sheet_rect& clip) noexcept
        : Update_content_command(code_value), dx(x), dy(y), scroll_rect(scroll), clip_rect(clip) {}
    std::int32_t dx, dy;
    Sheet_rect scroll_rect, clip_rect;
};

class Sheet_refresh_planner : public Sheet_geometry {
public:
    // Change flags of the update context.
    enum : std::uint32_t {
        change_nothing = 0x2,
        change_repaint_all = 0x4,
        change_repaint_all_unless_scrolled = 0x40,
        change_at_once = 0x80,
    };
    // Refresh steps, run in ascending order.
    enum : std::uint32_t {
        step_vertical_scroll = 1,
        step_horizontal_scroll = 2,
        step_changed_rows = 4,
        step_cursor_cells = 8,
        step_whole_sheet = 64,
    };
    static constexpr std::uint32_t all_passes = 4095;
    static constexpr std::uint32_t code_refresh = 0x1001;

    Sheet_refresh_planner(User_assistance_interface* target, std::uint32_t change_flags,
                          const Spreadsheet_layout& layout, std::vector<Sheet_view_column> columns,
                          std::vector<Sheet_view_row> rows, std::int32_t ratio_x = 264583,
                          std::int32_t ratio_y = 264583);

    std::uint32_t get_refresh_steps();
    // Runs every step of the word in order.
    void run_steps(std::uint32_t steps);
    void refresh_vertical_scroll();
    void refresh_horizontal_scroll();
    // Clears the rows' changed and repaint marks (rows() shows them cleared).
    void refresh_changed_rows();
    void refresh_cursor_cells();
    void refresh_whole_sheet();
    // Ends a refresh: queues the refresh code, then hands the target its commands at once when the
    // change must show immediately, else wakes the thread to carry them out when idle.
    void post_refresh();

    void post_repaint(const Sheet_rect& device, std::uint32_t pass_mask);
    void post_vertical_scroll(std::int32_t dy, const Sheet_rect& scroll, const Sheet_rect& clip);
    void post_horizontal_scroll(std::int32_t dx, const Sheet_rect& scroll, const Sheet_rect& clip);

    bool immediate() const noexcept { return m_immediate; }

private:
    void refresh_scroll(bool vertical);
    void post(std::unique_ptr<Update_content_command> command);
    void repair_ribbons(const Sheet_rect& strip);
    void repair_rounded_rows(bool vertical, std::int32_t d, const Sheet_rect& area);
    std::int32_t rows_pixel_move(bool vertical, const Sheet_rect& area, std::int32_t fallback) const;

    User_assistance_interface* m_pTarget;
    std::uint32_t m_nChangeFlags;
    bool m_immediate = false;
};
