// What scripts refresh in windows: the presentations of the views looked up again, a form's entity grid
// read again, opened along a path of items, filtered and sorted through its script methods, and the
// explorer page's XY grid printed.
#include "entity_grids/tests/entity_fixture.h"

#include "script_types/System_object.h"
#include "script_types/View_operations.h"
#include "script_types_fixture.h"

#include "charts/XY_chart_collection_tool.h"

#include "entity_grids/CFitDlgControl.h"
#include "presentation/Presentation_contract.h"
#include "presentation/Presentation_resolver.h"

#include "vqcore/update_request.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/presentation/Presentation_library.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace kernel::script;

// A view that shows the contract it is given, or shows nothing.
class Contract_view : public User_assistance_interface {
public:
    long get_presentation_info(Presentation_info_record* record) override {
        if (!contract)
            return 0;
        record->contract = contract;
        return 1;
    }
    Presentation_contract* contract = nullptr;
};

// Takes what is queued for the target: whether the code is among it, and how many commands there are.
bool take_queued(User_assistance_interface* target, std::uint32_t code, int* count = nullptr) {
    const std::unique_ptr<Update_content_commands> entry = thread_update_requests()->take(target);
    if (count)
        *count = entry ? entry->command_count() : 0;
    return entry && entry->has_command(code);
}

TEST(Refresh_presentations, ViewsLookTheirPresentationsUpAgainAndAreRefreshedOnce) {
    ipointer<Presentation_contract> contract(new Presentation_contract());
    contract->set_presentation_id(7);
    Presentation_resolver resolver(contract.get());
    ASSERT_EQ(resolver.get_signature()->get_kind(), Presentation_signature::kind_id);
    // Named since it was resolved: the name counts once the old signature is dropped.
    contract->set_knob_parameter_text(vq_string("Activities"));
    ASSERT_EQ(resolver.get_signature()->get_kind(), Presentation_signature::kind_id)
        << "still the cached one";

    Contract_view shows, blank;
    shows.contract = contract.get();
    (void)thread_update_requests()->take(&shows);
    (void)thread_update_requests()->take(&blank);
    const std::vector<User_assistance_interface*> targets{&shows, &blank, nullptr};
    EXPECT_EQ(script_types::refresh_presentations(targets), 1);
    EXPECT_EQ(script_types::refresh_presentations(targets), 1);
    EXPECT_EQ(resolver.get_signature()->get_kind(), Presentation_signature::kind_string);
    EXPECT_EQ(resolver.get_signature()->get_name(), vq_string("Activities"));
    int count = 0;
    EXPECT_TRUE(take_queued(&shows, 0x101F, &count));
    EXPECT_EQ(count, 1) << "asked twice, queued once";
    EXPECT_FALSE(take_queued(&blank, 0x101F)) << "a view without a presentation is left alone";
}

// The charts attached to the thread are among the views the system's refresh of all views asks: each
// gets the refresh once, the last attached first; a chart detached again is left alone.
class Chart_views : public Script_types_fixture {};

TEST_F(Chart_views, TheSystemsRefreshReachesTheChartsAttachedToTheThreadTheLastFirst) {
    XY_chart_collection_tool<Time_loc_quad_unit_converter> older, detached;
    XY_chart_collection_tool<Hi_hi_quad_unit_converter> newer;
    // A first build over the chart's own item gives each its contract.
    qItem* page = new_activity("Page", 1);
    older.set_server_item(page);
    detached.set_server_item(page);
    newer.set_server_item(page);
    older.collect_shapes(0);
    detached.collect_shapes(0);
    newer.collect_shapes(0);
    older.attach_to_ui_thread();
    detached.attach_to_ui_thread();
    newer.attach_to_ui_thread();
    detached.detach_from_ui_thread();
    Update_request_list* list = thread_update_requests();
    while (list->take_due(0)) {
    }
    run("system.RefreshPresentations()");
    run("system.RefreshPresentations()");
    std::vector<const User_assistance_interface*> queued;
    while (const std::unique_ptr<Update_content_commands> entry = list->take_due(0)) {
        EXPECT_TRUE(entry->has_command(0x101F));
        EXPECT_EQ(entry->command_count(), 1) << "asked twice, queued once";
        queued.push_back(entry->target());
    }
    const User_assistance_interface* first = &newer;
    const User_assistance_interface* second = &older;
    EXPECT_EQ(queued, (std::vector{first, second}));
}

// A grid of a form, found by its control id as scripts name it.
class Form_grid : public CEntityGridControl {
public:
    explicit Form_grid(qType* type) : CEntityGridControl(nullptr, type, 1, 1) {}
};

