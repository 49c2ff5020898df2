// The "Presentation" objects scripts get: the tree walks and presets change the shown presentation,
// each change queues one refresh per live view, and an object kept after its view closed does nothing.
#include "presentation/tests/presentation_fixture.h"

#include "script_types/Presentation_script_type.h"
#include "script_types/Script_types.h"
#include "sheet_presenter/Data_set_spreadsheet_presenter.h"

#include "presentation/Presentation_contract.h"
#include "presentation/Presentation_resolver.h"

#include "controls/Color_ctrl.h"

#include "vqkernel/dataset/collector.h"
#include "vqkernel/dataset/data_set.h"
#include "vqkernel/dataset/data_set_worker.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/presentation/presentation_components.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"

#include "vqcore/update_request.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace kernel::script;

// A view that shows a presentation and takes refreshes.
class Fake_view : public User_assistance_interface {
public:
    long get_presentation_info(Presentation_info_record*) override { return shows ? 1 : 0; }
    bool shows = true;
};

class Presentation_type : public Presentation_fixture {
protected:
    void SetUp() override {
        Presentation_fixture::SetUp();
        ASSERT_TRUE(script_types::install_script_types());
        for (auto [code, name] : {std::pair{"A1", "X"}, {"A2", "Y"}, {"A3", "X"}})
            items.push_back(add_activity(code, name));
        code.group_levels() = {{"self.Name", Collector_sort_direction::ascending, ""}};
        code.sort_keys() = {{"self.Code", Collector_sort_direction::ascending}};
        code.set_expand_level(1);
        contract = ipointer<Presentation_contract>(new Presentation_contract());
        contract->set_knob_parameter_text(vq_string("Activities"));
        contract->set_source_collection(activities);
        // The instructions stand under the descriptor of the source they collect, as a header files them.
        code.set_source_descriptor(*Presentation_resolver(contract.get()).get_source_descriptor());
        contract->set_collector_instructions(&code);
        contract->set_force_synchronous(true);
        (void)take_commands(); // what earlier tests left queued
    }
    void TearDown() override {
        (void)take_commands();
        object = Ref<script_types::iPresentation>();
        contract = ipointer<Presentation_contract>();
        data_set_worker.stop();
        data_set_worker.process_main_thread_idle_actions();
        Presentation_fixture::TearDown();
    }
    Ref<script_types::iPresentation> make(bool with_view = true) {
        Table_tool_scripts::Call call;
        call.contract = contract.get();
        if (with_view) {
            call.holder = &view;
            call.alive = alive;
        }
        call.view_width = 640;
        return script_types::make_presentation(call);
    }
    Value run(const char* member, std::vector<Value> args = {}) {
        Qarta_vm_commander vm;
        Value out;
        EXPECT_TRUE(
            object->call_member(vm.machine(), member_name(member), Args(args.data(), args.size()), out))
            << member;
        return out;
    }
    // The update commands queued for the view since the last look.
    std::vector<std::uint32_t> take_commands() {
        std::vector<std::uint32_t> codes;
        std::unique_ptr<Update_content_commands> queued = thread_update_requests()->take(&view);
        for (std::uint32_t c : {0x1006u, 0x1007u, 0x1008u, 0x1010u, 0x101Fu})
            if (queued && queued->has_command(c))
                codes.push_back(c);
        return codes;
    }
    // The rows: groups as "X-" (closed) or "X+" (open), activities by code.
    std::string shape() { return presented_rows(contract.get()); }

    static Value as_value(qItem* item) { return Value::from_object(kernel::binding::item_object(item)); }

    Auto_collector_instructions code{source_kind_owned_collection};
    std::vector<qItem*> items; // A1, A2, A3
    ipointer<Presentation_contract> contract;
    Fake_view view;
    std::shared_ptr<char> alive = std::make_shared<char>();
    Ref<script_types::iPresentation> object;
};

