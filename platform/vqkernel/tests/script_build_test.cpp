#include "kernel_fixture.h"

#include "vqkernel/script_build.h"
#include "vqkernel/script_interpreter.h"

#include <algorithm>
#include <memory>

namespace {

using namespace kernel::script;

std::vector<std::string> names_in(const std::vector<Build_module>& modules,
                                  const std::vector<std::size_t>& order) {
    std::vector<std::string> out;
    out.reserve(order.size());
    for (std::size_t i : order)
        out.push_back(modules[i].name);
    return out;
}

std::vector<std::string> described(const Build_report& report, Build_problem::Kind kind) {
    std::vector<std::string> out;
    for (const Build_problem& p : report.problems)
        if (p.kind == kind)
            out.push_back(p.describe());
    return out;
}

TEST(ScriptBuild, ModulesComeAfterWhatTheyUse) {
    struct Case {
        const char* what;
        std::vector<Build_module> modules;
        std::vector<std::string> order;
    } cases[] = {
        {"a caller listed before the routine it calls",
         {{"Report", "function Show()\n  return Total() * RATE\nend function\n"},
          {"Totals", "function Total()\n  return 2\nend function\n"},
          {"Rates", "const RATE = 3\n"}},
         {"Totals", "Rates", "Report"}},
        {"a method of a type declared later",
         {{"Use", "function Make()\n  return new Box\nend function\n"},
          {"Types", "type Box\n  dim W as Long\nend type\n"}},
         {"Types", "Use"}},
        {"of modules that call each other, the one listed first comes after the other",
         {{"Ping", "function Ping(n)\n  return Pong(n - 1)\nend function\n"},
          {"Pong", "function Pong(n)\n  return Ping(n)\nend function\n"},
          {"Free", "function Free()\n  return 1\nend function\n"}},
         {"Pong", "Ping", "Free"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(names_in(c.modules, dependency_order(c.modules)), c.order) << c.what;
}

TEST(ScriptBuild, ModulesThatCallEachOtherBuildCleanAndRun) {
    auto ns = std::make_shared<Script_namespace>();
    // The constant over another module's constant is listed first.
    const std::vector<Build_module> modules = {
        {"Report",
         "const DOUBLE_RATE = RATE * 2\nfunction Show(n)\n  return Total(n) * DOUBLE_RATE\nend function\n"},
        {"Totals", "function Total(n)\n  return n + 1\nend function\n"},
        {"Rates", "const RATE = 5\n"},
    };
    const Build_report report = build_modules(*ns, modules);
    EXPECT_TRUE(report.ok()) << report.text();
    EXPECT_EQ(report.compiled, 3);
    EXPECT_TRUE(report.problems.empty()) << report.text();
    Script_machine machine(ns);
    Value v;
    ASSERT_TRUE(Qvm_interpreter(machine).Evaluate(v, "Show(1)"));
    EXPECT_EQ(to_long(v), 20);
}

TEST(ScriptBuild, ARenamedRoutineShowsEachCallerWithItsPlace) {
    auto ns = std::make_shared<Script_namespace>();
    std::vector<Build_module> modules = {
        {"Lib", "function Total(n)\n  return n\nend function\n"},
        {"Sheet", "function Row(n)\n  dim x\n  x = Total(n)\n  return Total(x) + Total(1)\nend function\n"},
        {"Chart", "sub Draw()\n  Total(2)\nend sub\n"},
    };
    ASSERT_TRUE(build_modules(*ns, modules).ok());
    modules[0].source = "function Sum(n)\n  return n\nend function\n";
    const Build_report report = build_modules(*ns, modules);
    EXPECT_FALSE(report.ok());
    EXPECT_EQ(described(report, Build_problem::missing_symbol),
              (std::vector<std::string>{"Sheet(3): link error: Total", "Sheet(4): link error: Total",
                                        "Chart(2): link error: Total"}));
    EXPECT_EQ(report.missing_symbols_text(),
              "Total (chiamata da Sheet, riga 3)\nTotal (chiamata da Sheet, riga 4)\n"
              "Total (chiamata da Chart, riga 2)\n");
    // Built only the library: the callers in the modules left alone are still found.
    const Build_report alone = build_modules(*ns, {modules[0]});
    EXPECT_EQ(alone.count(Build_problem::missing_symbol), 3u);
}

TEST(ScriptBuild, NamesACallMayReachAreNotMissing) {
    auto ns = std::make_shared<Script_namespace>();
    const Build_report report =
        build_modules(*ns, {{"Known", "dim g_last\n"
                                      "const LIMIT = 3\n"
                                      "type Box\n  dim W as Long\nend type\n"
                                      "method Box::Grow(n)\nbegin\n  return n\nend method\n"
                                      "function Use(b)\n"
                                      "  g_last = LIMIT\n"
                                      "  for each x in b\n    Grow(1)\n  next\n"
                                      "  return Later()\n"
                                      "end function\n"
                                      "function Later()\n  return 1\nend function\n"}});
    EXPECT_TRUE(report.ok()) << report.text();
}

TEST(ScriptBuild, ASyntaxErrorStopsNoOtherModule) {
    auto ns = std::make_shared<Script_namespace>();
    ASSERT_TRUE(build_modules(*ns, {{"Broken", "function Old()\n  return 1\nend function\n"}}).ok());
    const Build_report report =
        build_modules(*ns, {{"Broken", "function Old()\n  return (1 +\nend function\n"},
                            {"Good", "function Fresh()\n  return Old() + 1\nend function\n"}});
    EXPECT_FALSE(report.ok());
    EXPECT_EQ(report.compiled, 1);
    EXPECT_EQ(report.failed, 1);
    const auto syntax = described(report, Build_problem::syntax);
    ASSERT_FALSE(syntax.empty()) << report.text();
    EXPECT_EQ(syntax[0].rfind("Broken(2", 0), 0u) << syntax[0];
    // The good module runs, over the broken module's earlier version.
    Script_machine machine(ns);
    Value v;
    ASSERT_TRUE(Qvm_interpreter(machine).Evaluate(v, "Fresh()"));
    EXPECT_EQ(to_long(v), 2);
    EXPECT_NE(report.summary().find("1 errori di sintassi"), std::string::npos) << report.summary();
}

class ScriptBuildKernel : public Kernel_fixture {};

TEST_F(ScriptBuildKernel, AFailedInvariantShowsWithItsItem) {
    new_activity("Scavo", 5);
    new_activity("Getto", -2);
    new_activity("Rinterro", -1);
    auto ns = std::make_shared<Script_namespace>();
    Build_report report = build_modules(*ns, {{"Rules", "function Unused()\n  return 0\nend function\n\n"
                                                        "context Activity inv: self.Duration >= 0\n"}});
    Script_machine machine(ns);
    scan_invariants(machine, report, 1);
    EXPECT_TRUE(report.ok()) << "a failed invariant is reported, not a failed build";
    const auto found = described(report, Build_problem::invariant);
    ASSERT_EQ(found.size(), 2u) << report.text();
    EXPECT_NE(found[0].find("Rules(5): invariant: Activity"), std::string::npos) << found[0];
    EXPECT_NE(found[1].find("altri 1 elementi di Activity"), std::string::npos) << found[1];
}

TEST_F(ScriptBuildKernel, BuildStateFollowsTheModules) {
    auto ns = std::make_shared<Script_namespace>();
    Build_state state;
    ns->add_module("Decl", "declare function Later(a)\n");
    EXPECT_TRUE(state.are_missing_symbols_reported(*ns)) << "before a build, the declared routines";
    EXPECT_TRUE(state.is_debug_info_current(*ns));
    state.set_report(build_modules(*ns, {{"Decl", "function Later(a)\n  return a\nend function\n"}}));
    EXPECT_EQ(state.state(), Build_state::built);
    EXPECT_FALSE(state.are_missing_symbols_reported(*ns));
    EXPECT_TRUE(state.is_debug_info_current(*ns));
    // A module changed in the editor after the build: its calls are checked again at once.
    ns->add_module("Edited", "function Other()\n  return Gone(1)\nend function\n");
    EXPECT_FALSE(state.is_debug_info_current(*ns));
    EXPECT_FALSE(state.debug_info_state_report(*ns).empty());
    EXPECT_EQ(state.missing_symbols_report(*ns), "Gone (chiamata da Edited, riga 2)\n");
}

} // namespace
