// The Gantt pointer's right button: the tool of the shape under the press runs with the right button
// and its answer decides; a press that no tool takes selects the shape and tries again, and a press on
// nothing clears the selection.
#include "knobs_gantt_tools/Gantt_pointer_tool.h"

#include "knobs_gantt_tools/Gantt_description_tools.h"
#include "knobs_gantt_tools/Gantt_link_tool.h"
#include "knobs_gantt_tools/Gantt_tools.h"

#include "figura/CDrawArea.h"
#include "figura/CGraphicsManager.h"
#include "figura/CShape.h"
#include "figura/draw_areas.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Answers its right press as told and remembers what it was given.
class Right_tool : public CTool {
public:
    Right_tool() : CTool(70001) {}
    int OnRButtonDown(int x, int y, int convert) override {
        ++presses;
        at = POINT{x, y};
        converted = convert;
        shape = GetContext().shape;
        tracker = GetContext().tracker;
        return answer;
    }
    int RunMessageLoop() override {
        ++loops;
        return 0;
    }
    int answer = 1;
    int presses = 0, loops = 0, converted = -1;
    POINT at{0, 0};
    CShape* shape = nullptr;
    CTracker* tracker = nullptr;
};

// A bar whose body names the tool (code 1, or the code given) once it is selected, when told so.
class Bar : public CRectShape {
public:
    using CRectShape::CRectShape;
    long HitTest(int x, int y, long kind, long precision, HitTestInfo* info, CDrawArea* area) override {
        const long code = CRectShape::HitTest(x, y, kind, precision, info, area);
        if (code && info && (!needs_selection || (area && area->IsSelected(this)))) {
            info->code = hit_code;
            info->tool = tool;
            info->tracker = &own_tracker;
        }
        return code;
    }
    Right_tool* tool = nullptr;
    CTracker own_tracker;
    long hit_code = 1;
    bool needs_selection = false;
};

// A manager that chooses its shapes' tools itself, when told to.
class Choosing_manager : public CShapeManager, public Tool_choosing_manager {
public:
    bool ChoosesTools() const noexcept override { return choose; }
    CTool* ChooseTool(CTool*, CDrawArea*) override { return chosen; }
    bool choose = false;
    CTool* chosen = nullptr;
};

class Gantt_pointer_right : public ::testing::Test {
protected:
    void SetUp() override {
        area.SetShapeManager(&manager, true);
        area.SetPhysicalRect(RECT{0, 0, 200, 100}, false);
        auto owned = std::make_unique<Bar>(&manager);
        owned->SetRect(RECT{20, 20, 60, 40});
        owned->tool = &tool;
        bar = static_cast<Bar*>(manager.AddShape(std::move(owned)));
        pointer.InitContext(SToolInitInfo{nullptr, &area, nullptr, nullptr, nullptr});
    }
    Choosing_manager manager;
    CWinArea area;
    Bar* bar = nullptr;
    Right_tool tool;
    Gantt_pointer_tool pointer;
};

TEST_F(Gantt_pointer_right, TheBarsToolRunsWithTheRightButtonAndItsAnswerDecides) {
    struct Case {
        int tool_answer;
        int result;
        int loops; // the tool's own loop ran
    } cases[] = {{0, 0, 1}, {1, 1, 0}, {2, 0, 0}};
    for (const Case& k : cases) {
        tool.answer = k.tool_answer;
        tool.presses = tool.loops = 0;
        EXPECT_EQ(pointer.OnRButtonDown(30, 30, 0), k.result) << k.tool_answer;
        EXPECT_EQ(tool.presses, 1) << k.tool_answer;
        EXPECT_EQ(tool.loops, k.loops) << k.tool_answer;
        EXPECT_EQ(tool.shape, bar);
        EXPECT_EQ(tool.tracker, &bar->own_tracker);
        EXPECT_EQ(tool.at.x, 30);
        EXPECT_EQ(tool.converted, 0) << "the point goes on converted";
        EXPECT_TRUE(area.IsFocused());
    }
}

TEST_F(Gantt_pointer_right, AManagerThatChoosesToolsRunsItsChoice) {
    Right_tool chosen;
    manager.chosen = &chosen;
    EXPECT_EQ(pointer.TryRightButtonTool(30, 30, &area, false), 1);
    EXPECT_EQ(tool.presses, 1) << "the manager does not ask to choose";
    manager.choose = true;
    EXPECT_EQ(pointer.TryRightButtonTool(30, 30, &area, false), 1);
    EXPECT_EQ(chosen.presses, 1);
    EXPECT_EQ(tool.presses, 1);
    EXPECT_EQ(chosen.shape, bar);
}

