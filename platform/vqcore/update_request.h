// Requests to refresh windows and controls, queued by any thread and carried out by the user-interface
// thread in its idle time: one pending entry per target, its commands in the order they were asked for.
#pragma once

#include "vqcore/sync.h"

#include <cstdint>
#include <memory>

class Asr_message;
class CWnd;
class Update_content_commands;
class h_target;
class vq_string;
struct HWND__;
struct RECT;
struct HDC__;
struct POINT;
class Presentation_contract;
class Presentation_header;

// What a window that shows a presentation answers about it (get_presentation_info).
struct Presentation_info_record {
    const void* value = nullptr; // the asker's own word
    Presentation_header* header = nullptr;
    Presentation_contract* contract = nullptr;
    std::uint32_t assistance_word = 0; // the contract's own word for the assistance engine
};

// What the user-interface thread and the assistance engine ask of a window or control. Every operation
// has a default that does nothing and answers 0, so a class overrides only what it supports. A target
// is known by the address of this part of it; one that is destroyed while a request for it is pending
// takes its entry out of the list first (Update_request_list::take).
class User_assistance_interface {
public:
    User_assistance_interface() = default;
    virtual ~User_assistance_interface();
    User_assistance_interface(const User_assistance_interface&) = default;
    User_assistance_interface& operator=(const User_assistance_interface&) = default;

    virtual long perform_action(long action, long flag);
    // Called with code 0 and the taken entry when a queued request is due.
    virtual long update_content(long code, Update_content_commands* commands);
    virtual long update_content(long code, long value1, long value2, h_target* target, int flag);
    virtual long push(long value1, long value2);
    virtual long spare_op_1(long value);
    virtual void show_step(Asr_message* message);
    // The text is the callee's; the default simply lets it go.
    virtual long take_text(long value, vq_string text);
    // Fills the record and answers 1 when the target shows a presentation.
    virtual long get_presentation_info(Presentation_info_record* record);
    // The same query under the name the charts' callers use.
    long get_presentation_contract(Presentation_info_record* record) { return get_presentation_info(record); }
    virtual long spare_op_2(long value1, long value2);
    virtual long spare_op_3(long value1, long value2);
    virtual long spare_op_4(long value1, long value2);
    // The default sets the out value to null.
    virtual long spare_op_5(void*& out, long value);
    virtual long spare_op_6();
    virtual long spare_op_7(long value);
    virtual long spare_op_8(long value1, long value2);
    virtual long spare_op_9(long value1, long value2);
    virtual long spare_op_10(long value);
    virtual long spare_op_11();
    // The memory context the target paints through, for copying its pixels; none by default.
    virtual HDC__* get_capture_dc();
    // Drawing straight into the target's window, outside its paint cycle (scroll animation).
    virtual void fill_rect(const RECT& rect, std::uint32_t colour);
    // Scrolls a band by copying the source rectangle to the destination point from the back buffer
    // and filling what it uncovers on either side with the colour.
    virtual void scroll_band(const RECT& band, const RECT& source, const POINT& destination,
                             std::uint32_t colour);
    // The view area the target last gave its presentation; false, leaving out alone, without one.
    virtual bool copy_rect(RECT& out);
    virtual CWnd* get_host_window();
    virtual long on_command(long code);
    virtual void undo();
    virtual void redo();
};

// One command of an update request. Senders derive their own commands to carry data with the code.
class Update_content_command {
public:
    explicit Update_content_command(std::uint32_t code) noexcept : m_nCode(code) {}
    virtual ~Update_content_command();
    Update_content_command(const Update_content_command&) = delete;
    Update_content_command& operator=(const Update_content_command&) = delete;

    std::uint32_t code() const noexcept { return m_nCode; }

    Update_content_command* next = nullptr;
    Update_content_command* prev = nullptr;

private:
    std::uint32_t m_nCode;
};

// A two-ended list of commands linked through next and prev: a request's command chain, or any list of
// the same shape. It owns nothing.
struct Update_command_list {
    Update_content_command* first = nullptr;
    Update_content_command* last = nullptr;
    // Appends the chain that starts at the node (linked through next).
    void append_chain(Update_content_command* chain) noexcept;
    // Puts the chain in front of the list; answers the chain's last node.
    Update_content_command* prepend_chain(Update_content_command* chain) noexcept;
    // Takes every node out of the list, joining its neighbours' links, and frees none.
    void unlink_all() noexcept;
};

// A pending update request: its target, when it is due and the commands it carries (owned).
class Update_content_commands {
public:
    // Bits of a command code that the request's flags collect.
    static constexpr std::uint32_t flag_mask = 0x0FF00000u;

    explicit Update_content_commands(User_assistance_interface* target, std::uint32_t due_tick = 0) noexcept
        : m_pTarget(target), m_nDueTick(due_tick) {}
    ~Update_content_commands();
    Update_content_commands(const Update_content_commands&) = delete;
    Update_content_commands& operator=(const Update_content_commands&) = delete;