TEST_F(Presentation_type, WalksChangeTheTreeAndQueueOneRefreshPerView) {
    object = make();
    ASSERT_TRUE(object);
    ASSERT_EQ(shape(), "X- A1 A3 Y- A2");
    const struct {
        const char* member;
        std::vector<Value> args;
        const char* rows;
        std::uint32_t command;
    } steps[] = {
        {"ExpandAll", {}, "X+ A1 A3 Y+ A2", 0x1006},
        {"CollapseAll", {}, "X- A1 A3 Y- A2", 0x1007},
        {"ExpandToLevel", {Value::from_long(1)}, "X+ A1 A3 Y+ A2", 0x1006},
        // No node lies above the top level; deeper nodes keep their state.
        {"ExpandToLevel", {Value::from_long(0)}, "X+ A1 A3 Y+ A2", 0x1006},
        {"CollapseAll", {}, "X- A1 A3 Y- A2", 0x1007},
        // Group rows carry no item: every filter lets them by, also one that fails.
        {"ExpandAll", {Value::from_text("0")}, "X+ A1 A3 Y+ A2", 0x1006},
        {"CollapseAll", {Value::from_text("self.NoSuchMember(")}, "X- A1 A3 Y- A2", 0x1007},
        {"ExpandToLevel", {Value::from_long(1), Value::from_text("1")}, "X+ A1 A3 Y+ A2", 0x1006},
        {"CollapseOnLevel", {Value::from_long(1)}, "X+ A1 A3 Y+ A2", 0x1007},
        {"CollapseOnLevel", {Value::from_long(0)}, "X- A1 A3 Y- A2", 0x1007},
        {"ExpandAll", {}, "X+ A1 A3 Y+ A2", 0x1006},
        {"CollapseOnLevel", {Value::from_long(-1)}, "X+ A1 A3 Y+ A2", 0x1007}, // names no level
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.member);
        run(s.member, s.args);
        EXPECT_EQ(shape(), s.rows);
        run(s.member, s.args); // the same command again waits in the same request
        EXPECT_EQ(take_commands(),
                  s.command ? std::vector<std::uint32_t>{s.command} : std::vector<std::uint32_t>{});
    }

    // A view that shows no presentation now is not refreshed; while a modal window runs, nothing is.
    view.shows = false;
    run("ExpandAll");
    EXPECT_TRUE(take_commands().empty());
    view.shows = true;
    thread->m_nModalDepth = 1;
    run("CollapseAll");
    thread->m_nModalDepth = 0;
    EXPECT_EQ(shape(), "X- A1 A3 Y- A2") << "the walk itself runs";
    EXPECT_TRUE(take_commands().empty());
}

// A tree two levels deep (names, then codes): each walk changes the nodes of its levels only, a
// collapse passes by what lies below a node closed before it, and rows that keep a record of their own
// carry whether the walk closed them or a row above them.
TEST_F(Presentation_type, EachWalkChangesTheNodesOfItsLevelsOnly) {
    code.group_levels() = {{"self.Name", Collector_sort_direction::ascending, ""},
                           {"self.Code", Collector_sort_direction::ascending, ""}};
    contract = ipointer<Presentation_contract>(new Presentation_contract());
    contract->set_knob_parameter_text(vq_string("Activities by name and code"));
    contract->set_source_collection(activities);
    contract->set_collector_instructions(&code);
    contract->set_force_synchronous(true);
    object = make();
    run("ExpandAll");
    ASSERT_EQ(shape(), "X+ A1+ A1 A3+ A3 Y+ A2+ A2");
    const struct {
        const char* member;
        std::vector<Value> args;
        const char* rows;
    } steps[] = {
        {"CollapseOnLevel", {Value::from_long(1)}, "X+ A1- A1 A3- A3 Y+ A2- A2"},
        {"CollapseAll", {}, "X- A1- A1 A3- A3 Y- A2- A2"},
        {"ExpandToLevel", {Value::from_long(1)}, "X+ A1- A1 A3- A3 Y+ A2- A2"},
        {"ExpandAll", {}, "X+ A1+ A1 A3+ A3 Y+ A2+ A2"},
        {"CollapseOnLevel", {Value::from_long(0)}, "X- A1+ A1 A3+ A3 Y- A2+ A2"},
        // The top nodes were closed before: what lies below them is passed by.
        {"CollapseAll", {}, "X- A1+ A1 A3+ A3 Y- A2+ A2"},
        // Opening the top level leaves the deeper nodes open.
        {"ExpandToLevel", {Value::from_long(1)}, "X+ A1+ A1 A3+ A3 Y+ A2+ A2"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.member);
        run(s.member, s.args);
        EXPECT_EQ(shape(), s.rows);
    }

    const auto rows = [this] {
        Presentation_resolver resolver(contract.get());
        return const_cast<Data_set_index*>(static_cast<const Data_set_index*>(resolver.get_active_set()));
    };
    for (int r = 0; r < rows()->size(); ++r)
        const_cast<Tree_data_item*>(rows()->at_row(r))->byte_a |= Tree_data_item::byte_a_collapsed_below;
    const auto marked = [&] {
        std::string out;
        for (int r = 0; r < rows()->size(); ++r)
            out += (rows()->at_row(r)->flags2 & Tree_data_item::flag2_collapsed_below) ? '1' : '0';
        return out;
    };
    run("CollapseOnLevel", {Value::from_long(1)});
    EXPECT_EQ(marked(), "01111011") << "a closed node and the rows below it";
    run("ExpandToLevel", {Value::from_long(1)});
    EXPECT_EQ(marked(), "01111011") << "nothing was opened: the marks stay";
    run("ExpandAll");
    EXPECT_EQ(marked(), "00000000");
}

