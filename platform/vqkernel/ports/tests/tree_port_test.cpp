// The tree document port: the nodes in view by level, expansion kept by path across re-reads and
// kernel changes, the saved state, and the super port's view numbers.
#include "kernel_fixture.h"

#include "vqkernel/ports/CVQTreeDocPort.h"
#include "vqkernel/sensors.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

class Tree_port : public Kernel_fixture {
public:
    void SetUp() override {
        Kernel_fixture::SetUp();
        auto& engine = qEngine_resources::instance();
        folder = engine.create_type(0x40400E01, "Folder");
        folder->add_property("Name", variant::vt_string);
        folder->add_collection("Items", activity_code);
        site = engine.create_item(thread, folder);
        site->SetProperty(thread, "Name", variant("Site"));
        earthworks = new_activity("Earthworks", 1);
        paving = new_activity("Paving", 2);
        site->get_collection("Items")->add_element(thread, earthworks);
        site->get_collection("Items")->add_element(thread, paving);
        for (const char* s : {"Dig", "Haul"})
            earthworks->get_collection(steps)->CreateNewElement(thread)->set_property(thread, step_name,
                                                                                      variant(s));
        port.SetRootItem(site, true);
    }
    void TearDown() override {
        CVQDocItem::ReleaseItemCommunicators();
        Kernel_fixture::TearDown();
    }
    // The rows in view, each indented by its level.
    std::vector<std::string> rows() {
        std::vector<std::string> out;
        for (Doc_item* d = port.ReadFirst(); d != nullptr; d = port.ReadNext(d))
            out.push_back(std::string(2 * static_cast<std::size_t>(port.GetLevel(d)), ' ') +
                          d->GetQItem()->getQString("Name").str());
        return out;
    }
    Doc_item* row(const std::string& name) {
        for (Doc_item* d = port.ReadFirst(); d != nullptr; d = port.ReadNext(d))
            if (d->GetQItem()->getQString("Name").str() == name)
                return d;
        return nullptr;
    }

    qType* folder = nullptr;
    qItem* site = nullptr;
    qItem* earthworks = nullptr;
    qItem* paving = nullptr;
    CSuperDocPort port;
};

using Rows = std::vector<std::string>;

TEST_F(Tree_port, NodesShowDownToTheExpandedOnesWithTheirViewInfo) {
    EXPECT_EQ(rows(), Rows{"Site"});
    ASSERT_TRUE(port.Expand(row("Site"), true));
    EXPECT_EQ(rows(), (Rows{"Site", "  Earthworks", "  Paving"}));
    EXPECT_FALSE(port.Expand(row("Paving"), true)) << "a node without children";
    ASSERT_TRUE(port.Expand(row("Earthworks"), true));
    EXPECT_EQ(rows(), (Rows{"Site", "  Earthworks", "    Dig", "    Haul", "  Paving"}));

    struct Case {
        const char* node;
        int level;
        int expansion;
        unsigned lines;
        std::uint64_t passing; // ancestors' lines going on down past the node
    };
    const unsigned up = CNodeViewInfo::line_up, right = CNodeViewInfo::line_right,
                   down = CNodeViewInfo::line_down;
    const Case cases[] = {
        {"Site", 0, CNodeViewInfo::expanded, right, 0},
        {"Earthworks", 1, CNodeViewInfo::expanded, up | right | down, 0},
        {"Dig", 2, CNodeViewInfo::leaf, up | right | down, 0b10},
        {"Haul", 2, CNodeViewInfo::leaf, up | right, 0b10},
        {"Paving", 1, CNodeViewInfo::leaf, up | right, 0},
    };
    for (const Case& c : cases) {
        CNodeViewInfo info;
        ASSERT_TRUE(port.GetViewInfo(row(c.node), info)) << c.node;
        EXPECT_EQ(info.level, c.level) << c.node;
        EXPECT_EQ(info.expansion, c.expansion) << c.node;
        EXPECT_EQ(info.branch_lines, c.lines) << c.node;
        EXPECT_EQ(info.passing_lines, c.passing) << c.node;
    }
    long first = -1, last = -1;
    ASSERT_TRUE(port.GetItemsRange(first, last));
    EXPECT_EQ(last, 4);
    EXPECT_EQ(port.GetItemPosition(row("Haul")), 3);
    EXPECT_EQ(port.ReadPrev(row("Dig")), row("Earthworks"));

    // Closing a node hides its subtree; opening it again shows the subtree as it was left.
    ASSERT_TRUE(port.Expand(row("Site"), false));
    EXPECT_EQ(rows(), Rows{"Site"});
    ASSERT_TRUE(port.Expand(row("Site"), true));
    EXPECT_EQ(rows().size(), 5u);
}

