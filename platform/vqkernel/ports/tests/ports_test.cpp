#include "kernel_fixture.h"

#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/ports/CVQCollectionDocPort.h"
#include "vqkernel/ports/CVQDocPort.h"
#include "vqkernel/ports/Doc_item.h"
#include "vqkernel/ports/Vector_doc_port.h"
#include "vqkernel/ports/View_port.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/sensors.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using kernel::script::Value;

class Ports : public Kernel_fixture {
public:
    void SetUp() override {
        Kernel_fixture::SetUp();
        owner = new_activity("Owner", 0);
        collection = owner->get_collection(steps);
    }
    void TearDown() override {
        CVQDocItem::ReleaseItemCommunicators();
        Kernel_fixture::TearDown();
    }
    qItem* add_step(const char* text) {
        qItem* s = collection->CreateNewElement(thread);
        s->set_property(thread, step_name, variant(text));
        return s;
    }
    static std::vector<std::string> names(CVQDocPort& port, bool backwards = false) {
        std::vector<std::string> out;
        for (Doc_item* d = backwards ? port.ReadLast() : port.ReadFirst(); d;
             d = backwards ? port.ReadPrev(d) : port.ReadNext(d))
            out.push_back(d->GetQItem()->getQString("Name").str());
        return out;
    }
    static void idle() {
        while (CTimerManager::instance().OnIdle()) {
        }
    }

    qItem* owner = nullptr;
    qCollection* collection = nullptr;
};

