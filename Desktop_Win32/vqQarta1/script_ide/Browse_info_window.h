// The cross-reference browser's popup beside the caret: a completion list while a name is typed, or
// the calls, callers or data impact of the routine at the caret. Its windows live on the user
// assistance's animator thread and work on an owned copy of the request and of the machine's symbols,
// so that nothing there reads the editor's text or the script machine while they change.
#pragma once

#include "script_ide/Browse_poster.h"
#include "script_ide/Browse_request.h"
#include "vqkernel/browse_symbols.h"
#include "win32/win32_user.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CBasicEditor;
class qType;

namespace kernel::script {
class Script_namespace;
}

// The names a completion request offers, each once: after "self." the members of the self type
// (through collections along the path); after "as" the global names (the first hundred), and after
// "as" or "new" and a name the global names that start with it; for a name being typed the self type's
// members that start with it, then the global names that do while fewer than 300 were found. Empty
// after any other token (a keyword, "new" alone, "." without a type).
std::vector<std::string> completion_candidates(const Browse_request& r,
                                               const kernel::script::Script_namespace& ns,
                                               const qType* self_type);

// The rows the other modes list: calls, callers, or the data-impact tree indented by depth with
// "READ ", "WRITE " or "CALLS " before each name. The routine is the one the caret stands in, or the
// name at the caret when that is a routine.
std::vector<std::string> browse_rows(const Browse_request& r, const kernel::script::Script_namespace& ns,
                                     int module, std::string* routine = nullptr, bool rows = true);
// The routine the rows are of: "Name" or "Type::Name", empty for none.
std::string browse_routine(const Browse_request& r, const kernel::script::Script_namespace& ns, int module);

// A row of the data views: a title row (level 0), the group headings (level 1) and their items
// (level 2), with an icon, flags, a state word, up to three columns and the record the row stands for.
struct Browse_row {
    static constexpr unsigned flag_tree = 0x20;
    // A heading's state before its group made rows.
    static constexpr unsigned state_closed = 0x100;
    int level = 0;
    int icon = 0;
    unsigned flags = 0;
    unsigned state = state_closed;
    std::string columns[3];
    std::shared_ptr<Data_impact_info> memo;
};

class Browse_info_host;

// One window of the browser's chain: the first one shows the answer to the request; Right (or Shift+Left
// in the calls lists) opens a further window beside it for the selected row, Left closes the last one.
class Browse_info_window {
public:
    friend class Browse_info_host;
    // Set while a window of the chain had its child closed because the user went back into it.
    static constexpr unsigned flag_child_closed_by_focus = 0x10;
    static constexpr int width = 450;
    static constexpr int height = 360;
    // Icon of the routines of the calls and callers lists.
    static constexpr int routine_icon = 137;

    // The requester is the editor a window without a host hands its choice to.
    explicit Browse_info_window(CBasicEditor* requester, Browse_info_host* host = nullptr);
    ~Browse_info_window();
    Browse_info_window(const Browse_info_window&) = delete;
    Browse_info_window& operator=(const Browse_info_window&) = delete;

    // Shows the rows at a screen point; an empty list closes the popup instead.
    bool open(const Browse_request& request, std::vector<std::string> rows, POINT at, HWND owner);
    // The data view of a request (modes 4 to 7) of the routine found, in the popup; closes it when the
    // view has no rows.
    bool open_data_view(const Browse_request& request, std::shared_ptr<Browse_symbols> symbols,
                        const std::string& routine, POINT at, HWND owner);
    // The calls (mode 1) or callers (mode 2) of the routine the request names, in the popup; closes it
    // when there are none.
    bool open_list(const Browse_request& request, std::shared_ptr<Browse_symbols> symbols, POINT at,
                   HWND owner);
    void close();
    bool is_open() const { return m_hWnd != nullptr; }
    bool is_shown() const;
    HWND hwnd() const { return m_hWnd; }
    HWND list() const { return m_hList; }
    const Browse_request& request() const { return m_request; }
    const std::vector<std::string>& rows() const { return m_rows; }
    int selection() const;
    void select(int row);
    // The name chosen in the list: the selected row, else the best (first) one; empty when none.
    std::string chosen() const;
    // Enter or a double click: a completion goes into the text; the popup closes.
    void choose();