TEST_F(Tree_port, WithTheRootHiddenItsChildrenAreTheTopRowsAndOnlyTheLastEndsTheLine) {
    port.SetRootItem(site, false);
    port.SetExpandLevel(1);
    EXPECT_EQ(rows(), (Rows{"Earthworks", "  Dig", "  Haul", "Paving"}));
    struct Case {
        const char* node;
        bool line_down; // a sibling follows
    } cases[] = {{"Earthworks", true}, {"Dig", true}, {"Haul", false}, {"Paving", false}};
    for (const Case& c : cases) {
        CNodeViewInfo info;
        ASSERT_TRUE(port.GetViewInfo(row(c.node), info)) << c.node;
        EXPECT_EQ((info.branch_lines & CNodeViewInfo::line_down) != 0, c.line_down) << c.node;
    }
}

TEST_F(Tree_port, RowsOutliveReReadsAndFollowTheKernel) {
    port.SetExpandLevel(2);
    EXPECT_EQ(rows(), (Rows{"Site", "  Earthworks", "    Dig", "    Haul", "  Paving"}));
    Doc_item* works = row("Earthworks");
    Doc_item* dig = row("Dig");
    qItem* lay = paving->get_collection(steps)->CreateNewElement(thread);
    lay->set_property(thread, step_name, variant("Lay"));
    // The kernel's change shows at the next read; a node above the expand level opens by itself.
    EXPECT_EQ(rows(), (Rows{"Site", "  Earthworks", "    Dig", "    Haul", "  Paving", "    Lay"}));
    EXPECT_EQ(row("Earthworks"), works) << "a node in view keeps its document item";
    EXPECT_EQ(row("Dig"), dig);
    EXPECT_TRUE(port.IsValidItem(dig));
    // A node the user closed stays closed although its level opens by default.
    ASSERT_TRUE(port.Expand(works, false));
    port.RefreshTree();
    EXPECT_EQ(rows(), (Rows{"Site", "  Earthworks", "  Paving", "    Lay"}));
    EXPECT_FALSE(port.IsValidItem(dig)) << "a hidden node is no row";
}

// Reading the tree only looks at the items: a collection member never used stays unmade, so that a
// tree over a large project takes no room in the items it lists.
TEST_F(Tree_port, ReadingTheTreeMakesNoCollection) {
    ASSERT_EQ(paving->find_collection(steps), nullptr);
    port.SetExpandLevel(3);
    EXPECT_EQ(rows(), (Rows{"Site", "  Earthworks", "    Dig", "    Haul", "  Paving"}));
    CNodeViewInfo info;
    ASSERT_TRUE(port.GetViewInfo(row("Paving"), info));
    EXPECT_EQ(info.expansion, CNodeViewInfo::leaf);
    EXPECT_EQ(paving->find_collection(steps), nullptr) << "the tree made the empty steps of Paving";
}

TEST_F(Tree_port, SavedStateComesBackAndViewsFindTheirPort) {
    port.Expand(row("Site"), true);
    port.Expand(row("Earthworks"), true);
    port.StoreState();
    port.Expand(row("Site"), false);
    EXPECT_EQ(rows(), Rows{"Site"});
    port.RestoreState();
    EXPECT_EQ(rows().size(), 5u);

    port.SetViewNo(0, 3);
    port.SetViewNo(1, -33);
    port.SetViewNo(2, 9); // no such view number
    EXPECT_EQ(port.GetViewNo(0), 3);
    EXPECT_EQ(port.GetViewNo(1), -33);
    EXPECT_EQ(port.GetViewNo(2), 0);
}

TEST_F(Tree_port, AnItemThatContainsItselfEndsTheBranch) {
    port.SetChildrenRule([this](qItem* item) {
        return item == site ? std::vector<qItem*>{earthworks} : std::vector<qItem*>{site};
    });
    port.SetExpandLevel(10);
    EXPECT_EQ(rows(), (Rows{"Site", "  Earthworks", "    Site"}));
}