TEST(PortSearch, TheStartOfTheValueFitsRegardlessOfCase) {
    struct Case {
        const char* value;
        const char* search;
        bool fits;
    } cases[] = {
        {"Abc", "ab", true},  {"ABx", "ab", true},   {"A", "ab", false},     {"xab", "ab", false},
        {"Abc", "", true},    {"", "", true},        {"Éclair", "éc", true}, {"Abc", "abcd", false},
        {"abc", "ABC", true}, {"Ab c", "ab ", true}, {"Ab", "a b", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CVQDocPort::text_fits_search(vq_string(c.value), vq_string(c.search)), c.fits)
            << '"' << c.search << "\" in \"" << c.value << '"';
}

// A vector port of rows that serve no item, filled as a view's list would be.
class Plain_row : public Doc_item {
public:
    qItem* GetQItem() const override { return nullptr; }
};

class Plain_rows_port : public Vector_doc_port<CVQDocPort, Plain_row> {
public:
    explicit Plain_rows_port(int rows) {
        for (int i = 0; i < rows; ++i)
            add_row(std::make_unique<Plain_row>());
    }
};

TEST(VectorDocPort, ReadsAndStepsItsRowsInOrderAndAnswersNothingPastTheEndsOrForAForeignRow) {
    Plain_rows_port three(3);
    Doc_item* first = three.ReadFirst();
    Doc_item* middle = three.ReadNext(first);
    Doc_item* last = three.ReadLast();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(three.ReadNext(middle), last);
    EXPECT_EQ(three.ReadPrev(middle), first);
    EXPECT_EQ(three.ReadPrev(first), nullptr);
    EXPECT_EQ(three.ReadNext(last), nullptr);
    const struct {
        long position;
        Doc_item* row;
    } places[] = {{-1, nullptr}, {0, first}, {1, middle}, {2, last}, {3, nullptr}};
    for (const auto& p : places) {
        EXPECT_EQ(three.GetItemAtPosition(p.position), p.row) << p.position;
        if (p.row != nullptr)
            EXPECT_EQ(three.GetItemPosition(p.row), p.position);
    }
    long from = 7, to = 7;
    ASSERT_TRUE(three.GetItemsRange(from, to));
    EXPECT_EQ(from, 0);
    EXPECT_EQ(to, 2);

    // A row of another port, or none, is no row of this one: it reads and steps to nothing.
    Plain_row foreign;
    for (Doc_item* stranger : {static_cast<Doc_item*>(&foreign), static_cast<Doc_item*>(nullptr)}) {
        EXPECT_FALSE(three.IsValidItem(stranger));
        EXPECT_EQ(three.GetItemPosition(stranger), -1);
        EXPECT_EQ(three.ReadNext(stranger), nullptr);
        EXPECT_EQ(three.ReadPrev(stranger), nullptr);
    }

    // No rows: no range, and the caller's bounds are left as they were.
    Plain_rows_port none(0);
    EXPECT_FALSE(none.ExistsAnyItem());
    EXPECT_EQ(none.ReadFirst(), nullptr);
    EXPECT_EQ(none.ReadLast(), nullptr);
    from = 7;
    to = 7;
    EXPECT_FALSE(none.GetItemsRange(from, to));
    EXPECT_EQ(from, 7);
    EXPECT_EQ(to, 7);
}

TEST_F(Ports, APortWithoutDataReadsNothing) {
    CVQCollectionDocPort port;
    long first = 7, last = 7;
    EXPECT_EQ(port.ReadFirst(), nullptr);
    EXPECT_EQ(port.ReadLast(), nullptr);
    EXPECT_FALSE(port.ExistsAnyItem());
    EXPECT_FALSE(port.GetItemsRange(first, last));
    EXPECT_EQ(port.GetItemPosition(nullptr), -1);
    EXPECT_EQ(port.GetItemAtPosition(0), nullptr);
    EXPECT_EQ(port.SearchNext(nullptr, 0, vq_string("a")), nullptr);
    // An empty collection: range 0..-1, nothing to read.
    port.SetCollection(collection);
    EXPECT_TRUE(port.GetItemsRange(first, last));
    EXPECT_EQ(last, -1);
    EXPECT_FALSE(port.ExistsAnyItem());
}

TEST_F(Ports, ReadsInOrderAndFollowsChanges) {
    add_step("Cherry");
    qItem* apple = add_step("apple");
    add_step("Banana");
    CVQCollectionDocPort port(collection);
    EXPECT_EQ(names(port), (std::vector<std::string>{"Cherry", "apple", "Banana"})) << "collection order";
    port.SetOrderExpression("Name");
    EXPECT_EQ(names(port), (std::vector<std::string>{"apple", "Banana", "Cherry"})) << "by the collation";
    EXPECT_EQ(names(port, true), (std::vector<std::string>{"Cherry", "Banana", "apple"}));
    Doc_item* d = CVQDocItem::GetItemCommunicator(apple);
    EXPECT_EQ(port.GetItemPosition(d), 0);
    EXPECT_TRUE(port.IsValidItem(d));
    // A change reorders what the port reads next.
    apple->set_property(thread, step_name, variant("Zucchini"));
    EXPECT_EQ(names(port), (std::vector<std::string>{"Banana", "Cherry", "Zucchini"}));
    EXPECT_EQ(port.GetItemPosition(d), 2);
    EXPECT_EQ(port.GetItemAtPosition(2), d);
    EXPECT_EQ(port.GetItemAtPosition(3), nullptr);
    // An item of another collection is not the port's.
    qItem* other = new_activity("Other", 1)->get_collection(steps)->CreateNewElement(thread);
    EXPECT_FALSE(port.IsValidItem(CVQDocItem::GetItemCommunicator(other)));
    EXPECT_EQ(port.GetItemPosition(CVQDocItem::GetItemCommunicator(other)), -1);

    // Search: from the start, from an item, and round the end.
    port.OnOpenSearch();
    Doc_item* found = port.SearchNext(nullptr, 0, vq_string("ch"));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetQItem()->getQString("Name").str(), "Cherry");
    EXPECT_EQ(port.GetSearchText().str(), "ch");
    EXPECT_EQ(port.SearchNext(found, 0, vq_string("b")), nullptr);
    Doc_item* wrapped = port.SearchNext(found, CVQDocPort::search_wrap, vq_string("b"));
    ASSERT_NE(wrapped, nullptr);
    EXPECT_EQ(wrapped->GetQItem()->getQString("Name").str(), "Banana");
    EXPECT_EQ(port.SearchPrev(found, 0, vq_string("zu")), nullptr);
    EXPECT_EQ(port.SearchPrev(nullptr, 0, vq_string("zu")), d);
}