class Grid_path : public entitytest::Planning_grid {
protected:
    static constexpr long control_id = 9163;

    void SetUp() override {
        Planning_grid::SetUp();
        if (HasFatalFailure())
            return;
        // More activities than the grid shows at once.
        for (int i = 6; i < 20; ++i) {
            qItem* a = activities->CreateNewElement(thread);
            a->SetProperty(thread, "Code", variant(("B" + std::to_string(i)).c_str()));
        }
        parent = entitytest::make_parent(400, 120);
        auto form_grid = std::make_unique<Form_grid>(activity_type);
        Form_grid* g = form_grid.get();
        CEntityItemFactory* f = g->GetFactory();
        f->AddEntityColumn(entitytest::column("Name", "Activity", 150, Entity_cell_kind::tree, "self.Name"));
        f->AddEntityColumn(entitytest::column("Code", "Code", 80, Entity_cell_kind::text, "self.Code"));
        server.SetServerItem(project);
        f->SetDocPortServer(&server);
        ASSERT_TRUE(
            g->Create("grid", WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 120}, CWnd::FromHandle(parent), 8));
        g->SetCollection(activities);
        g->SetControlId(control_id);
        control = std::move(form_grid);
        grid = control->GetGrid();
        ASSERT_GT(grid->GetRowsTotal(), grid->GetLoadedRowsNo() + 5) << "the grid must scroll";
    }

    qItem* focused() { return grid->GetFocusedQItem(); }

    // Runs a system member on the machine whose globals the test sets.
    Value call(const char* name, std::vector<Value> args) {
        Value out;
        EXPECT_TRUE(ns.system().call_member(machine, member_name(name), Args(args.data(), args.size()), out))
            << name;
        return out;
    }
    void set_path(std::vector<Value> elements) {
        auto list = make_ref<Script_list>();
        for (Value& v : elements)
            list->push_back(std::move(v));
        *machine.global_slot("gridPath") = Value::from_object(Ref<Script_object>(list.get()));
    }
    static Value as_value(qItem* item) { return Value::from_object(kernel::binding::item_object(item)); }

    Script_namespace ns;
    Script_machine machine{std::make_shared<Script_namespace>()};
};

TEST_F(Grid_path, ThePathsLastItemIsFocusedWhereverItStands) {
    const struct {
        std::vector<int> path; // activities by position; -1 an item the grid does not show
        long scroll;
        int found;
        int focused; // position; -1 the focus stays on the first row's item
    } cases[] = {
        {{3}, 0, 1, 3},         {{1, 17}, 0, 2, 17}, // a row far below the rows shown: the grid scrolls to it
        {{17}, 3, 1, 17},                            // then scrolls back up three rows
        {{2, -1, 5}, 0, 1, -1},                      // a path the grid does not show focuses nothing
        {{}, 0, 0, -1},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(grid->SetFocusToData(0, 0));
        grid->ScrollTo(0);
        std::vector<qItem*> path;
        for (int i : c.path)
            path.push_back(i < 0 ? project : activity(i));
        EXPECT_EQ(script_types::expand_grid_path(*grid, path, 0), c.found) << c.path.size();
        EXPECT_EQ(focused(), c.focused < 0 ? activity(0) : activity(c.focused)) << c.path.size();
        if (c.focused >= 0) {
            EXPECT_GE(grid->DataRowToGridRow(c.focused), 0) << "the focused row is in view";
        }
        if (c.scroll > 0) {
            const long top = grid->GetTopRow();
            ASSERT_GE(top, c.scroll);
            script_types::expand_grid_path(*grid, path, c.scroll);
            EXPECT_EQ(grid->GetTopRow(), top - c.scroll);
        }
    }
}

// Scripts name the grid by its control id and the path by the name of a global holding a list of
// items; anything else leaves the grid as it was.
TEST_F(Grid_path, ScriptsReachTheGridByItsControlId) {
    ASSERT_TRUE(script_types::install_system_object(ns));
    ASSERT_TRUE(grid->SetFocusToData(0, 0));
    set_path({as_value(activity(12))});
    call("ExpandGridPath", {Value::from_long(control_id), Value::from_text("gridPath"), Value::from_long(0)});
    EXPECT_EQ(focused(), activity(12));

    const struct {
        long control;
        const char* variable;
    } ignored[] = {{control_id + 1, "gridPath"}, {control_id, "noSuchGlobal"}, {control_id, "notAList"}};
    *machine.global_slot("notAList") = Value::from_long(5);
    set_path({as_value(activity(4))});
    for (const auto& i : ignored) {
        call("ExpandGridPath",
             {Value::from_long(i.control), Value::from_text(i.variable), Value::from_long(0)});
        EXPECT_EQ(focused(), activity(12)) << i.variable;
    }
    // A path that is no item ends the walk before it starts.
    set_path({Value::from_long(0), as_value(activity(4))});
    call("ExpandGridPath", {Value::from_long(control_id), Value::from_text("gridPath"), Value::from_long(0)});
    EXPECT_EQ(focused(), activity(12));
}

