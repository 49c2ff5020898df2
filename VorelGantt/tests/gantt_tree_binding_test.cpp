// The Gantt tree bound to a project: its rows read from the document port its sensor names, rebuilt
// or recreated when the kernel reports a change, its start script; the rows as bound objects (their
// server, visibility request, sensors) and their task shapes by source, bar lines, selection and
// scripts.
#include "VorelGantt/CGanttDrawManager.h"
#include "VorelGantt/CGanttGridItem.h"
#include "VorelGantt/CGanttRowPresentation.h"
#include "VorelGantt/CGanttTaskDo.h"
#include "VorelGantt/CProgressLineDo.h"
#include "VorelGantt/CTaskDescription.h"
#include "VorelGantt/Rows_separating_shape.h"
#include "VorelGantt/gantt_creators.h"
#include "VorelGantt/gantt_tree.h"

#include "figura/CEntityDocItem.h"
#include "mfc/afx_menu.h"
#include "mfc/afx_wnd.h"
#include "vqgrid/CVQGrid.h"
#include "vqgrid/CVQItemFactory.h"
#include "vqgrid/CVQXYItemFactory.h"
#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/focus/UserSelection.h"
#include "vqkernel/kernel_bridges.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/ports/CVQCollectionDocPort.h"
#include "vqkernel/ports/CVQTreeDocPort.h"
#include "vqkernel/repository_source.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/sensors.h"
#include "vqkernel/tests/kernel_fixture.h"
#include "win32/gdi_scoped.h"
#include "win32/tests/gdi_fixture.h"
#include "win32/win32_dialogs.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace vorel_gantt;

namespace {

constexpr long tree_template = 1; // no such template: the tests give the sensors their expressions

class Gantt_tree_binding : public Kernel_fixture {
protected:
    void SetUp() override {
        Kernel_fixture::SetUp();
        root = new_activity("Progetto", 0);
        for (const char* n : {"G1", "A1", "A2", "G2", "A3", "A4"})
            items[n] = new_activity(n, 1);
        children[root] = {items["G1"], items["G2"], items["A4"]};
        children[items["G1"]] = {items["A1"], items["A2"]};
        children[items["G2"]] = {items["A3"]};
        port.SetRootItem(root, false);
        port.SetChildrenRule([this](qItem* item) {
            const auto it = children.find(item);
            return it != children.end() ? it->second : std::vector<qItem*>{};
        });
        port.SetExpandLevel(10);
    }
    void TearDown() override {
        tree.reset();
        Kernel_fixture::TearDown();
    }

    // A tree bound to the root, its rows from the port, each row bound with a row template.
    void bind(const char* start_script = nullptr) {
        tree = std::make_unique<CGanttTree>();
        tree->Bind(root, tree_template);
        set(100, std::to_string(port.get_fit_handle()));
        set(110, "917");
        if (start_script != nullptr) {
            set(390, "0");
            set(391, start_script);
        } else {
            set(390, "1");
        }
    }
    void set(long id, const std::string& text) {
        ASSERT_TRUE(tree->DataClient()->SensorSetExpression(id, text));
    }
    static void idle() {
        while (Qvm_sensor_controller::instance().on_idle()) {
        }
    }
    std::vector<std::string> row_names() const {
        std::vector<std::string> out;
        for (const CGanttTreeRow* r : tree->Rows())
            out.push_back(r->Item() ? r->Item()->GetDisplayText().str() : "?");
        return out;
    }
    CGanttTreeRow* row(const char* n) const { return tree->FindRow(items.at(n)->get_handle()); }
    long runs() { return root->get_property(duration).ToLong(); }