// A view that answers the port's questions as a user would, and counts them.
struct Answering_view : Port_user_view {
    bool ChooseUserOrder(std::vector<std::string>& columns, bool& ascending) override {
        ++asked;
        if (!agree)
            return false;
        columns = chosen;
        ascending = !ascending;
        return true;
    }
    bool AskFilterCondition(std::string& condition, qItem* gridType) override {
        ++asked;
        shown = condition;
        typeSeen = gridType;
        condition = typed;
        return agree;
    }
    Doc_item* AskItemToFind() override {
        ++asked;
        return found;
    }
    bool agree = true;
    std::vector<std::string> chosen{"Name"};
    std::string typed = "self.Hours > 4";
    std::string shown;
    qItem* typeSeen = nullptr;
    Doc_item* found = nullptr;
    int asked = 0;
};

TEST_F(Ports, EachContextKeepsItsOwnFilterAndOrder) {
    CVQCollectionDocPort port(collection);
    EXPECT_EQ(port.GetFilter(3), "") << "a context the port has not seen";
    EXPECT_TRUE(port.GetUserOrder(3).empty());
    EXPECT_TRUE(port.IsUserOrderAscending(3));

    EXPECT_EQ(port.SetFilter(3, 1, "self.Hours > 2"), "");
    EXPECT_EQ(port.SetFilter(3, 1, "self.Hours > 4"), "self.Hours > 2") << "the filter it had";
    const std::vector<std::string> columns{"Code", "Name"};
    EXPECT_TRUE(port.SetUserOrder(3, 1, 0, &columns));
    EXPECT_EQ(port.GetUserOrder(3), columns);
    EXPECT_FALSE(port.IsUserOrderAscending(3));
    EXPECT_EQ(port.GetFilter(4), "") << "another context sees none of it";
    EXPECT_TRUE(port.GetUserOrder(4).empty());
    EXPECT_TRUE(port.SetUserOrder(3, 1, 1, nullptr));
    EXPECT_TRUE(port.GetUserOrder(3).empty()) << "no list: no order";
    EXPECT_FALSE(port.SetUserOrder(3, 7, 1, &columns)) << "an unknown mode sets nothing";
    EXPECT_TRUE(port.GetUserOrder(3).empty());
}

TEST_F(Ports, TheUserChoosesOrderFilterAndElementThroughTheContextsView) {
    CVQCollectionDocPort port(collection);
    qItem* plum = add_step("Plum");
    Answering_view view;
    // Without a view nothing is asked and nothing changes.
    EXPECT_FALSE(port.SetUserOrder(1, 2, 1, nullptr));
    EXPECT_EQ(port.FindItem(1), nullptr);
    EXPECT_FALSE(port.FilterFindItem(1, nullptr, nullptr));

    port.AttachUserView(1, &view);
    EXPECT_TRUE(port.SetUserOrder(1, 2, 1, nullptr));
    EXPECT_EQ(port.GetUserOrder(1), std::vector<std::string>{"Name"});
    EXPECT_FALSE(port.IsUserOrderAscending(1)) << "the view turned the proposed direction round";
    view.agree = false;
    EXPECT_FALSE(port.SetUserOrder(1, 2, 1, nullptr));
    EXPECT_EQ(port.GetUserOrder(1), std::vector<std::string>{"Name"}) << "a refusal keeps the order";

    // The filter: the view is shown the one in force and asked with the grid-type item.
    port.SetFilter(2, 1, "self.Hours > 1");
    EXPECT_FALSE(port.FilterFindItem(2, &view, owner));
    EXPECT_EQ(view.shown, "self.Hours > 1");
    EXPECT_EQ(view.typeSeen, owner);
    EXPECT_EQ(port.GetFilter(2), "self.Hours > 1") << "given up";
    view.agree = true;
    EXPECT_TRUE(port.FilterFindItem(2, &view, nullptr));
    EXPECT_EQ(port.GetFilter(2), "self.Hours > 4");
    EXPECT_EQ(port.GetUserView(2), &view) << "the client is the context's view from then on";

    view.found = CVQDocItem::GetItemCommunicator(plum);
    EXPECT_EQ(port.FindItem(2), view.found);
    const int asked = view.asked;
    {
        Answering_view gone;
        port.AttachUserView(5, &gone);
        EXPECT_EQ(port.GetUserView(5), &gone);
    }
    EXPECT_EQ(port.GetUserView(5), nullptr) << "a view that went is forgotten";
    EXPECT_EQ(port.FindItem(5), nullptr);
    EXPECT_FALSE(port.SetUserOrder(5, 2, 1, nullptr));
    EXPECT_EQ(view.asked, asked);
}

