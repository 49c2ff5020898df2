// The editor of script text: the text editor with automatic indentation, block indent and comment,
// bookmarks and breakpoints by line, the value of the selected expression as a tooltip, a console mode
// that runs "?", "!" and "@" lines, and compiling a module with its errors shown at their line.
#pragma once

#include "script_ide/Ascii_editor.h"

#include "vqkernel/script_value.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class Ascii_editor_observer;
class Symbol_list_popup;
class Browse_job_state;
class Open_combo_popup;
class Qvm_interpreter;
class qItem;
class qType;
struct Browse_request;

namespace kernel::script {
class Script_namespace;
}

// What a host offers the token list (F8). The editor passes one to its viewer's ForwardHook1 as the
// first word; a host that has tokens fills it: the window the popup belongs to (also the hook's answer),
// the object its token collection names, the code run when a token is chosen and the filter of the
// list, and the item that code runs on (null: the interpreter's own self).
struct Token_list_source {
    HWND window = nullptr;
    kernel::script::Value collection;
    std::string select_action;
    std::string combo_filter;
    qItem* item = nullptr;
};

class CBasicEditor : public Ascii_editor {
public:
    enum : UINT { cmd_show_symbol_lines = 62777, cmd_line_numbers = 62793, cmd_global_symbol_lines = 62813 };

    CBasicEditor();
    ~CBasicEditor() override;

    void SetInterpreter(Qvm_interpreter* interpreter) { m_pInterpreter = interpreter; }
    Qvm_interpreter* GetInterpreter() const { return m_pInterpreter; }
    void SetEditorKind(int kind) { m_nEditorKind = kind; }
    int GetEditorKind() const { return m_nEditorKind; }
    // Makes the editor's own document workspace under its name, showing line numbers when asked.
    void CreateWorkspace(bool line_numbers);
    // Where the descriptions of the tokens the token list offers are read from.
    void SetTokensInfoPath(const vq_string& path) { m_strTokensInfoPath = path; }
    const vq_string& GetTokensInfoPath() const { return m_strTokensInfoPath; }
    void set_module_name(const vq_string& name) { m_strModuleName = name; }
    const vq_string& get_module_name() const { return m_strModuleName; }

    void set_line_numbers(bool on);
    bool get_line_numbers();
    void toggle_bookmark(int line, int flag);
    void go_to_bookmark(bool forward);
    void toggle_breakpoint(int modifiers);
    // Told after toggle_breakpoint switched a breakpoint (the window that lists them follows).
    std::function<void()> breakpoint_switched;
    // The module a breakpoint set here belongs to: the module the debugger loaded, else the module of the
    // editor's item; 0 when there is none.
    int breakpoint_module() const;
    void clear_module_id() { m_nCallerWord = 0; }
    // Runs the caret line when it is a console command; true when it was one.
    bool run_command_line(CDC* dc);

    // Compiles the text as the module `name` into the namespace. On a syntax error the caret goes to the
    // error's line, which is answered (one-based) with the message; the module is left as it was.
    struct Compile_result {
        bool ok = false;
        int module = 0;
        int line = 0;
        std::string message;
    };
    Compile_result compile_module(kernel::script::Script_namespace& ns, const std::string& name);

    // Console commands run scripts and commit transactions: only for developers. `@N` repeats at most
    // this many times.
    static bool developer_rights;
    static constexpr int max_repeat = 10000;

    Ascii_editor_observer* observer = nullptr;