TEST_F(Tree_port, ACollectionRootListsItsElementsOnTop) {
    CVQTreeDocPort top;
    top.SetRootCollection(site->get_collection("Items"));
    Doc_item* first = top.ReadFirst();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetQItem(), earthworks);
    EXPECT_EQ(top.GetLevel(first), 0);
    EXPECT_TRUE(top.HasChild(first));
    EXPECT_EQ(top.GetItemAtPosition(1)->GetQItem(), paving);
    EXPECT_EQ(top.GetItemAtPosition(2), nullptr);
}

TEST_F(Tree_port, AWindowedSuperPortListsItsWindowAndScrollsOverTheWholeTree) {
    port.SetExpandLevel(10); // Site, Earthworks, Dig, Haul, Paving
    long first = 0;
    long last = 0;
    EXPECT_FALSE(port.GetScrollRange(0, first, last)) << "a port listing all its nodes has no range";
    EXPECT_FALSE(port.MoveWindowTo(row("Dig")));
    EXPECT_EQ(port.GetItemByDelta(row("Site"), 2), row("Dig")) << "steps over the nodes all the same";

    port.SetWindowRows(2);
    EXPECT_EQ(rows(), (Rows{"Site", "  Earthworks"}));
    ASSERT_TRUE(port.GetScrollRange(0, first, last));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 4);
    Doc_item* haul = port.GetItemAtScrollPosition(3, 0);
    ASSERT_NE(haul, nullptr);
    EXPECT_EQ(port.GetItemPosition(haul), -1) << "outside the window";
    EXPECT_EQ(port.GetScrollPosition(haul, 0), 3);

    struct Case {
        long from, delta; // positions in the whole tree
        const char* reached;
        Rows window; // after moving the window to the node reached
        long windowFirst;
    };
    const Case cases[] = {
        {0, 2, "Dig", {"    Dig", "    Haul"}, 2},
        {2, 1, "Haul", {"    Haul", "  Paving"}, 3},
        {3, 9, "Paving", {"    Haul", "  Paving"}, 3}, // held at the end, the window stays full
        {4, -3, "Earthworks", {"  Earthworks", "    Dig"}, 1},
        {1, -5, "Site", {"Site", "  Earthworks"}, 0},
    };
    for (const Case& c : cases) {
        Doc_item* reached = port.GetItemByDelta(port.GetItemAtScrollPosition(c.from, 0), c.delta);
        ASSERT_NE(reached, nullptr) << c.reached;
        EXPECT_EQ(reached->GetQItem()->getQString("Name").str(), c.reached);
        ASSERT_TRUE(port.MoveWindowTo(reached));
        EXPECT_EQ(rows(), c.window) << c.reached;
        ASSERT_TRUE(port.GetItemsRange(first, last));
        EXPECT_EQ(first, c.windowFirst) << c.reached;
        EXPECT_EQ(last, c.windowFirst + 1) << c.reached;
        EXPECT_EQ(port.GetItemPosition(reached), port.GetScrollPosition(reached, 0))
            << "a node in the window has one place in both";
    }

    // Closing nodes shortens the list under the window: it moves up to stay full.
    ASSERT_TRUE(port.MoveWindowTo(port.GetItemAtScrollPosition(3, 0)));
    ASSERT_TRUE(port.Expand(port.GetItemAtScrollPosition(1, 0), false));
    EXPECT_EQ(rows(), (Rows{"  Earthworks", "  Paving"}));
    EXPECT_EQ(port.GetWindowTop(), 1);
}

TEST_F(Tree_port, ASuperPortKnowsItsGridOnlyWhileTheGridLives) {
    auto grid = std::make_unique<CFitServer>();
    port.SetGridServer(grid.get());
    EXPECT_EQ(port.GetGridServer(), grid.get());
    grid.reset();
    EXPECT_EQ(port.GetGridServer(), nullptr);
}

} // namespace