TEST_F(Ports, DistinctOrderShowsOneRowPerValue) {
    const int day = start;
    const vq_date d1(2025, 3, 3, 8, 0), d2(2025, 3, 4, 8, 0);
    qCollection* all = activity->GetQAllItemCollection();
    std::vector<qItem*> items;
    for (const char* n : {"a", "b", "c", "d"})
        items.push_back(new_activity(n, 1));
    items[0]->set_property(thread, day, variant(d1));
    items[1]->set_property(thread, day, variant(d1));
    items[2]->set_property(thread, day, variant(d1));
    items[3]->set_property(thread, day, variant(d2));
    owner->set_property(thread, day, variant(d2));
    CVQCollectionDocPort port(all);
    port.SetOrderExpression("Start");
    port.SetDistinctOrder(true);
    Doc_item* first = CVQDocItem::GetItemCommunicator(items[0]);
    Doc_item* next = port.ReadNext(first);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->GetQItem()->get_property(day).GetDate().GetData(), d2.GetData())
        << "the other items of the same date are skipped";
    EXPECT_EQ(port.ReadNext(next), nullptr) << "the owner shares the later date";
    Doc_item* back = port.ReadPrev(CVQDocItem::GetItemCommunicator(items[3]));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetQItem()->get_property(day).GetDate().GetData(), d1.GetData());
    EXPECT_EQ(port.ReadNext(nullptr), nullptr) << "no current item, no next";
}

TEST_F(Ports, DocumentItemsAnswerThemselvesByHandle) {
    qItem* s = add_step("S");
    Doc_item* d = CVQDocItem::GetItemCommunicator(s);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(CVQDocItem::GetItemCommunicator(s), d) << "one per item";
    auto* server = dynamic_cast<CVQDocItem*>(d);
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(server->GetId(), s->GetId());
    CFitClient row;
    row.link(server, 0, 0);
    long h = 0;
    ASSERT_EQ(row.GetLongData(h, CVQDocItem::data_doc_item), 1) << "forwarded to the row's server";
    EXPECT_EQ(CVQDocItem::FromHandle(h), d);
    long target = 0;
    ASSERT_EQ(row.GetLongData(target, CVQDocItem::data_target_item), 1);
    EXPECT_EQ(qItem::from_handle(static_cast<kernel::handle_t>(target)), s);
    EXPECT_EQ(CVQDocItem::FromHandle(123456789), nullptr) << "a made-up number is no object";
    EXPECT_EQ(CVQDocItem::FromHandle(-1), nullptr);
    CVQDocItem::ReleaseItemCommunicators();
    EXPECT_EQ(CVQDocItem::FromHandle(h), nullptr) << "stale once the item's document item went";
    EXPECT_EQ(row.GetServer(0), nullptr);
    EXPECT_EQ(CVQDocItem::GetItemCommunicator(nullptr), nullptr);
}