    // --- browsing and completion
    // Opens, refreshes or closes the browser popup: 0 completion, 1 calls, 2 callers, 3 close, 4 data
    // impact. Completion while typing only runs while the symbol help is on (Ctrl+Space).
    void browse_symbol(CDC* dc, int mode) override;
    // Puts a chosen name in place of the name being typed (or at the caret), as one undo step.
    void insert_completion(const Browse_request& request, const std::string& name);
    // Replaces [start, end) with the text as one undo step; the caret goes after it.
    void replace_range(int start, int end, const vq_string& text, int unused = 0);
    // The symbol at the caret: its start, the caret and its end (text positions).
    bool get_symbol_range_at_caret(int* start, int* caret, int* end);
    // The panel's job while the panel serves this editor (not yet done); null otherwise.
    std::shared_ptr<Browse_job_state> browse_job() const;
    // "Open source" of a routine the browser lists: its module (the machine's number) at a one-based
    // line, through the module opener; the editor's own module without one.
    bool open_routine_source(int module, int line);
    // The kernel type of `self` for completion (the item the script belongs to); may be null.
    const qType* self_type = nullptr;
    // The window the popup belongs to and its caret position is relative to.
    HWND popup_owner = nullptr;
    bool pre_translate_key(CDC* dc, UINT key, UINT repeat, UINT flags, int modifiers) override;
    void on_char(CDC* dc, UINT ch, UINT repeat, UINT flags) override;
    // A click, and a loss of the focus for a reason (not 0), close the popup.
    void place_caret_at_point(CDC* dc, POINT pt, int flags, long spare) override;
    void on_focus_lost(int why) override;

    // The token list (F8): the host's token collection in an open-combo popup beside the caret; the
    // chosen token goes into the script variable "g_sTokenString" and into the text between braces, as
    // one undo step.
    void show_token_list(CDC* dc) override;
    // The popup the token list opens in, which the program installs at start-up; without one F8 shows
    // nothing.
    using Token_popup_factory = std::function<std::unique_ptr<Open_combo_popup>()>;
    static void set_token_popup_factory(Token_popup_factory factory);
    // The popup's size as it is made.
    static constexpr int token_popup_width = 300;
    static constexpr int token_popup_height = 370;

    // The symbol list (Ctrl+Shift+Space): the machine's names, the keywords and the members of
    // "System" that start with the name before the caret, in a popup grid beside it. The chosen name
    // takes the place of the name typed so far, as one undo step; Escape leaves the text as it was.
    void show_symbol_list(CDC* dc);
    Symbol_list_popup* symbol_list() const { return m_pSymbolList.get(); }

    // --- overridden operations
    bool handle_double_click(CDC* dc) override;
    void insert_line_break(CDC* dc, int modifiers) override;
    void insert_tab(CDC* dc, int modifiers) override;
    void insert_apostrophe(CDC* dc, int modifiers) override;
    vq_string get_tooltip_text(int x, int y) override;
    int on_context_command(UINT id) override;
    void on_key_down(CDC* dc, UINT key, UINT repeat, UINT flags) override;

    // Where a message line points: module name and one-based line, as the machine writes its errors
    // ("... [module Name, line 12]") and as the call stack lists frames ("Name:12 Routine").
    static bool find_message_source(const std::string& line, std::string& module, int& number);
    // Asked to open a module at a line for the editor's document (message-source jump, the browser's
    // "open source"); false when nobody opens sources.
    static std::function<bool(CVQSuperDoc* document, const std::string& module, int line)> open_source;

private:
    void block_edit(CDC* dc, char c, bool adding);
    SDocWorkspace* doc_workspace() const;
    std::string run_console_text(const std::string& text, bool& committed);
    // Where a popup beside the caret goes (screen point below the caret line) and the window it
    // belongs to.
    POINT popup_point(HWND owner);
    HWND popup_window() const;
    void hide_symbol_list();
    void browse_failed();
    // The centre's current panel job is done: its panel closes.
    void end_browse_job();
    // The panel's best name in place of the name being typed.
    void insert_best_name();

    // The job of the last request this editor posted.
    std::shared_ptr<Browse_job_state> m_browseJob;
    std::unique_ptr<Symbol_list_popup> m_pSymbolList;
    Qvm_interpreter* m_pInterpreter = nullptr;
    int m_nEditorKind = 1;
    vq_string m_strModuleName;
    vq_string m_strTokensInfoPath;
};