TEST_F(Presentation_type, ExpandItemAndRefreshAndSelectAskTheViewsToShowAnItem) {
    object = make();
    ASSERT_EQ(shape(), "X- A1 A3 Y- A2");
    run("ExpandItem", {as_value(items[0])});
    EXPECT_EQ(take_commands(), std::vector<std::uint32_t>{0x1006}) << "the item's row was found";
    run("ExpandItem", {Value()});
    EXPECT_TRUE(take_commands().empty()) << "no item, no walk";

    struct Case {
        std::vector<Value> args;
        std::int32_t selected;
    } cases[] = {
        {{as_value(items[1])}, static_cast<std::int32_t>(items[1]->get_handle())},
        {{}, 0},
    };
    for (const Case& c : cases) {
        contract->set_select_item(-5);
        run("RefreshAndSelect", c.args);
        EXPECT_EQ(contract->get_refresh_request(), 0x401u);
        EXPECT_EQ(contract->get_select_item(), c.selected);
        EXPECT_EQ(take_commands(), std::vector<std::uint32_t>{0x101F});
    }
}

TEST_F(Presentation_type, ExpandAndSelectFollowsAPathOfItemsFromTheTop) {
    // A path made as a script makes it.
    const auto path_of = [](std::vector<qItem*> path) {
        Qarta_vm_commander vm;
        Script_type* type = vm.machine().ns().find_type("ItemsPath");
        EXPECT_NE(type, nullptr);
        Ref<Script_item> made = type ? type->item_maker(Ref<Script_type>(type)) : Ref<Script_item>();
        for (qItem* item : path) {
            Value arg = as_value(item), out;
            EXPECT_TRUE(made->call_member(vm.machine(), member_name("Add"), Args(&arg, 1), out));
        }
        Value length;
        EXPECT_TRUE(made->call_member(vm.machine(), member_name("GetPathLength"), Args(), length));
        EXPECT_EQ(to_long(length), static_cast<long>(path.size()));
        return Value::from_object(Ref<Script_object>(made.get()));
    };
    const struct {
        const char* name;
        bool grouped;
        std::vector<int> path; // indices into A1, A2, A3
        bool selects;
        int selected;
    } cases[] = {
        {"an activity on the top level", false, {1}, true, 1},
        {"below a leaf there is nothing", false, {1, 0}, false, 0},
        {"an empty path", false, {}, false, 0},
        {"the top level holds groups, not the activity", true, {0}, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.grouped)
            code.group_levels().clear();
        contract = ipointer<Presentation_contract>(new Presentation_contract());
        contract->set_knob_parameter_text(vq_string(c.grouped ? "Activities" : "Activities, plain"));
        contract->set_source_collection(activities);
        contract->set_collector_instructions(&code);
        contract->set_force_synchronous(true);
        object = make();
        (void)shape();
        std::vector<qItem*> path;
        for (int i : c.path)
            path.push_back(items[static_cast<std::size_t>(i)]);
        contract->set_select_item(-5);
        run("ExpandAndSelect", {path_of(path)});
        EXPECT_EQ(contract->get_select_item(),
                  c.selects
                      ? static_cast<std::int32_t>(items[static_cast<std::size_t>(c.selected)]->get_handle())
                      : -5);
        EXPECT_EQ(take_commands(),
                  c.selects ? std::vector<std::uint32_t>{0x101F} : std::vector<std::uint32_t>{});
        code.group_levels() = {{"self.Name", Collector_sort_direction::ascending, ""}};
    }
}

TEST_F(Presentation_type, ItemExpansionAndSummaryMarksAreRememberedPerItem) {
    object = make();
    const Value a1 = as_value(items[0]), a2 = as_value(items[1]);
    const struct {
        const char* member;
        std::vector<Value> args;
        long a1_expanded, a1_hidden, a2_hidden;
    } steps[] = {
        {"IsItemExpanded", {a1}, 0, 0, 0},
        {"SetSummaryHidden", {a2, Value::from_bool(true)}, 0, 0, 0}, // a2 is not recorded
        {"SetItemExpanded", {a1, Value::from_bool(true)}, 1, 0, 0},
        {"SetSummaryHidden", {a1, Value::from_bool(true)}, 1, 1, 0},
        {"SetItemExpanded", {a1, Value::from_bool(false)}, 0, 1, 0},
        {"SetSummaryHidden", {a1, Value::from_bool(false)}, 0, 0, 0},
        {"SetItemExpanded", {Value(), Value::from_bool(true)}, 0, 0, 0},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.member);
        run(s.member, s.args);
        EXPECT_EQ(to_long(run("IsItemExpanded", {a1})), s.a1_expanded);
        EXPECT_EQ(to_long(run("IsSummaryHidden", {a1})), s.a1_hidden);
        EXPECT_EQ(to_long(run("IsSummaryHidden", {a2})), s.a2_hidden);
    }
    EXPECT_TRUE(take_commands().empty()) << "the marks change no shown row";

    // Another presentation takes this one's marks; without a lookup of its own it takes none.
    ipointer<Presentation_contract> other_contract(new Presentation_contract());
    other_contract->set_knob_parameter_text(vq_string("Activities by zone"));
    other_contract->set_source_collection(activities);
    other_contract->set_collector_instructions(&code);
    other_contract->set_force_synchronous(true);
    Table_tool_scripts::Call call;
    call.contract = other_contract.get();
    Ref<script_types::iPresentation> other = script_types::make_presentation(call);
    ASSERT_TRUE(other);
    std::swap(object, other);
    run("SetItemExpanded", {a1, Value::from_bool(true)});
    std::swap(object, other);
    run("SetItemExpanded", {a2, Value::from_bool(true)});
    EXPECT_EQ(to_long(run("IsItemExpanded", {a2})), 1);
    std::swap(object, other);
    run("CopyCollapseExpandInfoFromPresentation", {Value::from_object(Ref<Script_object>(other.get()))});
    EXPECT_EQ(to_long(run("IsItemExpanded", {a2})), 1) << "copied";
    EXPECT_EQ(to_long(run("IsItemExpanded", {a1})), 0) << "replaced";
    run("CopyCollapseExpandInfoFromPresentation", {Value()});
    EXPECT_EQ(to_long(run("IsItemExpanded", {a2})), 1);
    std::swap(object, other);
}

