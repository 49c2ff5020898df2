#include "forms/Dropped_files_handler.h"
#include "script_types/Presentation_script_type.h"
#include "script_types/Script_types.h"
#include "sheet_view/Group_attributes_cache.h"
#include "sheet_view/Sheet_paste_target.h"
#include "sheet_view/Table_tool_scripts.h"

#include "presentation/Gantt_grouping_criterions.h"
#include "presentation/Presentation_contract.h"
#include "presentation/Presentation_resolver.h"

#include "vqcore/counted_ptr.h"

#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "vqkernel/tests/kernel_fixture.h"

namespace {

using namespace kernel::script;

class Table_scripts : public Kernel_fixture {
protected:
    void SetUp() override {
        Kernel_fixture::SetUp();
        // The program's "Presentation" objects, as its start-up installs them.
        ASSERT_TRUE(script_types::install_script_types());
    }
    void TearDown() override {
        Qarta_vm_commander vm;
        *vm.machine().global_slot("vorelTools") = Value();
        Kernel_fixture::TearDown();
    }
    // A tools object whose type has `count` operations, each recording its position and arguments.
    void install_tools(const std::string& type_name, int count) {
        Qarta_vm_commander vm;
        Name_space_builder b(vm.machine().ns());
        Script_type* type = b.define_internal_type(type_name);
        for (int i = 0; i < count; ++i) {
            b.ioperation(
                "Op" + std::to_string(i), 4, 0x40001ul, [this, i](Script_machine& m, Script_item&, Args a) {
                    std::string line = std::to_string(i) + ":";
                    for (const Value& v : a) {
                        if (v.is_nullish())
                            continue; // an argument the position does not pass
                        if (auto* p = dynamic_cast<script_types::iPresentation*>(v.object())) {
                            Value width;
                            p->call_member(m, member_name("GetCurrentSpreadsheetWidth"), Args(), width);
                            line += " P(" + to_text(width) + "," + std::to_string(p->suppression()) + ")";
                            kept = v;
                        } else {
                            line += " " + to_text(v);
                        }
                    }
                    heard.push_back(line);
                    return Value();
                });
            // Positions take two to four arguments: the later ones are optional.
            static const Value none;
            for (const char* arg : {"a", "b", "c", "d"})
                b.arg(arg, "variant", true, arg[0] == 'a' ? nullptr : &none);
        }
        *vm.machine().global_slot("vorelTools") =
            Value::from_object(make_ref<Script_item>(Ref<Script_type>(type)));
    }
    std::vector<std::string> heard;
    Value kept;
};

TEST_F(Table_scripts, the_grouping_criterions_object_moves_ribbon_origins) {
    // The contract holds the criterions counted; the script object holds them too.
    const ipointer<Gantt_grouping_criterions> held(new Gantt_grouping_criterions());
    Gantt_grouping_criterions& criterions = *held.get();
    std::array<std::int32_t, Gantt_grouping_criterions::max_criterions + 1> depths{};
    depths[0] = 3;
    depths[2] = 1;
    criterions.set_depths(depths);
    Ref<Script_object> object = Table_tool_scripts::make_grouping_criterions_object(criterions);
    ASSERT_EQ(object->type_name(), "GanttGroupingCriterions");
    Qarta_vm_commander vm;
    Script_machine& m = vm.machine();
    const auto call = [&](const char* name, std::vector<Value> args) {
        Value out;
        EXPECT_TRUE(object->call_member(m, member_name(name), Args(args.data(), args.size()), out)) << name;
        return out;
    };
    call("SetRibbonColumnOrigin", {Value::from_long(2), Value::from_long(4)});
    call("SetRibbonColumnOrigin", {Value::from_long(2), Value::from_long(5)});
    call("SetRibbonColumnOrigin", {Value::from_long(1), Value::from_long(2)});
    ASSERT_NE(criterions.find_criterion(2), nullptr);
    EXPECT_EQ(criterions.find_criterion(2)->origin, 5);
    EXPECT_EQ(criterions.exceptions().get_count(), 2);
    call("ClearExceptions", {Value::from_long(2)});
    EXPECT_EQ(criterions.find_criterion(2), nullptr);
    EXPECT_EQ(to_long(call("GetTreeDepth", {})), 3);
    EXPECT_EQ(to_long(call("GetCriterionDepth", {Value::from_long(2)})), 1);
    call("ClearAllExceptions", {});
    EXPECT_EQ(criterions.exceptions().get_count(), 0);
}

TEST_F(Table_scripts, the_presentation_object_hands_its_contract_a_groups_attributes_handler) {
    Qarta_vm_commander vm;
    Script_machine& m = vm.machine();
    Name_space_builder b(m.ns());
    Script_type* type = b.define_internal_type("GroupsHandlerForTest");
    b.ioperation("Fill", 5, 0x40003ul,
                 [](Script_machine&, Script_item&, Args) { return Value::from_long(1); });
    for (const char* arg : {"name", "n", "span", "index", "obj"})
        b.arg(arg, "variant", true);
    const Value handler = Value::from_object(make_ref<Script_item>(Ref<Script_type>(type)));

    const ipointer<Presentation_contract> contract(new Presentation_contract());
    int refreshed = 0;
    for (const bool with_contract : {true, false}) {
        SCOPED_TRACE(with_contract ? "with a contract" : "without one");
        Table_tool_scripts::Call call;
        call.contract = with_contract ? contract.get() : nullptr;
        call.refresh = [&refreshed] { ++refreshed; };
        Ref<Script_object> p = Table_tool_scripts::make_presentation_object(call);
        const auto run = [&](const char* name, std::vector<Value> args) {
            Value out;
            EXPECT_TRUE(p->call_member(m, member_name(name), Args(args.data(), args.size()), out)) << name;
            return out;
        };
        EXPECT_EQ(run("GetGroupsAttributesHandler", {}).object(), nullptr);
        run("SetGroupsAttributesHandler", {handler});
        h_target* held = Presentation_resolver(contract.get()).get_groups_attributes_handler();
        EXPECT_EQ(held != nullptr, with_contract);
        EXPECT_EQ(static_cast<bool>(Group_attributes_cache::handler_of(held)), with_contract)
            << "the sheet can call what the contract keeps";
        EXPECT_EQ(run("GetGroupsAttributesHandler", {}).object(), with_contract ? handler.object() : nullptr);

        const std::uint64_t generation = Group_attributes_cache::generation();
        const int refreshes = refreshed;
        run("InvalidateGroupsAttributes", {});
        EXPECT_EQ(Group_attributes_cache::generation(), generation + 1) << "stale even without a contract";
        EXPECT_EQ(refreshed, refreshes + (with_contract ? 1 : 0));

        const Value text[] = {Value::from_text("not a handler")};
        Value out;
        EXPECT_THROW(p->call_member(m, member_name("SetGroupsAttributesHandler"), Args(text, 1), out),
                     basic_exeption);
        run("SetGroupsAttributesHandler", {Value()});
        EXPECT_EQ(Presentation_resolver(contract.get()).get_groups_attributes_handler(), nullptr)
            << "null takes the handler away";
    }
}

TEST_F(Table_scripts, tool_operations_get_their_arguments_in_order) {
    install_tools("TableToolsForTest", 13);
    Table_tool_scripts::Call call;
    call.source_type = "Activity";
    call.presentation_name = "42";
    call.view_width = 42;
    call.target = Value::from_text("target");
    call.grouping = Value::from_text("groups");
    using T = Table_tool_scripts;
    for (T::Position p : {T::first_setup, T::widths_changed, T::group_attributes, T::columns_moved, T::attach,
                          T::undo, T::redo})
        EXPECT_TRUE(T::run(p, call));
    EXPECT_EQ(heard, (std::vector<std::string>{
                         "1: Activity P(42,0) target 42",
                         "5: target P(42,1)",
                         "6: Activity P(42,1) target groups",
                         "7: target P(42,1)",
                         "8: Activity P(42,1) target",
                         "11: Activity P(42,0) target",
                         "12: Activity P(42,0) target",
                     }));
    auto* p = dynamic_cast<script_types::iPresentation*>(kept.object());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->suppression(), 0) << "a kept object refreshes its views again after the call";
}

