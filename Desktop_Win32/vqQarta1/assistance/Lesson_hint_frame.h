// The lesson's speech bubble: a borderless pop-up that points at a place on the screen with a
// 30-pixel tail and shows a bold caption over a plain description, wrapped at 300 pixels, optionally
// with an icon, a close glyph and translucency. The window belongs to the thread that made it (the
// user-interface thread for tooltips, the animator for lesson messages); the animator shows and hides
// it, placing it without waiting for the window's thread. The frame draws both texts itself and has
// no text window of its own.
#pragma once

#include "assistance/Animation_job.h"

#include "win32/gdi_scoped.h"

#include <windows.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

class CGDIObjectManager;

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
    static constexpr int corner_radius = 4;
    // The icon number that stands for the application's icon, the application icon's resource, and the
    // close glyph's resources (plain and under the mouse).
    static constexpr int application_icon_id = -1;
    static constexpr int application_icon = 128;
    static constexpr int close_icon = 385;
    static constexpr int close_hover_icon = 386;
    // The bubble's ground in hue, saturation and lightness (0 to 255 each): a light grey.
    static constexpr int base_hue = 160, base_saturation = 0, base_lightness = 216;
    // Translucent bubbles let this much of 255 show.
    static constexpr BYTE translucent_alpha = 200;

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
        // Where the close glyph lies in the window, and where a click hits it.
        RECT close_glyph() const noexcept {
            const int top = tail_at_bottom() ? 3 : 33;
            return RECT{width - 19, top, width - 3, top + 16};
        }
    };
    // The bubble's geometry from the measured texts (each wrapped at 300 pixels; an empty text is 0 x 0),
    // the point it shows and the flags (a placement bit given there is kept).
    static Layout lay_out(SIZE caption, SIZE description, POINT target, unsigned flags);
    // The three points where the outline meets the tail, in the outline's order: for the window's shape
    // (`device`, the context's own lines) or for the drawn outline, on pass 0 or 1, over the rectangle.
    static std::array<POINT, 3> tail_points(unsigned placement, const RECT& r, bool device, int pass);

    Lesson_hint_frame();
    // A frame for a bubble pointing at (x, y) with a body of the size, the texts, flags and icon; its
    // window comes with the first reset or show, whose layout sizes the body from the texts.
    Lesson_hint_frame(int x, int y, int width, int height, std::string caption, std::string description,
                      unsigned flags, int icon = application_icon_id);
    ~Lesson_hint_frame();
    Lesson_hint_frame(const Lesson_hint_frame&) = delete;
    Lesson_hint_frame& operator=(const Lesson_hint_frame&) = delete;

    // Sets the bubble up for a new target and texts; it becomes hideable again and is laid out anew.
    void reset(POINT target, std::string caption, std::string description, unsigned flags,
               int icon = application_icon_id);
    // The frame's window, made on the calling thread when it has none yet (that thread owns it then);
    // null when it could not be made.
    HWND create() {
        create_window();
        return m_hwnd;
    }
    // Run by the animator (or by the owner when no animator runs); neither waits for the window's
    // thread to place the window.
    void show();
    void hide();
    bool shown() const noexcept { return m_shown.load(); }
    HWND hwnd() const noexcept { return m_hwnd; }
    const Layout& layout() const noexcept { return m_layout; }
    const std::string& caption() const noexcept { return m_caption; }
    const std::string& description() const noexcept { return m_description; }
    unsigned flags() const noexcept { return m_flags; }
    int icon() const noexcept { return m_icon; }
    const LOGFONTA& caption_font() const noexcept { return m_captionLogFont; }
    const LOGFONTA& description_font() const noexcept { return m_descriptionLogFont; }
    // A click on the bubble's body closes the job that shows it.
    void close_job();

    // The job that shows the frame now; a second job takes the frame over from the first.
    // Answers the job's turn, which tells later whether the frame still shows for it.
    std::uint64_t set_job(const std::shared_ptr<Animation_job>& job) {
        const std::lock_guard<std::mutex> lock(m_jobLock);
        m_job = job;
        return ++m_jobTurn;
    }
    bool is_current_job(const Animation_job* job) const;
    // Whether the frame shows for the job of this turn still.
    bool shows_turn(std::uint64_t turn) const {
        const std::lock_guard<std::mutex> lock(m_jobLock);
        return turn == m_jobTurn && m_shown.load();
    }

private:
    static LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
    void create_window();
    void on_create();
    void measure();
    void paint(HDC dc);
    void paint_window();
    // The window's region and, with 0x200, its translucency.
    void apply_look();
    HRGN bubble_region() const;
    HICON frame_icon() const;

    HWND m_hwnd = nullptr;
    LOGFONTA m_captionLogFont{};
    LOGFONTA m_descriptionLogFont{};
    win32::Font m_captionFont;
    win32::Font m_descriptionFont;
    // The fonts the painting selects, kept for the frame's life.
    std::unique_ptr<CGDIObjectManager> m_objects;
    COLORREF m_baseColour = RGB(216, 216, 216);
    POINT m_target{0, 0};
    std::string m_caption;
    std::string m_description;
    unsigned m_flags = 0;
    int m_icon = application_icon_id;
    Layout m_layout;
    // Written by the animator, read by the owner.
    std::atomic<bool> m_shown{false};
    std::atomic<bool> m_hidden{false};
    // Shown from another thread: the look waits for the window's thread to place it.
    std::atomic<bool> m_lookPending{false};
    // The job holds the frame; the frame only looks at its job, so neither keeps the other alive. The
    // owner hands jobs over while the animator drops them.
    mutable std::mutex m_jobLock;
    std::weak_ptr<Animation_job> m_job;
    std::uint64_t m_jobTurn = 0;
};

// Shows its frame once (the first look) and hides it when closed, both on the animator thread.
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
