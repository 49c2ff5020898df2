// The earlier column animator of the spreadsheet: while a column header is dragged, a picture of the
// column follows the pointer as an image-list drag, and when the pointer first crosses into another
// column's place an actor animation job is started for it. The column animator of the spreadsheet
// took its place; this class keeps the older behaviour, its actor step doing nothing.
#pragma once

#include "assistance/Assistance_jobs.h"

#include "figura/Mouse_manipulator.h"
#include "mfc/afx_commctrl.h"
#include "mfc/afx_gdi.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace User_assistance {

class Column_animator_old : public User_assistance_actor_interface, public Mouse_manipulator {
public:
    // The column under a point of the host window's client area; -1 over none.
    using Column_hit_test = std::function<int(POINT client)>;
    // Where the animation jobs go; by default the assistance centre's animator.
    using Job_sink = std::function<bool(Job_ptr)>;

    explicit Column_animator_old(Column_hit_test hit_test);
    ~Column_animator_old() override;

    // Starts the drag of `column`, whose rectangle in the host window (and in the mouse data's DC) is
    // the geometry's first four words, and runs it until the button comes up; answers the drag loop's
    // result (1 dropped).
    int start_drag(Mouse_manipulator_data& data, const std::array<std::int32_t, 12>& geometry, int column,
                   CWnd* host);
    void set_job_sink(Job_sink sink) { m_sink = std::move(sink); }

    int animation_step(Animation_job&) override { return 0; }
    void clear_drag_dc() override;
    void mid_msg_loop_handler() override {}
    bool on_drag(Mouse_manipulator_data& data) override;

    // The motion of each animated move: the defaults with no bounce at either edge.
    static physics::Mover2d_params move_params();

    std::int32_t last_distance() const noexcept { return m_lastDistance; }
    bool moved() const noexcept { return m_moved; }
    bool dragging() const noexcept { return m_dragging; }
    bool animating() const noexcept { return m_animating; }
    const std::shared_ptr<User_assistance_actor_job>& job() const noexcept { return m_job; }
    int column() const noexcept { return m_column; }
    long host_value() const noexcept { return m_hostValue; }

private:
    void release_picture();

    std::int32_t m_lastDistance = 0;
    bool m_moved = false;
    bool m_dragging = false;
    bool m_animating = false;
    std::array<std::int32_t, 12> m_geometry{};
    std::shared_ptr<User_assistance_actor_job> m_job;
    int m_column = -1;
    long m_hostValue = 0;
    CWnd* m_host = nullptr;
    std::unique_ptr<CDC> m_memoryDC;
    std::unique_ptr<CBitmap> m_bitmap;
    CImageList m_imageList;

    CBitmap* m_previousBitmap = nullptr;
    Column_hit_test m_hitTest;
    Job_sink m_sink;
};

} // namespace User_assistance
