// Debug hooks of the script machine: breakpoints by module and line with conditions, stepping by frame
// depth, break on error, and the call stack and watch tables filled at each stop.
#pragma once

#include "vqkernel/script_ast.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class basic_exeption;

namespace kernel::script {

class Script_machine;

struct Break_info {
    int module = 0;
    int line = 0;
    int depth = 0; // frames on the machine's stack
    bool on_error = false;
    std::string error_text;
};

class Script_debugger {
public:
    // Commands the viewer answers with.
    enum Command { cmd_over = 1, cmd_go = 2, cmd_into = 3, cmd_out = 4, cmd_f12 = 5, cmd_break = 6 };

    // Called at every stop, on the machine's own thread; the answer says how to go on. Code 6 ends the
    // evaluation with an error.
    std::function<int(Script_machine&, const Break_info&)> viewer;

    // Toggles a breakpoint; answers whether one is set afterwards.
    bool switch_breakpoint(int module, int line, int flags = 0);
    // Sets (or replaces) a breakpoint whose condition, if any, is evaluated as an expression where the
    // machine stands; the break happens when it is true.
    void set_breakpoint(int module, int line, const std::string& condition = {}, bool active = true);
    bool remove_breakpoint(int module, int line);
    void clear_breakpoints() {
        breakpoints_.clear();
        refresh_watching();
    }
    bool has_breakpoint(int module, int line) const { return breakpoints_.count({module, line}) > 0; }

    // The breakpoint table as lists show it, ordered by module and line.
    struct Breakpoint_entry {
        int module = 0;
        int line = 0;
        int flags = 0;
        bool active = true;
        std::string condition;
    };
    int get_breakpoints_no() const { return static_cast<int>(breakpoints_.size()); }
    // False when `index` is outside the table.
    bool get_breakpoint(int index, Breakpoint_entry& out) const;
    // Switches a breakpoint on or off without losing its condition; false when there is none.
    bool set_breakpoint_active(int module, int line, bool active);

    bool break_on_error = false;
    // Stops at the next statement, whatever runs (the pause key).
    void request_break() {
        mode_ = cmd_into;
        refresh_watching();
    }
    // Expressions shown in `_watch11`.
    std::vector<std::string> watch_expressions;

    // True while the machine is stopped in the viewer: idle work must not run scripts then.
    bool is_locked() const { return stopped_; }

    // Machine hooks. A statement costs one test and a store unless the debugger steps (any mode but
    // `go`), has breakpoints or is busy with a stop or a condition; without a viewer it stops nowhere.
    [[gnu::always_inline]] void on_statement(Script_machine& m, const Node* n) {
        if (watching_) [[unlikely]]
            return on_watched_statement(m, n);
        last_error_ = nullptr; // a new statement: the next error is a new one
    }
    void on_error(Script_machine& m, basic_exeption& e);
    // Whether on_statement may stop or evaluate anything (else it only forgets the last error).
    [[gnu::always_inline]] bool watching() const { return watching_; }

private:
    struct Breakpoint {
        int flags = 0;
        bool active = true;
        std::string condition;
        std::shared_ptr<Script_code> code;
    };
    // Busy while the debugger itself evaluates (a stop's watches, a breakpoint's condition): the
    // statements it runs neither stop nor clear the error seen.
    struct Busy_guard {
        Script_debugger& d;
        explicit Busy_guard(Script_debugger& dbg) : d(dbg) {
            d.busy_ = true;
            d.refresh_watching();
        }
        ~Busy_guard() {
            d.busy_ = false;
            d.refresh_watching();
        }
        Busy_guard(const Busy_guard&) = delete;
        Busy_guard& operator=(const Busy_guard&) = delete;
    };
    // Kept true whenever a statement needs more than clearing the error seen.
    void refresh_watching() { watching_ = busy_ || mode_ != cmd_go || !breakpoints_.empty(); }
    void on_watched_statement(Script_machine& m, const Node* n);
    // Stops at the statement when the step under way or a breakpoint asks for it.
    void consider_stop(Script_machine& m, const Node* n);
    void stop(Script_machine& m, const Break_info& info);
    void fill_watches(Script_machine& m);
    bool condition_true(Script_machine& m, Breakpoint& bp);

    std::map<std::pair<int, int>, Breakpoint> breakpoints_;
    int mode_ = cmd_go;
    std::size_t step_depth_ = 0;
    bool busy_ = false;
    bool watching_ = false;
    bool stopped_ = false;
    const void* last_error_ = nullptr;
};

} // namespace kernel::script