TEST_F(Ports, AutoDeletingPortsGoAfterTheirLastClient) {
    auto* port = new CVQCollectionDocPort(collection);
    port->SetAutoDelete(true);
    const kernel::handle_t h = port->get_fit_handle();
    {
        CFitClient a, b;
        a.link(port, 0, 0);
        b.link(port, 0, 0);
        a.link(nullptr, 0, 0);
        idle();
        EXPECT_EQ(CFitFace::from_fit_handle(h), port) << "a client remains";
        b.link(nullptr, 0, 0);
        b.link(port, 0, 1); // linked again before the pass: kept
        idle();
        EXPECT_EQ(CFitFace::from_fit_handle(h), port);
    } // b goes: the port's last client
    EXPECT_EQ(CFitFace::from_fit_handle(h), port) << "never inside the unlink";
    idle();
    EXPECT_EQ(CFitFace::from_fit_handle(h), nullptr);

    CVQCollectionDocPort kept(collection); // not auto-deleting: its clients come and go
    {
        CFitClient c;
        c.link(&kept, 0, 0);
    }
    idle();
    EXPECT_FALSE(kept.IsAutoDeleteing());
}

TEST_F(Ports, CommunicatorsAreOnePerItemOrCollectionUntilFreed) {
    qItem* x = add_step("X");
    qItem* y = add_step("Y");
    CVQCollectionDocPort* port = CVQCollectionDocPort::GetCollectionCommunicator(collection, 0);
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(CVQCollectionDocPort::GetCollectionCommunicator(collection, 0), port);
    EXPECT_NE(CVQCollectionDocPort::GetCollectionCommunicator(collection, 1), port) << "per read mode";
    EXPECT_EQ(CVQCollectionDocPort::GetCollectionCommunicator(nullptr, 0), nullptr);
    CCollectionSensorManager manager;
    EXPECT_EQ(manager.CreateCollectionCommunicator(collection), port);

    auto* dx = dynamic_cast<CVQDocItem*>(CVQDocItem::GetItemCommunicator(x));
    CVQDocItem::GetItemCommunicator(y);
    CFitClient shows_x, shows_port;
    shows_x.link(dx, 0, 0);
    shows_port.link(port, 0, 0);
    EXPECT_EQ(CVQDocItem::MakeFreeSpace(), 1) << "y's has no client";
    EXPECT_EQ(CVQDocItem::GetItemCommunicatorCount(), 1);
    EXPECT_EQ(CVQCollectionDocPort::MakeFreeSpace(), 1) << "the read-mode-1 port has no client";
    EXPECT_EQ(CVQCollectionDocPort::GetCollectionCommunicator(collection, 0), port);
    EXPECT_EQ(CVQCollectionDocPort::MakeFreeSpace(true), 1);
    EXPECT_EQ(shows_port.GetServer(0), nullptr) << "its client reads no server";
}

