// A drawing of the library shown inside someone else's window: a cell of a spreadsheet, a footer under
// its rows. The container holds a shape manager made by name and the draw area it is shown through;
// its host places it (its rectangles and its draw origin follow the host's scrolling) and paints it
// into the host's device context. The manager draws what it holds; the container clears the area first.
// The host hands the container the mouse and keys that land on it, and the manager answers them.
#pragma once

#include "win32/win32_types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CShapeManager;
class Gantt_row_keeper;
class Tool_action_observer;
class CWnd;
class Graphics_container;
class h_target;

// The axes a container's drawing runs along, as its host's layout asks. The mask says which fields to
// take; a field outside it keeps the container's current value.
struct Orientation_info {
    enum : std::uint32_t {
        take_first_axis = 0x1,
        take_second_axis = 0x2,
        take_flag_1 = 0x4,
        take_flag_2 = 0x8,
        take_flag_3 = 0x10,
        take_transposed = 0x20,
    };
    std::uint32_t mask = 0;
    int first_axis = 0, second_axis = 0; // axis kinds: 2 location, 4 time
    std::uint8_t flags[3] = {0, 0, 0};   // 1: the axis of that kind runs backwards
    bool transposed = false;

    friend bool operator==(const Orientation_info&, const Orientation_info&) = default;
};

// A line of the host's rows: its colour, width in pixels and pen style (0 solid).
struct Graphics_pen {
    COLORREF colour = 0;
    int width = 1;
    int style = 0;
    friend bool operator==(const Graphics_pen&, const Graphics_pen&) = default;
};

// The rows a host lays its drawings over (a sheet's rows beside its drawing column): each row's item
// (a kernel handle, 0 for a row without one) and its band along the row axis, in the host's pixels;
// how the host shows the row behind its cells: its ground (0x1000000, transparent, for none) and the
// line along its leading edge when the row has one of its own (a group's border, a row's pen).
struct Graphics_row {
    static constexpr COLORREF transparent = 0x1000000;
    std::uint32_t item = 0;
    std::int32_t start = 0, end = 0;
    COLORREF ground = transparent;
    bool own_line = false;
    Graphics_pen line{};
    // The items whose bars the row carries beside its own item's (in lanes when they overlap, unless
    // the row keeps them all on its one lane).
    std::vector<std::uint32_t> hosted;
    bool lanes = true;
    // A group row's colour (its attributes' back colour), also where its ground does not show it.
    COLORREF group_colour = transparent;
};
struct Graphics_rows {
    bool across = false;                           // the row axis runs along x (a transposed sheet)
    std::int32_t header_start = 0, header_end = 0; // the header band along the row axis
    std::vector<Graphics_row> rows;
    // Whether the host draws lines between its rows, and the line of a row without one of its own.
    bool separators = false;
    Graphics_pen separator{0xA0A0A0, 1, 0};
    // How thick one lane of bars is in a row that carries several (0: a row's own thickness).
    std::int32_t lane = 0;
};

// A shape that paints a host's rows behind a drawing (their grounds and the lines between them).
class Graphics_rows_painter {
public:
    virtual ~Graphics_rows_painter();
    virtual void paint_rows(HDC dc, const Graphics_rows& rows, const RECT& visible) = 0;
};

// What a container asks of the window that hosts it.
class Graphics_container_holder {
public:
    virtual ~Graphics_container_holder();
    // The container's scroll position changed: its scroll bar, if the host made one, is drawn again.
    virtual void invalidate_container_scroll_bar(Graphics_container& container) = 0;
    // The rows the host shows beside its drawings; none by default.
    virtual const Graphics_rows* get_container_rows() const noexcept { return nullptr; }
    // The drawing needs the row of that item to be this high (pixels along the row axis) to hold its
    // shapes; a host whose rows keep their heights ignores it.
    virtual void set_container_row_height(std::uint32_t item, std::int32_t height) {
        (void)item;
        (void)height;
    }
    // The keeper of the bars of the host's rows (figura/Gantt_row_keeper.h); none by default.
    virtual Gantt_row_keeper* get_row_keeper() const noexcept { return nullptr; }
};

