// The move of a column header by dragging: an image of the header follows the mouse, each header it
// passes slides one place over as an animation job, and on release the image flies into the place
// where the column lands. The animator keeps 120 places (0 to 119), the map of which header shows at
// each place and the running slide jobs: a header beyond the last place never slides, though the image
// of a header dragged there still follows the mouse. The sheet's columns
// themselves are swapped through the callback as the slides start. Positions are device x coordinates
// of the header row.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class Column_animator {
public:
    static constexpr int place_count = 120;
    struct Header {
        std::int32_t left = 0;
        std::int32_t width = 0;
        std::int32_t top = 0, bottom = 0; // the header row
    };
    struct Rect {
        std::int32_t left = 0, top = 0, right = 0, bottom = 0;
        bool operator==(const Rect&) const = default;
    };
    // What one step of a slide asks the table to paint: the stretch the header leaves behind it and
    // the one it moves into (each up to the neighbouring header that slides along), the header's
    // rectangle and where it stands now, the colour the left stretch is filled with, and whether it is
    // still on its way.
    struct Band_move {
        static constexpr std::uint32_t code = 0x10201020;
        Rect ahead, behind, header;
        std::int32_t x = 0, y = 0;
        std::uint32_t fill = 0xFFFFFF;
        bool moving = false;
        bool operator==(const Band_move&) const = default;
    };
    struct Job {
        int from = 0;
        int to = 0;
        int distance = 0; // to - from, in places
        double start_x = 0;
        double target_x = 0;
        double x = 0;
        bool reversed = false;
        bool done = false;
        bool final_flight = false;
        Rect header;         // the header that slides, where it stood when the slide began
        Band_move band_move; // the latest step's
    };
    // Swaps the columns at two places of the preset; false refuses the slide.
    using Swap = std::function<bool(int, int)>;
    // Asked to repaint the header row (once a step, and once when the drop is over).
    using Repaint = std::function<void(const Job*)>;
    // Moves the drag image (the table's drag window) to a header-row x, or hides it when the drop is
    // over: shown at the press, it follows every mouse move and the final flight.
    using Image = std::function<void(std::int32_t x, bool visible)>;

    Column_animator() = default;
    Column_animator(const Column_animator&) = delete;
    Column_animator& operator=(const Column_animator&) = delete;

    // The press on the dragged column's header; the headers of every place, left to right.
    void begin_drag(int column, std::vector<Header> headers, std::int32_t press_x, Swap swap,
                    Repaint repaint = {});
    // The column under a point of the table and where it starts and ends along x (the sheet's own hit
    // test, in the column order of the moment); -1 off the columns. Without one the animator finds
    // the place under the probe along its header row.
    using Column_hit =
        std::function<int(std::int32_t x, std::int32_t y, std::int32_t& left, std::int32_t& right)>;
    void set_column_hit(Column_hit hit) { m_column_hit = std::move(hit); }
    // The drag image's follower, for the drags that begin after this.
    void set_image_follower(Image image) { m_image = std::move(image); }
    // One mouse move; true when a header started to slide (or slid back). A cursor over no header
    // moves nothing.
    bool on_drag(std::int32_t cursor_x, std::int32_t cursor_y = 0);
    // Advances every running job by `distance` device units; answers how many are still running.
    int step(double distance);
    // The release: the image flies into the column's place, every job is stepped to its end, and the
    // header row is repainted once. Always false (the table takes no further action).
    bool finish_drag(double step_distance = 40);
    // Ends every running job where it stands.
    void cancel_jobs();

    int current_place() const noexcept { return m_place; }
    std::int32_t image_x() const noexcept { return m_image_x; }
    int places() const noexcept { return static_cast<int>(m_map.size()); }
    // The header shown at each of the places (the identity before any slide).
    const std::vector<int>& place_map() const noexcept { return m_map; }
    const Job* job_at(int place) const noexcept;
    int running_jobs() const noexcept;
    int repaints() const noexcept { return m_repaints; }

private:
    void slide(int from, int to);
    // The band-move of one step of a slide, from the slides next to it.
    Band_move animation_step(const Job& job) const;
    int place_at(std::int32_t x) const noexcept;
    // The header shown at a place (a header beyond the places shows at its own) and its width.
    int header_at(int place) const noexcept;
    std::int32_t header_width(int place) const noexcept;
    std::int32_t place_left(int place) const noexcept;

    std::vector<Header> m_headers;  // by column, as the drag began
    std::vector<int> m_map;         // header index shown at each of the places
    std::vector<Job*> m_place_jobs; // the job moving each place's header, null for none
    std::vector<std::unique_ptr<Job>> m_jobs;
    Swap m_swap;
    Repaint m_repaint;
    Image m_image;
    Column_hit m_column_hit;
    int m_place = -1;
    std::int32_t m_grab = 0;
    std::int32_t m_image_x = 0;
    std::int32_t m_image_width = 0;
    int m_repaints = 0;
};
