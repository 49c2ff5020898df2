// A script module of the loaded repositories (or of the project) in a window of its own: the module's
// source in the script editor, F9 breakpoints that the document's debugger stops at, Ctrl+S, which
// writes the text into the module item, compiles it into the machine and saves the repository file the
// module came from, and F5, which runs the routine the caret stands in.
#pragma once

#include "script_ide/CDebuggerWnd.h"

#include "vqkernel/script_value.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CVQSuperDoc;
class Qvm_interpreter;
class qItem;

namespace kernel::script {
class Script_debugger;
}

class Script_module_window {
public:
    // On the document's interpreter; `hooks` are the debugger's, whose breakpoints the gutter shows.
    Script_module_window(Qvm_interpreter& interpreter, kernel::script::Script_debugger* hooks);
    ~Script_module_window();
    Script_module_window(const Script_module_window&) = delete;
    Script_module_window& operator=(const Script_module_window&) = delete;

    // Shows the module item's source (its "Name" and "Source"); the window is made on first use and
    // brought to the front. False when the item is not a module or the window cannot be made.
    bool open(qItem* module, HWND owner);
    // Puts the caret on a one-based line and gives the editor the focus.
    void go_to_line(int line);

    HWND hwnd() const noexcept { return m_hWnd; }
    bool is_window() const;
    Script_source_view& source() { return m_source; }
    const std::string& module_name() const noexcept { return m_strName; }
    // The text differs from what was opened or last saved.
    bool is_modified() const;
    // "Modulo Name", with " *" while there are changes not saved.
    std::string title() const;

    struct Save_result {
        bool saved = false;    // the text is in the module item
        bool compiled = false; // the machine runs the new text
        bool stored = false;   // the file that holds the module was written
        int line = 0;          // the line of a syntax error (one-based)
        std::string message;   // why compiling or storing failed
    };
    // Ctrl+S. The text is kept even when it does not compile: the error is shown at its line and the
    // machine keeps running the module as it was.
    Save_result save();
    const Save_result& last_save() const noexcept { return m_lastSave; }
    // Told of every save and run, for the build output: the module, whether it went well, the line of
    // an error (0 for none) and the text to report.
    std::function<void(const std::string& module, bool ok, int line, const std::string& text)> report;
    // The object a routine run with F5 works on as `self` (the project); null when not given.
    std::function<kernel::script::Value()> run_self;

    struct Run_result {
        bool ran = false;    // a routine was found and called
        bool ok = false;     // it ended without an error
        std::string routine; // the routine's name
        int line = 0;        // the line of an error (one-based)
        std::string message; // its value, or why it did not run
    };
    // F5: saves and compiles the text when it changed, then calls the routine (sub or function without
    // parameters, outside any type) whose lines hold the caret.
    Run_result run_routine_at_caret();
    // The routine of the module whose lines hold the one-based line; empty when none does.
    std::string routine_at_line(int line) const;
    // True for a module window (or a window inside one): it takes its own keys before the main window's.
    static bool is_module_window(HWND hwnd);

    // Asked when the window closes with changes: IDYES saves first, IDNO drops them, IDCANCEL keeps the
    // window open. By default a message box.
    std::function<int(const std::string& text)> ask;
    // Asks about unsaved changes and destroys the window; false when the user kept it open.
    bool close();

    static constexpr const char* window_class = "VQScriptModuleWnd";

private:
    static LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    LRESULT handle(UINT msg, WPARAM wp, LPARAM lp);
    bool create(HWND owner);
    void layout();
    void refresh_title();
    void show_status(const std::string& text);
    void keep_keyboard();

    Qvm_interpreter& m_interpreter;
    HWND m_hWnd = nullptr;
    HWND m_hStatus = nullptr;
    Script_source_view m_source;
    std::string m_strName;
    std::string m_strSaved;
    Save_result m_lastSave;
};

// The module windows of one document: one window per module.
class Script_module_windows {
public:
    Script_module_windows(Qvm_interpreter& interpreter, kernel::script::Script_debugger* hooks)
        : m_interpreter(interpreter), m_pHooks(hooks) {}
    ~Script_module_windows();

    // The names of the modules the loaded repositories and the project hold, sorted.
    static std::vector<std::string> module_names();
    // Opens the module of that name (at a one-based line when above 0); null when there is none.
    Script_module_window* open(const std::string& name, int line = 0, HWND owner = nullptr);
    Script_module_window* find(const std::string& name) const;
    // Asks about each window's unsaved changes and closes them; false when the user kept one open.
    bool close_all();
    std::size_t count() const noexcept { return m_windows.size(); }

private:
    Qvm_interpreter& m_interpreter;
    kernel::script::Script_debugger* m_pHooks;
    std::vector<std::unique_ptr<Script_module_window>> m_windows;

public:
    // Given to every window this set opens (see Script_module_window::report).
    std::function<void(const std::string& module, bool ok, int line, const std::string& text)> report;
    std::function<kernel::script::Value()> run_self;
    // The document whose edit workspace the windows' editors share (undo and redo).
    CVQSuperDoc* document = nullptr;
};
