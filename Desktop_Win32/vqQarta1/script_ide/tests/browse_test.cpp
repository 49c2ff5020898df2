// Cross-reference browsing over the default repository's script modules: who a routine calls and who
// calls it, what it reads and writes, its weight; and completion of the members of kernel types.
#include "script_ide/Browse_info.h"

#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/qarta_archive.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"
#include "vqkernel/script_parser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace kernel::script;
using Names = std::vector<std::string>;

class DefaultRepository : public ::testing::Test {
protected:
    void SetUp() override {
        auto& archive = qarta_archive::instance();
        archive.close_document(nullptr);
        archive.close_repositories();
        qEngine_resources::instance().unload(0, true);
        thread = Qarta_server::instance().allocate_qthread("", 2);
        Qarta_server::set_current_calling_thread(thread);
        const std::string folder = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
        ASSERT_EQ(archive.open_repository(thread, "system.qvr", folder), qarta_archive::result_loaded)
            << archive.last_error();
        ASSERT_EQ(archive.open_repository(thread, "Vorel20.qvr", folder, qarta_archive::repository_default),
                  qarta_archive::result_loaded)
            << archive.last_error();
        std::vector<std::string> errors;
        loaded = load_repository_modules(*ns, &errors);
        EXPECT_TRUE(errors.empty()) << errors.front();
    }
    void TearDown() override {
        qarta_archive::instance().close_repositories();
        qEngine_resources::instance().unload(0, true);
        Qarta_server::set_current_calling_thread(nullptr);
        Qarta_server::instance().free_qthread(thread);
    }

    qThread* thread = nullptr;
    std::shared_ptr<Script_namespace> ns = std::make_shared<Script_namespace>();
    int loaded = 0;
};

TEST_F(DefaultRepository, CallsAndCallersOfItsFunctions) {
    ASSERT_GE(loaded, 1);
    ASSERT_GT(ns->find_module("Planning"), 0);
    Browse_info info(*ns);
    struct Case {
        const char* routine;
        Names calls;
        Names callers;
    } cases[] = {
        {"ActivityDays", {"DaysBetween"}, {"TotalDays"}},
        {"DaysBetween", {}, {"ActivityDays"}},
        {"TotalDays", {"ActivityDays"}, {}},
        {"Report", {"Scaled"}, {}},
        {"Scaled", {}, {"Report"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(info.calls(c.routine), c.calls) << c.routine;
        EXPECT_EQ(info.callers(c.routine), c.callers) << c.routine;
    }
    EXPECT_EQ(info.routine_at(ns->find_module("Planning"), 4), "ActivityDays");
    // The modules run: the machine computes with them.
    Script_machine machine(ns);
    EXPECT_EQ(to_text(machine.run(*parse_script("Report(20)", Parse_mode::expression), Value())), "41");
}

TEST_F(DefaultRepository, DataImpactAndWeights) {
    Browse_info info(*ns);
    const Browse_info::Impact impact = info.data_impact("TotalDays");
    auto find = [](const Browse_info::Impact& in, int kind,
                   const std::string& name) -> const Browse_info::Impact* {
        for (const auto& b : in.below)
            if (b.kind == kind && b.name == name)
                return &b;
        return nullptr;
    };
    EXPECT_NE(find(impact, 1, "Activities"), nullptr) << "reads the project's activities";
    const Browse_info::Impact* call = find(impact, 5, "ActivityDays");
    ASSERT_NE(call, nullptr);
    EXPECT_NE(find(*call, 5, "DaysBetween"), nullptr) << "the callee's own calls below it";
    EXPECT_NE(find(*call, 1, "Start"), nullptr) << "and the data it reads";
    EXPECT_EQ(info.call_depth("TotalDays"), 3);
    EXPECT_EQ(info.call_depth("DaysBetween"), 1);

    struct Case {
        int weight;
        int icon;
    } icons[] = {{0, 132}, {5, 132}, {6, 131}, {10, 131}, {11, 133}, {16, 134}, {21, 135}};
    for (const Case& c : icons)
        EXPECT_EQ(Browse_info::weight_icon(c.weight), c.icon) << c.weight;
}

TEST(DataImpact, RecursionIsListedOnce) {
    Script_namespace ns;
    ns.add_module(
        "R",
        "function Down(n)\n  if n > 0 then\n    return Down(n - 1)\n  end if\n  return 0\nend function\n");
    Browse_info info(ns);
    EXPECT_EQ(info.call_depth("Down"), 2) << "a routine calling itself counts 2";
    const auto impact = info.data_impact("Down");
    ASSERT_FALSE(impact.below.empty());
    for (const auto& b : impact.below)
        EXPECT_TRUE(b.below.empty()) << "the recursion is not expanded again: " << b.name;
}

TEST_F(DefaultRepository, CompletionListsMembersOfKernelTypes) {
    const qType* activity = qEngine_resources::instance().get_qtype("Activity");
    ASSERT_NE(activity, nullptr);
    const Names all = Browse_info::completion(*activity, "");
    for (const char* member : {"Start", "End", "StartLocation", "EndLocation", "Name"})
        EXPECT_NE(std::find(all.begin(), all.end(), member), all.end()) << member;
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
    const Names st = Browse_info::completion(*activity, "sT");
    EXPECT_FALSE(st.empty());
    for (const auto& n : st)
        EXPECT_TRUE(n.rfind("St", 0) == 0 || n.rfind("st", 0) == 0) << n;

    // A path through a collection leads to its element type.
    const qType* project = qEngine_resources::instance().get_qtype("tl_Project");
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(Browse_info::path_type(*project, "Activities"), activity);
    EXPECT_EQ(Browse_info::path_type(*project, "Nosuch"), nullptr);
    EXPECT_EQ(Browse_info::path_type(*project, ""), project);
}

TEST(Completion, PrefixFoldsOnlyAsciiLetters) {
    struct Case {
        const char* element;
        const char* prefix;
        bool match;
    } cases[] = {
        {"StartDate", "start", true}, {"StartDate", "STARTD", true}, {"StartDate", "StartDates", false},
        {"Ärger", "ä", false},        {"x_1", "X_", true},           {"Name", "", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(element_matches_prefix(c.element, c.prefix), c.match) << c.element << " / " << c.prefix;

    Ref<Script_type> type = make_ref<Script_type>("Task");
    type->add_field("Amount", "long");
    type->add_constant("CS_HIDDEN", Value::from_long(2));
    type->add_operation("Delete", "", [](Script_machine&, Script_item&, Args) { return Value(); });
    EXPECT_EQ(Browse_info::completion(*type, "cs"), Names{"CS_HIDDEN"});
    EXPECT_EQ(Browse_info::completion(*type, "d"), Names{"Delete"});
}

} // namespace