// The rows as text: the captions' line, then a line a row with the cells as the sheet shows them.
TEST_F(Presentation_type, ExportToStringWritesTheRowsAsTabSeparatedText) {
    object = make();
    ASSERT_FALSE(shape().empty());
    const std::string out = to_text(run("ExportToString"));
    EXPECT_EQ(out.rfind("Codice\tNome\t", 0), 0u) << out;
    for (const char* row : {"\nA1\tX\t", "\nA2\tY\t", "\nA3\tX\t"})
        EXPECT_NE(out.find(row), std::string::npos) << row << " in " << out;
}

TEST_F(Presentation_type, ColumnsAreSavedAsAPresetAndLoadedBack) {
    object = make();
    Column_preset_definition* active = Presentation_resolver(contract.get()).get_column_preset();
    ASSERT_NE(active, nullptr);
    ASSERT_GT(active->get_columns_count(), 1);
    const std::int32_t width = active->get_column(0)->get_width();

    const Value set = run("GetColumnsSet");
    ASSERT_NE(set.object(), nullptr);
    EXPECT_EQ(to_long(run("SaveColumnsAsPreset", {set, Value::from_text("Planning")})), 1);
    EXPECT_EQ(take_commands(), std::vector<std::uint32_t>{0x1008});
    active->get_column(0)->set_width(width + 500);
    EXPECT_EQ(to_long(run("LoadColumnsFromPreset", {Value::from_text("Planning")})), 1);
    EXPECT_EQ(Presentation_resolver(contract.get()).get_column_preset()->get_column(0)->get_width(), width);
    EXPECT_EQ(take_commands(), std::vector<std::uint32_t>{0x1008});

    EXPECT_EQ(to_long(run("LoadColumnsFromPreset", {Value::from_text("No such preset")})), 0);
    EXPECT_EQ(to_long(run("LoadColumnsFromPreset", {Value::from_text("Schedule")})), 1)
        << "a preset of the repository";
    EXPECT_EQ(Presentation_resolver(contract.get()).get_column_preset()->get_columns_count(), 5);

    // Without a view to refresh, nothing is changed.
    object = make(false);
    EXPECT_EQ(to_long(run("SaveColumnsAsPreset", {set, Value::from_text("Other")})), 0);
    EXPECT_EQ(to_long(run("LoadColumnsFromPreset", {Value::from_text("Planning")})), 0);
}

// The presentation keeps one saved preset per name, "Initial" is its default (a name that differs from
// it in case is a name like any other), and a preset marked as the current one's only is never saved.
TEST_F(Presentation_type, SavedPresetsKeepOnePerNameAndInitialIsTheDefault) {
    object = make();
    Presentation_header* header = Presentation_resolver(contract.get()).get_presentation_header();
    ASSERT_NE(header, nullptr);
    const Component_array<Column_preset_definition> base(header->get_base_content_array());
    const auto saved = [&](const char* name) {
        int count = 0;
        for (int i = 0; i < base.get_count(); ++i)
            if (const Column_preset_definition* c = base.get_at(i);
                c && !c->is_active() && c->get_preset_name() == vq_string(name))
                ++count;
        return count;
    };
    const auto default_name = [&] {
        const std::unique_ptr<Column_preset_definition> d =
            base.clone_default(Column_preset_definition::type, Column_preset_key{});
        return d ? d->get_preset_name().str() : std::string("none");
    };
    const Value set = run("GetColumnsSet");
    ASSERT_NE(set.object(), nullptr);
    auto& preset = const_cast<Column_preset_definition&>(
        static_cast<const script_types::iColumns_set*>(set.object())->preset());
    const struct {
        const char* name;
        bool current_only;
        int planning, upper_case;
        const char* default_preset;
    } steps[] = {
        {"Planning", false, 1, 0, "none"},   {"Planning", false, 1, 0, "none"},
        {"INITIAL", false, 1, 1, "none"},    {"Initial", false, 1, 1, "Initial"},
        {"Planning", true, 1, 1, "Initial"}, {"Other", true, 1, 1, "Initial"},
    };
    const std::string before = default_name();
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(step.name) + (step.current_only ? " (current only)" : ""));
        preset.type_id = static_cast<std::uint16_t>(
            step.current_only ? preset.type_id | Presentation_component::type_current_only
                              : preset.type_id & ~Presentation_component::type_current_only);
        EXPECT_EQ(to_long(run("SaveColumnsAsPreset", {set, Value::from_text(step.name)})), 1);
        EXPECT_EQ(take_commands(), std::vector<std::uint32_t>{0x1008});
        EXPECT_EQ(saved("Planning"), step.planning);
        EXPECT_EQ(saved("INITIAL"), step.upper_case);
        EXPECT_EQ(saved("Other"), 0);
        EXPECT_EQ(default_name(), std::string(step.default_preset) == "none" ? before : step.default_preset);
    }
    EXPECT_EQ(to_long(run("SaveColumnsAsPreset", {Value(), Value::from_text("Planning")})), 0)
        << "no columns set given";
}