    // ---- The chain.
    Browse_info_window* get_child() const { return m_pChild.get(); }
    Browse_info_window* get_parent() const { return m_pParent; }
    // The child window, made on the first drill-in and kept for the next ones.
    Browse_info_window* create_child();
    // The last shown window of the chain from this one (this one when its child is hidden).
    Browse_info_window* deepest_shown();
    // Ends the window: it hides, and with bit 0 of the result ("close all") its parent ends as well,
    // unless the user went back into the parent meanwhile.
    void end_with(int result);
    void close_deepest_child();
    // The user went back into this window: its children close, it stays.
    void on_focus_back();
    void focus_first_row();
    unsigned flags() const { return m_uFlags; }
    // The result the window last ended with (0 back, 1 close all).
    int result() const { return m_nResult; }
    // Shows the window with its top-left corner at a screen point, above the others without taking the
    // keyboard from the editor.
    bool show_at(POINT corner, HWND owner);
    // The screen rectangle of the window.
    RECT window_rect() const;
    // Shows the window at the corner, taking the keyboard when asked, and runs the animator's loop nested
    // until the window ends; it then hides and answers its result (0 back, 1 close all). Without the
    // animator's loop (no assistance) the window stays shown and 0 is answered.
    // `shown` is called once the window shows (with the keyboard when asked), before its loop runs.
    int show_and_run(POINT corner, bool focus, const std::function<void()>& shown = {});
    // The window's nested loop runs; it was ended since it was last shown.
    bool is_running() const { return m_bRunning; }
    bool is_ended() const { return m_bEnded; }
    void set_requester(CBasicEditor* requester) { m_pRequester = requester; }
    CBasicEditor* requester() const { return m_pRequester; }

    // ---- The calls and callers lists (modes 1 and 2).
    bool fill_calls_list(const Browse_request& request);
    bool fill_callers_list(const Browse_request& request);
    bool add_calls_of(Symbol_info* s);
    bool add_callers_of(Symbol_info* s);
    void add_symbol_row(Symbol_info* s);
    // The routine a name path at the start of a text names: a sub or function header ("function Name"),
    // or a method header ("method Owner::Name"); answers the text after the path.
    std::string resolve_symbol_path(const std::string& text, Symbol_info** type_symbol,
                                    Symbol_info** symbol) const;
    // The routine of the selected row: the listed routine of a calls or callers list, the called routine
    // of a call row in a data view; null for any other row.
    Symbol_info* selected_routine() const;
    const std::vector<Symbol_info*>& listed_symbols() const { return m_listedSymbols; }

    // ---- The data views (modes 4 to 7) of one routine, the window's symbol.
    // The symbols the views read; the window keeps them while it shows rows of theirs.
    void set_symbols(std::shared_ptr<Browse_symbols> symbols) { m_pSymbols = std::move(symbols); }
    const Browse_symbols* symbols() const { return m_pSymbols.get(); }
    const std::shared_ptr<Browse_symbols>& shared_symbols() const { return m_pSymbols; }
    int mode() const { return m_nMode; }
    void set_mode(int mode) { m_nMode = mode; }
    Symbol_info* symbol() const { return m_pSymbol; }
    void set_symbol(Symbol_info* s) { m_pSymbol = s; }
    void clear_rows();
    const std::vector<Browse_row>& tree_rows() const { return m_tree; }
    // Mode 4 from a request: the routine found (null for none) becomes the window's symbol when the
    // request names nothing more than it; false, with no rows, otherwise.
    bool fill_impact_from_request(const Browse_request& request, Symbol_info* found);
    bool show_dependency_impact(Symbol_info* symbol);
    bool show_collected_impact(Symbol_info* symbol);
    bool show_dependencies(Symbol_info* symbol);
    bool show_linked_invariant_calls(Symbol_info* symbol);
    bool fill_impact_tree(Symbol_info* symbol, const Data_impact_storage& storage);
    bool fill_dependency_tree(Symbol_info* symbol, const Dependency_storage* storage);
    // The title row, then a heading per group of dependency kinds (read, write, calls) over the rows
    // `add_rows` adds for the kind (answering the heaviest row's weight); false when no row was made.
    bool fill_grouped_tree(Symbol_info* symbol, const std::function<int(int kind)>& add_rows);
    void add_title_row(Symbol_info* symbol);
    int add_heading_row(const std::string& text);
    int add_impact_row(const Data_impact_info& record);
    int add_dependency_row(const Dependency& dependency);
    // The weight of a routine: call depth, fan-out, the owners of the data it touches, and its time.
    std::int32_t symbol_weight(Symbol_info* s);
    std::int32_t call_depth(Symbol_info* s);
    std::int32_t max_fan_out(Symbol_info* s);
    std::int32_t fan_out(Symbol_info* s);
    std::int32_t impact_count(Symbol_info* s);
    std::int32_t time_weight(Symbol_info* s);
    static int weight_icon(const Symbol_info* s, int weight);
    static int type_icon(std::uint32_t value_type, int link_kind);
    // Tab in a data view: 4, 6, 5, 7 and back to 4, on the same symbol; the popup shows the new rows.
    bool switch_view();
    // What the popup's list shows of the tree rows: indented by level, with the "Owner type" column in
    // modes 6 and 7 and "Called in" in mode 7.
    std::vector<std::string> tree_texts() const;
    // The list shows the rows made (tree rows, or the calls and callers).
    void show_rows();

private:
    static LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    // The list's keys go to the browser first.
    static LRESULT CALLBACK list_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    void hide();
    // A request that made no rows: nothing stays shown.
    void drop_rows_shown();
    bool visited(Symbol_info* s) const;
    bool make_window(HWND owner);
    // Shows the rows listed at `at`, in place of an open child list; false when no window could be made.
    bool show_listed(POINT at, HWND owner);