TEST(ViewPorts, RequestFlagsTranslate) {
    struct Case {
        const char* what;
        unsigned long request, port;
    } cases[] = {
        {"nothing: always 0x40000", 0, 0x40000},
        {"bit 9 gives 0x80000 with 0x300", 1UL << 9, 0x80000 | 0x300 | 0x40000},
        {"bits 0-5 to 8-13, 0x200 with 0x1000 adds 0x100", 0x3F, 0x3F00 | 0x40000},
        {"bits 1 and 4 alone", 0x12, 0x1200 | 0x100 | 0x40000},
        {"bit 1 alone", 0x2, 0x200 | 0x40000},
        {"bits 6-8 to 15-17", 0x1C0, 0x38000 | 0x40000},
        {"bit 10 to 21", 1UL << 10, (1UL << 21) | 0x40000},
        {"bit 13 to 20", 1UL << 13, (1UL << 20) | 0x40000},
        {"bits 11, 12, 14 and up dropped", (1UL << 11) | (1UL << 12) | 0xFFFFC000UL, 0x40000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(translate_view_port_flags(c.request), c.port) << c.what;
}

// A view port as the graphics library makes them: it answers what it was made for.
struct Test_view_port : CVQDocPort {
    View_port_key key;
    bool GetViewPortKey(View_port_key& out) const override {
        out = key;
        return true;
    }
};

TEST_F(Ports, ContainerValuesAndReuse) {
    struct Case {
        const char* expression;
        long value;
    } cases[] = {
        {"\"12\"", 12},        {"12", 12},     {"7.9", 7},  {"1 = 1", 1},
        {"no_such_name +", 0}, {"\"abc\"", 0}, {"null", 0},
        // A text by its leading number as atoi reads it; what does not fit 32 bits is held at the edge.
        {"\"  -3x\"", -3},   {"\"99999999999\"", 2147483647}, {"\"-99999999999\"", -2147483648L},
        {"1e12", 2147483647},
    };
    View_port_request request;
    request.container_property = "Parent";
    for (const auto& c : cases) {
        request.container_expression = c.expression;
        EXPECT_EQ(evaluate_view_port_container(request, false), c.value) << c.expression;
    }
    request.container_expression = "";
    EXPECT_EQ(evaluate_view_port_container(request, false), 0) << "no expression";
    request.container_expression = "12";
    request.container_property = "";
    EXPECT_EQ(evaluate_view_port_container(request, false), 0) << "no property";

    // "ViewContext" is the view's number while the expression runs, and its old value after it.
    Qarta_vm_commander commander;
    *commander.get_variable_ptr("ViewContext", 0x30000) = Value::from_long(5);
    request.container_property = "Parent";
    request.view_no = 41;
    request.container_expression = "ViewContext + 1";
    EXPECT_EQ(evaluate_view_port_container(request, true), 42);
    EXPECT_EQ(commander.get_variable_ptr("ViewContext")->raw_long(), 5);
    request.container_expression = "ViewContext +";
    EXPECT_EQ(evaluate_view_port_container(request, true), 0);
    EXPECT_EQ(commander.get_variable_ptr("ViewContext")->raw_long(), 5) << "also after an error";

    // Reuse: a port made for the same view and container.
    Doc_port_map map;
    map.SetSuperTreeReuseMode(true);
    Test_view_port port;
    port.key.flags = 0x40000 | 0x80000 | 0x300;
    port.key.view_no = 3;
    port.key.main_type_name = "Activity";
    port.key.parent_item = 12;
    port.key.root_item = owner;
    map.RegisterDocPort(&port);
    map.RegisterDocPort(&port);
    EXPECT_EQ(map.get_ports().size(), 1u);
    View_port_request same;
    same.root_item = owner;
    same.view_no = 3;
    same.main_type_name = "Activity";
    same.container_property = "Parent";
    same.container_expression = "12";
    const unsigned long flags = translate_view_port_flags(1UL << 9);
    EXPECT_EQ(find_reusable_view_port(map, same, flags), &port);

    struct Miss {
        const char* what;
        std::function<void(View_port_request&)> change;
        unsigned long flags;
    } misses[] = {
        {"no container expression never reuses", [](View_port_request& r) { r.container_expression = ""; },
         flags},
        {"another container", [](View_port_request& r) { r.container_expression = "13"; }, flags},
        {"a flag the port lacks", [](View_port_request&) {}, flags | 0x1},
        {"another view", [](View_port_request& r) { r.view_no = 4; }, flags},
        {"another type", [](View_port_request& r) { r.main_type_name = "Activities"; }, flags},
        {"another read mode", [](View_port_request& r) { r.read_mode = 1; }, flags},
        {"another root", [](View_port_request& r) { r.root_item = nullptr; }, flags},
    };
    for (const auto& m : misses) {
        View_port_request r = same;
        m.change(r);
        EXPECT_EQ(find_reusable_view_port(map, r, m.flags), nullptr) << m.what;
    }
    map.UnregisterDocPort(&port);
    EXPECT_EQ(find_reusable_view_port(map, same, flags), nullptr);
    {
        Test_view_port gone;
        gone.key = port.key;
        map.RegisterDocPort(&gone);
    }
    EXPECT_TRUE(map.get_ports().empty()) << "a port that went away is no longer listed";
}

} // namespace
