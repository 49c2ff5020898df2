// The lesson's speech bubble: a borderless pop-up that points at a place on the screen with a
// 30-pixel tail and shows a bold caption over a plain description, wrapped at 300 pixels. The window
// belongs to the user-interface thread: the job that shows it asks that thread to show and hide it.
#pragma once

#include "assistance/Animation_job.h"

#include "win32/gdi_scoped.h"

#include <windows.h>

#include <memory>
#include <string>

namespace User_assistance {

enum : unsigned {
    hint_close_glyph = 0x1,
    hint_icon = 0x2,
    hint_close_hover = 0x10,
    hint_highlighted = 0x20,
    hint_red_caption = 0x40,
    hint_buffered = 0x100,
    hint_translucent = 0x200,
    hint_above_left = 0x1000,
    hint_above_right = 0x2000,
    hint_below_right = 0x4000,
    hint_below_left = 0x8000,
    hint_placements = 0xF000,
};

class Lesson_hint_frame_job;

class Lesson_hint_frame {
public:
    static constexpr int wrap_width = 300;
    static constexpr int tail = 30;

    struct Layout {
        int width = 0;       // w
        int text_height = 0; // t
        int height = 0;      // H, the body and the tail
        unsigned placement = 0;
        RECT body{};
        RECT caption{};
        RECT description{};
        POINT position{}; // the window's top-left corner on the screen
        POINT tip{};      // the tail's tip, in the window
        bool tail_at_bottom() const noexcept {
            return placement == hint_above_left || placement == hint_above_right;
        }
    };
    // The bubble's geometry from the measured texts (each wrapped at 300 pixels; an empty text is 0 x 0),
    // the point it shows and the flags (a placement bit given there is kept).
    static Layout lay_out(SIZE caption, SIZE description, POINT target, unsigned flags);

    Lesson_hint_frame() = default;
    ~Lesson_hint_frame();
    Lesson_hint_frame(const Lesson_hint_frame&) = delete;
    Lesson_hint_frame& operator=(const Lesson_hint_frame&) = delete;

    // Sets the bubble up for a new target and texts; it becomes hideable again.
    void reset(POINT target, std::string caption, std::string description, unsigned flags);
    // User-interface thread only.
    void show();
    void hide();
    bool shown() const noexcept { return m_shown; }
    HWND hwnd() const noexcept { return m_hwnd; }
    const Layout& layout() const noexcept { return m_layout; }
    const std::string& caption() const noexcept { return m_caption; }
    // A click on the bubble's body closes the job that shows it.
    void close_job();

    // The job that shows the frame now; a second job takes the frame over from the first.
    // Answers the job's turn, which tells later whether the frame still shows for it.
    std::uint64_t set_job(const std::shared_ptr<Animation_job>& job) {
        m_job = job;
        return ++m_jobTurn;
    }
    bool is_current_job(const Animation_job* job) const;
    // Whether the frame shows for the job of this turn still.
    bool shows_turn(std::uint64_t turn) const noexcept { return turn == m_jobTurn && m_shown; }

private:
    static LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
    void create_window();
    void measure();
    void paint(HDC dc);
    HRGN bubble_region() const;

    HWND m_hwnd = nullptr;
    win32::Font m_captionFont;
    win32::Font m_descriptionFont;
    POINT m_target{0, 0};
    std::string m_caption;
    std::string m_description;
    unsigned m_flags = 0;
    Layout m_layout;
    bool m_shown = false;
    bool m_hidden = false;
    std::weak_ptr<Animation_job> m_job;
    std::uint64_t m_jobTurn = 0;
};

// Shows its frame once (the first look) and hides it when closed; the window work runs on the
// user-interface thread.
class Lesson_hint_frame_job : public Animation_job {
public:
    explicit Lesson_hint_frame_job(std::shared_ptr<Lesson_hint_frame> frame);
    ~Lesson_hint_frame_job() override;
    void animate() override;
    void job_closed() override;
    const std::shared_ptr<Lesson_hint_frame>& frame() const noexcept { return m_frame; }
    // The turn the frame gave this job when the job took it over.
    std::uint64_t frame_turn = 0;

private:
    std::shared_ptr<Lesson_hint_frame> m_frame;
};

// Shows the bubble at a point: the job goes to the animator, which asks this thread to show it.
std::shared_ptr<Lesson_hint_frame_job> show_hint(std::shared_ptr<Lesson_hint_frame> frame, POINT target,
                                                 std::string caption, std::string description,
                                                 unsigned flags = hint_translucent);

} // namespace User_assistance