    qItem* root = nullptr;
    std::map<std::string, qItem*> items;
    std::map<qItem*, std::vector<qItem*>> children;
    CSuperDocPort port;
    std::unique_ptr<CGanttTree> tree;
};

TEST_F(Gantt_tree_binding, ABoundTreeListsThePortsNodesEachRowBoundToItsNode) {
    bind("self.Duration = self.Duration + 1");
    tree->Init();
    EXPECT_EQ(runs(), 1) << "the start script ran once";
    EXPECT_EQ(row_names(), (std::vector<std::string>{"G1", "A1", "A2", "G2", "A3", "A4"}));
    struct Case {
        const char* name;
        int level, branch;
        const char* parent;
    };
    const Case cases[] = {
        {"G1", 1, expanded, nullptr}, {"A1", 2, leaf, "G1"}, {"A2", 2, leaf, "G1"},
        {"G2", 1, expanded, nullptr}, {"A3", 2, leaf, "G2"}, {"A4", 1, leaf, nullptr},
    };
    for (const Case& c : cases) {
        CGanttTreeRow* r = row(c.name);
        ASSERT_NE(r, nullptr) << c.name;
        EXPECT_EQ(r->level, c.level) << c.name;
        EXPECT_EQ(r->branch_state, c.branch) << c.name;
        EXPECT_EQ(r->GetParentRow(), c.parent ? row(c.parent) : nullptr) << c.name;
        ASSERT_NE(r->GetServerDocItem(), nullptr) << c.name << ": bound to the port's node";
        EXPECT_EQ(r->GetServerDocItem()->GetQItem(), items[c.name]) << c.name;
        EXPECT_EQ(r->init_state, 2) << c.name << ": initialised at its first layout";
        EXPECT_GE(r->SensorIdToIdx(CGanttTreeRow::source_one), 0) << c.name << ": a row has its sensors";
    }
    EXPECT_EQ(tree->RowCounter(), 7) << "six items and the root";
    EXPECT_TRUE(tree->HasRootItem());
    EXPECT_EQ(row("G1")->IndexOfChild(row("A2")), 1);
    EXPECT_EQ(row("G1")->IndexOfChild(row("A3")), -1);
    EXPECT_EQ(port.GetGridServer(), tree->DataClient()) << "the port knows the tree that shows it";
    EXPECT_FALSE(port.IsAutoDeleteing()) << "the tree keeps the port";
}

TEST_F(Gantt_tree_binding, ThePortSensorRebuildsKeepingRowsTheTemplateSensorRecreatesThem) {
    bind("self.Duration = self.Duration + 1");
    tree->Init();
    const long made = tree->RowsCreated();
    CGanttTreeRow* a1 = row("A1");
    a1->selected = true;

    // The kernel's first reading (code 1) changes nothing, not even the start script.
    tree->DataClient()->SensorSetOnIdleInform(100, 1, 1, nullptr);
    idle();
    EXPECT_EQ(runs(), 1);
    EXPECT_EQ(tree->RowsCreated(), made);

    // An item goes: the others keep their rows (and selection), the start script runs first.
    children[items["G1"]] = {items["A1"]};
    port.RefreshTree();
    tree->DataClient()->SensorSetOnIdleInform(100, 2, 1, nullptr);
    idle();
    EXPECT_EQ(runs(), 2);
    EXPECT_EQ(row_names(), (std::vector<std::string>{"G1", "A1", "G2", "A3", "A4"}));
    EXPECT_EQ(row("A1"), a1);
    EXPECT_TRUE(a1->selected);
    EXPECT_EQ(row("A2"), nullptr);
    EXPECT_EQ(tree->RowsCreated(), made);

    // The rows' template changed: no row survives.
    tree->DataClient()->SensorSetOnIdleInform(110, 2, 1, nullptr);
    idle();
    EXPECT_EQ(runs(), 3);
    EXPECT_EQ(tree->RowsCreated(), made + 5);
    EXPECT_EQ(tree->Rows().size(), 5u);
}

// A collapse hides the branch's rows and keeps them, though the port no longer yields their items; the
// expand shows them again and makes rows only for items that never had one, right behind the
// expanded row, until the next rebuild lays the branch out in the port's order.
TEST_F(Gantt_tree_binding, ACollapseKeepsTheRowsAndAnExpandMakesOnlyTheMissingOnes) {
    bind();
    tree->Init();
    CGanttTreeRow* a3 = row("A3");
    const long made = tree->RowsCreated();
    tree->HideChildren(row("G2"));
    EXPECT_EQ(row("G2")->branch_state, collapsed);
    EXPECT_EQ(row("A3"), a3) << "the row stays in the list";
    EXPECT_FALSE(a3->IsRowVisible());
    EXPECT_EQ(tree->VisibleRowCount(), 5);
    EXPECT_EQ(tree->HiddenRowCount(), 1);
    std::vector<std::string> yielded;
    for (Doc_item* d = port.ReadFirst(); d != nullptr; d = port.ReadNext(d))
        yielded.push_back(d->GetQItem()->GetDisplayText().str());
    EXPECT_EQ(yielded, (std::vector<std::string>{"G1", "A1", "A2", "G2", "A4"})) << "the port closed it too";

    items["A5"] = new_activity("A5", 1);
    children[items["G2"]].push_back(items["A5"]);
    tree->ShowChildren(row("G2"));
    EXPECT_EQ(row("A3"), a3);
    EXPECT_TRUE(a3->IsRowVisible());
    EXPECT_EQ(tree->RowsCreated(), made + 1) << "a row for A5 only";
    EXPECT_EQ(row_names(), (std::vector<std::string>{"G1", "A1", "A2", "G2", "A5", "A3", "A4"}));
    EXPECT_EQ(row("G2")->IndexOfChild(row("A5")), 1) << "among its parent's children in the port's order";
    EXPECT_EQ(row("A5")->GetParentRow(), row("G2"));
    EXPECT_EQ(row("A5")->init_state, 2) << "initialised where it was put";
    tree->RebuildRows(false);
    EXPECT_EQ(row_names(), (std::vector<std::string>{"G1", "A1", "A2", "G2", "A3", "A5", "A4"}));
    EXPECT_EQ(row("A3"), a3);
}

// Branches open and close through the port: all of them, or a subtree to a depth; the arrow keys set
// the state in the port and the rows follow when the port sensor reports at idle.
TEST_F(Gantt_tree_binding, BranchesOpenAndCloseThroughThePortAndTheKeysAtIdle) {
    children[items["A1"]] = {items["A3"]}; // G1 > A1 > A3 as well
    bind();
    tree->Init();
    tree->CollapseBranches(nullptr, 0, true);
    EXPECT_EQ(tree->VisibleRowCount(), 3) << "G1, G2 and A4";
    for (const char* n : {"G1", "A1", "G2"})
        EXPECT_EQ(row(n)->branch_state, collapsed) << n;
    tree->ExpandBranches(row("G1"), 0, 1);
    EXPECT_EQ(row("G1")->branch_state, expanded);
    EXPECT_EQ(row("A1")->branch_state, collapsed) << "depth 1: the start alone";
    EXPECT_EQ(row("G2")->branch_state, collapsed) << "outside the start's subtree";
    tree->ExpandBranches(nullptr, 0, -1);
    for (const char* n : {"G1", "A1", "G2"})
        EXPECT_EQ(row(n)->branch_state, expanded) << n;
    EXPECT_EQ(tree->VisibleRowCount(), 7);

    tree->SelectRow(row("G1"), false);
    EXPECT_TRUE(tree->OnKeyDown(VK_LEFT, 100));
    EXPECT_NE(row("A2"), nullptr) << "the rows wait for the idle pass";
    idle();
    EXPECT_EQ(row("A2"), nullptr) << "rebuilt: the port yields G1's children no more";
    EXPECT_EQ(row("G1")->branch_state, collapsed);
    tree->OnKeyDown(VK_RIGHT, 100);
    idle();
    EXPECT_EQ(row("G1")->branch_state, expanded);
    EXPECT_NE(row("A2"), nullptr) << "the port yields G1's children again";
}

// The row list: insertion at the end, inside and beyond it; deletion takes the row out of the map and
// its parent's children; an appended row stands for no item; an item's row goes after the row of the
// item the port yields before it.
TEST_F(Gantt_tree_binding, RowsAreInsertedMappedAndDeletedInTheList) {
    bind();
    tree->Init();
    const long n = static_cast<long>(tree->Rows().size());
    CGanttTreeRow* g1 = row("G1");
    CGanttTreeRow* empty = tree->AppendNewRow();
    ASSERT_EQ(static_cast<long>(tree->Rows().size()), n + 1);
    EXPECT_EQ(tree->GetRow(n), empty);
    EXPECT_TRUE(empty->empty_row);
    EXPECT_EQ(empty->index, n);

    tree->DeleteRowAt(row("A1")->index);
    EXPECT_EQ(row("A1"), nullptr) << "out of the item map";
    EXPECT_EQ(g1->children.size(), 1U) << "out of its parent's children";
    EXPECT_EQ(row_names(), (std::vector<std::string>{"G1", "A2", "G2", "A3", "A4", "?"}));

    items["A6"] = new_activity("A6", 1);
    children[items["G1"]].push_back(items["A6"]);
    Doc_item* a6 = nullptr;
    for (Doc_item* d = port.ReadFirst(); d != nullptr; d = port.ReadNext(d))
        if (d->GetQItem() == items["A6"])
            a6 = d;
    ASSERT_NE(a6, nullptr);
    EXPECT_EQ(tree->InsertItemRow(a6), 1);
    ASSERT_NE(row("A6"), nullptr);
    EXPECT_EQ(row("A6")->GetParentRow(), g1);
    EXPECT_EQ(g1->IndexOfChild(row("A6")), 1) << "right after A2 among G1's children";
    EXPECT_EQ(tree->InsertItemRow(port.ReadFirst()), 0) << "nothing before the first item";

    tree->DeleteRows({row("G2"), empty});
    EXPECT_EQ(row("G2"), nullptr);
    EXPECT_EQ(row("A3")->parent, nullptr) << "its child keeps no pointer to it";
    tree->RebuildRows(false);
    EXPECT_EQ(row_names(), (std::vector<std::string>{"G1", "A1", "A2", "A6", "G2", "A3", "A4"}))
        << "a rebuild makes the rows of the port's items again";
}

// An empty sort text leaves the keys as they were; a text of keys orders the siblings.
TEST_F(Gantt_tree_binding, TheSortTextGivesTheKeysAndAnEmptyOneLeavesThem) {
    bind();
    set(320, "\"Name;0\"");
    tree->Init();
    EXPECT_EQ(row_names(), (std::vector<std::string>{"G2", "A3", "G1", "A2", "A1", "A4"}));
    set(320, "\"\"");
    EXPECT_FALSE(tree->ReadSortKeys());
    ASSERT_EQ(tree->SortKeys().size(), 1U);
    EXPECT_FALSE(tree->SortKeys()[0].ascending);
    set(320, "\"*self.Name;1\"");
    EXPECT_TRUE(tree->ReadSortKeys());
    EXPECT_TRUE(tree->SortKeys()[0].expression);
    tree->ArrangeRows();
    EXPECT_EQ(row_names(), (std::vector<std::string>{"A4", "G1", "A1", "A2", "G2", "A3"}));
    // Branches opened one after the other in one pass are each sorted in place.
    tree->CollapseBranches(nullptr, 0, true);
    tree->ExpandBranches(nullptr, 0, -1);
    EXPECT_EQ(row_names(), (std::vector<std::string>{"A4", "G1", "A1", "A2", "G2", "A3"}));
    for (long i = 0; i < static_cast<long>(tree->Rows().size()); ++i)
        EXPECT_EQ(tree->GetRow(i)->index, i);
}

TEST_F(Gantt_tree_binding, APortNumberNamingNoTreePortGivesNoRows) {
    CVQCollectionDocPort list_port;
    struct Case {
        const char* what;
        std::string number;
    };
    const Case cases[] = {
        {"a number naming nothing", "123456789"},
        {"no number", "\"testo\""},
        {"a port that is no tree", ""},
    };
    for (const Case& c : cases) {
        bind();
        set(100, c.number.empty() ? std::to_string(list_port.get_fit_handle()) : c.number);
        tree->Init();
        EXPECT_TRUE(tree->Rows().empty()) << c.what;
        EXPECT_EQ(tree->RowsCreated(), 0) << c.what;
    }
}

TEST_F(Gantt_tree_binding, UnitsModesAndTheIgnoredCommand) {
    bind();
    EXPECT_EQ(tree->ScreenToDevice(19), tree->ToDevice(502));
    EXPECT_EQ(tree->ScreenToDevice(19), 19);
    struct Case {
        const char* mode;
        bool mode20, hides;
    };
    for (const Case& c : {Case{"0", false, true}, Case{"20", true, false}, Case{"3", false, false}}) {
        set(310, c.mode);
        EXPECT_EQ(tree->IsMode20(), c.mode20) << c.mode;
        EXPECT_EQ(tree->HidesSummaryChildren(), c.hides) << c.mode;
    }
    tree->Init();
    const std::size_t rows = tree->Rows().size();
    EXPECT_EQ(tree->DataClient()->Run(0xC000, -1, nullptr, 0), 0);
    EXPECT_EQ(tree->Rows().size(), rows);
    EXPECT_EQ(tree->IconSize(), 19);
}

TEST_F(Gantt_tree_binding, InitStartsAtTheScrollSensorsPositionAndRunsTheScrollScripts) {
    struct Case {
        const char* start;
        long offset;
    };
    for (const Case& c : {Case{"40", 40}, Case{"-5", 0}}) {
        bind();
        EXPECT_EQ(CGanttTree::sensor_class().get_parent(), &IInternalScrollFit::sensor_class());
        root->set_property(thread, duration, variant(0L));
        set(IInternalScrollFit::initial_x, c.start);
        set(IInternalScrollFit::initial_y, "7");
        set(IInternalScrollFit::script_x, "self.Duration = UserInput");
        set(IInternalScrollFit::script_y, "self.Duration = self.Duration + 1000 + UserInput");
        tree->Init();
        EXPECT_EQ(tree->HorizontalOffset(), c.offset) << c.start << ": the tree scrolls sideways only";
        EXPECT_EQ(runs(), 1000 + c.offset) << c.start << ": both scripts ran with the position";
    }
}

TEST_F(Gantt_tree_binding, TheColumnPortGivesTheColumnsAndTheKeyScriptsComeFromTheSensors) {
    bind();
    CVQCollectionDocPort columns;
    qCollection* definitions = items["G1"]->get_collection(steps);
    for (const char* n : {"Nome", "Codice"})
        definitions->CreateNewElement(thread)->SetProperty(thread, "Name", variant(n));
    columns.SetCollection(definitions);
    set(300, std::to_string(columns.get_fit_handle()));
    tree->Init();
    ASSERT_EQ(tree->Columns().size(), 2u);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(tree->Columns()[i]->Definition(), definitions->GetAt(i)) << i;

    // Delete and F3 run the tree's own scripts over the project, the selected row's item as "element";
    // the page's scripts are not asked.
    std::vector<std::pair<std::string, qItem*>> ran;
    tree->SetRowScripts("pagina", "pagina", [&](const std::string& script, qItem* item) {
        ran.emplace_back(script, item);
        return true;
    });
    set(302, "element.Duration = 41");
    set(322, "self.Duration = element.Duration + 1");
    tree->SelectRow(row("A2"), false);
    EXPECT_TRUE(tree->OnKeyDown(VK_DELETE, 100));
    EXPECT_EQ(items["A2"]->get_property(duration).ToLong(), 41);
    EXPECT_TRUE(tree->OnKeyDown(VK_F3, 100));
    EXPECT_EQ(runs(), 42) << "self is the project";
    EXPECT_TRUE(ran.empty());

    // A row's cell text: its script over the row's item with the column's definition in "UserInput",
    // which keeps its value around it; the row-number column and a row without item show nothing.
    CGanttTreeRow* a2 = row("A2");
    ASSERT_TRUE(
        a2->SensorSetExpression(CGanttTreeRow::cell_text_sensor, "UserInput.Name & \":\" & self.Name"));
    Qarta_vm_commander vm;
    vm.set_value("UserInput", kernel::script::Value::from_long(77));
    std::string text;
    a2->GetCellText(text, tree->Columns()[1]);
    EXPECT_EQ(text, "Codice:A2");
    EXPECT_EQ(kernel::script::to_long(*vm.get_variable_ptr("UserInput")), 77);
    tree->Root().GetCellText(text, tree->Columns()[1]);
    EXPECT_EQ(text, "");
}

// ---- rows

TEST_F(Gantt_tree_binding, TheRootIsBoundToNothingAndATemplatedRowWithoutServerToTheTree) {
    bind();
    CGanttTreeRow& root_row = tree->Root();
    EXPECT_EQ(root_row.display_text, "VIRTUAL ROOT");
    EXPECT_EQ(root_row.GetServer(0), nullptr);
    EXPECT_LT(root_row.SensorIdToIdx(CGanttTreeRow::source_one), 0) << "the root has no sensors";

    CGanttTreeRow loose(nullptr, *tree, nullptr, 917);
    EXPECT_EQ(loose.GetServer(0), tree->DataClient());
    EXPECT_TRUE(loose.display_text.empty());

    // The visibility request answers one byte and 1; other requests go to the server's own answer.
    for (const bool shown : {true, false}) {
        loose.shown = shown;
        unsigned char byte[sizeof(void*)] = {7};
        EXPECT_EQ(loose.Get(CGanttTreeRow::visibility_code, 0, nullptr, reinterpret_cast<void**>(byte), 0),
                  1);
        EXPECT_EQ(byte[0], shown ? 1 : 0);
    }
    void* out = nullptr;
    EXPECT_EQ(loose.Get(42, 0, nullptr, &out, 0), loose.CFitServer::Get(42, 0, nullptr, &out, 0));
}

TEST_F(Gantt_tree_binding, TheRowSensorClassHasItsEntriesInRegistrationOrder) {
    const long ids[] = {100, 101, 102, 103, 104, 223, 150, 151, 152, 105, 200, 210, 221, 222,
                        220, 320, 300, 310, 311, 312, 313, 252, 350, 330, 180, 181, 182, 360};
    const auto& rows = CGanttTreeRow::sensor_class().rows();
    ASSERT_EQ(rows.size(), std::size(ids));
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].id, ids[i]) << i;
    EXPECT_EQ(CGanttTree::sensor_class().get_declared_count(), 22);
    EXPECT_EQ(CGanttTree::sensor_class().rows().size(), 26u) << "the four scroll sensors of its parent first";
}

// ---- task shapes

class Gantt_row_shapes : public Gantt_tree_binding {
protected:
    void SetUp() override {
        Gantt_tree_binding::SetUp();
        bind();
        tree->task_shape_maker = [this](CGanttTreeRow&, qItem* item, long kind, const std::string&, long,
                                        long) {
            auto shape = std::make_unique<CGanttTaskDo>(nullptr, nullptr);
            shape->AddItem(item->get_handle());
            kinds.push_back(kind);
            return shape;
        };
        tree->Init();
        a1 = row("A1");
        ASSERT_NE(a1, nullptr);
    }
    void tell(CGanttTreeRow* r, long sensor, long stage, long flags, qItem* item) {
        r->SensorSetOnIdleInform(sensor, stage, flags,
                                 item ? CEntityDocItem::CreateItemCommunicator(item) : nullptr);
        idle();
    }
    CGanttTreeRow* a1 = nullptr;
    std::vector<long> kinds;
};