// Scripts' handlers of the members go by their place: the table stands in its published order.
TEST_F(Presentation_type, TheMembersStandInTheirPublishedOrder) {
    Qarta_vm_commander vm;
    const Script_type* type = vm.machine().ns().find_type("Presentation");
    ASSERT_NE(type, nullptr);
    std::string names;
    for (const auto& m : type->members())
        names += (names.empty() ? "" : " ") + m->name;
    EXPECT_EQ(
        names,
        "GetRootType GetSourceKind GetCollectionName GetSignatureKind GetSignatureId GetSignatureString "
        "GetSignature SetRootItem GetTreeDefinition SetTreeDefinition SetTreeDefinitionForHistogram "
        "GetTreeDefinitionForSource SetTreeDefinitionForSource GetColumnsSet SetColumnsSet "
        "GetGeneralSettings SetGeneralSettings LoadColumnsFromPreset SaveColumnsAsPreset "
        "GetCurrentSpreadsheetWidth SetGraphicColumnWidth GetLogicalGaphicsWidth ExportToString "
        "CollapseAll CollapseOnLevel ExpandAll ExpandToLevel ExpandItem RemoveCurrentContents "
        "SetItemExpanded IsItemExpanded SetSummaryHidden IsSummaryHidden GetGridRowAttributesSet "
        "CopyCollapseExpandInfoFromPresentation ExpandAndSelect RefreshAndSelect "
        "SetGroupsAttributesHandler GetGroupsAttributesHandler InvalidateGroupsAttributes "
        "GetIdPresentationFilter SetIdPresentationFilter");
    for (const auto& m : type->members())
        EXPECT_EQ(type->find(member_name(m->name).id), m.get()) << m->name;
}

TEST_F(Presentation_type, AnObjectKeptAfterItsViewClosedAnswersNeutrallyAndChangesNothing) {
    object = make();
    EXPECT_EQ(to_text(run("GetSignatureString")), "Activities");
    EXPECT_EQ(to_long(run("GetSignatureKind")), 2);
    EXPECT_EQ(to_long(run("GetCurrentSpreadsheetWidth")), 640);
    alive.reset(); // the sheet closed
    EXPECT_EQ(to_long(run("GetSourceKind")), -1);
    EXPECT_EQ(to_text(run("GetSignatureString")), "ERROR");
    EXPECT_EQ(run("GetColumnsSet").object(), nullptr);
    run("ExpandAll");
    EXPECT_EQ(shape(), "X- A1 A3 Y- A2");
    EXPECT_TRUE(take_commands().empty());
}

// Every setter of a part needs a view to show the change: without one it answers 0 and changes nothing;
// with one it answers 1 and queues its command once, unless the sheet's own callbacks hold refreshes.
TEST_F(Presentation_type, PartSettersNeedAViewAndQueueTheirCommand) {
    object = make();
    const Value tree = run("GetTreeDefinition"), columns = run("GetColumnsSet"),
                settings = run("GetGeneralSettings"), filter = run("GetIdPresentationFilter");
    for (const Value* v : {&tree, &columns, &settings, &filter})
        ASSERT_NE(v->object(), nullptr);
    const struct {
        const char* member;
        std::vector<Value> args;
        std::uint32_t command;
        bool held_by_suppression;
        bool held_by_frame; // the frame's no-refresh mark on the contract
    } setters[] = {
        {"SetTreeDefinition", {tree}, 0x1010, true, false},
        {"SetTreeDefinitionForHistogram", {tree}, 0x1010, false, false},
        {"SetColumnsSet", {columns}, 0x1008, true, false},
        {"SetGeneralSettings", {settings}, 0x1010, true, true},
        {"SetIdPresentationFilter", {filter}, 0x1010, true, true},
    };
    for (const auto& s : setters) {
        SCOPED_TRACE(s.member);
        object = make();
        EXPECT_EQ(to_long(run(s.member, s.args)), 1);
        EXPECT_EQ(take_commands(), std::vector<std::uint32_t>{s.command});
        contract->set_no_refresh(true);
        EXPECT_EQ(to_long(run(s.member, s.args)), 1);
        EXPECT_EQ(take_commands(),
                  s.held_by_frame ? std::vector<std::uint32_t>{} : std::vector<std::uint32_t>{s.command});
        contract->set_no_refresh(false);
        object->suppress(1);
        EXPECT_EQ(to_long(run(s.member, s.args)), 1);
        EXPECT_EQ(take_commands(), s.held_by_suppression ? std::vector<std::uint32_t>{}
                                                         : std::vector<std::uint32_t>{s.command});
        object = make(false);
        EXPECT_EQ(to_long(run(s.member, s.args)), 0);
        EXPECT_EQ(to_long(run(s.member, {Value()})), 0) << "no part given";
        EXPECT_TRUE(take_commands().empty());
    }
    object = make();
    EXPECT_EQ(to_long(run("SetColumnsSet", {columns, Value::from_bool(false)})), 1);
    EXPECT_TRUE(take_commands().empty()) << "asked not to refresh";
}