// The draw area inside a container: the mapping between the host's device pixels and the drawing's
// logical units, the zoom, the output device and a refresh lock.
class CGraphItemArea {
public:
    explicit CGraphItemArea(Graphics_container& container) noexcept : m_container(container) {}
    Graphics_container& GetGraphItem() const noexcept { return m_container; }

    // Whoever is told of the area's scrolling and requests (the host's part); not owned.
    void set_host(void* host) noexcept { m_pHost = host; }
    void* get_host() const noexcept { return m_pHost; }
    // The custom tool the area works with (the library's registry id).
    void set_selector(long toolId) noexcept { m_nSelector = toolId; }
    long get_selector() const noexcept { return m_nSelector; }

    void SetOutputDC(HDC dc) noexcept { m_hOutput = dc; }
    HDC GetOutputDC() const noexcept { return m_hOutput; }
    // Set while the area draws onto a printed page rather than its window.
    void SetPrinting(bool printing) noexcept { m_bPrinting = printing; }
    bool IsPrinting() const noexcept { return m_bPrinting; }
    // While the lock is above zero the area draws nothing of its own accord; nested locks count.
    // A container's window is asked to paint it again only once the last lock goes.
    void lock_refresh() noexcept { ++m_nRefreshLock; }
    void unlock_refresh();
    bool is_refresh_locked() const noexcept { return m_nRefreshLock > 0; }

    // The keyboard goes to the drawing while its area has the focus; a press in the container gives
    // it the focus, the host takes it away when the user works elsewhere.
    void SetFocused(bool focused) noexcept { m_bFocused = focused; }
    bool IsFocused() const noexcept { return m_bFocused; }

    // Set while the drawing's selection, saved before the drawing is made anew, waits to be selected
    // again at its host's next update.
    void set_selection_to_refresh(bool on) noexcept { m_bSelectionToRefresh = on; }
    bool selection_to_refresh() const noexcept { return m_bSelectionToRefresh; }

    // Hands a request (a code and two values) to the manager of the drawing the area shows; its
    // answer, 0 when the area shows no drawing or the manager takes no such request.
    long request(long code, long a = 0, long b = 0);

    // Device pixels of the host to the drawing's logical units and back: a translation by the draw
    // origin and the logical top-left, then the zoom.
    POINT Medium2AreaLP(POINT medium) const noexcept;
    POINT AreaLP2Medium(POINT logical) const noexcept;
    RECT Medium2AreaLP(const RECT& medium) const noexcept;

    // The whole drawing in logical units, which the drawing's scroll bar runs over. A drawing that never
    // set one shows whole: its drawing is the part the container shows.
    void SetLogDrawingRect(const RECT& logical) noexcept { m_drawing = logical; }
    RECT GetLogDrawingRect() const noexcept;
    // The container's rectangle in the host's device pixels, and the part of it the host's window shows
    // (the whole rectangle until the host says).
    RECT GetPhysicalRect() const noexcept;
    void SetPhysicalVisibleRect(const RECT& shown) noexcept { m_visible = shown; }
    RECT GetPhysicalVisibleRect() const noexcept;
    // The part the window shows, in logical units.
    RECT GetVisibleLogRect() const noexcept { return Medium2AreaLP(GetPhysicalVisibleRect()); }

private:
    Graphics_container& m_container;
    RECT m_drawing{0, 0, 0, 0};
    RECT m_visible{0, 0, 0, 0};
    void* m_pHost = nullptr;
    long m_nSelector = 0;
    HDC m_hOutput = nullptr;
    int m_nRefreshLock = 0;
    bool m_bFocused = false;
    bool m_bSelectionToRefresh = false;
    bool m_bPrinting = false;
};

// A linking tool dragged over drawings: it says whether a point of a drawing's area, in the area's
// logical units, is something it links to (non-zero: its own answer for that target).
class Link_target_tool {
public:
    virtual ~Link_target_tool();
    virtual long find_target(int x, int y, CGraphItemArea& area, long extra) = 0;
};