TEST_F(Table_scripts, missing_tools_or_operations_are_skipped) {
    Table_tool_scripts::Call call;
    EXPECT_FALSE(Table_tool_scripts::run(Table_tool_scripts::attach, call)) << "no tools object";
    install_tools("ShortToolsForTest", 5);
    EXPECT_FALSE(Table_tool_scripts::run(Table_tool_scripts::attach, call)) << "positions 0-4 only";
    EXPECT_TRUE(Table_tool_scripts::run(Table_tool_scripts::first_setup, call));
    EXPECT_EQ(heard.size(), 1u);
    // Without a presentation object to hand over, the call is skipped.
    Table_tool_scripts::set_presentation_maker({});
    EXPECT_FALSE(Table_tool_scripts::run(Table_tool_scripts::first_setup, call));
    EXPECT_EQ(heard.size(), 1u);
    ASSERT_TRUE(script_types::install_script_types());
}

// ---- dropped files --------------------------------------------------------------------------------

TEST_F(Table_scripts, dropped_file_names_reach_the_handler_as_values) {
    Qarta_vm_commander vm;
    std::vector<std::string> got;
    vm.machine().ns().system().set_function("RecordDrop", [&](Script_machine&, Args a) {
        got.push_back(to_text(a[0]) + "|" + to_text(a[1]));
        return Value();
    });
    vm.machine().ns().add_module(
        "DropTest", "function OnDrop(c, p)\n  system.RecordDrop(c.Name, p)\nend function\n"
                    "function OnDropNoRow(c, p)\n  system.RecordDrop(\"none\", p)\nend function\n");
    qItem* row = new_activity("Row 7", 1);
    qItem* target = new_activity("Target", 1);
    const std::string looks_like_script = "/tmp/a\"); system.RecordDrop(\"pwned\", \"x";
    const std::string long_path = "/" + std::string(300, 'x');
    Dropped_files_handler::Result r = Dropped_files_handler::run(
        "OnDrop", {"/home/u/plan.txt", looks_like_script, long_path, "C:\\a\\b"}, row, target);
    EXPECT_EQ(r.ran, 3);
    EXPECT_EQ(r.skipped, 1) << "a path over 255 characters";
    EXPECT_EQ(got, (std::vector<std::string>{"Row 7|/home/u/plan.txt", "Row 7|" + looks_like_script,
                                             "Row 7|C:\\a\\b"}))
        << "the name that looks like script arrives whole, as text";

    got.clear();
    r = Dropped_files_handler::run("OnDropNoRow", {"/x"}, nullptr, target);
    EXPECT_EQ(r.ran, 1);
    EXPECT_EQ(got, (std::vector<std::string>{"none|/x"}));

    struct Case {
        const char* handler;
        bool runs;
    };
    const Case names[] = {{"OnDrop", true},        {"Lib.OnDrop", true}, {"", false},
                          {"OnDrop(1); X", false}, {".OnDrop", false},   {"On Drop", false},
                          {"OnDrop.", false},      {"9x", false}};
    for (const Case& c : names)
        EXPECT_EQ(Dropped_files_handler::is_handler_name(c.handler), c.runs) << c.handler;
    r = Dropped_files_handler::run("X = 1; OnDrop", {"/x"}, row, target);
    EXPECT_EQ(r.ran, 0);
    EXPECT_FALSE(r.error.empty()) << "a handler that is no name is refused with a message";

    r = Dropped_files_handler::run("NoSuchHandler", {"/a", "/b"}, row, target);
    EXPECT_EQ(r.failed, 2) << "each file is tried; the errors are reported";
    Value* slot = vm.get_variable_ptr(Dropped_files_handler::path_variable);
    EXPECT_TRUE(slot->is_nullish()) << "the path does not outlive the drop";
}