// A script regroups a sheet: the tree definition's levels change and the presentation collects by them.
TEST_F(Presentation_type, ATreeDefinitionComesOutChangesAndGoesBack) {
    object = make();
    ASSERT_EQ(shape(), "X- A1 A3 Y- A2");
    const Value tree = run("GetTreeDefinition");
    Script_object* t = tree.object();
    ASSERT_NE(t, nullptr);
    Qarta_vm_commander vm;
    const auto call = [&](const char* member, std::vector<Value> args = {}) {
        Value out;
        EXPECT_TRUE(t->call_member(vm.machine(), member_name(member), Args(args.data(), args.size()), out));
        return out;
    };
    EXPECT_EQ(to_long(call("GetLevelCount")), 1);
    EXPECT_EQ(to_text(call("GetLevelExpression", {Value::from_long(0)})), "self.Name");
    EXPECT_THROW(call("GetLevelExpression", {Value::from_long(1)}), basic_exeption);
    EXPECT_THROW(call("AddLevel", {Value::from_text("")}), basic_exeption);
    call("ClearLevels");
    EXPECT_EQ(to_long(call("AddLevel", {Value::from_text("self.Code")})), 1);
    EXPECT_EQ(code.get_group_levels().size(), 1u) << "the script changed its own copy";

    EXPECT_EQ(to_long(run("SetTreeDefinition", {tree})), 1);
    Presentation_resolver resolver(contract.get());
    const Auto_collector_instructions* now = resolver.get_collector_instructions();
    ASSERT_NE(now, nullptr);
    ASSERT_EQ(now->get_group_levels().size(), 1u);
    EXPECT_EQ(now->get_group_levels()[0].group_expression, "self.Code");
    // Made anew from the definition's levels (the one level of the source collection's rows), in both of the
    // presentation's contents.
    ASSERT_EQ(now->get_tree_levels().size(), 1u);
    EXPECT_EQ(now->get_tree_levels()[0].caption.rfind("Activities : ", 0), 0u)
        << now->get_tree_levels()[0].caption;
    Presentation_header* header = resolver.get_presentation_header();
    ASSERT_NE(header, nullptr);
    EXPECT_TRUE(header->get_base_content_array().contains(now));
    ASSERT_NE(header->get_current_content_array(), nullptr);
    EXPECT_TRUE(header->get_current_content_array()->contains(now));
    // A sheet opened afresh on the presentation groups by the new level.
    contract = ipointer<Presentation_contract>(new Presentation_contract());
    contract->set_knob_parameter_text(vq_string("Activities"));
    contract->set_source_collection(activities);
    contract->set_force_synchronous(true);
    EXPECT_EQ(shape(), "A1- A1 A2- A2 A3- A3");
    object = make();
    EXPECT_NE(run("GetTreeDefinition").object(), nullptr);
    EXPECT_NE(run("GetTreeDefinitionForSource", {Value::from_object(kernel::binding::collection_object(activities))})
                  .object(),
              nullptr);
}

// A histogram takes a tree definition as a tree of its source type, whatever instructions its
// presentation has: the source becomes that tree (kind 5, rows without a type of their own, not walked
// recursively) and the instructions are filed under the tree's descriptor, where a later definition of
// the sheet finds them.
TEST_F(Presentation_type, AHistogramsTreeDefinitionMakesTheSourceATreeOfItsType) {
    object = make();
    const Value tree = run("GetTreeDefinition");
    ASSERT_NE(tree.object(), nullptr);
    for (const char* member : {"SetTreeDefinitionForHistogram", "SetTreeDefinition"}) {
        SCOPED_TRACE(member);
        EXPECT_EQ(to_long(run(member, {tree})), 1);
        EXPECT_EQ(take_commands(), std::vector<std::uint32_t>{0x1010});
        Presentation_resolver resolver(contract.get());
        EXPECT_EQ(resolver.get_source_kind(), 5);
        EXPECT_EQ(resolver.get_source_type(), activity);
        const Source_descriptor* d = resolver.get_source_descriptor();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->type_id, activity->get_type_code());
        EXPECT_EQ(d->flags, Source_descriptor::flag_untyped_rows);
        Presentation_header* header = resolver.get_presentation_header();
        ASSERT_NE(header, nullptr);
        const Auto_collector_instructions* filed = header->get_component<Auto_collector_instructions>(5, *d);
        ASSERT_NE(filed, nullptr);
        EXPECT_EQ(filed, resolver.get_collector_instructions());
        EXPECT_EQ(filed->type_id, 5);
        ASSERT_EQ(filed->get_group_levels().size(), 1u);
        EXPECT_EQ(filed->get_group_levels()[0].group_expression, "self.Name");
    }
}

