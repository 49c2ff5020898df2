// A windowless splitter bar that the user drags to move the boundary between two groups of a host
// window's contents: the host's child windows and its windowless controls marked to follow the bar
// keep their near edge 10 pixels from it.
#pragma once

#include "forms/vcFrame.h"

#include "figura/Mouse_manipulator.h"

class Common_wnd;

// What a splitter needs of the window that holds it.
class vcSplitter_host {
public:
    virtual ~vcSplitter_host() = default;
    virtual HWND splitter_host_window() const = 0;
    // The host as the library's window, whose repaint waits while a script runs on the thread; null
    // for a plain window.
    virtual Common_wnd* splitter_host_wnd() { return nullptr; }
    // Every windowless control of the host (the list its paint uses).
    virtual int virtual_control_count() const = 0;
    virtual Virtual_control* virtual_control_at(int i) const = 0;
    // The host's layout changed under a drag (the splitter repaints the host afterwards).
    virtual void splitter_layout_changed() = 0;
};

class vcSplitter : public Virtual_control, public Mouse_manipulator {
public:
    static constexpr LONG gap = 10;
    // The graphics library's mode of the manipulator a splitter drags with.
    static constexpr int manipulator_mode = 7;

    explicit vcSplitter(vcSplitter_host* host);
    vcSplitter(vcSplitter_host* host, LONG id, const RECT& bounds, unsigned long style);

    void paint(CDC* dc) override;
    void set_rect(const RECT& r) override;
    bool on_mouse_move(const POINT& pt) override;
    // A press on the bar drags it until the button is released, in the manipulator's drag loop.
    bool on_left_button_down(unsigned flags, const POINT& pt) override;
    // A move of the drag: the step, with the press point and the bar's bounds at the press from the
    // record. Never ends the drag.
    bool on_drag(Mouse_manipulator_data& data) override;

    // The smallest mouse y a horizontal drag uses and the margin kept above the host's bottom; -1 none.
    void set_limits(LONG minimum, LONG bottom_margin) {
        m_nMinimum = minimum;
        m_nBottomMargin = bottom_margin;
    }
    // Arranges the host's contents around the bar where it is now.
    void relayout();
    bool is_horizontal() const { return get_width() > get_height(); }
    vcFrame& bar() { return m_bar; }

    // One step of a drag begun at press with the bar at start_bounds: the mouse is at pt (host client
    // coordinates).
    void drag_step(const POINT& press, const RECT& start_bounds, const POINT& pt);

    // Where a rectangle goes against the bar: stretched (its near edge moves) or moved whole.
    static RECT place(const RECT& r, const RECT& reference, const RECT& bar, bool vertical, bool keep_size);

private:
    void rearrange(const RECT& reference);

    vcFrame m_bar;
    vcSplitter_host* m_pHost;
    LONG m_nMinimum = -1;
    LONG m_nBottomMargin = -1;
};
