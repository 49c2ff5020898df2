// A link being drawn (or one end of a link being moved) may leave the drawing it was pressed in for a
// drawing of the same kind in another window of the program (another view of the same project beside
// it), to end on a shape there. While the mouse is over such a drawing the dragged line shows there
// too: from where it leaves in the first window, across, to the mouse. The first window draws its own
// part; the drawer lays the line over the other window's drawing and takes it away again when the
// mouse leaves that drawing and when the drag ends (let go, Escape, the mouse taken away).
#pragma once

#include "figura/Graphics_container.h"
#include "win32/win32_types.h"

#include <vector>

class CDrawArea;

// A shape whose line is dragged across windows: the line as it stands now, in the client pixels of
// the window of the drawing it belongs to (parts may lie outside that window), and its pen.
class Link_between_windows_interface {
public:
    virtual ~Link_between_windows_interface();
    // Empty (or a single point) when nothing is dragged.
    virtual std::vector<POINT> get_link_drag_points() const = 0;
    virtual Graphics_pen get_link_drag_pen() const = 0;
    // Whether the shape's own drawing is drawn again where the shape covers it once the drag ends
    // (the base: no, the shape clears its own traces), and what it covers there, in the area's
    // logical units (the base: nothing).
    virtual bool redraws_after_link_drag() const { return false; }
    virtual RECT get_link_draw_rect(const CDrawArea* pArea) const;
};

class Link_between_windows_drawer {
public:
    Link_between_windows_drawer() noexcept = default;
    // Whatever it laid over another window goes with it.
    ~Link_between_windows_drawer();
    Link_between_windows_drawer(const Link_between_windows_drawer&) = delete;
    Link_between_windows_drawer& operator=(const Link_between_windows_drawer&) = delete;

    // A drag begins in the drawing `area`; the other windows that may show its line are `main_window`
    // and the windows inside it (any window of the program without one). What an earlier drag left
    // is taken away.
    void on_begin_tracking(Graphics_container* area, HWND main_window);
    // The mouse stands at `mouse` (client pixels of the first drawing's window): over a drawing of the
    // same kind in another window the link's line shows there, and goes from the drawing it showed in
    // before. Without a drag begun it does nothing.
    void draw_link(const Link_between_windows_interface& link, POINT mouse);
    // The drag has ended: the line goes from the other window; the first drawing is drawn again where
    // `link` covers it when the link asks for that.
    void on_end_link_action(const Link_between_windows_interface* link = nullptr);

    // The drawing of another window that shows the line now; null when none does.
    Graphics_container* get_shown_in() const noexcept;

private:
    void take_away();
    Graphics_container* m_area = nullptr;
    HWND m_main = nullptr;
    Graphics_container* m_shown = nullptr;
};