TEST_F(Gantt_row_shapes, ItemsJoinAndLeaveASourceShapeByShape) {
    ASSERT_TRUE(a1->SensorSetExpression(CGanttTreeRow::source_one_kind, "7"));
    tell(a1, CGanttTreeRow::source_one, 2, CGanttTreeRow::item_joined, items["A1"]);
    tell(a1, CGanttTreeRow::source_one, 2, CGanttTreeRow::item_joined, items["A2"]);
    ASSERT_EQ(a1->GetShapeList(1).size(), 2u);
    EXPECT_EQ(kinds, (std::vector<long>{7, 7}));
    EXPECT_EQ(a1->GetShape(0)->GetRowList(), 1);
    EXPECT_EQ(a1->GetShape(2), nullptr);
    a1->GetShape(0)->AddItem(items["A3"]->get_handle()); // one shape for two items

    // Nothing for an item no shape holds, for the kernel's first reading, for a subject that is none.
    tell(a1, CGanttTreeRow::source_one, 2, CGanttTreeRow::item_left, items["A4"]);
    tell(a1, CGanttTreeRow::source_one, 1, CGanttTreeRow::item_left, items["A2"]);
    tell(a1, CGanttTreeRow::source_one, 2, CGanttTreeRow::item_left, nullptr);
    EXPECT_EQ(a1->GetShapeList(1).size(), 2u);

    tell(a1, CGanttTreeRow::source_one, 2, CGanttTreeRow::item_left, items["A3"]);
    EXPECT_EQ(a1->GetShapeList(1).size(), 2u) << "the shape still stands for A1";
    tell(a1, CGanttTreeRow::source_one, 2, CGanttTreeRow::item_left, items["A1"]);
    ASSERT_EQ(a1->GetShapeList(1).size(), 1u);
    EXPECT_TRUE(a1->GetShape(0)->ContainsItem(items["A2"]->get_handle()));
    EXPECT_TRUE(a1->GetShapeList(2).empty()) << "source two is another list";
}

TEST_F(Gantt_row_shapes, TheSourcesValueMakesItsShapesAndTheRebuildSensorOnlyWhenAsked) {
    // A source naming one item, then the value as a whole changing to another.
    ASSERT_TRUE(a1->SensorSetExpression(
        CGanttTreeRow::source_two,
        std::to_string(CEntityDocItem::CreateItemCommunicator(items["A3"])->get_fit_handle())));
    // A source naming a port makes a shape for each of its items.
    CVQCollectionDocPort port_of_two;
    qCollection* pair = items["A4"]->get_collection(steps);
    for (const char* n : {"S1", "S2"})
        pair->CreateNewElement(thread)->SetProperty(thread, "Name", variant(n));
    port_of_two.SetCollection(pair);
    ASSERT_TRUE(
        a1->SensorSetExpression(CGanttTreeRow::source_one, std::to_string(port_of_two.get_fit_handle())));
    tell(a1, CGanttTreeRow::source_one, 2, CGanttTreeRow::change_whole, nullptr);
    ASSERT_EQ(a1->GetShapeList(1).size(), 2u);
    EXPECT_TRUE(a1->GetShape(1)->ContainsItem(pair->GetAt(1)->get_handle()));

    struct Case {
        long stage, flags;
        bool rebuilds;
    };
    const Case cases[] = {{1, 1, false}, {2, 2, false}, {2, 1, true}, {2, 0x801, true}};
    for (const Case& c : cases) {
        a1->DropShapeList(2);
        tell(a1, CGanttTreeRow::source_two_rebuild, c.stage, c.flags, nullptr);
        ASSERT_EQ(a1->GetShapeList(2).size(), c.rebuilds ? 1u : 0u) << c.stage << "/" << c.flags;
        if (c.rebuilds) {
            EXPECT_TRUE(a1->GetShapeList(2)[0]->ContainsItem(items["A3"]->get_handle()));
        }
    }
}

TEST_F(Gantt_row_shapes, BarLinesPutSourceTwoUnderSourceOneAndASummaryOnOneLine) {
    for (const char* n : {"A1", "A2"})
        tell(a1, CGanttTreeRow::source_one, 2, CGanttTreeRow::item_joined, items[n]);
    a1->UpdateBarLines();
    EXPECT_EQ(a1->line_count, 1);
    EXPECT_EQ(a1->source_two_lines, 0);
    tell(a1, CGanttTreeRow::source_two, 2, CGanttTreeRow::item_joined, items["A3"]);
    a1->UpdateBarLines();
    EXPECT_EQ(a1->line_count, 2);
    EXPECT_EQ(a1->source_two_lines, 1);
    EXPECT_EQ(a1->GetShape(0)->GetSubLine(), 0);
    EXPECT_EQ(a1->GetShapeList(2)[0]->GetSubLine(), 1);

    // Packed, bars of the same span share a line (each may start a unit before the last one ends).
    ASSERT_TRUE(a1->SensorSetExpression(CGanttTreeRow::pack_sensor, "1"));
    a1->DropShapeList(2);
    a1->UpdateBarLines();
    EXPECT_EQ(a1->line_count, 1);
    EXPECT_EQ(a1->source_two_lines, 0);

    // The summary switch: on, the summary item's shape takes the row's one line; off, it goes.
    ASSERT_TRUE(a1->SensorSetExpression(
        CGanttTreeRow::summary_item,
        std::to_string(CEntityDocItem::CreateItemCommunicator(items["G1"])->get_fit_handle())));
    ASSERT_TRUE(a1->SensorSetExpression(CGanttTreeRow::summary_switch, "1"));
    a1->UpdateSummaryShape();
    ASSERT_EQ(a1->GetShapeList(3).size(), 1u);
    EXPECT_TRUE(a1->summary_requested);
    a1->UpdateBarLines();
    EXPECT_EQ(a1->line_count, 1);
    ASSERT_TRUE(a1->SensorSetExpression(CGanttTreeRow::summary_switch, "0"));
    a1->UpdateSummaryShape();
    EXPECT_TRUE(a1->GetShapeList(3).empty());
}

TEST_F(Gantt_row_shapes, SelectionAnswersTheChangeAndHidingReachesTheSubtree) {
    tell(a1, CGanttTreeRow::source_one, 2, CGanttTreeRow::item_joined, items["A1"]);
    EXPECT_EQ(a1->SelectShapes(true, true), 1);
    EXPECT_EQ(a1->SelectShapes(true, true), 0);
    EXPECT_TRUE(a1->AreShapesSelected());
    EXPECT_EQ(a1->SelectShapes(false, false), -1);
    EXPECT_FALSE(a1->AreShapesSelected());
    EXPECT_EQ(a1->SelectShapes(false, true), 0);

    CGanttTreeRow* g1 = row("G1");
    g1->ShowShapes(false);
    EXPECT_FALSE(g1->shapes_shown);
    EXPECT_FALSE(row("A1")->shapes_shown);
    EXPECT_FALSE(row("A2")->shapes_shown);
    EXPECT_TRUE(row("G2")->shapes_shown);
    g1->ShowShapes(true);
    EXPECT_TRUE(g1->shapes_shown);
    EXPECT_FALSE(row("A1")->shapes_shown) << "showing a row shows only its own shapes";
}

TEST_F(Gantt_row_shapes, SortValuesDoubleClickAndCellTextRunOnTheRowsItem) {
    // A key naming an empty item member orders by the empty text.
    const std::vector<Sort_key> keys{{"Name", false, true}, {"Anything", false, true}, {"", false, true}};
    a1->UpdateSortValues(keys);
    EXPECT_EQ(a1->sort_variants[0].GetString().str(), "A1");
    EXPECT_EQ(a1->sort_variants[1].IsEmpty(), true);

    ASSERT_TRUE(a1->SensorSetExpression(CGanttTreeRow::double_click_sensor, "self.Duration = 40"));
    a1->RunDoubleClickScript();
    EXPECT_EQ(items["A1"]->get_property(duration).ToLong(), 40);

    // The virtual root has no item: nothing runs, no values change.
    tree->Root().UpdateSortValues(keys);
    EXPECT_TRUE(tree->Root().sort_variants[0].IsEmpty());
}

} // namespace

namespace {

// The program's communicators are entity communicators, as the application installs them.
class Entity_communicators : public Do_wyrzucenia_przelotka_do_qartaa {
public:
    Entity_communicators() : m_previous(do_wyrzucenia_przelotka_do_qartaa) {
        do_wyrzucenia_przelotka_do_qartaa = this;
    }
    ~Entity_communicators() override { do_wyrzucenia_przelotka_do_qartaa = m_previous; }
    Entity_communicators(const Entity_communicators&) = delete;
    Entity_communicators& operator=(const Entity_communicators&) = delete;
    CFitServer* create_communicator(qItem* item) override {
        return CEntityDocItem::CreateItemCommunicator(item);
    }

private:
    Do_wyrzucenia_przelotka_do_qartaa* m_previous;
};

// A row's source naming a port: the kernel tells the row each item that joins or leaves the port's
// collection, and the row makes or drops that item's shape alone.
TEST_F(Gantt_row_shapes, ItemsJoiningAndLeavingTheSourcesPortMakeAndDropTheirShapes) {
    Entity_communicators communicators;
    CVQCollectionDocPort port_of_steps;
    qCollection* list = items["A4"]->get_collection(steps);
    qItem* first = list->CreateNewElement(thread);
    port_of_steps.SetCollection(list);
    ASSERT_TRUE(
        a1->SensorSetExpression(CGanttTreeRow::source_one, std::to_string(port_of_steps.get_fit_handle())));
    const auto settle = [] {
        while (CTimerManager::instance().OnIdle() || Qvm_sensor_controller::instance().on_idle()) {
        }
    };
    settle();
    ASSERT_EQ(a1->GetShapeList(1).size(), 1u);
    CGanttTaskDo* kept = a1->GetShape(0);

    qItem* second = list->CreateNewElement(thread);
    settle();
    ASSERT_EQ(a1->GetShapeList(1).size(), 2u);
    EXPECT_EQ(a1->GetShape(0), kept) << "the first item's shape is not made again";
    EXPECT_TRUE(a1->GetShape(1)->ContainsItem(second->get_handle()));

    ASSERT_TRUE(list->remove_element(thread, first));
    settle();
    ASSERT_EQ(a1->GetShapeList(1).size(), 1u);
    EXPECT_TRUE(a1->GetShape(0)->ContainsItem(second->get_handle()));
    CEntityDocItem::RemoveAllItemCommunicators();
}

// The chart's script hooks are the sensors of its own client, which follows the data server of the
// page cell that hosts it (so they run on the cell's item, here the project root) and takes the
// cell's fields as their texts; the rows come from the port as the page's do.
class Gantt_chart_scripting : public Gantt_tree_binding {
protected:
    void SetUp() override {
        Gantt_tree_binding::SetUp();
        root->set_property(thread, start, variant(vq_date(2027, 1, 4)));
        server.SetServerItem(root);
        cell.link(&server, 0, 0);
    }
    // The tree the chart's Init made shows the port's rows through its own sensors.
    void bind_port_tree() {
        ASSERT_TRUE(cell.Chart().HasTree()) << "the chart makes its tree at Init";
        CGanttTree& t = cell.Chart().Tree();
        t.Bind(root, tree_template);
        ASSERT_TRUE(t.DataClient()->SensorSetExpression(100, std::to_string(port.get_fit_handle())));
        ASSERT_TRUE(t.DataClient()->SensorSetExpression(110, "917"));
        ASSERT_TRUE(t.DataClient()->SensorSetExpression(390, "1"));
        t.Init();
    }
    void TearDown() override {
        cell.link(nullptr, 0, 0);
        server.SetServerItem(nullptr);
        Gantt_tree_binding::TearDown();
        CEntityDocItem::RemoveAllItemCommunicators();
    }
    void set_cell(long id, const std::string& text) { ASSERT_TRUE(cell.SensorSetExpression(id, text)) << id; }
    static kernel::script::Value global(const char* name) {
        Qarta_vm_commander vm;
        const kernel::script::Value* v = vm.get_variable_ptr(name);
        return v != nullptr ? *v : kernel::script::Value();
    }
    static qItem* item_in(const char* name) { return kernel::binding::answered_item(global(name)); }
    CGanttTreeRow* chart_row(const char* n) { return cell.Chart().Tree().FindRow(items.at(n)->get_handle()); }

