// The text-editing object behind every text field: its buffer, caret and wrap map, the commands its
// viewer's key map reaches, incremental search, and the commit of typed text to the data through the
// script variable "UserInput".
#pragma once

#include "script_ide/Edit_caret.h"
#include "script_ide/etBuffer.h"
#include "vqcore/vq_string.h"
#include "vqkernel/script_value.h"
#include "win32/win32_user.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CDC;
class CEditViewer;
class CEditWorkspace;
class Editor_line_iterator;
class CMenu;
class CVQSuperDoc;
class SDocWorkspace;

// What an editor's commit runs on: one item, every item of a collection, or its first item. (The
// kernel's operations have their own evaluator, a different record.)
struct Editor_commit_context {
    kernel::script::Value item;
    kernel::script::Value collection;
    bool multi = false;
    bool all_items = false;
    unsigned char spare = 0;
};

// The search box of the status area, as the editor drives it.
class CISearchController {
public:
    // The search text changed. The texts come by value, as the field hands them over.
    // NOLINTNEXTLINE(performance-unnecessary-value-param): the controller's interface takes a copy
    virtual void OnSearchTextChanged(vq_string text) { (void)text; }
    // The search ended with this text; the second argument is always 0.
    // NOLINTNEXTLINE(performance-unnecessary-value-param): the controller's interface takes a copy
    virtual void OnSearchEnded(vq_string text, int reserved) {
        (void)text;
        (void)reserved;
    }
    // Whether the controller takes this key while its search runs.
    virtual bool WantsSearchKey(UINT key, UINT repeat, UINT flags) {
        (void)key;
        (void)repeat;
        (void)flags;
        return false;
    }
    virtual bool OnSearchKey(UINT key, UINT repeat, UINT flags) {
        (void)key;
        (void)repeat;
        (void)flags;
        return false;
    }

protected:
    ~CISearchController() = default;
};

class Ascii_editor : public CISearchController {
public:
    // Modifier bits of keys and characters.
    enum : int { mod_ctrl = 1, mod_shift = 2, mod_alt = 4 };
    enum : UINT { cmd_wrap_lines = 62786 };
    // The flag the program's commit of all pending in-place edits is given before a context menu.
    enum : int { flush_before_context_menu = 6 };
    // The program's commit of every pending in-place edit, installed at start-up; until then only
    // the editor holding uncommitted input commits.
    static void set_pending_edits_flusher(int (*flusher)(int flag));

    Ascii_editor();
    virtual ~Ascii_editor();
    Ascii_editor(const Ascii_editor&) = delete;
    Ascii_editor& operator=(const Ascii_editor&) = delete;

    // --- loading and reading text
    void load_text(const vq_string& text, const Editor_commit_context& context, const vq_string& input_code,
                   const vq_string& name, bool refresh, bool force_reload, bool reset_caret);
    void load_text_with_item(const vq_string& text, const kernel::script::Value& item,
                             const vq_string& input_code, long caller_word, const vq_string& name);
    int insert_text(const char* text, int pos, int max_count = -1);
    vq_string get_text(int* pos = nullptr) const;
    vq_string get_text_and_clear_modified(int* pos = nullptr);
    char* copy_text_to_heap(int* length) const;
    vq_string get_selected_text() const;
    // The word the caret stands in or after; empty on a blank.
    vq_string get_word_at_caret();
    int position_from_crlf_offset(int offset) const;

    // --- modified state and the commit
    bool is_modified() const { return m_bModified; }
    static Ascii_editor* get_modified_editor();
    static void register_modified_editor(Ascii_editor* editor);
    static void commit_modified_editor();
    void commit_user_input() { assign_user_input(); }
    // Runs the input code with the text in "UserInput". False when the code failed; the text then stays
    // modified and registered, so that it is neither lost nor taken for saved.
    bool assign_user_input();
    bool is_input_commit_suppressed() const { return m_bInputCommitSuppressed; }
    void set_input_commit_suppressed(bool on) { m_bInputCommitSuppressed = on; }
    // The failure of the last commit, empty after a good one.
    const std::string& last_commit_error() const { return m_strCommitError; }

    // --- workspace and undo
    // Binds the editor to a project document and takes the document's edit workspace, so that undo
    // and redo work on it.
    void set_document(CVQSuperDoc* doc);
    CVQSuperDoc* get_document() const { return m_pDocument; }
    void set_edit_workspace(std::shared_ptr<CEditWorkspace> ws) { m_pWorkspace = std::move(ws); }
    CEditWorkspace* get_edit_workspace() const { return m_pWorkspace.get(); }
    SDocWorkspace* ensure_doc_workspace();
    bool is_undo_empty();
    bool is_redo_empty();
    void clear_undo() { m_text.free_undo_queue(); }
    const vq_string& get_workspace_name() const { return m_strName; }
    void set_name(const vq_string& name) { m_strName = name; }

