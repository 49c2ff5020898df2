// One drag of selected rows, from the window where the button went down to wherever it is released:
// a window of this instance that takes dropped rows pastes them; a window of another running instance
// of this user gets them over the instance transport. While the button is held, a picture of the row
// follows the cursor and the cursor says whether a drop is possible there. Questions to another
// instance are asked off the user-interface thread and their answers kept, so a slow or hung peer
// never stalls the drag.
#pragma once

#include "sheet_view/Row_drag_blocks.h"

#include "figura/IVQDragNdrop.h"
#include "figura/Mouse_manipulator.h"

#include "win32/win32_types.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CEntityDocItem;

namespace win32::detail {
struct PeerWindow;
}

// The picture that follows the cursor (the program-wide drag image window).
class Row_drag_image {
public:
    virtual ~Row_drag_image() = default;
    virtual bool CaptureImage(HDC source, const RECT& rect) = 0;
    virtual void ShowAt(POINT screen) = 0;
    virtual void MoveTo(POINT screen) = 0;
    virtual void Hide() = 0;
    // The picture's own window, which a drop never lands on.
    virtual HWND window() const { return nullptr; }
};

// Asks the other instances, from a worker thread, whether one of them takes the dragged items on the
// window under its cursor, and keeps the answer for the UI thread to read without waiting.
class Row_drop_peer_query {
public:
    struct Peer {
        std::string socket;
        std::uint32_t token = 0;
    };
    // The main windows of the other instances.
    using Finder = std::function<std::vector<Peer>()>;
    // One copy-data message to a peer; false when it was not answered in time.
    using Sender =
        std::function<bool(const Peer&, const std::vector<std::uint8_t>&, DWORD timeout_ms, LRESULT& result)>;
    enum class Answer { unknown, none, peer };

    static constexpr DWORD peer_timeout_ms = 1000;
    static constexpr std::chrono::milliseconds refresh_interval{150};

    // Without arguments: the other instances' "vqQartaMainWndClass" windows over the instance transport.
    // The worker keeps the finder and the sender; a round under way when the query goes still finishes
    // on its own (the drag never waits for a hung peer), so they must not refer to shorter-lived state.
    Row_drop_peer_query();
    Row_drop_peer_query(Finder finder, Sender sender);
    ~Row_drop_peer_query();
    Row_drop_peer_query(const Row_drop_peer_query&) = delete;
    Row_drop_peer_query& operator=(const Row_drop_peer_query&) = delete;

    // Never waits: the last answer for these items (unknown before the first), and a new round of
    // questions when the last is older than the refresh interval and none is under way.
    Answer poll(const std::vector<std::uint8_t>& can_drop_block, Peer* peer = nullptr);
    // Waits up to `timeout` for the round under way, then answers as poll does without starting one.
    Answer settle(std::chrono::milliseconds timeout, Peer* peer = nullptr);
    // Sends a block to a peer and waits for its answer (the drop itself, once per drag).
    bool send(const Peer& peer, const std::vector<std::uint8_t>& block, LRESULT& result);

    int rounds_started() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

// Input record of a drag; the caller zero-fills it and sets the first fields.
struct Drag_start_data {
    POINT start{}; // where the drag began, in the image source's coordinates
    // The mouse record of the manipulator that saw the drag begin; none: the tool keeps its own.
    Mouse_manipulator_data* mouse{};
    HDC image_source{}; // the surface the picture is copied from
    RECT image_rect{};  // the dragged row on that surface
    IVQDragNdrop* source{};
    Row_drag_contract contract{};
    // The drag is one of the right button: its release drops.
    bool right_button = false;
    // Filled by the tool.
    POINT grab_offset{};
    bool several_items = false;
    IVQDragNdrop* scroll_target{};
    HWND scroll_target_window{};
};

class Drag_and_drop_tool : public Mouse_manipulator {
public:
    // The manipulator's mode of a drag of items.
    static constexpr int manipulator_mode = 7;

    // Where a point lands.
    struct Drop_target {
        // The interface and item a caller that asks for the item under the point fills in; the drag
        // itself leaves them empty.
        IVQDragNdrop* drop_interface{};
        CEntityDocItem* target_item{};
        IVQDragNdrop* target{}; // a window of this instance
        HWND target_window{};
        bool other_instance = false;
        Row_drop_peer_query::Peer peer{};
    };

    // Cursors of the program's resources shown while a drop is possible.
    static constexpr int cursor_one_item = 369;
    static constexpr int cursor_several_items = 370;

    enum class Outcome { cancelled, pasted_here, sent_to_other_instance, refused };

    // `image` and `peers` may be null (no picture; no other instances asked).
    Drag_and_drop_tool(HWND message_window, Row_drag_image* image, Row_drop_peer_query* peers);

    // The whole drag: returns when the button is released, Escape is pressed or the capture is lost.
    void run_drag(Drag_start_data& data);
    // How the last drag ended.
    Outcome outcome() const noexcept { return m_outcome; }

    // The parts of a drag, also for callers that run their own mouse loop. Points are on the screen.
    bool find_drop_target(POINT screen, Drop_target& target);
    // 1: a drop is possible, 2: not.
    int can_drop(const Drop_target& target, POINT screen);
    void on_drag(POINT screen);
    Outcome drop(const Drop_target& target, POINT screen);

    // ---- the manipulator's drag loop
    // Hides the picture.
    void clear_drag_dc() override;
    // A move of the drag: on_drag at the move's screen point; the drag goes on.
    bool on_drag(Mouse_manipulator_data& data) override;
    // The drag-and-drop window under the point is remembered as the one to scroll.
    int get_autoscroll_status(POINT screen) override;
    void do_autoscroll(int status, POINT screen) override;
    void do_single_animated_scroll(int status, int step) override;

    // The cursor the last move chose: 369, 370, or 0 for the no-entry cursor.
    int last_cursor() const noexcept { return m_cursor; }
    const Row_drag_items& items() const noexcept { return m_items; }

    // Injected state of the modifier keys (tests); without it the keyboard is read.
    std::function<bool(int virtual_key)> key_down;

    // How many items the focus activator's multiselection holds: 0 when nothing has the focus.
    static int selected_items_count();

private:
    bool key_is_down(int virtual_key) const;
    // The source's expression of that kind, for its document item; nothing when it has none.
    void run_expression(IVQDragNdrop::Expression which);
    unsigned flags() const;
    void set_cursor(int cursor);
    HWND window_under(POINT screen);
    // The remembered scroll target, when it is still the registered window it was.
    IVQDragNdrop* live_scroll_target() const;

    Row_drag_image* m_image;
    Row_drop_peer_query* m_peers;
    Drag_start_data m_data{};
    Row_drag_items m_items;
    int m_cursor = -1;
    Outcome m_outcome = Outcome::cancelled;
};

// The main window's answer to a kind 3 or 4 block from another instance: 1 when the window under this
// instance's cursor (token 0) or the window of the token takes the items, 0 otherwise and for every
// block that is not well formed. A group frame named there stands for the first window of its
// parent under the cursor that takes drops. `target`, when given, learns the window that answered.
LRESULT answer_row_drop_request(const void* data, std::size_t size,
                                const std::function<HWND(std::uint32_t)>& window_of_token,
                                HWND* target = nullptr);
// The window that takes a drop named at `window` with the cursor at `screen`: the window itself when it
// takes drops; for a group frame the first child of the frame's parent that holds the point and takes
// drops; else null.
HWND drop_target_at(HWND window, POINT screen);