// ---- the paste target -----------------------------------------------------------------------------

struct Paste_sheet : Sheet_paste_target::Sheet {
    bool presenter = true, disabled = false, manual = false;
    Sheet_paste_target::Hit hit;
    std::string asked;
    bool has_presenter() override { return presenter; }
    bool is_clipboard_disabled() override { return disabled; }
    bool has_column_manually_ordered() override { return manual; }
    Sheet_paste_target::Hit hit_test_point(POINT) override { return hit; }
    int find_graphics_for_focused_row(std::uint32_t, Sheet_paste_target::Destination&) override {
        asked = "focused row";
        return 7;
    }
    int find_graphics_for_focused_item(std::uint32_t, Sheet_paste_target::Destination&) override {
        asked = "focused item";
        return 8;
    }
    int find_graphics_for_row(std::uint32_t, int c, int r, Sheet_paste_target::Destination&) override {
        asked = "row " + std::to_string(c) + "," + std::to_string(r);
        return 9;
    }
};

TEST(Sheet_paste_target, answers) {
    struct Case {
        const char* name;
        bool presenter, disabled, manual;
        std::uint32_t flags, hit_code, hit_flags;
        int answer;
        const char* asked;
        std::uint32_t result_flags;
    };
    const Case cases[] = {
        {"no presenter", false, false, false, 0x2, 1, 0, 1, "", 0},
        {"clipboard disabled", true, true, false, 0x1, 1, 0, 2, "", 0},
        {"a manually ordered column refuses first", true, false, true, 0x1, 1, 0, 2, "", 0},
        {"the focused row", true, false, false, 0x1, 0, 0, 7, "focused row", 0},
        {"no point given", true, false, false, 0x0, 1, 0, 2, "", 0},
        {"a header is no landing place", true, false, false, 0x2, 0x8000, 0, 2, "", 0},
        {"refused by the hit", true, false, false, 0x40, 1, 0x4, 2, "", 0},
        {"below the rows", true, false, false, 0x2, 1, 0x1, 8, "focused item", 0x10},
        {"a row", true, false, false, 0x40, 0x2000, 0, 9, "row 2,3", 0},
    };
    for (const Case& c : cases) {
        Paste_sheet s;
        s.presenter = c.presenter;
        s.disabled = c.disabled;
        s.manual = c.manual;
        s.hit = {c.hit_code, c.hit_flags, 2, 3};
        Sheet_paste_target::Destination d;
        d.flags = c.flags;
        EXPECT_EQ(Sheet_paste_target::find_paste_target(s, 0, d), c.answer) << c.name;
        EXPECT_EQ(s.asked, c.asked) << c.name;
        EXPECT_EQ(d.result_flags, c.result_flags) << c.name;
    }
    EXPECT_TRUE(Sheet_paste_target::is_drop_target({1, 0, 0, 4}));
    EXPECT_FALSE(Sheet_paste_target::is_drop_target({0x2000, 0, 0, 4}))
        << "a focus-cell zone is no drop target";
    EXPECT_FALSE(Sheet_paste_target::is_drop_target({1, 1, 0, 4})) << "no row";
}

} // namespace