    // --- parts and settings
    CEditViewer* get_viewer() const { return m_pViewer; }
    void set_viewer(CEditViewer* viewer);
    Edit_caret& get_caret() { return m_caret; }
    const Edit_caret& get_caret() const { return m_caret; }
    Edit_text_buffer& get_text_buffer() { return m_text; }
    const Edit_text_buffer& get_text_buffer() const { return m_text; }
    const std::map<int, std::vector<int>>& get_wrap_map() const { return m_wrap; }
    int get_display_line_count() const { return m_nDisplayLines; }
    void set_text_width(int w) { m_nTextWidth = w; }
    bool is_single_line() const { return m_bSingleLine; }
    void set_single_line(bool on);
    bool accepts_tab() const { return m_bAcceptsTab; }
    void set_accepts_tab(bool on) { m_bAcceptsTab = on; }
    bool is_incremental_search() const { return m_bSearchMode; }
    void set_execution_line(int line, bool scroll);
    int get_execution_line() const { return m_nExecutionLine; }
    // The walker, when given, is a display-mode walker of this editor that the caller already holds.
    void recalc_caret_position(CDC* dc, Editor_line_iterator* walker = nullptr);
    void notify_viewer(int a, int b, int c, int d, int e);
    long get_caller_word() const { return m_nCallerWord; }
    const vq_string& get_input_code() const { return m_strInputCode; }

    // --- line wrapping
    void wrap_lines(int mode, int first, int last);
    void clear_wrap_map();
    void recount_display_lines();
    void rebuild_wrap_map();

    // --- search (process-wide search text)
    static const vq_string& get_search_text();
    static void set_search_text(const vq_string& text);
    void search_step(CDC* dc, bool forward);
    // The next match of the changed search text, on the viewer's own DC (nothing without a viewer).
    void search_step_in_viewer();
    void show_search_status();
    void take_selection_as_search_text();
    // The status message last shown by an editor (also given to the main frame when there is one).
    static const std::string& status_text();

    // Inserts one character at the caret (a selection goes first), framed as typing.
    void insert_char(CDC* dc, char c, int modifiers, bool show);
    // Goes to a one-based line, clamped into the text.
    void go_to_line(int number);
    // Asked by go_to_line_dialog: the line number entered (one-based), or 0 when cancelled.
    static std::function<int(int initial)> go_to_line_prompt;