// A window whose drawings a linking tool may end on, though the link began in another window: it
// finds, among its drawings, the target under a point of its client area (its answer, with the target's
// area in `area`; 0 and null when none answers). Windows take part while registered.
class Link_tool_client {
public:
    virtual ~Link_tool_client();
    virtual long find_link_target(POINT point, Link_target_tool& tool, long extra, CGraphItemArea*& area) = 0;

    static void register_window(HWND window, Link_tool_client* client);
    static void unregister_window(HWND window);
    // The client of the window, or of the nearest window holding it; null when none takes part.
    static Link_tool_client* from_window(HWND window, HWND* found = nullptr);
};

namespace Link_calculator {
// A host's device point in the logical units of the area, as the linking tools read it.
inline void transform_to_relative_coords(POINT& out, int x, int y, const CGraphItemArea& area) noexcept {
    out = area.Medium2AreaLP(POINT{x, y});
}
} // namespace Link_calculator

class Graphics_container {
public:
    explicit Graphics_container(Graphics_container_holder* host = nullptr);
    virtual ~Graphics_container();
    Graphics_container(const Graphics_container&) = delete;
    Graphics_container& operator=(const Graphics_container&) = delete;

    // Sets the container up over an item: its manager is the draw manager registered under `name`
    // (none when no creator has that name: the container then shows only its background), the
    // template is kept for it, and the orientation (when given) is taken as by change_orientation.
    // `own_origin` keeps the draw origin where the host puts it. False when the manager was not made.
    bool init(long id, CWnd* window, h_target* item, const std::string& name,
              const std::string& template_text, const Orientation_info* orientation, bool own_origin);
    // The same over a manager the host made and keeps (a graphic cell's own, no name): the container
    // shows it and hands it the input, and leaves it to the host when it goes. False without one.
    bool init(long id, CWnd* window, h_target* item, CShapeManager* hosts_manager,
              const std::string& template_text, const Orientation_info* orientation, bool own_origin);

    long get_id() const noexcept { return m_nId; }
    // The last word init was given.
    bool keeps_own_origin() const noexcept { return m_bOwnOrigin; }
    CWnd* get_window() const noexcept { return m_pWindow; }
    // The window's handle; null without a window.
    HWND get_window_handle() const noexcept;
    h_target* get_item() const noexcept { return m_pItem; }
    const std::string& get_name() const noexcept { return m_strName; }
    const std::string& get_template() const noexcept { return m_strTemplate; }
    CShapeManager* get_shape_manager() const noexcept { return m_pManager; }
    CGraphItemArea& get_area() noexcept { return m_area; }
    const CGraphItemArea& get_area() const noexcept { return m_area; }
    Graphics_container_holder* get_host() const noexcept { return m_pHost; }
    // Whom the drawing's tracking tools tell about a drag and ask to show or close their tooltip (the
    // window that hosts the drawing); none until the host names one.
    void set_action_observer(Tool_action_observer* observer) noexcept { m_pActionObserver = observer; }
    Tool_action_observer* get_action_observer() const noexcept { return m_pActionObserver; }

    // Takes the fields the record's mask names; the whole drawing is drawn again when any changed.
    void change_orientation(const Orientation_info& info);
    const Orientation_info& get_orientation_info() const noexcept { return m_orientation; }

    // The room the drawing keeps at its edges (its own axes, legends), in the host's device pixels at
    // the current zoom: read from the manager again.
    void actualize_margins();
    const RECT& get_margins() const noexcept { return m_margins; }

    void set_zoom(float zoom);
    float get_zoom() const noexcept { return m_fZoom; }

    // The rectangle in the host's device pixels, and an extended one that the drawing may also use
    // (a footer spanning the whole sheet); an empty extended rectangle means none.
    void set_rect(const RECT& rect, const RECT& extended);
    void set_extended_rect(const RECT& extended);
    const RECT& get_rect() const noexcept { return m_rect; }
    const RECT& get_extended_rect() const noexcept { return m_extended; }