#include "sheet_view/Group_attributes_cache.h"

namespace {

TEST_F(Table_scripts, group_attributes_from_the_handler_or_a_kept_random_colour) {
    std::vector<std::string> calls;
    Qarta_vm_commander vm;
    Name_space_builder b(vm.machine().ns());
    Script_type* type = b.define_internal_type("GroupHandlerForTest");
    b.ioperation("Fill", 5, 0x40003ul, [&](Script_machine& m, Script_item&, Args a) {
        calls.push_back(to_text(a[0]) + "/" + std::to_string(to_long(a[1])) + "/" +
                        std::to_string(to_long(a[2])) + "/" + std::to_string(to_long(a[3])));
        a[4].object()->set_member(m, member_name("BackColor"), Value::from_long(0x123456));
        a[4].object()->set_member(m, member_name("Label"), Value::from_text("L:" + to_text(a[0])));
        return Value::from_long(to_text(a[0]) == "Declines" ? 0 : 1);
    });
    for (const char* arg : {"name", "n", "span", "index", "obj"})
        b.arg(arg, "variant", true);
    Group_attributes_cache cache;
    cache.set_handler(Group_attributes_cache::script_handler(
        Value::from_object(make_ref<Script_item>(Ref<Script_type>(type)))));
    static unsigned draws = 0;
    cache.set_random([] { return draws++; });

    int counted = 0;
    auto row = [&](const char* id, std::vector<std::string> keys, int above) {
        Sheet_group_row r;
        r.identity = id;
        r.keys = std::move(keys);
        r.groups_above = [&counted, above] {
            ++counted;
            return above;
        };
        return r;
    };
    const Group_attributes& a = cache.get(row("g1", {"Site A"}, 0));
    EXPECT_EQ(a.back_colour, 0x123456u);
    EXPECT_EQ(a.label, "L:Site A");
    cache.get(row("g10", {"Site J"}, 9));
    EXPECT_EQ(calls, (std::vector<std::string>{"Site A/1/1/1", "Site J/1/1/10"})) << "index counts from 1";

    const COLORREF declined = cache.get(row("g2", {"Declines"}, 1)).back_colour;
    EXPECT_NE(declined, 0x123456u) << "a handler that declines leaves the random colour";
    EXPECT_EQ(cache.get(row("g2", {"Declines"}, 1)).label, "");
    const int before = counted;
    const COLORREF data = cache.get(row("i7", {}, 0)).back_colour;
    EXPECT_EQ(counted, before) << "a data row's index is never counted";
    for (COLORREF c : {declined, data}) {
        EXPECT_GE(GetRValue(c), 100);
        EXPECT_LE(GetRValue(c), 249);
        EXPECT_GE(GetGValue(c), 150);
        EXPECT_GE(GetBValue(c), 200);
    }
    EXPECT_EQ(cache.get(row("i7", {}, 0)).back_colour, data) << "kept from one paint to the next";
    EXPECT_EQ(calls.size(), 3u);
    Group_attributes_cache::raise_generation();
    cache.get(row("g1", {"Site A"}, 0));
    EXPECT_EQ(calls.size(), 4u) << "a new generation asks again";
}

// A record is stale until asked for, current until the next generation; its headline and border line
// follow its fields; a script writes its line widths as bytes and cannot make one.
TEST_F(Table_scripts, a_group_attributes_record_and_its_script_object) {
    Group_attributes a;
    EXPECT_FALSE(a.is_current()) << "a new record is asked for, even before any generation is raised";
    a.mark_current();
    EXPECT_TRUE(a.is_current());
    Group_attributes_cache::raise_generation();
    EXPECT_FALSE(a.is_current());

    EXPECT_FALSE(a.has_headline());
    a.headline_bottom_margin = 50;
    EXPECT_TRUE(a.has_headline());
    EXPECT_FALSE(a.has_border_line()) << "transparent when made";
    a.border_colour = 0x000080;
    EXPECT_TRUE(a.has_border_line());
    a.border_style = 5;
    EXPECT_FALSE(a.has_border_line()) << "style 5 draws no line";

    Qarta_vm_commander vm;
    Group_attributes_cache::register_script_types(vm.machine().ns());
    Script_type* type = vm.machine().ns().find_type("GroupAttributes");
    ASSERT_NE(type, nullptr);
    EXPECT_FALSE(type->item_maker(Ref<Script_type>(type))) << "scripts cannot make one";
    Name_space_builder b(vm.machine().ns());
    Script_type* handler = b.define_internal_type("WidthsForTest");
    b.ioperation("Fill", 5, 0x40003ul, [](Script_machine& m, Script_item&, Args args) {
        args[4].object()->set_member(m, member_name("SeparatorLineWidth"), Value::from_long(258));
        args[4].object()->set_member(m, member_name("FontName"), Value::from_text("Serif"));
        return Value::from_long(1);
    });
    for (const char* arg : {"name", "n", "span", "index", "obj"})
        b.arg(arg, "variant", true);
    Group_attributes_cache cache;
    cache.set_handler(Group_attributes_cache::script_handler(
        Value::from_object(make_ref<Script_item>(Ref<Script_type>(handler)))));
    Sheet_group_row row;
    row.identity = "g";
    row.keys = {"Lotto 1"};
    const Group_attributes& filled = cache.get(row);
    EXPECT_EQ(filled.separator_width, 2) << "the low byte of 258";
    EXPECT_EQ(filled.font_name, "Serif");
    EXPECT_TRUE(filled.is_current());
}

} // namespace
