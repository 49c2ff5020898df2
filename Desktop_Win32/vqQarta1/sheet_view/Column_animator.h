// The move of a column header by dragging: an image of the header follows the mouse, each header it
// passes slides one place over, and on release the image flies into the place where the column lands.
// The table builds one animator for one drag: `begin_drag` runs the drag's own mouse loop until the
// button comes up, `finish_drag` waits for the slides and the flight and repaints the table.
//
// The slides and the flight are actor jobs: the assistance's physics thread moves their movers, the
// animator thread asks the user-interface thread for each step, and the step is painted there at once
// through the update target as a band-move command. The animator keeps 120 places (0 to 119), the map
// of which header shows at each place and the job that moves each place's header: a header beyond the
// last place never slides, though the image of a header dragged there still follows the mouse.
#pragma once

#include "sheet_view/Sheet_geometry.h"

#include "assistance/Assistance_jobs.h"

#include "figura/Mouse_manipulator.h"
#include "vqcore/update_request.h"
#include "win32/win32_types.h"

#include <array>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>

class Drag_object;

// One slide of a header, or the image's last flight into its place.
class Column_animator_job : public User_assistance::User_assistance_actor_job {
public:
    Column_animator_job(User_assistance::User_assistance_actor_interface* actor,
                        User_assistance::Actor_job_operation operation,
                        const physics::Mover2d_params& params);
    ~Column_animator_job() override;
    Column_animator_job(const Column_animator_job&) = delete;
    Column_animator_job& operator=(const Column_animator_job&) = delete;

    int from = 0;
    int distance = 0; // to - from, in places
    int to = 0;
    float start_x = 0, start_y = 0;
    float target_x = 0, target_y = 0;
    RECT header{0, 0, 0, 0}; // the header that slides, where it stood when the slide began
    bool reversed = false;
};

// The band-move command of one slide step (code 0x10201020): the band the header moves into and the
// one it leaves (each up to the neighbouring header that slides along), the header's rectangle, where
// it stands now, the colour the uncovered band is filled with and whether it is still on its way.
class Column_band_move_command : public Update_content_command {
public:
    static constexpr std::uint32_t command_code = 0x10201020;
    Column_band_move_command() noexcept : Update_content_command(command_code) {}
    RECT ahead{0, 0, 0, 0};
    RECT behind{0, 0, 0, 0};
    RECT header{0, 0, 0, 0};
    POINT position{0, 0};
    std::uint32_t fill = 0xFFFFFF;
    bool moving = false;
};

// What the table tells the animator of the header it drags.
struct Column_drag_description {
    RECT header{0, 0, 0, 0}; // the header's device rectangle
    int column = -1;
    // The view that draws the header: it gives the device context the image is taken from.
    User_assistance_interface* view = nullptr;
};

class Column_animator : public User_assistance::User_assistance_actor_interface, public Mouse_manipulator {
public:
    static constexpr int place_count = 120;
    static constexpr std::uint32_t job_message_code = 307;
    static constexpr std::uint32_t refresh_code = 4097;
    static constexpr UINT update_message = 0x36A;
    using Job = Column_animator_job;
    using Job_ptr = std::shared_ptr<Job>;
    // The sheet as it stands: the columns in the order of the moment.
    using Sheet = std::function<Sheet_geometry()>;
    // Swaps the columns at two places of the preset; false refuses the slide.
    using Swap = std::function<bool(int, int)>;
    // Where the jobs go: the assistance's animator thread, or a test's own hand. False when none took
    // the job: it then ends at once where it aims.
    using Job_sink = std::function<bool(const std::shared_ptr<User_assistance::Animation_job>&)>;

    Column_animator();
    ~Column_animator() override;
    Column_animator(const Column_animator&) = delete;
    Column_animator& operator=(const Column_animator&) = delete;

    // The press: `data` carries the press point (screen) and the dragged column. Takes the header's
    // image, fills the column rectangles and runs the drag's mouse loop; answers how it ended (1 the
    // button came up).
    int begin_drag(Mouse_manipulator_data& data, const Column_drag_description& description, HWND table,
                   Sheet sheet, Swap swap, User_assistance_interface* update_target);
    // The release: the image flies into the column's place, every job is waited for, the update target
    // is refreshed once and the drag ends. Always false.
    bool finish_drag(Mouse_manipulator_data& data);
    // Marks every running job done and empties the job list.
    void cancel_jobs();

    // One mouse move of the drag.
    bool on_drag(Mouse_manipulator_data& data) override;
    void mid_msg_loop_handler() override;
    void clear_drag_dc() override;
    // A slide's step (on the user-interface thread).
    int animation_step(User_assistance::Animation_job& job) override;
    // The flight's step: the image follows the mover.
    void follow_mover(User_assistance::Animation_job& job);
    // The final flight's step (the follow callback's): follow_mover.
    int target_step(User_assistance::Animation_job& job) override {
        follow_mover(job);
        return 0;
    }

    void set_job_sink(Job_sink sink) { m_sink = std::move(sink); }
    // The motion of every job: the defaults, without the edges that would hold a mover inside a
    // 100-unit area.
    static physics::Mover2d_params move_params();

    int current_place() const noexcept { return m_place; }
    // The header shown at each of the places (the identity before any slide).
    const std::array<int, place_count>& place_map() const noexcept { return m_map; }
    const Job* job_at(int place) const noexcept;
    const Job_ptr& last_job() const noexcept { return m_last; }
    int running_jobs() const noexcept;
    std::size_t listed_jobs() const noexcept { return m_jobs.size(); }
    const RECT& column_rect(int place) const noexcept { return m_rects[static_cast<std::size_t>(place)]; }
    Drag_object* image() const noexcept { return m_image.get(); }
    bool drag_started() const noexcept { return m_started; }

private:
    void slide(int a, int b);
    void hand_over(const Job_ptr& job);
    // The device x of the start of the column at a place, in the order of the moment.
    float place_start_x(int place) const;
    void end_drag_state();

    Sheet m_sheet;
    Swap m_swap;
    Job_sink m_sink;
    HWND m_table = nullptr;
    User_assistance_interface* m_target = nullptr;
    Column_drag_description m_description;
    Job_ptr m_last;
    std::list<Job_ptr> m_jobs;
    std::array<Job_ptr, place_count> m_places;
    std::array<int, place_count> m_map{};
    std::array<RECT, place_count> m_rects{};
    int m_place = -1;
    POINT m_cursor{0, 0};
    POINT m_grab{0, 0};
    RECT m_header{0, 0, 0, 0};
    bool m_started = false;
    std::unique_ptr<Drag_object> m_image;
};
