// What no script text may do to the program: exhaust the stack, the heap or the range of a number, or
// leave the parser pointing at freed memory. Each case ends in a script error or a right answer.
#include "script_test_model.h"

#include "vqcore/vq_date.h"
#include "vqkernel/script_parser.h"
#include "vqkernel/script_symbols.h"

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <new>
#include <string>
#include <thread>

namespace {

using namespace script_test;

constexpr Parse_mode E = Parse_mode::expression;
constexpr Parse_mode S = Parse_mode::statements;

std::string repeat(const std::string& s, int n) {
    std::string out;
    out.reserve(s.size() * static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// Runs a text and answers "value" or "error N".
std::string outcome(Model& m, const std::string& text, Parse_mode mode, const Value& self = Value()) {
    try {
        return show(m.run(text, mode, self));
    } catch (const basic_exeption& e) {
        return "error " + std::to_string(e.code());
    }
}

const std::string syntax_error = "error " + std::to_string(err_syntax);
const std::string too_deep = "error " + std::to_string(err_recursion);
const std::string range_error = "error " + std::to_string(err_range);
const std::string index_error = "error " + std::to_string(err_index);
const std::string memory_error = "error " + std::to_string(err_out_of_memory);

struct Deep {
    const char* name;
    std::function<std::string()> text;
    Parse_mode mode;
    std::string expected;
};

TEST(ScriptLimits, DeepTextsEndInAnErrorOrAValueNeverACrash) {
    const Deep cases[] = {
        {"12,000 nested parentheses", [] { return repeat("(", 12000) + "1" + repeat(")", 12000); }, E,
         syntax_error},
        {"16,000 nested ifs",
         [] { return repeat("if 1 then\n", 16000) + "x = 1\n" + repeat("end if\n", 16000); }, S,
         syntax_error},
        {"87,000 minus signs", [] { return repeat("-", 87000) + "1"; }, E, syntax_error},
        {"50,000 nots", [] { return repeat("not ", 50000) + "1"; }, E, syntax_error},
        {"nested if expressions", [] { return repeat("if 1 then ", 5000) + "1" + repeat(" end if", 5000); },
         E, syntax_error},
        {"a call nested in its own arguments",
         [] { return repeat("Twice(", 5000) + "1" + repeat(")", 5000); }, E, syntax_error},
        {"150 parentheses are still a value", [] { return repeat("(", 150) + "7" + repeat(")", 150); }, E,
         "3:7"},
        {"47,000 terms of +", [] { return "0" + repeat(" + 1", 47000); }, E, "3:47000"},
        {"47,000 terms of - and +", [] { return "0" + repeat(" - 1 + 2", 23500); }, E, "3:23500"},
        {"47,000 terms of &", [] { return "\"\"" + repeat(" & \"ab\"", 47000) + " = \"\""; }, E, "9:False"},
        {"47,000 terms of or", [] { return "0" + repeat(" or 0", 47000) + " or 1"; }, E, "9:True"},
        {"47,000 terms of and", [] { return "1" + repeat(" and 1", 47000); }, E, "9:True"},
        {"47,000 comparisons", [] { return "1" + repeat(" = 1", 47000); }, E, "9:True"},
        {"a chain of 200,000 members", [] { return "self" + repeat(".Parent", 200000); }, E, too_deep},
        {"200,000 calls of a call", [] { return "Twice" + repeat("(1)", 200000); }, E, too_deep},
    };
    for (const auto& c : cases) {
        Model m;
        m.ns->add_module("G", "function Twice(n)\n  return n * 2\nend function\n");
        auto self = m.add_task("A", 1);
        EXPECT_EQ(outcome(m, c.text(), c.mode, Value::from_object(self.get())), c.expected) << c.name;
    }
}

TEST(ScriptLimits, ConcatenationChainsKeepEveryPiece) {
    Model m;
    const Value v = m.run("\"<\"" + repeat(" & \"ab\"", 47000) + " & 1 + 2 & \">\"", E);
    ASSERT_EQ(v.type(), Vt::text);
    EXPECT_EQ(v.raw_text().size(), 2u + 2u * 47000u + 1u);
    EXPECT_EQ(v.raw_text().substr(v.raw_text().size() - 4), "ab3>");
}

TEST(ScriptLimits, RecursionWithoutEndIsAScriptError) {
    Model m;
    m.ns->add_module("R", "function Down(n)\n  Down = Down(n + 1)\nend function\n"
                          "method Task::Deeper(n)\nbegin\n  return self.Deeper(n + 1)\nend method\n"
                          "function Nested(n)\n  return (((Nested(n + 1))))\nend function\n");
    auto self = m.add_task("A", 1);
    for (const char* text : {"Down(1)", "self.Deeper(1)", "Nested(1)"})
        EXPECT_EQ(outcome(m, text, E, Value::from_object(self.get())), too_deep) << text;
    EXPECT_EQ(outcome(m, "Twice(2)", E), "error " + std::to_string(err_unknown_name))
        << "the machine is usable after the error";
    EXPECT_EQ(show(m.run("1 + 1", E)), "3:2");
}

// Loops that never end, however they are written, stop within a second of an interrupt asked from
// another thread, or of the time limit; the machine then runs the next script.
TEST(ScriptLimits, AnInterruptOrTheTimeLimitStopsEndlessLoops) {
    const std::string interrupted = "error " + std::to_string(err_interrupted);
    struct Case {
        const char* name;
        const char* text;
    } loops[] = {
        {"while true: wend", "while true\nwend"},
        {"a loop with a body", "x = 0\nwhile true\n  x = x + 1\nwend"},
        {"do loop", "do\nloop"},
        {"a for that moves its counter back", "for i = 1 to 2\n  i = 0\nnext"},
        {"recursion in a loop", "while true\n  y = Twice(1)\nwend"},
        // Calls that nest without a loop, each of nothing but an assignment.
        {"calls that fan out", "Fan(60)"},
    };
    for (const bool by_time : {false, true}) {
        for (const Case& c : loops) {
            SCOPED_TRACE(std::string(c.name) + (by_time ? " (time limit)" : " (interrupt)"));
            Model m;
            m.ns->add_module("G",
                             "function Twice(n)\n  return n * 2\nend function\n"
                             "function Fan(n)\n  z = if n = 0 then 0 else Fan(n - 1) + Fan(n - 1) end if\n"
                             "end function\n");
            set_script_time_limit(by_time ? 300 : 0);
            std::atomic<bool> done{false};
            std::thread asker;
            if (!by_time)
                asker = std::thread([&] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(200));
                    request_script_interrupt();
                    done = true;
                });
            const auto started = std::chrono::steady_clock::now();
            const std::string result = outcome(m, c.text, S);
            const auto took = std::chrono::steady_clock::now() - started;
            if (asker.joinable())
                asker.join();
            set_script_time_limit(0);
            EXPECT_EQ(result, interrupted);
            EXPECT_LT(took, std::chrono::milliseconds(1200));
            EXPECT_EQ(show(m.run("1 + 1", E)), "3:2") << "the machine is usable after the interrupt";
        }
    }
    // An interrupt asked while nothing runs is not for the next script.
    request_script_interrupt();
    Model m;
    EXPECT_EQ(show(m.run("x = 0\nfor i = 1 to 100000\n  x = x + 1\nnext\nx", S)), "3:100000");
}

// Runs `f` on a thread with a small stack: limits must hold there too, not only on the main thread.
void on_small_stack(std::size_t bytes, const std::function<void()>& f) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, bytes);
    pthread_t t;
    auto* fn = new std::function<void()>(f);
    ASSERT_EQ(pthread_create(
                  &t, &attr,
                  [](void* p) -> void* {
                      auto* g = static_cast<std::function<void()>*>(p);
                      (*g)();
                      delete g;
                      return nullptr;
                  },
                  fn),
              0);
    pthread_attr_destroy(&attr);
    pthread_join(t, nullptr);
}

