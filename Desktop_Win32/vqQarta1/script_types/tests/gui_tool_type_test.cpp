// The views' event sink "GuiTool" and the group-row types: events reach only the handlers a script
// wrote, by their fixed ids, on the object in "vorelTools"; a group row's attributes are the script's to
// set while its handler runs, and only then.
#include "script_types/Gui_tool_type.h"
#include "script_types/Gui_type.h"
#include "script_types_fixture.h"

#include "sheet_view/Group_attributes_cache.h"
#include "sheet_view/Table_tool_scripts.h"

#include "presentation/Gantt_grouping_criterions.h"

#include "vqkernel/script_error.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"

#include "vqcore/counted_ptr.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "vqkernel/tests/kernel_fixture.h"

namespace {

using namespace kernel::script;

// A namespace of its own, so that the handlers written here reach no other test.
class Gui_tool : public Script_types_fixture {
protected:
    void SetUp() override {
        Script_types_fixture::SetUp();
        ns->system().set_function("Heard", [this](Script_machine&, Args a) {
            std::string line;
            for (const Value& v : a)
                line += (line.empty() ? "" : " ") + to_text(v);
            heard.push_back(line);
            return Value();
        });
    }
    void TearDown() override {
        for (const char* global : {"vorelTools", "kept"})
            if (Value* v = Script_machine::current().global_slot(global, false))
                *v = Value();
        Script_types_fixture::TearDown();
    }
    std::vector<std::string> heard;
};

// The program's script types come from their type objects: each type's items, event bound and mark.
TEST_F(Gui_tool, TheTypeObjectsMakeTheirTypesItemsAndBounds) {
    const struct {
        const char* type;
        int event_count;
        bool scripts_make_items;
    } cases[] = {
        {"GuiTool", 15, true},
        {"GanttGroupsAttributes", 1, true},
        {"GanttGroupingCriterions", 0, true},
        {"OleObject", 0, true},
        {"GUI", 0, true},
        {"Presentation", 0, false},
        {"GroupAttributes", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        Script_type* type = ns->find_type(c.type);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->event_count, c.event_count);
        EXPECT_EQ(run(std::string("return new ") + c.type).object() != nullptr, c.scripts_make_items);
    }
    EXPECT_NE(dynamic_cast<script_types::iGui_tool*>(run("return new GuiTool").object()), nullptr);
    EXPECT_NE(dynamic_cast<script_types::iGUI*>(run("return gui").object()), nullptr) << "the one GUI object";
    EXPECT_EQ(ns->find_type("OleObject")->custom_type_info(), 7);
    // Registering again keeps the GUI object scripts hold.
    Script_object* gui = run("return gui").object();
    ASSERT_TRUE(script_types::install_script_types());
    EXPECT_EQ(run("return gui").object(), gui);
}

TEST_F(Gui_tool, EventsReachTheHandlersOfTheToolsObjectByTheirIds) {
    Table_tool_scripts::Call call;
    call.source_type = "Activity";
    call.target = Value::from_text("project");
    EXPECT_FALSE(Table_tool_scripts::run(Table_tool_scripts::undo, call)) << "no tools object: nothing fails";

    // Only "OnUndo" and "OnAfterColumnWidthChanged" are written; the property comes first and the events
    // are declared out of id order, so a raise by place would miss them.
    ns->add_module("Tools", "method GuiTool::OnUndo(RootItem, presentation, ContextItem)\nbegin\n"
                            "  system.Heard(\"undo\", RootItem, ContextItem)\n  return 1\nend method\n"
                            "method GuiTool::OnAfterColumnWidthChanged(contextItem, presentation)\nbegin\n"
                            "  self.PresentationCompositionTicket = self.PresentationCompositionTicket + 1\n"
                            "  system.Heard(\"width\", contextItem, self.PresentationCompositionTicket)\n"
                            "  return 1\nend method\n");
    run("kept = new GuiTool\nvorelTools = new GuiTool");
    EXPECT_EQ(to_long(run("kept.PresentationCompositionTicket")), 0) << "a fresh object's ticket";
    EXPECT_EQ(to_long(run("kept.PresentationCompositionTicket = -7\nkept.PresentationCompositionTicket")),
              -7);

    using T = Table_tool_scripts;
    const struct {
        T::Position position;
        bool runs;
    } cases[] = {{T::first_setup, false},   {T::widths_changed, true}, {T::group_attributes, false},
                 {T::columns_moved, false}, {T::attach, false},        {T::undo, true},
                 {T::redo, false},          {T::widths_changed, true}};
    for (const auto& c : cases)
        EXPECT_EQ(T::run(c.position, call), c.runs) << c.position;
    EXPECT_EQ(heard,
              (std::vector<std::string>{"width project 1", "undo Activity project", "width project 2"}))
        << "only the object in vorelTools counts its ticket";
    EXPECT_EQ(to_long(run("kept.PresentationCompositionTicket")), -7);

    // Ids the type does not declare, or declares without a handler, call nothing.
    Value* tools = Script_machine::current().global_slot("vorelTools", false);
    auto* item = dynamic_cast<Script_item*>(tools->object());
    ASSERT_NE(item, nullptr);
    for (int id : {-1, 0, 14, 200, int{script_types::on_redo}, int{script_types::on_drop_files}})
        EXPECT_FALSE(Qarta_vm_ui::ucall_vm_iitem_operation(Script_machine::current(), *item, id, {})) << id;
    EXPECT_EQ(heard.size(), 3u);

    run("vorelTools = 5");
    EXPECT_FALSE(T::run(T::undo, call)) << "no object in vorelTools";
}

TEST_F(Gui_tool, TheTypesTheViewsHandOutCannotBeMadeByScripts) {
    const struct {
        const char* type;
        bool made;
    } cases[] = {{"GroupAttributes", false},
                 {"Presentation", false},
                 {"GuiTool", true},
                 {"GanttGroupsAttributes", true},
                 {"GanttGroupingCriterions", true}};
    for (const auto& c : cases) {
        const Value v = run(std::string("new ") + c.type);
        EXPECT_EQ(!v.is_nullish(), c.made) << c.type;
        // What a script cannot make, it cannot call into either.
        if (!c.made) {
            EXPECT_THROW(run(std::string("x = new ") + c.type + "\nx.CollapseAll()"), basic_exeption)
                << c.type;
        }
    }
}

TEST_F(Gui_tool, AGroupsAttributesAreTheHandlersOnlyWhileItRuns) {
    ns->add_module(
        "Groups",
        "method GanttGroupsAttributes::AskForGroupAttributes(GroupName, GroupCriterionNo, Level, "
        "GroupOrdinal, Attributes)\nbegin\n"
        "  system.Heard(GroupName, GroupCriterionNo, Level, GroupOrdinal, Attributes.BorderLineColor)\n"
        "  Attributes.BackColor = 255\n  Attributes.Label = \"L \" & GroupName\n"
        "  Attributes.SeparatorLineWidth = 258\n  Attributes.BorderLineStyle = -1\n"
        "  Attributes.PictureMarginBottom = 4\n  Attributes.FontName = \"Sans\"\n"
        "  kept = Attributes\n"
        "  if GroupName = \"Declines\" then\n    return 0\n  end if\n  return 1\nend method\n");
    Group_attributes_cache cache;
    cache.set_handler(Group_attributes_cache::script_handler(run("new GanttGroupsAttributes")));
    cache.set_random([] { return 0u; });
    Sheet_group_row row;
    row.identity = "g";
    row.keys = {"Site", "Pier"};
    row.span = 2;
    row.groups_above = [] { return 4; };
    const Group_attributes& a = cache.get(row);
    EXPECT_EQ(heard, (std::vector<std::string>{"Pier 2 2 5 16777216"}));
    EXPECT_EQ(a.back_colour, 255u);
    EXPECT_EQ(a.label, "L Pier");
    EXPECT_EQ(a.separator_width, 2) << "a byte keeps the low 8 bits";
    EXPECT_EQ(a.border_style, 255);
    EXPECT_EQ(a.picture_margins[3], 4);
    EXPECT_EQ(a.font_name, "Sans");

    // The object a script kept reads nothing and changes nothing once the call is over.
    EXPECT_EQ(to_long(run("kept.BackColor")), 0);
    EXPECT_EQ(to_text(run("kept.Label")), "");
    run("kept.BackColor = 7");
    EXPECT_EQ(cache.get(row).back_colour, 255u) << "current until the next generation";

    row.identity = "d";
    row.keys = {"Declines"};
    EXPECT_NE(cache.get(row).back_colour, 255u) << "a declining handler leaves the random colour";
    EXPECT_EQ(cache.get(row).label, "");
}

TEST_F(Gui_tool, GroupingCriterionsOfAScriptOrOfAPresentation) {
    EXPECT_EQ(to_long(run("c = new GanttGroupingCriterions\nc.SetRibbonColumnOrigin(3, 2)\n"
                          "c.GetTreeDepth() + c.GetCriterionDepth(13) + c.GetCriterionDepth(-1)")),
              0);
    const ipointer<Gantt_grouping_criterions> held(new Gantt_grouping_criterions());
    std::array<std::int32_t, Gantt_grouping_criterions::max_criterions + 1> depths{};
    depths[0] = 4;
    depths[12] = 9;
    held->set_depths(depths);
    *Script_machine::current().global_slot("kept") =
        Value::from_object(Table_tool_scripts::make_grouping_criterions_object(*held.get()));
    EXPECT_EQ(to_long(run("kept.GetCriterionDepth(12) * 10 + kept.GetTreeDepth()")), 94);
    EXPECT_EQ(to_long(run("kept.GetCriterionDepth(13)")), 0) << "past the table: depth 0";
    run("kept.SetRibbonColumnOrigin(1, 3)");
    ASSERT_NE(held->find_criterion(1), nullptr);
    EXPECT_EQ(held->find_criterion(1)->origin, 3);
}

} // namespace