namespace {

// A project of thousands of activities lists them all under its open root, and a grid reads a screen
// of them: only the rows read get a document item (each holds its kernel item), the others hold
// nothing but their place.
TEST_F(Tree_port, ALongTreeMakesDocumentItemsOnlyForTheRowsRead) {
    std::vector<qItem*> added;
    for (int i = 0; i < 3000; ++i) {
        added.push_back(new_activity(("A" + std::to_string(i)).c_str(), 10 + i));
        site->get_collection("Items")->add_element(thread, added.back());
    }
    port.SetExpandLevel(1);
    long first = 0, last = 0;
    ASSERT_TRUE(port.GetItemsRange(first, last));
    EXPECT_EQ(last, 3002) << "the root, its two first items and the 3000 added";
    const long unread = added[2000]->get_ref_count();
    Doc_item* shown = port.GetItemAtPosition(2003);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetQItem(), added[2000]);
    EXPECT_GT(added[2000]->get_ref_count(), unread) << "a row read holds its item";
    EXPECT_EQ(added[2001]->get_ref_count(), unread) << "a row never read makes no document item";
    EXPECT_EQ(port.GetLevel(shown), 1);
    EXPECT_EQ(port.GetItemPosition(shown), 2003);
    // The row read stays the same document item across a re-read, and moves with its node.
    site->get_collection("Items")->remove_element(thread, added[0]);
    EXPECT_EQ(port.GetItemAtPosition(2002), shown);
    EXPECT_EQ(port.GetItemPosition(shown), 2002);
}

// The closed rows of a long collection are read from the collection itself: whatever changes in the
// middle of it (an element taken out or deleted, one added, a node opened there), every position answers
// the row a walk from the top reaches, with its level, its lines and its expansion.
TEST_F(Tree_port, RowsReadAtTheirPositionsFollowALongCollectionChangedInTheMiddle) {
    qCollection* items = site->get_collection("Items");
    std::vector<qItem*> added;
    for (int i = 0; i < 60; ++i) {
        added.push_back(new_activity(("A" + std::to_string(i)).c_str(), 10 + i));
        items->add_element(thread, added.back());
    }
    added[40]->get_collection(steps)->CreateNewElement(thread)->set_property(thread, step_name,
                                                                             variant("Set out"));
    port.SetRootItem(site, false);
    // What the rows should be: each row's name, level and whether a sibling follows it.
    struct Row {
        std::string name;
        int level;
        bool line_down;
    };
    const auto expected = [&](bool open40) {
        std::vector<Row> out;
        std::vector<qItem*> top;
        for (int i = 0; i < items->GetElementsNo(); ++i)
            if (qItem* it = items->GetAt(i); it != nullptr && !it->is_deleted())
                top.push_back(it);
        for (std::size_t i = 0; i < top.size(); ++i) {
            out.push_back({top[i]->getQString("Name").str(), 0, i + 1 < top.size()});
            if (open40 && top[i] == added[40])
                out.push_back({"Set out", 1, false});
        }
        return out;
    };
    const auto check = [&](const char* step, bool open40) {
        const std::vector<Row> want = expected(open40);
        long first = 0, last = 0;
        ASSERT_TRUE(port.GetItemsRange(first, last)) << step;
        ASSERT_EQ(last + 1, static_cast<long>(want.size())) << step;
        // From the bottom up, so that no position is read in the order the nodes were made.
        for (long at = last; at >= 0; --at) {
            Doc_item* d = port.GetItemAtPosition(at);
            ASSERT_NE(d, nullptr) << step << " at " << at;
            const Row& w = want[static_cast<std::size_t>(at)];
            EXPECT_EQ(d->GetQItem()->getQString("Name").str(), w.name) << step << " at " << at;
            EXPECT_EQ(port.GetItemPosition(d), at) << step;
            CNodeViewInfo info;
            ASSERT_TRUE(port.GetViewInfo(d, info)) << step;
            EXPECT_EQ(info.level, w.level) << step << " " << w.name;
            EXPECT_EQ((info.branch_lines & CNodeViewInfo::line_down) != 0, w.line_down)
                << step << " " << w.name;
            const bool is40 = d->GetQItem() == added[40];
            EXPECT_EQ(port.HasChild(d), is40 || d->GetQItem() == earthworks) << step << " " << w.name;
            EXPECT_EQ(port.IsExpanded(d), is40 && open40) << step << " " << w.name;
        }
        std::vector<std::string> walked;
        for (Doc_item* d = port.ReadFirst(); d != nullptr; d = port.ReadNext(d))
            walked.push_back(d->GetQItem()->getQString("Name").str());
        ASSERT_EQ(walked.size(), want.size()) << step;
        for (std::size_t i = 0; i < want.size(); ++i)
            EXPECT_EQ(walked[i], want[i].name) << step << " walked at " << i;
    };
    struct Case {
        const char* step;
        std::function<void()> make;
        bool open40;
    };
    const Case cases[] = {
        {"as made", [] {}, false},
        {"an element taken out", [&] { ASSERT_TRUE(items->remove_element(thread, added[10])); }, false},
        {"an element deleted", [&] { items->DeleteElement(thread, added[20]); }, false},
        {"an element added at the end", [&] { ASSERT_TRUE(items->add_element(thread, added[10])); }, false},
        {"a node opened in the middle", [&] { ASSERT_TRUE(port.Expand(row("A40"), true)); }, true},
        {"an element taken out before the open node",
         [&] { ASSERT_TRUE(items->remove_element(thread, added[5])); }, true},
        {"the open node closed", [&] { ASSERT_TRUE(port.Expand(row("A40"), false)); }, false},
    };
    Doc_item* late = nullptr;
    for (const Case& c : cases) {
        c.make();
        check(c.step, c.open40);
        // A row read before a change further up keeps its document item, at its new place.
        if (late != nullptr)
            EXPECT_EQ(row("A50"), late) << c.step;
        late = row("A50");
    }
}

} // namespace