TEST(ScriptLimits, SmallThreadStacksStopScriptsBeforeTheyOverflow) {
    std::string parens, calls;
    on_small_stack(256 * 1024, [&] {
        Model m;
        m.ns->add_module("R", "function Down(n)\n  Down = Down(n + 1)\nend function\n");
        parens = outcome(m, repeat("(", 190) + "1" + repeat(")", 190), E);
        calls = outcome(m, "Down(1)", E);
    });
    EXPECT_TRUE(parens == "3:1" || parens == syntax_error) << parens;
    EXPECT_EQ(calls, too_deep);
}

TEST(ScriptLimits, TheSymbolIndexWalksDeepTreesWithoutRecursion) {
    Model m;
    m.ns->add_module("Flat", "function Sum()\n  Sum = 0" + repeat(" + Twice(1)", 47000) +
                                 "\nend function\nfunction Twice(n)\n  return n * 2\nend function\n");
    Symbol_index index(*m.ns);
    EXPECT_EQ(index.calls("Sum"), std::vector<std::string>{"Twice"});
    EXPECT_EQ(index.uses("Sum").size(), 47000u) << "every call";
}

TEST(ScriptLimits, DeeplyNestedListsAreFreedWithoutRecursion) {
    Model m;
    auto self = m.add_task("A", 1);
    self->set_member(m.machine, member_name("Orders"), Value::from_object(m.list_of({})));
    EXPECT_EQ(show(m.run("x = nothing\nfor i = 1 to 300000\n  l = self.Orders.select(false)\n  l.Add(x)\n"
                         "  x = l\nnext\nl = nothing\nx = nothing\n1",
                         S, Value::from_object(self.get()))),
              "3:1");
}