    // A grid of no rows in a window of its own: only its window and its factory's document matter.
    struct Grid_host {
        struct No_rows : CVQPortItemFactory {
            CVQGridItem* CreateCellItem(int, long, Doc_item*) override { return nullptr; }
            bool UpdateCellItem(int, CVQGridItem*, Doc_item*) override { return false; }
        };
        Grid_host() {
            EXPECT_TRUE(
                window.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP, RECT{0, 0, 600, 300}, nullptr, 0));
            factory.SetDocument(&document);
            EXPECT_TRUE(grid.Create(WS_CHILD, RECT{0, 0, 500, 260}, &window, 1));
            grid.Init(&factory);
        }
        ~Grid_host() { grid.Init(nullptr); }
        Grid_host(const Grid_host&) = delete;
        Grid_host& operator=(const Grid_host&) = delete;
        CWnd window;
        CVQSuperDoc document;
        No_rows factory;
        CVQGrid grid;
    };

    // A page on the host's grid at the given place, laid out; false when the lay-out made no window.
    static bool place_on(CGanttGridItem& page, Grid_host& host, const RECT& place) {
        page.SetGrid(&host.grid);
        page.SetGrabbedRect(place);
        page.OnGridMessage(CVQXYItemFactory::msg_layout);
        return page.Window() != nullptr;
    }

    // The cell on the host's grid at its test place, laid out and made ready; false when the lay-out
    // made no window.
    bool lay_out_and_init(Grid_host& host) {
        if (!place_on(cell, host, RECT{10, 20, 410, 220}))
            return false;
        cell.Init();
        bind_port_tree();
        return true;
    }

    // A project whose activities start and end on the given days from the 1st of January 2027.
    qItem* project_of(const std::vector<int>& days) {
        auto& engine = qEngine_resources::instance();
        if (finish < 0) {
            finish = activity->add_property("End", variant::vt_date);
            project_type = engine.create_type(0x40400231, "Project");
            project_type->add_collection("Activities", activity_code);
        }
        qItem* project = engine.create_item(thread, project_type);
        qCollection* activities = project->get_collection("Activities");
        for (const int day : days) {
            qItem* a = activities->CreateNewElement(thread);
            a->set_property(thread, start, variant(vq_date(2027, 1, 1) + day * 1440));
            a->set_property(thread, finish, variant(vq_date(2027, 1, 1) + day * 1440));
        }
        return project;
    }

    Entity_communicators communicators;
    CFitServer server;
    CGanttGridItem cell;
    int finish = -1;
    qType* project_type = nullptr;
};

TEST_F(Gantt_chart_scripting, ARowIsPublishedWithItsNeighboursAndNoRowWithTheLastRowAndTheChart) {
    CGanttChart& chart = cell.Chart();
    chart.Init(nullptr, CGanttChart::Settings{});
    bind_port_tree();
    ASSERT_EQ(chart.Tree().Rows().size(), 6u);
    chart.PublishRowNeighbours(chart_row("G1"));
    EXPECT_EQ(item_in("ganttPrevRow"), nullptr) << "the first row has none before it";
    EXPECT_EQ(item_in("ganttPrevRowRedirItem"), nullptr);
    EXPECT_EQ(kernel::script::to_long(global("ganttPrevRowState")), 0);
    EXPECT_EQ(item_in("ganttCurrRow"), items["G1"]);
    EXPECT_EQ(item_in("ganttCurrRowRedirItem"), items["G1"]) << "the item the node shows it through";
    EXPECT_EQ(kernel::script::to_long(global("ganttCurrRowState")), expanded);
    EXPECT_EQ(item_in("ganttNextRow"), items["A1"]);
    EXPECT_EQ(kernel::script::to_long(global("ganttNextRowState")), leaf);

    chart.PublishRowNeighbours(nullptr);
    EXPECT_EQ(item_in("ganttPrevRow"), items["A4"]) << "the last row";
    EXPECT_EQ(item_in("ganttCurrRow"), root) << "the chart's own item";
    EXPECT_EQ(item_in("ganttCurrRowRedirItem"), nullptr);
    EXPECT_EQ(kernel::script::to_long(global("ganttCurrRowState")), 0);
    EXPECT_EQ(item_in("ganttNextRow"), nullptr);
}

TEST_F(Gantt_chart_scripting, TheCellsScrollSensorsStartTheChartAndFollowItsScrolls) {
    CGanttChart& chart = cell.Chart();
    chart.Init(nullptr, CGanttChart::Settings{});
    bind_port_tree();
    EXPECT_GE(chart.SensorIdToIdx(IInternalScrollFit::script_x), 0)
        << "the chart's class has the scroll sensors";
    Qarta_vm_commander vm;
    vm.set_value("gScrollY", kernel::script::Value::from_long(-1));
    set_cell(IInternalScrollFit::initial_x, "-5");
    set_cell(IInternalScrollFit::initial_y, "30");
    set_cell(IInternalScrollFit::script_x, "gScrollX = UserInput");
    set_cell(IInternalScrollFit::script_y, "gScrollY = UserInput");
    chart.ApplyInitialScroll();
    EXPECT_EQ(chart.Origin().x, 0);
    EXPECT_EQ(chart.Origin().y, 30);
    EXPECT_EQ(kernel::script::to_long(global("gScrollX")), 0);
    EXPECT_EQ(kernel::script::to_long(global("gScrollY")), 30);
}

TEST_F(Gantt_chart_scripting, TheHooksRunTheCellsTextsAndReadItsValues) {
    CGanttChart& chart = cell.Chart();
    CFitClient* own = chart.Evaluator();
    ASSERT_NE(own, static_cast<CFitClient*>(&cell)) << "the chart evaluates with a client of its own";
    ASSERT_NE(own->get_sensors_container(), nullptr);
    EXPECT_EQ(own->get_sensors_container()->sensor_class->get_name(), "CGanttChart");
    EXPECT_EQ(own->GetDocItem(), &server) << "it follows the cell's data server";
    EXPECT_EQ(own->GetEvaluatorItem(), root);

    set_cell(541, "self.NoSuchMember");
    EXPECT_NO_THROW(chart.ReportTreeLength(1500)) << "a failing text goes to the status line";

    set_cell(553, "self.Duration = 42");
    chart.EvaluateHook553();
    EXPECT_EQ(root->get_property(duration).ToLong(), 42);

    set_cell(542, "gBarsDateA");
    chart.SetDateVariableA(vq_date(2027, 3, 1));
    EXPECT_EQ(Var2Date(kernel::binding::to_variant(global("gBarsDateA"))), vq_date(2027, 3, 1));
    chart.SetDateVariableB(vq_date(2027, 3, 2)); // 543 names none: nothing is set
    set_cell(553, "");
    chart.EvaluateHook553();
    EXPECT_EQ(root->get_property(duration).ToLong(), 42);
    EXPECT_EQ(own->SensorGetExpression(553), "") << "a field emptied in the cell leaves no text behind";

    set_cell(551, "self.Start");
    EXPECT_EQ(chart.GetDate551(), root->get_property(start).ToDate());
    set_cell(500, "7");
    set_cell(501, "self.Duration");
    set_cell(502, "2.5");
    long a = 0, b = 0;
    double c = 0;
    chart.GetValues500to502(a, b, c);
    EXPECT_EQ(a, 7);
    EXPECT_EQ(b, 42);
    EXPECT_DOUBLE_EQ(c, 2.5);
}

// The chart's settings are its own sensors' values (the cell's texts), each brought into its range; an
// empty one gives the range's lower bound.
TEST_F(Gantt_chart_scripting, TheChartsSettingsAreItsSensorsBroughtIntoTheirRanges) {
    struct Case {
        const char* name;
        std::map<long, std::string> fields;
        long general, source_one, source_two, scale;
        bool source_two_lines;
    };
    const Case cases[] = {
        {"none given: the lower bounds", {}, 400, 200, 200, 0, false},
        {"below the least", {{100, "250"}, {120, "150"}, {121, "-3"}, {105, "-5"}}, 400, 200, 200, 0, false},
        {"as given",
         {{100, "520"}, {120, "self.Duration * 10"}, {121, "300"}, {105, "80"}, {1250, "1"}},
         520,
         420,
         300,
         80,
         true},
        {"the scale at most 1000", {{105, "5000"}, {1250, "0"}}, 400, 200, 200, 1000, false},
    };
    root->set_property(thread, duration, variant(42L));
    CGanttChart& chart = cell.Chart();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const long id : {100L, 120L, 121L, 105L, 1250L})
            set_cell(id, c.fields.contains(id) ? c.fields.at(id) : "");
        chart.ReadSettings();
        EXPECT_EQ(chart.GetGeneralLineHeight(), c.general);
        EXPECT_EQ(chart.GetSourceOneLineHeight(), c.source_one);
        EXPECT_EQ(chart.GetSourceTwoLineHeight(), c.source_two);
        EXPECT_EQ(chart.ScalePercentage(), c.scale);
        EXPECT_EQ(chart.settings().source_two_line_counts, c.source_two_lines);
        // What the cell does not give keeps its lower bound.
        EXPECT_EQ(chart.PercentageA(), 10);
        EXPECT_EQ(chart.PercentageB(), 0);
        EXPECT_EQ(chart.PercentageC(), 10);
        EXPECT_EQ(chart.PercentageD(), 0);
        EXPECT_FALSE(chart.HasRowGridLines()) << "no row lines without sensor 110";
    }
    EXPECT_TRUE(chart.IsInactive()) << "no room to draw in";
    chart.SetRects(RECT{0, 0, 400, 200}, RECT{0, 0, 400, 200});
    EXPECT_TRUE(chart.IsInactive()) << "not switched on (sensor 5)";
    EXPECT_EQ(chart.GetTreeDataServer(), nullptr);
}

// Bound to its cell, the chart starts from its own sensors, not from the settings it is handed; a
// second set-up changes nothing.
TEST_F(Gantt_chart_scripting, ABoundChartStartsFromItsOwnSensors) {
    set_cell(560, "0");
    set_cell(100, "650");
    set_cell(570, "1");
    set_cell(571, "3");
    set_cell(572, "1");
    set_cell(10, std::to_string(tree_template));
    CGanttChart& chart = cell.Chart();
    CGanttChart::Settings s;
    s.scroll_bars = true;
    s.line_height = 500;
    EXPECT_FALSE(chart.HasTree());
    chart.Init(nullptr, s);
    ASSERT_TRUE(chart.HasTree());
    EXPECT_EQ(chart.Tree().TemplateId(), tree_template) << "the tree is made with sensor 10's template";
    EXPECT_FALSE(chart.HasScrollBars());
    EXPECT_EQ(chart.GetScrollers(), nullptr) << "no bars made";
    EXPECT_EQ(chart.GetGeneralLineHeight(), 650);
    EXPECT_EQ(chart.RowWindowStart(), 1) << "the row window applied";
    set_cell(100, "900");
    chart.Init(nullptr, s);
    EXPECT_EQ(chart.GetGeneralLineHeight(), 650);
}

// The chart's invalidation covers the item (or the rectangle given) and, asked to, paints it at once;
// so does a scroll.
TEST_F(Gantt_chart_scripting, AnInvalidatedItemIsPaintedAtOnceOnlyWhenAskedAndAScrollIsPaintedAtOnce) {
    CWnd window;
    ASSERT_TRUE(window.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 400, 200},
                                nullptr, 0));
    const HWND hwnd = window.GetSafeHwnd();
    CGanttChart& chart = cell.Chart();
    chart.Init(&window, CGanttChart::Settings{});
    chart.SetRects(RECT{0, 0, 300, 150}, RECT{0, 0, 300, 150});
    ::ValidateRect(hwnd, nullptr);
    chart.Invalidate(nullptr, true);
    RECT pending{};
    ASSERT_TRUE(::GetUpdateRect(hwnd, &pending, FALSE));
    const RECT item{0, 0, 300, 150};
    EXPECT_TRUE(::EqualRect(&pending, &item)) << "the item's rectangle, left for the next paint";
    chart.Invalidate(nullptr, false);
    EXPECT_FALSE(::GetUpdateRect(hwnd, &pending, FALSE)) << "painted at once";
    const RECT part{10, 10, 20, 20};
    chart.Invalidate(&part, true);
    ASSERT_TRUE(::GetUpdateRect(hwnd, &pending, FALSE));
    EXPECT_TRUE(::EqualRect(&pending, &part));
    ::ValidateRect(hwnd, nullptr);
    chart.DoScroll(0, 5, false, 0);
    EXPECT_FALSE(::GetUpdateRect(hwnd, &pending, FALSE)) << "a scroll is painted at once";
    window.DestroyWindow();
}