    // The device point at which the drawing's logical top-left shows. The host moves it as its content
    // scrolls; a move asks the host to refresh the container's scroll bar.
    void set_draw_origin(LONG x, LONG y, int flag);
    POINT get_draw_origin() const noexcept { return m_origin; }
    POINT get_log_area_top_left() const noexcept { return m_logTopLeft; }
    void set_log_area_top_left(POINT topLeft) noexcept { m_logTopLeft = topLeft; }

    // Areas asked to be drawn again; the host joins the rectangle into its next paint of the container.
    void invalidate(const RECT& rect);
    // The same, and the window (the container's, as its manager last saw it) is asked to paint: at
    // once, or, while the area's refresh lock or the shape updates are held, when the last of them goes.
    void invalidate_window(const RECT& rect, HWND window);
    // The holds went: a window paint asked for meanwhile is asked for now.
    void updates_released();
    bool has_held_window_update() const noexcept { return m_bWindowHeld; }
    bool get_rect_to_update_at_next_redrawing(RECT& out) const;

    // Printing or a metafile: the drawing keeps to what such a device shows.
    void set_non_screen(bool on) noexcept { m_bNonScreen = on; }
    bool is_non_screen() const noexcept { return m_bNonScreen; }
    void set_background(COLORREF colour) noexcept { m_background = colour; }

    // Mouse and keys the host hands on, with the key flags (MK_*) and the point in the host's device
    // pixels. A press focuses the area. The answer is the manager's: non-zero when it used the input.
    bool contains(POINT point) const noexcept;
    long OnLButtonDown(UINT flags, int x, int y);
    long OnRButtonDown(UINT flags, int x, int y);
    long OnLButtonDblClk(UINT flags, int x, int y);
    long OnLButtonUp(UINT flags, int x, int y);
    long OnMouseMove(UINT flags, int x, int y);
    long OnKeyDown(UINT key, UINT repeat, UINT flags);
    // The wheel over the container: the manager is given WM_MOUSEWHEEL with the key flags in the low
    // word and the turn (120 a notch, forward positive) in the high word, as the message carries them.
    long OnMouseWheel(UINT flags, short delta, int x, int y);
    // The host lost the mouse while a press in the container went on.
    void OnCaptureLost();

    // Draws the part `rect` of the container (device pixels of dc): the background, then the manager's
    // shapes, then the line laid over them. Clears what was waiting to be drawn again.
    void draw(HDC dc, const RECT& rect, int flags);

    // A line laid over the drawing (a link dragged in from a drawing of another window), in the host's
    // device pixels with its pen, drawn after the shapes and only inside the container's rectangle; no
    // points take it away. What it covered and what it covers now are drawn again, in the container
    // and in its window.
    void set_overlay_line(std::vector<POINT> points, const Graphics_pen& pen);
    const std::vector<POINT>& get_overlay_line() const noexcept { return m_overlay; }

private:
    long to_manager(UINT message, UINT flags, int x, int y);

    Graphics_container_holder* m_pHost;
    CGraphItemArea m_area{*this};
    long m_nId = 0;
    Tool_action_observer* m_pActionObserver = nullptr;
    CWnd* m_pWindow = nullptr;
    h_target* m_pItem = nullptr;
    std::string m_strName, m_strTemplate;
    std::unique_ptr<CShapeManager> m_pOwnManager; // made by name; none over a host's manager
    CShapeManager* m_pManager = nullptr;
    Orientation_info m_orientation{};
    RECT m_margins{0, 0, 0, 0};
    float m_fZoom = 1.0f;
    RECT m_rect{0, 0, 0, 0}, m_extended{0, 0, 0, 0};
    POINT m_origin{0, 0}, m_logTopLeft{0, 0};
    RECT m_pending{0, 0, 0, 0};
    std::vector<POINT> m_overlay;
    Graphics_pen m_overlay_pen{};
    HWND m_hHeldWindow = nullptr; // the window to paint once the holds go, and what of it
    RECT m_held{0, 0, 0, 0};
    bool m_bWindowHeld = false;
    bool m_bOwnOrigin = false;
    bool m_bNonScreen = false;
    COLORREF m_background = 0xFFFFFF;
};