    // --- virtual operations, in slot order
    void OnSearchTextChanged(vq_string text) override;
    void OnSearchEnded(vq_string, int) override {}
    bool WantsSearchKey(UINT key, UINT repeat, UINT flags) override;
    bool OnSearchKey(UINT key, UINT repeat, UINT flags) override;
    virtual int get_line_count(CDC* dc);
    virtual int get_line_y(CDC* dc, int line);
    virtual int get_text_width(CDC*) { return m_nTextWidth; }
    virtual int reserved_query(int, int, int, int) { return 0; }
    virtual int get_line_height(CDC* dc, int line);
    virtual void place_caret_at_point(CDC* dc, POINT pt, int flags, long spare);
    virtual int get_display_line_height(CDC* dc, int line) { return get_line_height(dc, line); }
    virtual void select_word_at_caret(CDC* dc);
    virtual bool handle_double_click(CDC*) { return false; }
    virtual void get_caret_point(CDC* dc, int* x, int* y, Editor_line_iterator* walker, bool after_character);
    virtual int get_horizontal_scroll(CDC* dc);
    virtual int get_vertical_scroll(CDC* dc);
    virtual int get_caret_display_line(CDC* dc, Editor_line_iterator* walker, bool after_character);
    virtual int get_display_line_of_position(CDC* dc, int pos, Editor_line_iterator* walker,
                                             bool after_character);
    virtual void on_focus_lost(int) {}
    virtual void refresh(bool erase);
    virtual bool pre_translate_key(CDC*, UINT, UINT, UINT, int) { return false; }
    virtual void caret_up(CDC* dc, int count, int modifiers);
    virtual void caret_down(CDC* dc, int count, int modifiers);
    virtual void page_up(CDC* dc, int modifiers);
    virtual void page_down(CDC* dc, int modifiers);
    virtual void caret_right(CDC* dc, int count, int modifiers);
    virtual void caret_left(CDC* dc, int count, int modifiers);
    virtual void delete_forward(CDC* dc, int count, int modifiers);
    virtual void delete_backward(CDC* dc, int modifiers);
    virtual void insert_line_break(CDC* dc, int modifiers);
    virtual void insert_tab(CDC* dc, int modifiers);
    virtual void insert_apostrophe(CDC* dc, int modifiers);
    virtual void caret_home(CDC* dc, int modifiers);
    virtual void caret_end(CDC* dc, int modifiers);
    virtual void select_all(CDC* dc);
    virtual void start_find(CDC* dc, const vq_string& text);
    virtual void on_escape(CDC*, int) {}
    virtual void browse_symbol(CDC*, int) {}
    virtual void show_token_list(CDC*) {}
    virtual void hook_39(long, long) {}
    virtual void hook_40(long, long) {}
    virtual void find_next(CDC* dc, bool clear_text, bool search_now, bool forward);
    virtual void go_to_line_dialog(CDC* dc);
    virtual void set_search_mode(bool on, bool clear_text, bool search_now, bool forward);
    // The spare word is not read; a walker, when given, is used to find the line.
    virtual void show_line(int line, bool move_caret, bool at_top, int top_line, long spare,
                           Editor_line_iterator* walker);
    virtual void set_caret_position(int pos);
    virtual bool can_edit() { return true; }
    virtual vq_string get_tooltip_text(int, int) { return vq_string(); }
    virtual void copy(CDC* dc);
    virtual void paste(CDC* dc);
    virtual void cut(CDC* dc);
    virtual void undo(CDC* dc);
    virtual void redo(CDC* dc);
    virtual void add_context_menu_items(CMenu* menu);
    virtual int on_context_command(UINT id);
    virtual int pre_translate_message(MSG*) { return 0; }
    virtual void copy_range(int from, int to);
    virtual int paste_text(int pos);
    virtual void notify_text(const char*, long, long) {}
    virtual void set_modified();
    virtual void on_timer(CDC* dc, UINT_PTR id);
    virtual void on_char(CDC* dc, UINT ch, UINT repeat, UINT flags);
    virtual void on_key_down(CDC* dc, UINT key, UINT repeat, UINT flags);
    // A key whose Ctrl, Shift and Alt came with it (mod_ bits) rather than from the thread's key state:
    // a host that forwards a key it was handed, or one posted ahead, gives them here.
    void on_key_down_with(CDC* dc, UINT key, UINT repeat, UINT flags, int modifiers);
    // The modifiers of the key being handled: those it came with, else the key state's and the flags'
    // Alt bit.
    int key_modifiers(UINT flags) const;
    virtual void on_key_up(CDC* dc, UINT key, UINT repeat, UINT flags);
    virtual void on_left_button_down(CDC* dc, UINT flags, int x, int y);
    virtual void on_left_button_up(CDC* dc, UINT flags, int x, int y);
    virtual void on_left_button_double_click(CDC* dc, UINT flags, int x, int y);
    virtual void on_mouse_move(CDC* dc, UINT flags, int x, int y);
    virtual void on_set_focus(CDC* dc, HWND other);
    virtual void on_kill_focus(CDC* dc, HWND other);

protected:
    int m_nKeyModifiers = -1; // the key being handled came with these; -1: read the key state
    // A text change: undo framing before, rewrap, line-count report and redraw after.
    bool may_change();
    void report_lines(int before, int line);
    void after_change(CDC* dc);
    // Deletes [from, to) as one undo element, caret to `from`; the lines it touched are rewrapped, or
    // the whole text when asked.
    void delete_selection_range(CDC* dc, int from, int to, bool rewrap_all = false);
    // A deletion key over a selection: the selection goes as one undo step and is shown; false where
    // nothing is selected.
    bool delete_selected(CDC* dc);
    // After an undo or redo: the caret at the restored position, shown (-1: nothing was restored).
    void show_restored(CDC* dc, int pos);
    int word_move_count(bool right);
    int char_bytes(int count, bool forward) const;
    void end_search() { set_search_mode(false, true, false, true); }
    void move_framing(CDC* dc);
    int text_line_of(int pos) const;

    Edit_text_buffer m_text;
    Edit_caret m_caret;
    vq_string m_strName;
    long m_nCallerWord = 0;
    CEditViewer* m_pViewer = nullptr;
    Edit_text_buffer m_spare;
    std::shared_ptr<CEditWorkspace> m_pWorkspace;
    CVQSuperDoc* m_pDocument = nullptr;
    bool m_bSearchMode = false;
    std::map<int, std::vector<int>> m_wrap;
    int m_nTextWidth = 2000;
    int m_nDisplayLines = 0;
    bool m_bInputCommitSuppressed = false;
    bool m_bSingleLine = false;
    int m_nExecutionLine = -1;
    bool m_bAcceptsTab = false;
    bool m_bLeftButtonDown = false;
    bool m_bModified = false;
    Editor_commit_context m_context;
    vq_string m_strInputCode;
    std::string m_strCommitError;
};

// The token codes the editor's word moves and wrapping test.
namespace editor_lexer {
Lex_auto& instance();
bool is_blank(int code);
} // namespace editor_lexer