// A change of one of the chart's sensors reaches its handler once the chart's client applies it.
TEST_F(Gantt_chart_scripting, AChangedSensorOfTheChartReachesItsHandler) {
    CGanttChart& chart = cell.Chart();
    set_cell(100, "700");
    set_cell(1250, "1");
    set_cell(1150, "\"16777215;1;0;100;255\"");
    set_cell(6, "1");
    // The cell's texts are the chart's once it is bound again to the cell's server.
    chart.BindToGridItem(&cell, nullptr);
    chart.BindToGridItem(&cell, &server);
    chart.Evaluator()->TimersKick(16, 0, 0, 0);
    EXPECT_EQ(chart.GetGeneralLineHeight(), 700) << "the settings handler read them";
    EXPECT_TRUE(chart.settings().source_two_line_counts) << "the source-two handler";
    EXPECT_EQ(chart.RowLook().header_colour, COLORREF{16777215}) << "the style handler read the tree style";
    EXPECT_EQ(chart.RowLook().separator_colour, COLORREF{255});
    EXPECT_TRUE(chart.IsBoldRowsOn());
    EXPECT_EQ(iSensor_class::find("CGanttChart"), &CGanttChart::sensor_class());
}

// Laid out, the chart tells the scripts of its grid's document how large the grid's window is and runs
// the cell's field 1200; a cell in no grid, with no document, sets nothing and runs nothing.
TEST_F(Gantt_chart_scripting, TheGridsSizeReachesTheDocumentsScriptsAndTheCellsSizeField) {
    Grid_host host;
    cell.SetGrid(&host.grid);
    set_cell(1200, "gSizeSeen = gWholeChartWidth * 1000 + gWholeChartHeight");
    CGanttChart& chart = cell.Chart();
    chart.PublishChartSize();
    EXPECT_EQ(kernel::script::to_long(global("gWholeChartWidth")), 500);
    EXPECT_EQ(kernel::script::to_long(global("gWholeChartHeight")), 260);
    EXPECT_EQ(kernel::script::to_long(global("gSizeSeen")), 500260);

    cell.SetGrid(nullptr);
    Qarta_vm_commander vm;
    vm.set_value("gSizeSeen", kernel::script::Value::from_long(-1));
    vm.set_value("gWholeChartWidth", kernel::script::Value::from_long(-1));
    chart.PublishChartSize();
    EXPECT_EQ(kernel::script::to_long(global("gWholeChartWidth")), -1) << "no document: nothing set";
    EXPECT_EQ(kernel::script::to_long(global("gSizeSeen")), -1) << "and nothing run";
}

// A chart with its own bars registers its document with its grid's window at Init, and takes it back
// as it goes; one without bars, or in a window that went first, registers or takes back nothing.
TEST_F(Gantt_chart_scripting, AChartWithBarsRegistersItsDocumentWithTheGridWindowWhileItStands) {
    Grid_host host;
    ASSERT_EQ(host.factory.GetGrid(), &host.grid);
    const auto page = [&](bool bars) {
        auto item = std::make_unique<CGanttGridItem>();
        item->SetGrid(&host.grid);
        CGanttChart::Settings s;
        s.scroll_bars = bars;
        item->Chart().Init(nullptr, s);
        return item;
    };
    {
        auto without = page(false);
        EXPECT_EQ(host.grid.GetDocumentRegistrations(), 0);
        EXPECT_EQ(without->Chart().RegisteredGridWindow(), nullptr);
    }
    ::ValidateRect(host.grid.GetSafeHwnd(), nullptr);
    auto first = page(true);
    EXPECT_EQ(first->Chart().RegisteredGridWindow(), host.grid.GetSafeHwnd());
    EXPECT_EQ(host.grid.GetRegisteredDocument(), &host.document);
    RECT pending{};
    EXPECT_TRUE(::GetUpdateRect(host.grid.GetSafeHwnd(), &pending, FALSE)) << "the grid paints again";
    auto second = page(true);
    EXPECT_EQ(host.grid.GetDocumentRegistrations(), 2);
    first.reset();
    EXPECT_EQ(host.grid.GetRegisteredDocument(), &host.document) << "the second still holds it";
    second.reset();
    EXPECT_EQ(host.grid.GetDocumentRegistrations(), 0);
    EXPECT_EQ(host.grid.GetRegisteredDocument(), nullptr);
    host.grid.RegisterDocument(0, nullptr);
    EXPECT_EQ(host.grid.GetDocumentRegistrations(), 0) << "nothing to take back";

    auto outlived = std::make_unique<Grid_host>();
    auto orphan = std::make_unique<CGanttGridItem>();
    orphan->SetGrid(&outlived->grid);
    orphan->Chart().Init(nullptr, CGanttChart::Settings{});
    ASSERT_NE(orphan->Chart().RegisteredGridWindow(), nullptr);
    orphan->SetGrid(nullptr);
    outlived.reset();
    orphan.reset(); // the window went first: nothing is touched
}

// Grid message 7 runs the size script through the document's interpreter and lays the cell out again,
// though the script fails; the wheel is the chart's only when it scrolls with its own bars.
TEST_F(Gantt_chart_scripting, TemplateLoadedRunsTheSizeScriptAndTheWheelIsTakenOnlyWithOwnBars) {
    Grid_host host;
    cell.SetGrid(&host.grid);
    cell.SetGrabbedRect(RECT{10, 20, 410, 220});
    Qvm_interpreter* vm = host.document.GetBasicInterpreter();
    ASSERT_NE(vm, nullptr);
    cell.OnGridMessage(CGanttGridItem::optimal_size_message);
    EXPECT_NE(vm->GetLastError(), nullptr) << "the script ran, and failed: no global names the view";
    ASSERT_NE(cell.Window(), nullptr) << "laid out all the same";
    RECT placed{};
    ::GetWindowRect(cell.Window(), &placed);
    ::MapWindowPoints(nullptr, host.grid.GetSafeHwnd(), reinterpret_cast<POINT*>(&placed), 2);
    EXPECT_EQ(placed.left, 10);
    EXPECT_EQ(placed.top, 20);
    EXPECT_EQ(placed.right - placed.left, 400);
    const int heard = cell.GetGridMessageCount();
    cell.OnGridMessage(CGanttGridItem::optimal_size_message);
    EXPECT_EQ(cell.GetGridMessageCount(), heard) << "message 7 is the cell's own";

    for (const bool own_bars : {false, true}) {
        SCOPED_TRACE(own_bars ? "own bars" : "the grid's bars");
        CGanttGridItem page;
        page.link(&server, 0, 0);
        ASSERT_TRUE(page.SensorSetExpression(CGanttGridItem::scroll_bars, own_bars ? "1" : "0"));
        ASSERT_TRUE(place_on(page, host, RECT{0, 0, 300, 200}));
        page.Init();
        ASSERT_TRUE(page.Chart().IsInitialised());
        POINT screen{200, 100};
        ::ClientToScreen(page.Window(), &screen);
        EXPECT_EQ(page.OnMouseWheel(0, -WHEEL_DELTA, screen), own_bars);
        EXPECT_EQ(page.OnMouseWheel(MK_SHIFT, WHEEL_DELTA, screen), own_bars);
        if (const CInternalScrollers* bars = page.Chart().GetScrollers()) {
            // Over the chart's own bar the pointer is the arrow.
            page.UpdateLayout();
            POINT on_bar{-1, -1};
            for (LONG y = 0; y < 200 && on_bar.x < 0; y += 2)
                for (LONG x = 0; x < 300 && on_bar.x < 0; x += 2)
                    if (bars->IsOverBar(POINT{x, y}))
                        on_bar = POINT{x, y};
            ASSERT_GE(on_bar.x, 0) << "the chart's bars lie in the page";
            ::SetCursor(nullptr);
            ::ClientToScreen(page.Window(), &on_bar);
            ::SetCursorPos(on_bar.x, on_bar.y);
            ::SendMessage(page.Window(), WM_SETCURSOR, reinterpret_cast<WPARAM>(page.Window()),
                          MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
            EXPECT_EQ(::GetCursor(), ::LoadCursor(nullptr, IDC_ARROW)); // NOLINT(performance-no-int-to-ptr)
        }
        page.SetGrid(nullptr);
        page.link(nullptr, 0, 0);
    }
    EXPECT_TRUE(cell.HasTimeAxisOrientation(true)) << "the time runs across by default";
    EXPECT_FALSE(cell.HasTimeAxisOrientation(false));
    EXPECT_EQ(cell.SplitterCursor(), CGanttGridItem::splitter_cursor_sideways);
    cell.SetGrid(nullptr);
}

// The page's own settings as the default repository gives them: switched on (sensor 5).
void compile_page_chart_template() {
    std::ifstream in(std::string(VQ_SOURCE_ROOT) + "/repository/system/10_system.qvrs");
    std::stringstream system;
    system << in.rdbuf();
    const char* text = R"(
item SensorTemplate 1
  Id = 426180608
end
item TemplateField 1 in SensorTemplate:1.Fields
  Key = "5"
  Expression = "1"
end
)";
    std::vector<std::string> errors;
    EXPECT_TRUE(
        kernel::repository::compile({{"10_system.qvrs", system.str()}, {"page.qvrs", text}}, 9, errors))
        << (errors.empty() ? "" : errors.front());
}