TEST(ScriptLimits, AThreadsMachineFreesNestedGlobalsAtThreadExit) {
    // The thread frees a nested value first (so the freeing has run on it), then leaves nested tables in
    // its own machine's globals, which go with the thread's storage when it ends.
    std::thread worker([] {
        Script_machine& m = Script_machine::current();
        auto inner = make_ref<Name_table>("Inner");
        inner->set_value("n", Value::from_long(1));
        auto outer = make_ref<Name_table>("Outer");
        outer->set_value("inner", Value::from_object(inner));
        {
            auto gone = make_ref<Name_table>("Gone");
            gone->set_value("inner", Value::from_object(make_ref<Name_table>("GoneInner")));
        }
        *m.global_slot("_kept") = Value::from_object(outer);
    });
    worker.join();
    SUCCEED() << "the thread ended; the sanitizer run checks the memory it freed";
}

TEST(ScriptLimits, TolerantParsingRecoversFromErrorsInsideContracts) {
    // The contract's scope must not outlive it: the module after it resolves names in the module's.
    const char* text = "context Box::Grow(n)\n  pre: n >\n  post: (\ndim g\nfunction F(a)\n  dim q\n  q = a\n"
                       "end function\ng = F(1)\n";
    auto code = parse_script(text, Parse_mode::module, 1, true);
    ASSERT_GE(code->errors.size(), 1u);
    EXPECT_EQ(code->errors[0].line, 2);
    ASSERT_EQ(code->routines.size(), 1u);
    EXPECT_EQ(code->routines[0]->local_count, 3) << "result, a and q";
    const Node* dim = nullptr;
    for (const Node* k : code->root->kids)
        if (k->kind == Nk::dim)
            dim = k;
    ASSERT_NE(dim, nullptr);
    EXPECT_EQ(dim->slot, -1) << "a module's dim is a global";
}