    // Appends a command (taking it) and collects its flag bits.
    void add_command(std::unique_ptr<Update_content_command> command);
    void add_command(std::uint32_t code);
    // Appends a chain linked through next (taking every member).
    void add_chain(Update_content_command* first);
    bool has_command(std::uint32_t code) const noexcept;
    int command_count() const noexcept;
    // Unlinks the first command and hands it over; null when there is none. The collected flags stay.
    std::unique_ptr<Update_content_command> take_first() noexcept;

    User_assistance_interface* target() const noexcept { return m_pTarget; }
    // Milliseconds of the tick clock; 0 means at once.
    std::uint32_t due_tick() const noexcept { return m_nDueTick; }
    void set_due_tick(std::uint32_t tick) noexcept { m_nDueTick = tick; }
    std::uint32_t flags() const noexcept { return m_nFlags; }
    const Update_content_command* first_command() const noexcept { return m_commands.first; }
    const Update_content_command* last_command() const noexcept { return m_commands.last; }
    const Update_content_commands* next_entry() const noexcept { return m_pNext; }

private:
    friend class Update_request_list;
    // Moves every command of `older` in front of this request's own and takes its flags.
    void absorb_older(Update_content_commands& older) noexcept;

    Update_content_commands* m_pNext = nullptr;
    User_assistance_interface* m_pTarget;
    std::uint32_t m_nDueTick;
    std::uint32_t m_nFlags = 0;
    Update_command_list m_commands;
};

// A request for the target with one command of the code, handed at once to the target's update_content
// (code 0) past the request list, so that it is carried out before the call returns.
void send_update_command(User_assistance_interface* target, std::uint32_t code);

// Wakes the user-interface thread for the list's window (the kick-idle message); installed by the
// window layer at start-up. Without one, requests are queued all the same.
using Update_request_waker = void (*)(HWND__* window);
void set_update_request_waker(Update_request_waker waker) noexcept;

// The queue of one thread. At most one entry per target; the first entry stays first until it is taken,
// and the entries behind it are in ascending order of their due ticks.
class Update_request_list {
public:
    Update_request_list() noexcept = default;
    ~Update_request_list();
    Update_request_list(const Update_request_list&) = delete;
    Update_request_list& operator=(const Update_request_list&) = delete;

    // Queues one command for the target, due at once, merged with the target's pending request.
    void post(std::uint32_t code, User_assistance_interface* target);
    // post, then wake the list's window.
    void post_and_wake(std::uint32_t code, User_assistance_interface* target);
    // Queues a chain of commands (linked through next) for the target, due at once, and wakes.
    void post_chain(User_assistance_interface* target, Update_content_command* first);
    // Queues a request built by the caller (its due tick and commands set), merged and ordered as post.
    void merge_into(std::unique_ptr<Update_content_commands> entry);
    // With the lock held by the caller: moves the target's pending request, if any, into `entry` (its
    // commands in front) and destroys it. The entry is not queued.
    void merge_into_locked(Update_content_commands& entry) noexcept;
    // Unlinks the target's entry and hands it over; null when it has none.
    std::unique_ptr<Update_content_commands> take(const User_assistance_interface* target);
    // Under the list's lock: the target's entry, null when none (the caller must not hold the lock).
    Update_content_commands* find(const User_assistance_interface* target) const noexcept;
    // The same with the lock held by the caller.
    Update_content_commands* find_unlocked(const User_assistance_interface* target) const noexcept;
    // The first entry when it is due at `now` (tick clock), unlinked; null otherwise.
    std::unique_ptr<Update_content_commands> take_due(std::uint32_t now);
    bool has_due(std::uint32_t now);

    // Queues the code for the target unless its pending request holds it already, then wakes.
    void request_content_update(User_assistance_interface* target, std::uint32_t code);

    HWND__* window() const noexcept { return m_hWnd; }
    void set_window(HWND__* window) noexcept { m_hWnd = window; }
    // Wakes the list's window (nothing happens while it has none).
    void wake() const noexcept;

    Sync_long& lock() noexcept { return m_lock; }
    // With the lock held: the first entry, to walk the queue.
    const Update_content_commands* first() const noexcept { return m_pFirst; }

private:
    void merge_into_unlocked(std::unique_ptr<Update_content_commands> entry) noexcept;
    void insert_unlocked(Update_content_commands* entry) noexcept;
    Update_content_commands* unlink_unlocked(const User_assistance_interface* target) noexcept;

    mutable Spin_lock m_lock;
    Update_content_commands* m_pFirst = nullptr;
    HWND__* m_hWnd = nullptr;
};

// The calling thread's list, made on first use and kept for the thread's lifetime.
Update_request_list* thread_update_requests();

// Queues an update code for a target in the calling thread's list (unless already pending) and wakes
// the list's window.
void request_content_update(User_assistance_interface* target, std::uint32_t code);