// The cell sizes its draw manager's sheet: a span wider than the cell at the zoom keeps the zoom's
// width of a day, a span narrower than the cell spreads its days over the cell; the zoom sizes it
// again; outside the self-scrolling mode the manager keeps its own scale. The sheet's logical
// rectangle from the sensors holds the view, a printout's rectangles go to the chart in device units,
// and the initial scroll comes back only when the layout is forced.
TEST_F(Gantt_chart_scripting, TheSheetSpansTheProjectAtTheZoomOrStretchesToAWiderCell) {
    vorel_gantt::register_draw_manager();
    Grid_host host;
    struct Case {
        int days;
        const char* scroll_bars;
        long day_pixels; // expected; 0: the manager keeps its own scale
    };
    // The cell is 400 pixels wide: less the band of 2540 (96 pixels) and the bar, 289 for the sheet;
    // 20 days take 80 + 168 of room at 4 pixels a day, and spread to (289 - 168) / 20 = 6.
    for (const Case& c : {Case{200, "1", 4}, Case{20, "1", 6}, Case{20, "0", 0}}) {
        SCOPED_TRACE(std::to_string(c.days) + " days, bars " + c.scroll_bars);
        CFitServer project_server;
        project_server.SetServerItem(project_of({0, c.days - 1}));
        CGanttGridItem page;
        page.link(&project_server, 0, 0);
        ASSERT_TRUE(page.SensorSetExpression(CGanttGridItem::scroll_bars, c.scroll_bars));
        ASSERT_TRUE(page.SensorSetExpression(CGanttGridItem::band_width, "2540"));
        ASSERT_TRUE(page.SensorSetExpression(CGanttGridItem::tree_first, "1"));
        ASSERT_TRUE(place_on(page, host, RECT{0, 0, 400, 200}));
        ASSERT_TRUE(page.Init());
        CGanttChart& chart = page.Chart();
        CGanttDrawManager* manager = chart.Manager();
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(page.DrawArea().GetAreaFlags() & CGanttGridItem::draw_area_flag,
                  CGanttGridItem::draw_area_flag);
        const RECT own = page.CalcOwnPhysicalRect();
        EXPECT_EQ(own.left, 96) << "the tree lies first";
        EXPECT_EQ(own.right, 400);
        EXPECT_EQ(manager->IsUserSheetMode(), c.day_pixels != 0);
        if (c.day_pixels == 0) {
            EXPECT_EQ(chart.SheetDayPixels(), chart.DayPixels()) << "the zoom's";
            page.SetGrid(nullptr);
            page.link(nullptr, 0, 0);
            continue;
        }
        double width = 0, height = 0;
        manager->GetSheetCmSize(width, height);
        EXPECT_NEAR(height, (200 - 15) * 2.54 / 96, 1e-9) << "the cell's height less the bar";
        const long scale = CGanttDrawManager::scale_length(c.days, 4);
        EXPECT_NEAR(width, std::max<long>(scale, 289) * 2.54 / 96, 1e-9);
        EXPECT_EQ(chart.SheetDayPixels(), c.day_pixels);
        EXPECT_EQ(manager->day_pixels(), c.day_pixels) << "the manager draws at the sheet's day";
        const RECT whole = chart.GetWholeRect();
        EXPECT_EQ(whole.right - whole.left,
                  std::max<long>(scale, chart.ChartArea().right - chart.ChartArea().left));
        // The zoom sizes the sheet again; zooming out stops where the days fill the cell.
        ASSERT_TRUE(chart.ZoomTime(1, POINT{200, 100}));
        EXPECT_GT(chart.SheetDayPixels(), c.day_pixels);
        manager->GetSheetCmSize(width, height);
        EXPECT_NEAR(width, CGanttDrawManager::scale_length(c.days, chart.SheetDayPixels()) * 2.54 / 96, 1e-9);
        if (c.days == 20) {
            EXPECT_TRUE(chart.ZoomTime(-1, POINT{200, 100}));
            EXPECT_EQ(chart.SheetDayPixels(), 6);
            EXPECT_FALSE(chart.ZoomTime(-1, POINT{200, 100})) << "the days fill the cell already";
            EXPECT_EQ(chart.SheetDayPixels(), 6);
        }
        if (c.days == 200) {
            // The view stays on the sheet the sensors give, and a printout lays out in device units.
            chart.DoScroll(5000, 0, true, 0);
            const long w = chart.ChartArea().right - chart.ChartArea().left;
            ASSERT_GT(page.DrawArea().GetLogTopLeft().x, 400 - w);
            ASSERT_TRUE(page.SensorSetExpression(CGanttGridItem::log_size_x, "400"));
            ASSERT_TRUE(page.SensorSetExpression(CGanttGridItem::log_size_y, "100"));
            page.SetAreaRange(nullptr);
            EXPECT_EQ(page.DrawArea().GetLogTopLeft().x, 400 - w) << "the view's right at the sheet's right";
            EXPECT_EQ(page.DrawArea().GetLogDrawingRect().right, 400);
            EXPECT_NEAR(page.GetTimeScale(), c.days * 96.0 / ((w - 15) * 2.54), 1e-9);
            {
                const win32::Memory_dc dc(nullptr);
                ::SetViewportOrgEx(dc.get(), 5, 7, nullptr);
                page.PreparePrintArea(CGanttGridItem::Print_area_info{dc.get()});
                EXPECT_EQ(page.DrawArea().GetOutputDC(), dc.get());
                EXPECT_TRUE(chart.IsPrinting());
                EXPECT_EQ(chart.GetItemRect().left, 5);
                EXPECT_EQ(chart.GetItemRect().top, 7);
                manager->GetSheetCmSize(width, height);
                EXPECT_NEAR(height, 200 * 2.54 / 96, 1e-9) << "no bar on paper";
                page.DrawArea().SetOutputDC(nullptr);
            }
            page.SetAreaRange(nullptr);
            EXPECT_FALSE(chart.IsPrinting());
            // The initial position comes back with a forced layout only.
            ASSERT_TRUE(page.SensorSetExpression(CGanttGridItem::log_size_x, ""));
            ASSERT_TRUE(page.SensorSetExpression(CGanttGridItem::log_size_y, ""));
            chart.DoScroll(120, 0, true, 0);
            page.UpdateLayout(false);
            EXPECT_EQ(chart.Origin().x, 120);
            page.UpdateLayout(true);
            EXPECT_EQ(chart.Origin().x, 0);
            CGanttGridItem follower;
            page.AddSlaveCell(&follower, true, false);
            EXPECT_EQ(follower.GetTimeScale(), -1) << "a slave's scale is its master's";
            page.RemoveSlaveCell(&follower);
        }
        page.SetGrid(nullptr);
        page.link(nullptr, 0, 0);
    }
}

// Another project reloads the cell: the rows and the drawing's shapes of the first go and the new
// project's rows come; a cell left without a project shows no rows.
TEST_F(Gantt_chart_scripting, AnotherProjectReloadsTheRowsAndNoneLeavesTheCellEmpty) {
    vorel_gantt::register_draw_manager();
    vorel_gantt::register_task();
    Grid_host host;
    CFitServer project_server;
    project_server.SetServerItem(project_of({0, 3, 6}));
    CGanttGridItem page;
    page.link(&project_server, 0, 0);
    ASSERT_TRUE(place_on(page, host, RECT{0, 0, 400, 200}));
    ASSERT_TRUE(page.Init());
    page.Update();
    EXPECT_TRUE(page.IsCellCompletelyDefined());
    EXPECT_EQ(page.Chart().Tree().Rows().size(), 3U);
    ::UpdateWindow(page.Window()); // the drawing's shapes are made
    project_server.SetServerItem(project_of({1, 2}));
    page.Update();
    EXPECT_EQ(page.Chart().Tree().Rows().size(), 2U) << "the second project's rows";
    ::UpdateWindow(page.Window());
    project_server.SetServerItem(nullptr);
    page.Update();
    EXPECT_FALSE(page.IsCellCompletelyDefined());
    EXPECT_TRUE(page.Chart().Tree().Rows().empty());
    ::UpdateWindow(page.Window());
    page.SetGrid(nullptr);
    page.link(nullptr, 0, 0);
}

// On paper the cell draws its page at its place in the grid; on a screen it leaves the page to the
// window over it.
TEST_F(Gantt_chart_scripting, OnPaperTheCellDrawsItsPageAtItsPlaceAndOnAScreenLeavesItToItsWindow) {
    vorel_gantt::register_draw_manager();
    vorel_gantt::register_task();
    compile_page_chart_template();
    Grid_host host;
    CFitServer project_server;
    project_server.SetServerItem(project_of({0, 3, 6}));
    CGanttGridItem page;
    page.link(&project_server, 0, 0);
    ASSERT_TRUE(place_on(page, host, RECT{100, 50, 400, 200}));
    ASSERT_TRUE(page.Init());
    ASSERT_FALSE(page.IsChartEmpty());
    ::UpdateWindow(page.Window());
    for (const bool paper : {false, true}) {
        SCOPED_TRACE(paper ? "paper" : "screen");
        gdi_test::Canvas canvas(500, 260);
        if (paper)
            ASSERT_TRUE(win32::detail::set_dc_device(canvas.dc, DT_RASPRINTER, 96, 96));
        page.Draw(CDC::FromHandle(canvas.dc));
        int inside = 0, outside = 0;
        const std::vector<COLORREF> pixels = canvas.pixels();
        for (int y = 0; y < 260; ++y)
            for (int x = 0; x < 500; ++x)
                if (pixels[static_cast<std::size_t>(y) * 500 + static_cast<std::size_t>(x)] !=
                    RGB(255, 255, 255))
                    ++(x >= 100 && x < 400 && y >= 50 && y < 200 ? inside : outside);
        EXPECT_EQ(outside, 0) << "nothing outside the cell";
        if (paper)
            EXPECT_GT(inside, 200) << "the tree and the bars at the cell's place";
        else
            EXPECT_EQ(inside, 0) << "the window paints the page";
    }
    page.SetGrid(nullptr);
    page.link(nullptr, 0, 0);
}

// Shapes selected in the cell's draw area make the document's selection, ordered across the rows;
// an area that had none selected leaves the document's selection to the rows that made it.
TEST_F(Gantt_chart_scripting, TheAreasSelectedShapesBecomeTheDocumentsSelectionInRowOrder) {
    vorel_gantt::register_draw_manager();
    Grid_host host;
    ASSERT_TRUE(lay_out_and_init(host));
    CGanttDrawManager* manager = cell.Chart().Manager();
    ASSERT_NE(manager, nullptr);
    CDocument* document = &host.document;
    UserSelection::AddItem(document, items.at("G2"), false);
    cell.DrawArea().NotifyObservers(draw_area_event::selection_changed);
    EXPECT_EQ(UserSelection::For(document).get_items(), std::vector<qItem*>{items.at("G2")})
        << "no shape was selected: the rows' selection stands";
    std::vector<CShape*> shapes;
    for (const auto& [name, top] :
         {std::pair{"A1", LONG{50}}, std::pair{"A2", LONG{10}}, std::pair{"A3", LONG{30}}}) {
        CShape* shape = manager->AddShape(std::make_unique<CShape>());
        shape->SetRect(RECT{0, top, 40, top + 8});
        shape->SetDocumentItem(items.at(name));
        shapes.push_back(shape);
    }
    for (CShape* shape : shapes)
        ASSERT_TRUE(cell.DrawArea().SelectShape(shape, false, true));
    EXPECT_EQ(UserSelection::For(document).get_items(),
              (std::vector<qItem*>{items.at("A2"), items.at("A3"), items.at("A1")}))
        << "by their tops";
    cell.SyncUserSelection(true, false);
    EXPECT_TRUE(UserSelection::For(document).get_items().empty()) << "kept: none added";
    cell.DrawArea().SelectShape(shapes.front(), true, false);
    EXPECT_EQ(UserSelection::For(document).get_items(), std::vector<qItem*>{items.at("A1")});
    for (CShape* shape : shapes)
        manager->DeleteShape(shape);
    cell.SetGrid(nullptr);
}

// The cell takes the grid's input through its own operations, at points of the grid's client area: a
// press on a row is the tree's, a press on the bars' ground the chart area's with the cell pressed; with
// rows selected every key but Escape is the tree's alone, Escape clears them and goes on to the cell's
// own handling. A chart that is switched off takes none of it.
// The cell's draw area is the chart's, over the Gantt draw manager the cell made for its chart before
// the chart was set up (the chart shows that one, it makes none), whose presses go to the cell's
// pointer tool; laid over the chart area; asked to lay the view out again (201), the cell lays the
// chart out, and does nothing before its Init.
TEST_F(Gantt_chart_scripting, TheCellsDrawAreaShowsTheChartAndARelayoutRequestLaysItOut) {
    vorel_gantt::register_draw_manager();
    Grid_host host;
    CGanttGridItem bare;
    bare.DrawArea().SetPhysicalRect(RECT{1, 2, 3, 4}, false);
    bare.DrawArea().NotifyObservers(draw_area_event::relayout);
    EXPECT_EQ(bare.DrawArea().GetPhysicalRect().right, 3) << "not initialised: nothing";
    auto* made = dynamic_cast<CGanttDrawManager*>(cell.GetShapeManager());
    ASSERT_NE(made, nullptr) << "the cell's drawing is a Gantt draw manager from the start";
    EXPECT_EQ(cell.DrawArea().GetShapeManager(), made);
    EXPECT_EQ(made->chart(), &cell.Chart());
    EXPECT_EQ(made->GetManagerFlags() & CEntityShapeManager::draws_own_objects, 0u)
        << "the cell clears the flag the manager is made with";
    EXPECT_EQ(&made->pointer_tool(), &cell.PointerTool());
    EXPECT_EQ(cell.PointerTool().GetToolId(), 60000);
    ASSERT_TRUE(lay_out_and_init(host));
    CGanttChart& chart = cell.Chart();
    ASSERT_TRUE(chart.IsInitialised());
    ASSERT_EQ(chart.GetDrawArea(), &cell.DrawArea());
    EXPECT_EQ(chart.GetHwnd(), cell.Window());
    ASSERT_EQ(chart.Manager(), made) << "the chart shows the cell's manager";
    EXPECT_EQ(chart.Container().get_shape_manager(), made);
    EXPECT_EQ(cell.DrawArea().GetShapeManager(), chart.Manager());
    chart.Layout(false);
    const RECT c = chart.ChartArea();
    ASSERT_FALSE(::IsRectEmpty(&c));
    EXPECT_TRUE(::EqualRect(&cell.DrawArea().GetPhysicalRect(), &c));
    cell.DrawArea().SetPhysicalRect(RECT{0, 0, 5, 5}, false);
    cell.DrawArea().NotifyObservers(draw_area_event::relayout);
    EXPECT_TRUE(::EqualRect(&cell.DrawArea().GetPhysicalRect(), &c)) << "laid out again";
}