TEST_F(Gantt_pointer_right, APlainTryPassesOverToolsAndPartsThatAreNotForIt) {
    EXPECT_EQ(pointer.TryRightButtonTool(30, 30, &area, true), 1);
    tool.SetToolFlags(tool.GetToolFlags() | Gantt_pointer_tool::flag_not_plain);
    EXPECT_EQ(pointer.TryRightButtonTool(30, 30, &area, true), 2);
    EXPECT_EQ(pointer.TryRightButtonTool(30, 30, &area, false), 1) << "not plain: any tool";
    tool.SetToolFlags(1);
    bar->hit_code = Gantt_pointer_tool::hit_not_plain;
    EXPECT_EQ(pointer.TryRightButtonTool(30, 30, &area, true), 2);
    EXPECT_EQ(pointer.TryRightButtonTool(150, 80, &area, false), 2) << "nothing there";
    EXPECT_EQ(pointer.TryRightButtonTool(30, 30, nullptr, false), 2);
    tool.answer = 7;
    EXPECT_EQ(pointer.TryRightButtonTool(30, 30, &area, false), 2) << "an answer it does not know";
}

TEST_F(Gantt_pointer_right, APressTheToolsDoNotTakeSelectsTheShapeOrClearsTheSelection) {
    bar->needs_selection = true; // the bar names its tool only once selected
    EXPECT_EQ(pointer.OnRButtonDown(30, 30, 0), 1);
    EXPECT_TRUE(area.IsSelected(bar));
    EXPECT_EQ(tool.presses, 1) << "tried again once the press selected it";
    tool.answer = 2;
    area.UnselectAll();
    EXPECT_EQ(pointer.OnRButtonDown(30, 30, 0), 0) << "the second try did not do the work";

    area.SelectShape(bar);
    EXPECT_EQ(pointer.OnRButtonDown(150, 80, 0), 1) << "nothing under the press";
    EXPECT_FALSE(area.IsSelected(bar)) << "the selection is cleared";

    Gantt_pointer_tool lost;
    EXPECT_EQ(lost.OnRButtonDown(30, 30, 0), 0) << "no area: nothing";
}

// The Gantt tools offer the graphics library the pointer and the three description tools under their
// numbers; the description and link tools come without the library's default flag (bit 0), the
// pointer keeps the flags it is made with.
TEST(Gantt_tools_registration, ThePointerAndTheDescriptionToolsAreMadeUnderTheirNumbers) {
    install_gantt_tools();
    Graph_resources* resources = Graph_resources::get_instance();
    ASSERT_TRUE(resources && resources->m_pGraphicsManager);
    CGraphicsManager& graphics = *resources->m_pGraphicsManager;
    const struct {
        long id;
        bool (*is_its_class)(CTool*);
    } tools[] = {
        {60506, [](CTool* t) { return dynamic_cast<Gantt_description_insert_tool*>(t) != nullptr; }},
        {60507, [](CTool* t) { return dynamic_cast<Gantt_description_link_tool*>(t) != nullptr; }},
        {60509, [](CTool* t) { return dynamic_cast<Gantt_description_delayed_insert_tool*>(t) != nullptr; }},
    };
    for (const auto& t : tools) {
        SCOPED_TRACE(t.id);
        CTool* tool = graphics.GetTool(t.id);
        ASSERT_NE(tool, nullptr);
        EXPECT_TRUE(t.is_its_class(tool));
        EXPECT_EQ(tool->GetToolId(), t.id);
        EXPECT_EQ(tool->GetToolFlags() & 1u, 0u) << "without the default flag";
    }
    // The link tools, each with its own template's number, come without it too.
    const struct {
        long id, template_id;
    } links[] = {{60501, 786825217}, {60502, 786825218}, {60503, 131727382}, {60504, 131727383}};
    for (const auto& t : links) {
        SCOPED_TRACE(t.id);
        auto* tool = dynamic_cast<Gantt_link_tool*>(graphics.GetTool(t.id));
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(tool->GetToolId(), t.id);
        EXPECT_EQ(tool->GetTemplateId(), t.template_id);
        EXPECT_EQ(tool->GetToolFlags() & 1u, 0u) << "without the default flag";
    }
    // The description link tool takes the descriptions' link template and draws no line of its own.
    auto* relink = dynamic_cast<Gantt_description_link_tool*>(graphics.GetTool(60507));
    ASSERT_NE(relink, nullptr);
    EXPECT_EQ(relink->GetTemplateId(), 0x07DA0019);
    EXPECT_EQ(relink->GetDrawLinkLineMode(), 0);
    auto* pointer = dynamic_cast<Gantt_pointer_tool*>(graphics.GetTool(Gantt_pointer_tool::tool_id));
    ASSERT_NE(pointer, nullptr);
    EXPECT_EQ(pointer->GetToolFlags(), Gantt_pointer_tool(Gantt_pointer_tool::tool_id).GetToolFlags());
}

} // namespace