    int m_nMode = Browse_request::completion;
    std::shared_ptr<Browse_symbols> m_pSymbols;
    Symbol_info* m_pSymbol = nullptr;
    std::vector<Browse_row> m_tree;
    std::vector<Data_impact_info> m_listedImpacts;
    std::vector<Dependency> m_listedDependencies;
    std::vector<Symbol_info*> m_listedSymbols;

    CBasicEditor* m_pRequester;
    Browse_info_host* m_pHost;
    bool m_bRunning = false;
    // Ended since it was last shown: its nested loop is to return.
    bool m_bEnded = false;
    // It took the keyboard when it was shown.
    bool m_bHasKeys = false;
    HWND m_hOwner = nullptr;
    std::unique_ptr<Browse_info_window> m_pChild;
    Browse_info_window* m_pParent = nullptr;
    int m_nResult = 0;
    unsigned m_uFlags = 0;
    HWND m_hWnd = nullptr;
    HWND m_hList = nullptr;
    Browse_request m_request;
    std::vector<std::string> m_rows;
};

// The browser: one per animator thread, made on the first browse message and kept until the thread
// ends. It owns the first window of the chain, made hidden at once and reused for every request, and
// carries out what the keys ask. Actions: 0 Enter, 1 Right, 2 Esc, 3 Shift+Left, 4 Left or Shift+Right,
// 5 Tab.
class Browse_info_host {
public:
    enum Action { act_enter = 0, act_right = 1, act_escape = 2, act_callers = 3, act_back = 4, act_tab = 5 };
    Browse_info_host();
    ~Browse_info_host();
    Browse_info_host(const Browse_info_host&) = delete;
    Browse_info_host& operator=(const Browse_info_host&) = delete;

    Browse_info_window& root() { return m_root; }
    // Code 37: the job's request filled into the first window, which shows beside the caret and runs
    // until it ends; a request that makes no rows ends the job instead. While the window runs already
    // it only shows the new rows.
    void show_request(const std::shared_ptr<Browse_job_state>& job);
    // Code 38: the chain closes.
    void close_request();
    // Code 39: the first row of the first window gets the selection and the window the keyboard.
    void focus_request();
    // The job's refresh (command 1) and focus (command 2), from the animator's job pass.
    void step_job(Browse_job_state& job);
    // The job is over: its window ends.
    void job_closed(Browse_job_state& job);
    // The first window has ended (a key, code 38, the job's end): what the editor had asked by then.
    void root_ended();
    const std::shared_ptr<Browse_job_state>& job() const { return m_job; }
    int request_mode() const { return m_nRequestMode; }
    // 0 for a key the browser does not take; else the key's action is carried out and 1 answered.
    int handle_key(Browse_info_window& window, UINT key, bool shift, bool ctrl);
    void do_action(Browse_info_window& window, int action);
    void act_completion(Browse_info_window& window, int action);
    void act_calls(Browse_info_window& window, int action);
    void act_impact(Browse_info_window& window, int action);
    void act_dependencies(Browse_info_window& window, int action);

private:
    // The actions of a data view: Right drills into the selected routine in `drill_mode`.
    void act_data_view(Browse_info_window& window, int action, int drill_mode);
    // The actions of a list of routines: Enter opens the selected one's source, Right drills into it in
    // `drill_mode`, and the keys that leave end the window.
    void act_routine_list(Browse_info_window& window, int action, int drill_mode);
    // What every view does with the keys that leave it: Escape ends the window with 1, Back with 0.
    void end_on_leave(Browse_info_window& window, int action);
    // A child of the window in the mode, filled for the routine and placed beside the window (2 on
    // its right, 4 on its left).
    void drill_in(Browse_info_window& window, Symbol_info* routine, int mode, int placement);
    void open_source(Symbol_info* routine);
    // The first window filled from a request; false when it made no rows.
    bool fill(const std::shared_ptr<const Browse_snapshot>& request);
    // One show of the job's request, until the window's run returns; the job to show again when the
    // editor asked again while the window was closing, else null.
    std::shared_ptr<Browse_job_state> show_once(const std::shared_ptr<Browse_job_state>& job);

    Browse_info_window m_root;
    std::shared_ptr<Browse_job_state> m_job;
    // A show that came while the first window was closing: it runs once that run has returned.
    std::shared_ptr<Browse_job_state> m_again;
    // The job's request when the first window last ended, and whether it ended since its run began.
    std::shared_ptr<const Browse_snapshot> m_askedAtEnd;
    bool m_bEndSeen = false;
    int m_nRequestMode = -1;
    // The request the first window was last filled from (held, so that a newer one never shares its
    // address).
    std::shared_ptr<const Browse_snapshot> m_shown;
};

// Where a popup of a size goes beside an anchor rectangle within the screen: 1 below the anchor (above
// it when there is no room below), 2 to its right (left when no room), 4 to its left (right when no
// room); always within the screen.
POINT popup_corner(SIZE size, const RECT& anchor, const RECT& screen, int placement);
