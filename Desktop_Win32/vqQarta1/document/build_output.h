// What the build and the invariant scans report: the system notifications the informer collects, the
// invariant output, the link-error report and the window that shows them.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>

class CRureVevDoc;
class CWnd;

// A collected notification. Kinds are bits so that a reader can ask for several at once.
struct User_informer_entry {
    enum : int { error = 0x1, warning = 0x2, message = 0x4 };
    int kind = message;
    std::string text;

    // Gives the text's storage back (before the entry is freed).
    void release_text() noexcept { std::string().swap(text); }
};

// The informer's list of entries: a doubly-linked list with a reading cursor. A node knows its list, so
// that removing a node through another list leaves it alone.
class User_informer_entry_list {
public:
    struct Node {
        User_informer_entry* entry = nullptr;
        Node* next = nullptr;
        Node* previous = nullptr;
        User_informer_entry_list* list = nullptr;
    };

    User_informer_entry_list() = default;
    ~User_informer_entry_list();
    User_informer_entry_list(const User_informer_entry_list&) = delete;
    User_informer_entry_list& operator=(const User_informer_entry_list&) = delete;

    // Appends an entry the list then owns.
    Node* add(User_informer_entry* entry);
    // Unlinks the node when it belongs to this list (head, tail and cursor follow) and frees it; with
    // `destroy` the entry goes too, otherwise it is left to the caller. False for a node of another list.
    static bool remove(User_informer_entry_list& list, Node* node, bool destroy);
    void clear();

    Node* head() const noexcept { return m_head; }
    Node* tail() const noexcept { return m_tail; }
    Node* cursor() const noexcept { return m_cursor; }
    void set_cursor(Node* node) noexcept { m_cursor = node && node->list == this ? node : nullptr; }
    std::size_t count() const noexcept { return m_count; }

private:
    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    Node* m_cursor = nullptr;
    std::size_t m_count = 0;
};

namespace vqdoc {

// The system notifications of the program (from any thread).
void add_system_notification(int kind, const std::string& text);
// The texts of the notifications whose kind is in `kinds`, one a line, oldest first.
std::string system_notifications_text(int kinds);
void clear_system_notifications();

// The invariant output: what the invariant scans and the link check wrote, shown by the build output.
void add_to_invariant_output(const std::string& text);
void clear_invariant_output();
std::string invariant_output();

// The symbols the model's scripts use and no one defines, one a line with its caller; empty when all
// are defined. From the last build, or before one from the routines declared and not defined.
std::string missing_symbols_report();
bool are_missing_symbols_reported();
// Empty while the compiled modules are those of the last build, else what changed since.
std::string debug_info_state_report();
bool is_debug_info_current();

// Shows `text` in the build output window under `title` (one window, brought back when it is open).
// With an empty text and `skip_empty` nothing is shown. Answers the window, null when none is shown.
CWnd* ShowBuildOutput(const std::string& title, const std::string& text, bool skip_empty = false);
// The collected notifications of `kinds` for the user: into the project's settings.InvScanOutput, where
// scripts and the output's page read them, then shown in the scan output (show_scan_output). False,
// showing nothing, when the project has no script settings.
bool ShowSystemNotifications(CRureVevDoc& doc, int kinds);
// The window ShowBuildOutput shows, null while it is not open.
CWnd* build_output_window();
void close_build_output_window();

// Opens the scan output, the dialog definition "InvariantsScanOutput" that reads settings.InvScanOutput,
// as a modeless user dialog of the document under `caption`; false when it opened none. The forms layer
// installs it at start-up.
using Scan_output_opener = std::function<bool(CRureVevDoc& doc, const std::string& caption)>;
void set_scan_output_opener(Scan_output_opener opener);
// The scan output in its user dialog; without an opener, or when it opened none, `text` in the build
// output window.
void show_scan_output(CRureVevDoc& doc, const std::string& caption, const std::string& text);

} // namespace vqdoc