// Two copies of one presentation's tree definition are distinct objects that stand for one source: a
// text evaluated on several items merges them into the first.
TEST_F(Presentation_type, CopiesOfOneTreeDefinitionMergeAsOne) {
    object = make();
    const Value first = run("GetTreeDefinition"), second = run("GetTreeDefinition"),
                columns = run("GetColumnsSet");
    ASSERT_NE(first.object(), nullptr);
    ASSERT_NE(second.object(), nullptr);
    ASSERT_NE(first.object(), second.object());
    EXPECT_TRUE(first.object()->is_tree_definition());
    EXPECT_FALSE(columns.object()->is_tree_definition());
    EXPECT_FALSE(first.object()->tree_definition_keys_differ(*second.object()));
    EXPECT_TRUE(first.object()->tree_definition_keys_differ(*columns.object()));
}

TEST_F(Presentation_type, SettingsFilterAndRootItemReachThePresentation) {
    object = make();
    const Value settings_value = run("GetGeneralSettings");
    Script_object* settings = settings_value.object();
    ASSERT_NE(settings, nullptr);
    Qarta_vm_commander vm;
    Value out;
    std::vector<Value> args{Value::from_long(117), Value::from_long(1)};
    ASSERT_TRUE(settings->call_member(vm.machine(), member_name("SetValue"), Args(args.data(), 2), out));
    EXPECT_EQ(to_long(run("SetGeneralSettings", {Value::from_object(settings)})), 1);
    EXPECT_EQ(Presentation_resolver(contract.get()).get_general_settings()->get_expression_long(0, 117), 1);
    (void)take_commands();
    // "Force refresh for modal" lets the refresh through while a modal window runs.
    thread->m_nModalDepth = 1;
    run("SetGeneralSettings", {Value::from_object(settings)});
    thread->m_nModalDepth = 0;
    EXPECT_EQ(take_commands(), std::vector<std::uint32_t>{0x1010});

    run("SetRootItem", {as_value(project)});
    Presentation_header* header = Presentation_resolver(contract.get()).get_presentation_header();
    ASSERT_NE(header, nullptr);
    const General_spreadsheet_presentation_settings* root = Presentation_resolver(contract.get()).get_general_settings();
    EXPECT_EQ(root->get_root_item_id(), static_cast<std::int32_t>(project->get_id_lo()));
    EXPECT_EQ(static_cast<std::uint32_t>(root->get_root_item_type_id()), project->get_type_code());
    EXPECT_EQ(contract->get_root_item(), project->get_handle());
    EXPECT_TRUE(take_commands().empty()) << "the root item refreshes nothing";
    run("SetRootItem", {Value()});
    EXPECT_EQ(contract->get_root_item(), 0u);
    EXPECT_EQ(Presentation_resolver(contract.get()).get_general_settings()->get_root_item_id(), 0);
    run("SetRootItem", {as_value(project)});

    // Only the filter's items are collected, by a sheet opened afresh.
    const Value filter_value = run("GetIdPresentationFilter");
    Script_object* filter = filter_value.object();
    ASSERT_NE(filter, nullptr);
    Value a1 = as_value(items[0]);
    ASSERT_TRUE(filter->call_member(vm.machine(), member_name("Add"), Args(&a1, 1), out));
    EXPECT_EQ(to_long(out), 1);
    Value nothing;
    EXPECT_THROW(filter->call_member(vm.machine(), member_name("Add"), Args(&nothing, 1), out), basic_exeption);
    EXPECT_EQ(to_long(run("SetIdPresentationFilter", {Value::from_object(filter)})), 1);
    contract = ipointer<Presentation_contract>(new Presentation_contract());
    contract->set_knob_parameter_text(vq_string("Activities"));
    contract->set_source_collection(activities);
    contract->set_collector_instructions(&code);
    contract->set_force_synchronous(true);
    EXPECT_EQ(shape(), "X- A1");

    // The current parts go: a sheet opened afresh has no settings of its own.
    object = make();
    run("RemoveCurrentContents");
    using S = General_spreadsheet_presentation_settings;
    const S* left = header->get_component<S>(S::type, 0);
    EXPECT_TRUE(!left || left->get_expression_long(0, 117) == 0);
}