// The band is sensor 3 in the manager's pixels, however much of the item that takes; an empty sensor
// gives no band.
TEST_F(Gantt_chart_scripting, TheBandIsAsWideAsItsSensorAndNoneWhenItIsEmpty) {
    vorel_gantt::register_draw_manager();
    Grid_host host;
    ASSERT_TRUE(lay_out_and_init(host));
    CGanttChart& chart = cell.Chart();
    ASSERT_NE(chart.Manager(), nullptr);
    chart.Layout(false);
    const RECT item = chart.ItemRect();
    EXPECT_EQ(chart.TreeBand().right - chart.TreeBand().left, 0) << "empty: no band";
    EXPECT_EQ(chart.ChartArea().left, item.left);
    set_cell(2, "1");
    cell.OnBandPlaceSensor();
    for (const long himetric : {3000L, 6000L, 900000L}) {
        set_cell(3, std::to_string(himetric));
        cell.OnBandWidthSensor();
        const long h = std::min(chart.Manager()->convHimetric2DP(static_cast<double>(himetric)),
                                chart.ItemRect().right - chart.ItemRect().left -
                                    (chart.HasScrollBars() ? CGanttChart::scroll_bar_thickness : 0));
        EXPECT_EQ(chart.TreeBand().left, item.left) << himetric;
        EXPECT_EQ(chart.TreeBand().right, item.left + h) << himetric << ": the item's first h pixels";
        EXPECT_EQ(chart.ChartArea().left, chart.TreeBand().right) << himetric;
        EXPECT_LE(chart.ChartArea().left, chart.ChartArea().right) << himetric << ": never past the item";
    }
}

TEST_F(Gantt_chart_scripting, TheCellTakesTheGridsInputThroughItsOwnOperationsUnlessTheChartIsEmpty) {
    Grid_host host;
    set_cell(3, "8000"); // the tree's band: an empty width gives none
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "switched on" : "switched off");
        if (on) {
            // The chart reads its template when it is linked again.
            cell.link(nullptr, 0, 0);
            compile_page_chart_template();
            cell.link(&server, 0, 0);
        }
        ASSERT_TRUE(lay_out_and_init(host));
        CGanttChart& chart = cell.Chart();
        chart.Layout();
        EXPECT_EQ(cell.IsChartEmpty(), !on);
        EXPECT_EQ(cell.ToPage(POINT{15, 30}).x, 5) << "the page lies at the cell";
        EXPECT_EQ(cell.ToGrid(POINT{5, 10}).y, 30);
        // A row of the tree, away from its button.
        const RECT band = chart.TreeBand();
        const LONG x = (band.left + band.right) / 2;
        POINT on_row{-1, -1};
        for (LONG y = band.top; y < band.bottom && on_row.x < 0; ++y)
            if (chart.Tree().RowAtPoint(x, y, false) != nullptr)
                on_row = POINT{x, y + 2};
        ASSERT_GE(on_row.x, 0) << "the tree shows rows";
        chart.Tree().ClearRowSelection();
        EXPECT_EQ(cell.OnLButtonDown(0, cell.ToGrid(on_row)), on) << "a press is the cell's";
        cell.OnLButtonUp(0, cell.ToGrid(on_row));
        EXPECT_EQ(chart.Tree().SelectedRowCount(), on ? 1 : 0);
        EXPECT_FALSE(cell.IsPressed()) << "the tree's press leaves the cell unpressed";
        EXPECT_EQ(cell.OnKeyDown('A', 0), on) << "with rows selected the tree takes the key alone";
        EXPECT_FALSE(cell.OnKeyDown(VK_ESCAPE, 0)) << "Escape goes on to the cell's own handling";
        EXPECT_EQ(chart.Tree().SelectedRowCount(), 0);
        EXPECT_FALSE(cell.OnKeyDown('A', 0)) << "nothing selected: the key is the cell's own";
        const RECT area = chart.ChartArea();
        const POINT ground{(area.left + area.right) / 2, area.bottom - 3};
        cell.OnLButtonDown(0, cell.ToGrid(ground));
        EXPECT_EQ(cell.IsPressed(), on) << "the chart area's press";
        cell.OnLButtonUp(0, cell.ToGrid(ground));
        EXPECT_FALSE(cell.IsPressed());
        EXPECT_TRUE(cell.OnUpdateCursor(cell.ToGrid(ground))) << "the cursor is always the cell's";
        chart.Tree().ClearRowSelection();
        // The grid's context menu: over a row the row is selected first and its item adds its commands
        // (none here: no separator either); over the bars the cell adds nothing of its own.
        CMenu menu;
        ASSERT_TRUE(menu.CreatePopupMenu());
        EXPECT_EQ(cell.DoBuildContextMenu(&menu, cell.ToGrid(on_row), 1), 1);
        EXPECT_EQ(chart.Tree().SelectedRowCount(), 1);
        EXPECT_EQ(menu.GetMenuItemCount(), 0);
        EXPECT_EQ(cell.DoBuildContextMenu(&menu, cell.ToGrid(ground), 1), 0);
        menu.DestroyMenu();
        chart.Tree().ClearRowSelection();
        cell.SetGrid(nullptr);
    }
}

// A clone is a new cell over the same grid, place and data, with the cell's expressions and a chart of
// its own that is not set up yet.
TEST_F(Gantt_chart_scripting, ACloneIsANewCellWithTheSameExpressionsAndAChartOfItsOwn) {
    Grid_host host;
    cell.SetGrid(&host.grid);
    cell.SetGrabbedRect(RECT{10, 20, 410, 220});
    set_cell(CGanttGridItem::chart_size_script, "gSizeSeen = 1");
    set_cell(CGanttGridItem::line_height, "700");
    cell.OnGridMessage(CVQXYItemFactory::msg_layout);
    cell.Init();
    cell.SetPressed(true);
    const std::unique_ptr<CGanttGridItem> copy(dynamic_cast<CGanttGridItem*>(cell.Clone()));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetGrid(), &host.grid);
    EXPECT_EQ(copy->get_grabbed_rect().right, 410);
    EXPECT_EQ(copy->GetServer(), &server);
    EXPECT_EQ(copy->SensorGetExpression(CGanttGridItem::chart_size_script), "gSizeSeen = 1");
    EXPECT_EQ(copy->SensorGetExpression(CGanttGridItem::line_height), "700");
    EXPECT_NE(&copy->GetChart(), &cell.GetChart());
    EXPECT_FALSE(copy->GetChart().IsInitialised());
    EXPECT_EQ(copy->GetChart().HostItem(), copy.get());
    EXPECT_FALSE(copy->IsPressed());
    EXPECT_EQ(copy->Window(), nullptr) << "its window comes when the grid lays it out";
    copy->link(nullptr, 0, 0);
    cell.SetGrid(nullptr);
}

TEST(Gantt_grid_item, ThePlaceholderMessageShowsItsTextWithOKAlone) {
    std::vector<std::string> seen;
    win32::set_standard_dialog_hook([&seen](const char* kind, HWND dlg) {
        char text[64] = {};
        ::GetDlgItemTextA(dlg, 0xFFFF, text, sizeof text);
        seen.push_back(std::string(kind) + ":" + text);
        EXPECT_NE(::GetDlgItem(dlg, IDOK), nullptr);
        EXPECT_EQ(::GetDlgItem(dlg, IDCANCEL), nullptr);
        ::EndDialog(dlg, IDOK);
    });
    CGanttGridItem page;
    page.ShowPlaceholderMessage();
    win32::set_standard_dialog_hook(nullptr);
    EXPECT_EQ(seen, std::vector<std::string>{"message:!!!!!!!!!!!!!!!!"});
}

// Slave cells follow their master's scroll on their own axes and start where its chart area starts;
// a slave that goes leaves its master's list, a master that goes leaves its slaves free.
TEST(Gantt_grid_item, SlaveCellsFollowTheirMastersScrollOnTheirAxesAndItsChartAreasLeft) {
    CGanttGridItem master;
    auto sideways = std::make_unique<CGanttGridItem>();
    CGanttGridItem down, both;
    master.AddSlaveCell(sideways.get(), true, false);
    master.AddSlaveCell(&down, false, true);
    master.AddSlaveCell(&both, true, true);
    master.AddSlaveCell(&master, true, true); // a cell is no slave of itself
    EXPECT_EQ(master.MasterCell(), nullptr);
    EXPECT_EQ(down.MasterCell(), &master);
    EXPECT_TRUE(master.IsHorzSlave(sideways.get()));
    EXPECT_FALSE(master.IsVertSlave(sideways.get()));
    for (CGanttGridItem* cell : {sideways.get(), &down, &both})
        cell->DrawArea().SetLogTopLeft(POINT{5, 7});
    master.ScrollSlaveCells(POINT{40, 70});
    struct Case {
        CGanttGridItem* cell;
        POINT expected;
    };
    for (const Case& c : {Case{sideways.get(), {40, 7}}, Case{&down, {5, 70}}, Case{&both, {40, 70}}}) {
        EXPECT_EQ(c.cell->DrawArea().GetLogTopLeft().x, c.expected.x);
        EXPECT_EQ(c.cell->DrawArea().GetLogTopLeft().y, c.expected.y);
    }
    both.DrawArea().SetPhysicalRect(RECT{0, 0, 300, 100}, false);
    master.AlignSlaveCells(120);
    EXPECT_EQ(both.DrawArea().GetPhysicalRect().left, 120);
    EXPECT_EQ(both.DrawArea().GetPhysicalRect().right, 300) << "only the left edge follows";
    EXPECT_EQ(both.DrawArea().GetLogDrawingRect().left, 40) << "the area's origin stays at its left";
    // Asked to, every slave's area lays its drawing out anew; a slave's physical rectangle is its
    // area's on the axes it follows, its own on the others.
    struct Layout_requests : IDrawAreaOwner {
        bool OnDrawAreaEvent(CDrawArea&, long event, long, long) override {
            heard.push_back(event);
            return true;
        }
        std::vector<long> heard;
    } owner;
    down.DrawArea().SetOwner(&owner);
    both.DrawArea().SetOwner(&owner);
    master.LayOutSlaveAreas();
    EXPECT_EQ(owner.heard, (std::vector<long>{draw_area_event::layout, draw_area_event::layout}));
    down.DrawArea().SetOwner(nullptr);
    both.DrawArea().SetOwner(nullptr);
    const RECT slave = both.CalcPhysicalRect();
    EXPECT_EQ(slave.left, 120) << "the master's left";
    EXPECT_EQ(slave.right, 300);
    down.DrawArea().SetPhysicalRect(RECT{0, 40, 300, 90}, false);
    const RECT follows_down = down.CalcPhysicalRect();
    EXPECT_EQ(follows_down.top, 40);
    EXPECT_EQ(follows_down.bottom, 90);
    EXPECT_EQ(follows_down.left, down.CalcOwnPhysicalRect().left) << "its own across";
    sideways.reset();
    master.ScrollSlaveCells(POINT{1, 2}); // the slave that went is not reached (ASan)
    {
        CGanttGridItem gone;
        gone.AddSlaveCell(&down, false, true); // taken from its first master
        EXPECT_FALSE(master.IsVertSlave(&down));
    }
    EXPECT_EQ(down.MasterCell(), nullptr);
}