TEST(ScriptLimits, RunningOutOfMemoryIsAScriptError) {
    Model m;
    m.machine.text_limit = 1 << 20;
    const char* doubling = "x = \"ab\"\nfor i = 1 to 60\n  x = x & x\nnext\n";
    const char* adding = "x = \"ab\"\nfor i = 1 to 60\n  x = x + x\nnext\n";
    for (const char* text : {doubling, adding}) {
        try {
            m.run(text, S);
            ADD_FAILURE() << text;
        } catch (const basic_exeption& e) {
            EXPECT_EQ(e.code(), err_out_of_memory) << text;
            EXPECT_EQ(e.line(), 3) << text;
        }
    }

    // Host code the script calls may run out of memory itself.
    m.ns->system().set_function("Hungry", [](Script_machine&, Args) -> Value { throw std::bad_alloc(); });
    Qvm_interpreter interpreter(m.machine);
    Value result;
    EXPECT_FALSE(interpreter.Evaluate(result, "x = 1\nHungry()", 0, VM_EXECUTE));
    ASSERT_NE(interpreter.GetLastError(), nullptr);
    EXPECT_EQ(interpreter.GetLastError()->code(), err_out_of_memory);
    EXPECT_EQ(interpreter.GetLastError()->line(), 2);
    Qarta_vm_commander commander(m.machine);
    try {
        commander.execute_ui(result, "Hungry()", Value());
        ADD_FAILURE() << "no error";
    } catch (const basic_exeption& e) {
        EXPECT_EQ(e.code(), err_out_of_memory);
    }
    EXPECT_TRUE(interpreter.IsEvalStackEmpty());
}

TEST(ScriptLimits, IndexesOutOfRangeNeverWrap) {
    struct Case {
        const char* text;
        Parse_mode mode;
        std::string expected;
    } cases[] = {
        {"a(4294967297)", E, index_error},
        {"a(4294967296 + 2)", E, index_error},
        {"a(-4294967295)", E, index_error},
        {"a(1e300)", E, index_error},
        {"a(\"4294967297\")", E, index_error},
        {"a(0)", E, index_error},
        {"a(2)", E, "3:20"},
        {"a(2.9)", E, "3:20"},
        {"a(\"3\")", E, "3:30"},
        {"a(4294967297) = 5", S, index_error},
        {"a(3) = 5\na(3)", S, "3:5"},
    };
    for (const auto& c : cases) {
        Model m;
        auto arr = make_ref<Script_list>("Array");
        for (int v : {10, 20, 30})
            arr->push_back(Value::from_long(v));
        *m.machine.global_slot("a") = Value::from_object(arr);
        EXPECT_EQ(outcome(m, c.text, c.mode), c.expected) << c.text;
    }
}

TEST(ScriptLimits, KeywordsCannotNameWhatScriptsCallBare) {
    struct Case {
        const char* source;
        int error_line; // 0 when it compiles
    } cases[] = {
        {"function Loop(n)\n  return n\nend function\n", 1},
        {"sub Next()\nend sub\n", 1},
        {"function F(loop)\n  return 1\nend function\n", 1},
        {"function F()\n  dim wend\nend function\n", 2},
        {"const then = 1\n", 1},
        {"function F()\n  for each in in a\n  next\nend function\n", 2},
        {"function Repeat(n)\n  return n\nend function\n", 0},
        {"method Task::Next()\nbegin\n  return 4\nend method\n", 0}, // called as self.Next()
    };
    for (const auto& c : cases) {
        Model m;
        try {
            m.ns->add_module("K", c.source);
            EXPECT_EQ(c.error_line, 0) << c.source;
        } catch (const basic_exeption& e) {
            EXPECT_EQ(e.code(), err_syntax);
            EXPECT_EQ(e.line(), c.error_line) << e.what();
            EXPECT_EQ(e.module(), 1) << e.what();
        }
    }
    Model m;
    m.ns->add_module("K", "method Task::Next()\nbegin\n  return 4\nend method\n");
    auto self = m.add_task("A", 1);
    EXPECT_EQ(show(m.run("self.Next() + self.Next", E, Value::from_object(self.get()))), "3:8");
}

// The user's date format for the test's length; put back after it.
struct Date_format {
    vq_string saved = vq_date::GetFormatString(9);
    int saved_index = vq_date::GetCurrentFormatIndex();
    explicit Date_format(const char* f) { vq_date::SetCurrentFormat(f, 9); }
    ~Date_format() {
        vq_date::SetCurrentFormat(saved.c_str(), 9);
        vq_date::SetCurrentFormat(saved_index);
    }
};

