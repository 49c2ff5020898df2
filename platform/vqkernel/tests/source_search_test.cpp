// The search in the script sources: which sources each option takes in, case and whole words, items
// of the project only, and the results as lines that name their module and line.
#include "vqkernel/source_search.h"

#include "vqkernel/script_machine.h"
#include "vqkernel/tests/kernel_fixture.h"

#include <gtest/gtest.h>

namespace {

class SourceSearch : public Kernel_fixture {
protected:
    void SetUp() override {
        Kernel_fixture::SetUp();
        auto& engine = qEngine_resources::instance();
        qType* module = engine.create_type(0x404002C1, "s_Module");
        module->add_property("Name", variant::vt_string);
        module->add_property("Source", variant::vt_string);
        add_module("Local", "function Total(a)\n  return a.Cost\nend function\n", 0);
        add_module(
            "Shared",
            "' total of costs\ncontext Activity inv: self.Cost >= 0\nfunction TotalCost()\nend function\n",
            1);
        ns.add_module(
            "Shared",
            engine.get_qtype("s_Module")->GetQAllItemCollection()->GetAt(1)->getQString("Source").str());
        qType* page = engine.create_type(0x40480004, "PageType");
        page->add_property("Name", variant::vt_string);
        page->add_property("Caption", variant::vt_string);
        qItem* p = engine.create_item(thread, page);
        p->setQString("Name", "Costs");
        p->setQString("Caption", "Total cost");
        activity->SetTypeFlag(qType::flag_user_visible);
        new_activity("Total cost is data, not source", 1);
        thread->commit_transaction();
        for (int i = 0; i < Source_search_tool::option_count; ++i)
            saved[static_cast<std::size_t>(i)] = tool.GetOption(i);
    }
    void TearDown() override {
        for (int i = 0; i < Source_search_tool::option_count; ++i)
            tool.SetOption(i, saved[static_cast<std::size_t>(i)]);
        Kernel_fixture::TearDown();
    }
    void add_module(const char* name, const char* source, int origin) {
        auto& engine = qEngine_resources::instance();
        qItem* m = engine.create_item(thread, engine.get_qtype("s_Module"), 0, origin);
        m->setQString("Name", name);
        m->setQString("Source", source);
    }
    void set(std::initializer_list<int> on) {
        for (int i = 0; i < Source_search_tool::option_count; ++i)
            tool.SetOption(i, 0);
        for (int i : on)
            tool.SetOption(i, 1);
    }
    std::vector<std::string> where(const std::string& text) {
        std::vector<std::string> out;
        for (const auto& hit : tool.FindInFiles(text, &ns))
            out.push_back(hit.source + ":" + std::to_string(hit.line));
        return out;
    }

    kernel::script::Script_namespace ns;
    Source_search_tool tool;
    std::array<std::uint8_t, Source_search_tool::option_count> saved{};
};

TEST_F(SourceSearch, EachOptionTakesInItsSources) {
    using T = Source_search_tool;
    using V = std::vector<std::string>;
    struct Case {
        const char* name;
        std::initializer_list<int> options;
        const char* text;
        V expected;
    } const cases[] = {
        {"modules, any case", {T::opt_basic_modules}, "total", V{"Local:1", "Shared:1", "Shared:3"}},
        {"modules, matching case",
         {T::opt_basic_modules, T::opt_match_case},
         "Total",
         V{"Local:1", "Shared:3"}},
        {"modules, whole words",
         {T::opt_basic_modules, T::opt_whole_word},
         "total",
         V{"Local:1", "Shared:1"}},
        {"the project's own modules only", {T::opt_basic_modules, T::opt_only_local}, "total", V{"Local:1"}},
        {"invariant lines only", {T::opt_type_invariants}, "cost", V{"Shared:2"}},
        {"the types' operations", {T::opt_class_templates}, "self.start", V{"Activity.Shift:1"}},
        {"interface texts, not the project's data",
         {T::opt_user_interface},
         "total cost",
         V{"PageType \"Costs\".Caption:1"}},
        {"nothing chosen finds nothing", {}, "total", V{}},
        {"an empty text finds nothing", {T::opt_basic_modules}, "", V{}},
    };
    for (const Case& c : cases) {
        set(c.options);
        EXPECT_EQ(where(c.text), c.expected) << c.name;
    }
}

TEST_F(SourceSearch, TheResultsNameModuleAndLineAndTheTextIsKeptForTheNextTool) {
    set({Source_search_tool::opt_basic_modules, Source_search_tool::opt_match_case});
    tool.FindInFiles("a.Cost", &ns);
    EXPECT_EQ(tool.results_text(),
              "Searching for 'a.Cost'...\nLocal:2  return a.Cost\n1 occurrence found.\n");
    EXPECT_EQ(Source_search_tool().GetLastSearchStr(), "a.Cost");
    EXPECT_EQ(Source_search_tool().GetOption(Source_search_tool::opt_match_case), 1);
    EXPECT_FALSE(Source_search_tool::line_matches("a.Cost", "a.Cost and more", true, false))
        << "longer than the line";
}

} // namespace