// A drag near the draw area's edges scrolls the drawing, unless the chart scrolls itself with its bars.
TEST(Gantt_grid_item, TheAutoScrollZoneIsTheAreasEdgesOutsideTheSelfScrollingMode) {
    vorel_gantt::register_draw_manager();
    for (const bool own_bars : {true, false}) {
        SCOPED_TRACE(own_bars ? "own bars" : "no bars");
        CGanttGridItem cell;
        CGanttChart::Settings s;
        s.scroll_bars = own_bars;
        cell.Chart().Init(nullptr, s);
        cell.DrawArea().SetPhysicalRect(RECT{100, 50, 500, 350}, false);
        long zone = 0;
        EXPECT_EQ(cell.IsInAutoScrollZone(102, 200, zone), !own_bars);
        EXPECT_EQ(zone, own_bars ? 0 : 1) << "the left edge";
        zone = 0;
        EXPECT_FALSE(cell.IsInAutoScrollZone(300, 200, zone)) << "the middle";
    }
}

// A rectangle shrinks about its centre to the scale's percentage; points along the rows are measured
// from the tree's top, or from its left with the rows side by side, and back.
TEST(Gantt_chart_geometry, ARectangleScalesAboutItsCentreAndPointsAlongTheRowsTurnTreeRelative) {
    struct Case {
        long percent;
        RECT scaled;
    };
    const Case cases[] = {{100, {0, 0, 200, 100}},
                          {50, {50, 25, 150, 75}},
                          {0, {100, 50, 100, 50}},
                          {150, {-50, -25, 250, 125}}};
    for (const Case& c : cases) {
        CGanttChart chart;
        CGanttChart::Settings s;
        s.scale_percent = c.percent;
        chart.Init(nullptr, s);
        const RECT r = chart.ScaleRect(RECT{0, 0, 200, 100});
        EXPECT_TRUE(r.left == c.scaled.left && r.top == c.scaled.top && r.right == c.scaled.right &&
                    r.bottom == c.scaled.bottom)
            << c.percent << ": " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
    CGanttChart chart;
    chart.Init(nullptr, CGanttChart::Settings{});
    chart.Tree().SetTreeRect(RECT{30, 40, 230, 240});
    for (const bool side_by_side : {false, true}) {
        chart.Tree().SetVerticalLayout(side_by_side);
        const POINT p = chart.ToTreeRelative(100, 100);
        EXPECT_EQ(p.x, side_by_side ? 70 : 100);
        EXPECT_EQ(p.y, side_by_side ? 100 : 60);
        const POINT back = chart.FromTreeRelative(p.x, p.y);
        EXPECT_EQ(back.x, 100);
        EXPECT_EQ(back.y, 100);
    }
}

// The splitter is grabbed 2 pixels either side of the band's inner edge along the header; a drag
// proposes widths to sensor 540 at each move and the band follows only its sensor 3; Escape and the
// button's release end it, other keys are dropped, and the capture is the window's to let go.
TEST_F(Gantt_chart_scripting, TheSplitterIsGrabbedAlongTheHeaderAndTheBandFollowsItsSensor) {
    CWnd window;
    ASSERT_TRUE(window.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP, RECT{0, 0, 800, 300}, nullptr, 0));
    const HWND hwnd = window.GetSafeHwnd();
    root->set_property(thread, duration, variant(70L));
    set_cell(3, "self.Duration * 100");
    set_cell(540, "self.Duration = self.Duration + 1");
    set_cell(560, "1"); // the chart's own scroll bars
    CGanttChart& chart = cell.Chart();
    CGanttChart::Settings s;
    s.band_himetric = 7000;
    chart.Init(&window, s);
    chart.SetRects(RECT{0, 0, 800, 300}, RECT{0, 0, 800, 300});
    const RECT band = chart.TreeBand();
    const long header = chart.Tree().HeaderHeightPixels();
    ASSERT_GT(header, 4);

    struct Probe {
        long dx, y;
        bool on;
    };
    const Probe probes[] = {{-3, 2, false}, {-2, 2, true},  {1, 2, true},          {2, 2, false},
                            {0, -2, true},  {0, -3, false}, {0, header + 1, true}, {0, header + 2, false}};
    for (const Probe& p : probes)
        EXPECT_EQ(chart.IsOnSplitter(band.right + p.dx, band.top + p.y), p.on) << p.dx << "," << p.y;

    // The item scrolled partly out of view on the tree's side: the band takes the hidden part and has
    // no splitter to grab; back in view it has.
    chart.SetRects(RECT{-100, 0, 700, 300}, RECT{0, 0, 700, 300});
    EXPECT_FALSE(chart.IsBandShown());
    EXPECT_EQ(chart.TreeBand().right, 0);
    EXPECT_FALSE(chart.IsOnSplitter(0, band.top + 2));
    chart.SetRects(RECT{0, 0, 800, 300}, RECT{0, 0, 800, 300});
    EXPECT_TRUE(chart.IsBandShown());
    EXPECT_TRUE(chart.IsOnSplitter(band.right, band.top + 2));

    // The cell's fields 2 and 4: the band after the chart, then pinned, so that scrolled out of view on
    // its side it keeps its width and its splitter.
    set_cell(2, "0");
    cell.OnBandPlaceSensor();
    EXPECT_EQ(chart.TreeBand().right, 800 - CGanttChart::scroll_bar_thickness) << "the band after the chart";
    EXPECT_EQ(chart.ChartArea().right, chart.TreeBand().left);
    set_cell(4, "1");
    cell.OnBandPlaceSensor();
    chart.SetRects(RECT{0, 0, 900, 300}, RECT{0, 0, 800, 300});
    EXPECT_TRUE(chart.IsBandShown()) << "pinned: never pushed out of view";
    EXPECT_EQ(chart.TreeBand().right - chart.TreeBand().left, band.right - band.left);
    set_cell(2, "1");
    set_cell(4, "0");
    cell.OnBandPlaceSensor();
    chart.SetRects(RECT{0, 0, 800, 300}, RECT{0, 0, 800, 300});
    ASSERT_EQ(chart.TreeBand().right, band.right);

    // Proposals: 10 pixels away from the tree widen it by 10 pixels, the other way round with the tree
    // after the chart; never below 500.
    const RECT t0{0, 0, 200, 300};
    CGanttTree& tree = chart.Tree();
    EXPECT_EQ(chart.ProposedBandWidth(t0, 200, 5, POINT{210, 5}), tree.ToHimetric(210));
    EXPECT_EQ(chart.ProposedBandWidth(t0, 200, 5, POINT{10, 5}), 500);

    // Two moves, a key that is dropped, then the release: 540 ran twice and the band is what 3 says.
    const LONG y = band.top + 2;
    ::PostMessageA(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(band.right + 5, y));
    ::PostMessageA(hwnd, WM_KEYDOWN, 'A', 0);
    ::PostMessageA(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(band.right + 10, y));
    ::PostMessageA(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(band.right + 10, y));
    ASSERT_TRUE(chart.OnLButtonDown(MK_LBUTTON, POINT{band.right, y}));
    EXPECT_EQ(root->get_property(duration).ToLong(), 72);
    EXPECT_EQ(chart.settings().band_himetric, 7200);
    EXPECT_EQ(chart.BandWidth(), himetric_to_px(7200));
    EXPECT_FALSE(chart.IsDraggingSplitter());
    EXPECT_NE(::GetCapture(), hwnd) << "the window let the mouse go";

    // Escape ends the drag where its last step left the band.
    ::PostMessageA(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(chart.TreeBand().right + 5, y));
    ::PostMessageA(hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
    ::PostMessageA(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(chart.TreeBand().right + 9, y));
    ASSERT_TRUE(chart.OnLButtonDown(MK_LBUTTON, POINT{chart.TreeBand().right, y}));
    EXPECT_EQ(root->get_property(duration).ToLong(), 73);
    EXPECT_EQ(chart.settings().band_himetric, 7300);
    MSG left{};
    EXPECT_TRUE(::PeekMessageA(&left, hwnd, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE))
        << "the move after Escape waits";
    window.DestroyWindow();
}

} // namespace

// The lock holds the drawings' redrawing while it lives; locks nest.
TEST(Gantt_shape_updates_lock, HoldsTheRedrawingWhileItLivesAndNests) {
    ASSERT_FALSE(CShapeUpdateInfo::AreShapeUpdatesLocked());
    {
        Shape_updates_lock outer;
        EXPECT_TRUE(CShapeUpdateInfo::AreShapeUpdatesLocked());
        { Shape_updates_lock inner; }
        EXPECT_TRUE(CShapeUpdateInfo::AreShapeUpdatesLocked()) << "the outer lock still holds";
    }
    EXPECT_FALSE(CShapeUpdateInfo::AreShapeUpdatesLocked());
}

// The chart's class: its 48 sensors after the scroll sensors, each with a handler flagged 72 and the
// others read when asked (1).
TEST(Gantt_sensor_classes, TheChartsClassHasItsSensorsInOrderWithTheirHandlers) {
    iSensor_class& cls = CGanttChart::sensor_class();
    EXPECT_EQ(cls.get_parent(), &IInternalScrollFit::sensor_class());
    const std::vector<long> expected{1,   2,   3,   4,   5,   6,   100, 120, 121,  101,  102,  105,
                                     110, 300, 400, 401, 10,  500, 501, 502, 1150, 1151, 211,  214,
                                     212, 520, 521, 522, 523, 540, 550, 541, 553,  554,  600,  560,
                                     561, 542, 543, 551, 552, 570, 571, 572, 1200, 1250, 1160, 1270};
    const std::vector<long> passive{400, 401, 10, 211, 214, 540, 541, 553, 554, 600, 560, 561, 1200, 1270};
    const std::vector<iSensor_row>& rows = cls.rows();
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(cls.get_base_index()) + expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const iSensor_row& row = rows[static_cast<std::size_t>(cls.get_base_index()) + i];
        SCOPED_TRACE(row.id);
        EXPECT_EQ(row.id, expected[i]);
        const bool read_when_asked = std::find(passive.begin(), passive.end(), row.id) != passive.end();
        EXPECT_EQ(row.flags, read_when_asked ? 1u : 72u);
        EXPECT_EQ(row.handler == nullptr, read_when_asked);
    }
}

// Each sensor class of the plug-in and the graphics library declares as many sensors as it has, its
// first one standing after its parents'.
TEST(Gantt_sensor_classes, EveryClassDeclaresTheSensorsItHasAndWhereTheyStart) {
    for (iSensor_class* cls :
         {&CGanttTaskDo::sensor_class(), &CGanttDrawManager::sensor_class(), &CProgressLineDo::sensor_class(),
          &CGanttRowPresentation::sensor_class(), &Rows_separating_shape::sensor_class(),
          &CGanttTaskDescriptionInfo::sensor_class(), &CTaskDescription::sensor_class(),
          &CGanttTree::sensor_class(), &CGanttTreeColumn::sensor_class(), &CGanttTreeRow::sensor_class(),
          &CGanttGridItem::sensors_class(), &CGanttChart::sensor_class()})
        ASSERT_NE(cls, nullptr);
    EXPECT_EQ(iSensor_class::find_misdeclared(), std::vector<std::string>{});
    ASSERT_NE(iSensor_class::find("CGanttTaskDo"), nullptr);
    EXPECT_EQ(iSensor_class::find("CGanttTaskDo")->get_base_index(),
              static_cast<int>(iSensor_class::find("CWFTaskDo")->rows().size()));
}