TEST(ScriptDates, ArithmeticIsWideAndChecked) {
    Date_format format("dd.MM.yyyy HH:mm");
    struct Case {
        const char* text;
        std::string expected;
    } cases[] = {
        {"#2024-01-31# + 2147483647", "15:23.02.6107 02:07"},
        {"#2024-01-31# - 2147483647", range_error},
        {"2147483647 + #2024-01-31#", "15:23.02.6107 02:07"},
        {"#2024-01-31# + 1e300", range_error},
        {"#2024-01-31# - -1e18", range_error},
        {"#9999-12-31 23:59# + 1", range_error},
        {"#0001-01-01# - 1", range_error},
        {"#0001-01-01# + 0", "15:01.01.0001 00:00"},
        {"#9999-12-31# > #2024-01-01#", "9:True"},
        {"#1899-12-31# < #1900-01-01#", "9:True"},
        {"#9999-12-31# - #0001-01-01#", "14:5258963520"},
        {"#2024-01-02# - #2024-01-01#", "3:1440"},
        {"#2024-01-31 12:30# + 30", "15:31.01.2024 13:00"},
        {"#2024-02-29#", "15:29.02.2024 00:00"},
        {"\"Due \" & #2024-01-31#", "13:Due 31.01.2024 00:00"},
        {"\"Due \" & #9999-12-31 23:59#", "13:Due 31.12.9999 23:59"},
    };
    for (const auto& c : cases) {
        Model m;
        EXPECT_EQ(outcome(m, c.text, E), c.expected) << c.text;
    }
}

TEST(ScriptDates, ImpossibleDateLiteralsAreRefused) {
    for (const char* text : {"#2024-02-30#", "#2023-02-29#", "#2024-13-01#", "#2024-00-10#", "#2024-01-00#",
                             "#2024-01-01 24:00#", "#2024-01-01 12:60#", "#0000-01-01#",
                             "#99999999999999999999-01-01#", "#2024-01-01-01#", "#2024-1234-01#"}) {
        Model m;
        EXPECT_EQ(outcome(m, text, E), syntax_error) << text;
    }
}

TEST(ScriptDates, CountFromTheKernelsOrigin) {
    // A literal and the kernel's date of the same day are one value, so scripts and items agree.
    Model m;
    const Value v = m.run("#2024-01-31 08:15#", E);
    ASSERT_EQ(v.type(), Vt::date);
    EXPECT_EQ(v.raw_minutes(), vq_date(2024, 1, 31, 8, 15).GetData());
    EXPECT_EQ(to_text(Value::from_date(vq_date(2024, 1, 31).GetData())),
              vq_date(2024, 1, 31).GetFormattedDate().str());
    EXPECT_EQ(to_text(Value::from_date(vq_date::GetNullDate())), "") << "the null date shows as no text";
}

TEST(ScriptCompileCache, HoldsABoundedAmountOfMemory) {
    Model m;
    const std::string big = "x = 0" + repeat(" + 1", 100000);
    const std::size_t before = compile_cache_bytes();
    compile_cached(*m.ns, big, S);
    EXPECT_EQ(compile_cache_bytes(), before) << "a long text is compiled for its run only";
    for (int i = 0; i < 2000; ++i)
        compile_cached(*m.ns, "y = " + std::to_string(i) + repeat(" + 1", 400), S);
    EXPECT_LE(compile_cache_bytes(), std::size_t{32} << 20);
    EXPECT_GT(compile_cache_bytes(), 0u);
}

} // namespace

namespace kernel::script {
class Script_machine_frame_probe {
public:
    static void pop(Script_machine& machine) { machine.pop_frame(); }
};
} // namespace kernel::script

namespace {

TEST(ScriptLimits, AFramePoppedThatWasNeverPushedStopsTheCheckingBuild) {
#ifdef NDEBUG
    GTEST_SKIP() << "assertions are compiled away";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            Script_machine machine;
            kernel::script::Script_machine_frame_probe::pop(machine);
        },
        "a frame popped that was never pushed");
#endif
}

} // namespace
