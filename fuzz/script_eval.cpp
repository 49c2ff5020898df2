// The script evaluator: the input is compiled as a module and its statements run on a machine of their
// own, under a budget of statements and time (stepping through the debugger hook), so a script that
// loops is stopped rather than reported as a hang. Script errors are answers; anything else escaping
// is a fault.
#include "fuzz_support.h"
#include "script_input.h"

#include "vqkernel/script_debugger.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_machine.h"

#include <chrono>

using namespace kernel::script;

namespace {

constexpr int max_statements = 20000;
constexpr auto max_time = std::chrono::milliseconds(500);

bool runs_a_statement(const Node* n) {
    if (n == nullptr)
        return false;
    if (n->kind != Nk::seq)
        return true;
    for (const Node* k : n->kids)
        if (runs_a_statement(k))
            return true;
    return false;
}

// A counted loop whose body runs no statement never reaches the hook that keeps the budget.
bool has_silent_loop(const Node* n, int depth = 0) {
    if (n == nullptr || depth > 10000)
        return false;
    if (n->kind == Nk::for_ && !n->kids.empty() && !runs_a_statement(n->kids.back()))
        return true;
    for (const Node* k : n->kids)
        if (has_silent_loop(k, depth + 1))
            return true;
    return false;
}

bool has_silent_loop(const Script_code& code) {
    if (has_silent_loop(code.root))
        return true;
    for (const auto& r : code.routines)
        if (has_silent_loop(r->body))
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (!fuzz::script_input_ok(text))
        return 0;
    auto ns = std::make_shared<Script_namespace>();
    int module = 0;
    try {
        module = ns->add_module("fuzz", text);
    } catch (const basic_exeption&) {
        return 0;
    }
    const auto code = ns->module_code(module);
    if (!code || has_silent_loop(*code))
        return 0;

    Script_machine machine(ns);
    machine.text_limit = std::size_t{1} << 20;
    Script_debugger budget;
    int statements = 0;
    const auto start = std::chrono::steady_clock::now();
    budget.viewer = [&](Script_machine&, const Break_info&) {
        if (++statements > max_statements || std::chrono::steady_clock::now() - start > max_time)
            return static_cast<int>(Script_debugger::cmd_break);
        return static_cast<int>(Script_debugger::cmd_into);
    };
    budget.request_break();
    machine.debugger = &budget;
    try {
        machine.run(*code, Value());
    } catch (const basic_exeption&) {
    }
    if (machine.depth() != 0 || !machine.frames().empty())
        fuzz::fail("the machine did not unwind after the run");
    return 0;
}