TEST_F(Grid_path, RefreshGridReadsTheRowsAgainAndPrintingNeedsAnExplorerPage) {
    ASSERT_TRUE(script_types::install_system_object(ns));
    const long before = grid->GetRowsTotal();
    const auto code_shown = [&] {
        return grid->GetGridItem(grid->GetHeaderColumnsNo() + 1, grid->DataRowToGridRow(0))->GetItemText();
    };
    ASSERT_EQ(code_shown(), "A10");
    qItem* added = activities->CreateNewElement(thread);
    added->SetProperty(thread, "Code", variant("C1"));
    for (bool columns : {false, true}) {
        activity(0)->SetProperty(thread, "Code", variant(columns ? "A12" : "A11"));
        call("RefreshGrid", {Value::from_long(control_id), Value::from_bool(columns)});
        EXPECT_EQ(code_shown(), columns ? "A12" : "A11") << "the cells read their items again";
        EXPECT_EQ(grid->GetRowsTotal(), before + 1) << columns;
        EXPECT_EQ(grid->GetColNo(), 2 + grid->GetHeaderColumnsNo())
            << "the columns stay without a saved layout";
    }
    call("RefreshGrid", {Value::from_long(control_id + 1), Value::from_bool(true)}); // no such grid

    // Without an item, or without a project window's explorer page, nothing prints.
    EXPECT_EQ(to_long(call("PrintXYGrid", {Value(), Value::from_long(0)})), 0);
    EXPECT_EQ(to_long(call("PrintXYGrid", {as_value(activity(1)), Value::from_long(0)})), 0);
}

TEST_F(Grid_path, AFormScriptFiltersAndSortsTheGridThroughItsMethods) {
    ASSERT_TRUE(script_types::install_system_object(ns));
    EXPECT_TRUE(call("GetEntityGrid", {Value::from_long(control_id + 1)}).is_nullish()) << "no such grid";
    const Value held = call("GetEntityGrid", {Value::from_long(control_id)});
    ASSERT_NE(held.object(), nullptr);
    Script_object& g = *held.object();
    EXPECT_EQ(g.type_name(), "CFitEntityGrid");
    const auto method = [&](const char* name, std::vector<Value> args) {
        Value out;
        EXPECT_TRUE(g.call_member(machine, member_name(name), Args(args.data(), args.size()), out)) << name;
        return out;
    };
    EXPECT_EQ(to_text(method("GetFilter", {})), "") << "no filter yet";
    const long all = grid->GetRowsTotal();
    // A filter must be one text: anything else fails and changes nothing.
    const std::vector<std::vector<Value>> refused = {
        {Value::from_text("a"), Value::from_text("b")}, {Value::from_long(5)}, {}};
    for (const std::vector<Value>& args : refused) {
        EXPECT_THROW(method("SetFilter", args), basic_exeption) << args.size();
        EXPECT_EQ(grid->GetRowsTotal(), all);
    }
    EXPECT_THROW(method("SetUserSort", {}), basic_exeption) << "the direction value is required";

    method("SetFilter", {Value::from_text("self.Code < \"B\"")});
    EXPECT_EQ(to_text(method("GetFilter", {})), "self.Code < \"B\"");
    EXPECT_LT(grid->GetRowsTotal(), all);
    const auto code_at = [&](long row) {
        return grid->GetGridItem(grid->GetHeaderColumnsNo() + 1, grid->DataRowToGridRow(row))->GetItemText();
    };
    method("SetUserSort", {Value::from_long(1), Value::from_text("Code")});
    EXPECT_EQ(code_at(0), "A60") << "descending by code";
    method("SetUserSort", {Value::from_long(0), Value::from_text("Code")});
    EXPECT_EQ(code_at(0), "A10");
    const Value rows = method("GetCollection", {});
    EXPECT_EQ(kernel::binding::object_collection(rows.object()), activities);

    // A grid that went answers every call with a failure.
    control.reset();
    EXPECT_THROW(method("GetFilter", {}), basic_exeption);
}

} // namespace
