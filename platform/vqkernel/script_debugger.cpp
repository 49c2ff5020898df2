#include "vqkernel/script_debugger.h"

#include "vqkernel/dataset/spreadsheet.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_parser.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace kernel::script {

namespace {

// Wide enough for a module, a line and a routine with its owner.
constexpr int call_stack_column_width = 400;

} // namespace

bool Script_debugger::switch_breakpoint(int module, int line, int flags) {
    auto key = std::make_pair(module, line);
    if (breakpoints_.erase(key)) {
        refresh_watching();
        return false;
    }
    Breakpoint bp;
    bp.flags = flags;
    breakpoints_[key] = std::move(bp);
    refresh_watching();
    return true;
}

void Script_debugger::set_breakpoint(int module, int line, const std::string& condition, bool active) {
    Breakpoint bp;
    bp.active = active;
    bp.condition = condition;
    if (!condition.empty())
        bp.code = parse_script(condition, Parse_mode::expression, module);
    breakpoints_[{module, line}] = std::move(bp);
    refresh_watching();
}

bool Script_debugger::remove_breakpoint(int module, int line) {
    const bool removed = breakpoints_.erase({module, line}) > 0;
    refresh_watching();
    return removed;
}

bool Script_debugger::get_breakpoint(int index, Breakpoint_entry& out) const {
    if (index < 0 || index >= get_breakpoints_no())
        return false;
    auto it = std::next(breakpoints_.begin(), index);
    out.module = it->first.first;
    out.line = it->first.second;
    out.flags = it->second.flags;
    out.active = it->second.active;
    out.condition = it->second.condition;
    return true;
}

bool Script_debugger::set_breakpoint_active(int module, int line, bool active) {
    auto it = breakpoints_.find({module, line});
    if (it == breakpoints_.end())
        return false;
    it->second.active = active;
    return true;
}

bool Script_debugger::condition_true(Script_machine& m, Breakpoint& bp) {
    if (!bp.code)
        return true;
    try {
        return to_bool(m.evaluate_here(*bp.code));
    } catch (const basic_exeption&) {
        return true; // a condition that fails to evaluate stops, so the user sees why
    }
}

void Script_debugger::on_watched_statement(Script_machine& m, const Node* n) {
    if (busy_)
        return;
    last_error_ = nullptr;
    if (mode_ != cmd_go || !breakpoints_.empty())
        consider_stop(m, n);
}

void Script_debugger::consider_stop(Script_machine& m, const Node* n) {
    if (!viewer)
        return;
    const std::size_t depth = m.frames().size();
    bool hit = false;
    switch (mode_) {
    case cmd_into:
        hit = true;
        break;
    case cmd_over:
        hit = depth <= step_depth_;
        break;
    case cmd_out:
        hit = depth < step_depth_;
        break;
    default:
        break;
    }
    if (!hit && !breakpoints_.empty()) {
        auto it = breakpoints_.find({n->module, n->line});
        if (it != breakpoints_.end() && it->second.active) {
            Busy_guard g(*this);
            hit = condition_true(m, it->second);
        }
    }
    if (!hit)
        return;
    Break_info info;
    info.module = n->module;
    info.line = n->line;
    info.depth = static_cast<int>(depth);
    stop(m, info);
}

void Script_debugger::on_error(Script_machine& m, basic_exeption& e) {
    if (!break_on_error || busy_ || !viewer || last_error_ == &e)
        return;
    last_error_ = &e;
    Break_info info;
    info.module = e.module();
    info.line = e.line();
    info.depth = static_cast<int>(m.frames().size());
    info.on_error = true;
    info.error_text = e.what();
    mode_ = cmd_go;
    Busy_guard g(*this);
    fill_watches(m);
    stopped_ = true;
    viewer(m, info);
    stopped_ = false;
}

void Script_debugger::stop(Script_machine& m, const Break_info& info) {
    int cmd = cmd_go;
    {
        Busy_guard g(*this);
        fill_watches(m);
        stopped_ = true;
        try {
            cmd = viewer(m, info);
        } catch (...) {
            stopped_ = false;
            throw;
        }
        stopped_ = false;
    }
    step_depth_ = static_cast<std::size_t>(info.depth);
    switch (cmd) {
    case cmd_over:
    case cmd_into:
    case cmd_out:
        mode_ = cmd;
        break;
    default:
        mode_ = cmd_go;
        break;
    }
    // The viewer may have cleared the breakpoints; the step it answered still stops.
    refresh_watching();
    if (cmd == cmd_break)
        throw basic_exeption(err_debug_stop, "evaluation stopped in the debugger", "", info.module,
                             info.line);
}

void Script_debugger::fill_watches(Script_machine& m) {
    // Innermost call first, as the call-stack window lists them: a sheet of one wide column, a call a
    // row, without headers.
    const auto& frames = m.frames();
    const int calls = static_cast<int>(std::min<std::size_t>(frames.size(), iSpreadsheet::max_extent));
    auto stack = make_ref<iSpreadsheet>(1, calls);
    stack->SetHeadersVisible(false);
    stack->SetColumnWidth(1, call_stack_column_width);
    stack->SetActiveRange(1, 1, 1, calls);
    int call = 0;
    for (auto it = frames.rbegin(); it != frames.rend() && call < calls; ++it, ++call) {
        std::string row = m.ns().module_name(it->module);
        if (row.empty())
            row = "<text>";
        // Appended piece by piece: no temporary strings joined into one another.
        row += ':';
        row += std::to_string(it->line);
        if (it->routine) {
            row += ' ';
            if (!it->routine->owner.empty()) {
                row += it->routine->owner;
                row += "::";
            }
            row += it->routine->name;
        }
        stack->SetCellValue(0, call, variant(vq_string(std::string_view(row))));
    }
    *m.global_slot("_call_stack") = Value::from_object(stack);

    auto autos = make_ref<Name_table>("Auto");
    if (!frames.empty()) {
        const Frame& top = frames.back();
        if (top.local_names)
            for (std::size_t i = 0;
                 i < top.local_names->size() && i < static_cast<std::size_t>(top.local_count); ++i)
                if (!(*top.local_names)[i].empty())
                    autos->set_value((*top.local_names)[i], top.locals[i]);
    }
    *m.global_slot("_watch01") = Value::from_object(autos);

    auto globals = make_ref<Name_table>("Global");
    for (auto& [name, v] : m.defined_globals())
        if (name.rfind("_watch", 0) != 0 && name != "_call_stack")
            globals->set_value(name, v);
    *m.global_slot("_watch02") = Value::from_object(globals);

    auto context = make_ref<Name_table>("Context");
    if (!frames.empty()) {
        context->set_value("self", frames.back().self);
        context->set_value("element", frames.back().element);
    }
    for (const char* name : {"choice", "Target", "UserInput"})
        if (Value* v = m.global_slot(name, false))
            context->set_value(name, *v);
    *m.global_slot("_watch03") = Value::from_object(context);

    auto watches = make_ref<Name_table>("Watch");
    for (const std::string& text : watch_expressions) {
        try {
            auto code = parse_script(text, Parse_mode::expression);
            watches->set_value(text, m.evaluate_here(*code));
        } catch (const basic_exeption& e) {
            watches->set_value(text, Value::from_text(e.what()));
        }
    }
    *m.global_slot("_watch11") = Value::from_object(watches);
}

} // namespace kernel::script