TEST_F(Presentation_type, SourceGridRowsAndGraphicsColumn) {
    object = make();
    EXPECT_EQ(to_text(run("GetCollectionName")), "Activities");
    EXPECT_EQ(to_text(run("GetRootType")), activities->get_owner()->get_type()->GetName());
    EXPECT_NE(to_text(run("GetRootType")), activities->get_element_type()->GetName());
    const Value rows_value = run("GetGridRowAttributesSet");
    Script_object* rows = rows_value.object();
    ASSERT_NE(rows, nullptr);
    Qarta_vm_commander vm;
    Value count;
    ASSERT_TRUE(rows->call_member(vm.machine(), member_name("GetCount"), Args(), count));
    EXPECT_EQ(to_long(count), 1) << "the default repository's font of a critical activity's row";

    Column_preset_definition* preset = Presentation_resolver(contract.get()).get_column_preset();
    ASSERT_NE(preset, nullptr);
    // The presentation's own chart columns are hidden first: then no column takes the width.
    for (int i = 0; i < preset->get_columns_count(); ++i)
        if (preset->get_column(i)->get_cell_type() == 7)
            preset->get_column(i)->set_visibility(false);
    run("SetGraphicColumnWidth", {Value::from_long(333)});
    EXPECT_TRUE(take_commands().empty()) << "no chart column";
    Column_definition hidden(901, vq_string("Hidden chart"), 50, 7);
    hidden.set_visibility(false);
    preset->add_column(hidden);
    const int shown = preset->add_column(Column_definition(902, vq_string("Chart"), 50, 7));
    run("SetGraphicColumnWidth", {Value::from_long(333)});
    EXPECT_EQ(preset->get_column(shown)->get_width(), 50) << "no sheet shows the presentation";
    // A sheet shows it: its presenter lays the chart column out at the width.
    install_data_set_spreadsheet_presenter_factory();
    Presentation_resolver shown_by(contract.get());
    ASSERT_NE(shown_by.get_data_sheet(), nullptr);
    ASSERT_NE(shown_by.get_presenter(), nullptr);
    run("SetGraphicColumnWidth", {Value::from_long(333)});
    EXPECT_EQ(preset->get_column(shown)->get_width(), 333);
    EXPECT_EQ(preset->get_column(shown - 1)->get_width(), 50) << "a hidden chart column is passed by";
    EXPECT_TRUE(take_commands().empty()) << "the sheet lays itself out";

    alive.reset();
    EXPECT_EQ(to_text(run("GetCollectionName")), "");
    EXPECT_EQ(run("GetGeneralSettings").object(), nullptr);
}

// "gui" members that stand for no view: the collector switch, the palette, the tree definition of a
// presentation by name; without a project window the page's size is 0.
TEST_F(Presentation_type, GuiSwitchesPaletteAndTreeDefinitionsByName) {
    Qarta_vm_commander vm;
    Value gui;
    ASSERT_TRUE(vm.machine().ns().system().get_member(vm.machine(), member_name("gui"), gui));
    ASSERT_NE(gui.object(), nullptr);
    const auto call = [&](const char* member, std::vector<Value> args = {}) {
        Value out;
        EXPECT_TRUE(gui.object()->call_member(vm.machine(), member_name(member), Args(args.data(), args.size()), out))
            << member;
        return out;
    };
    const bool was = get_tree_data_collector;
    call("SwitchOffSupertrees");
    EXPECT_TRUE(get_tree_data_collector);
    call("SwitchOnSupertrees");
    EXPECT_FALSE(get_tree_data_collector);
    get_tree_data_collector = was;

    Custom_color_set::instance().add(0x123456, "kept from before");
    call("SetupColorPalette");
    EXPECT_TRUE(Custom_color_set::instance().entries().empty()) << "no tools fill it";

    EXPECT_EQ(to_long(call("GetMainPageWidth")), 0);
    EXPECT_EQ(to_long(call("GetMainPageHeight")), 0);
    call("ResetSplitGridScrollbars");

    const Value source = Value::from_object(kernel::binding::collection_object(activities));
    EXPECT_EQ(call("GetTreeDefinition", {source, Value::from_text("")}).object(), nullptr);
    const Value tree = call("GetTreeDefinition", {source, Value::from_text("Activities")});
    ASSERT_NE(tree.object(), nullptr);
    Value out, level = Value::from_text("self.Code");
    ASSERT_TRUE(tree.object()->call_member(vm.machine(), member_name("ClearLevels"), Args(), out));
    ASSERT_TRUE(tree.object()->call_member(vm.machine(), member_name("AddLevel"), Args(&level, 1), out));
    call("SetTreeDefinition", {tree, source, Value::from_text("Activities")});
    contract->set_collector_instructions(nullptr);
    EXPECT_EQ(shape(), "A1- A1 A2- A2 A3- A3") << "the presentation groups by the new level";
}

} // namespace