namespace {

// The nodes of a tree follow what collections hold: a write of a value leaves the stamp a tree is
// built at, so a tree of many rows is not listed again at each edit; a change of a collection or an
// item deleted moves it.
TEST_F(Tree_port, TheStructureStampMovesWithCollectionsAndDeletionsOnly) {
    qCollection* items = site->get_collection("Items");
    qItem* dig = earthworks->get_collection(steps)->GetAt(0);
    qItem* extra = new_activity("Kerbs", 3);
    struct Case {
        const char* change;
        std::function<void()> make;
        bool moves;
    };
    const Case cases[] = {
        {"a name written", [&] { paving->set_property(thread, step_name, variant("Asphalt")); }, false},
        {"an element added", [&] { ASSERT_TRUE(items->add_element(thread, extra)); }, true},
        {"an element taken out", [&] { ASSERT_TRUE(items->remove_element(thread, extra)); }, true},
        {"an element made", [&] { items->CreateNewElement(thread); }, true},
        {"an item deleted", [&] { earthworks->get_collection(steps)->DeleteElement(thread, dig); }, true},
    };
    for (const Case& c : cases) {
        const std::uint64_t before = kernel::current_structure_stamp();
        c.make();
        EXPECT_EQ(kernel::current_structure_stamp() != before, c.moves) << c.change;
    }
}

} // namespace

// What a tree's row asks of its node beside the document item: the node's level (200080) and the
// document item its item is shown through (200087), both answered by the node itself.
TEST_F(Tree_port, ANodeAnswersItsLevelAndTheDocumentItemOfItsItem) {
    ASSERT_TRUE(port.Expand(row("Site"), true));
    auto* paving_node = dynamic_cast<CSuperDocItem*>(row("Paving"));
    ASSERT_NE(paving_node, nullptr);
    long level = -1;
    ASSERT_EQ(paving_node->GetLongData(level, 200080), 1);
    EXPECT_EQ(level, 1);
    long handle = 0;
    ASSERT_EQ(paving_node->GetLongData(handle, 200087), 1);
    auto* shown = dynamic_cast<Doc_item*>(CFitFace::from_fit_handle(static_cast<kernel::handle_t>(handle)));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown, CVQDocItem::GetItemCommunicator(paving)) << "the communicator of the node's item";
    EXPECT_NE(shown, static_cast<Doc_item*>(paving_node));
    // A client bound to the node is answered the same through its server.
    CFitClient row_client;
    row_client.link(paving_node, 0, 0);
    long through = 0;
    EXPECT_EQ(row_client.GetLongData(through, 200087), 1);
    EXPECT_EQ(through, handle);
    row_client.link(nullptr, 0, 0);
}
