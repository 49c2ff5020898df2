// An entity factory choosing its super port by the collection expression, with each super port keeping
// its own expansion across switches.
#include "entity_fixture.h"

#include "entity_grids/CEntityItemFactory.h"

#include "vqkernel/ports/CVQTreeDocPort.h"
#include "vqkernel/ports/Doc_port_object.h"
#include "vqkernel/script_interpreter.h"

#include <memory>

namespace {

using namespace entitytest;
using kernel::script::Value;

class Super_port_choice : public Planning_grid {
protected:
    void SetUp() override {
        Planning_grid::SetUp();
        server.SetServerItem(project);
        for (auto* p : {&a, &b}) {
            p->SetRootItem(project, true);
            p->SetChildrenRule([this](qItem* item) {
                return item == project ? std::vector<qItem*>{activity(0), activity(1)}
                                       : std::vector<qItem*>{};
            });
            // The view numbers a view compares are the port's own key.
            const long key = static_cast<long>(static_cast<std::int32_t>(p->get_fit_handle()));
            p->SetViewNo(0, key % 32);
            p->SetViewNo(1, key);
        }
        f.SetDocPortServer(&server);
        f.SetCollectionExpr("g_shownPort");
    }
    void TearDown() override {
        Qvm_interpreter().SetValue(Value::null(), "g_shownPort");
        Planning_grid::TearDown();
    }
    static void show(CVQDocPort* port) {
        Qvm_interpreter().SetValue(Value::from_object(kernel::binding::doc_port_object(port)), "g_shownPort");
    }
    static bool open(CSuperDocPort& port) { return port.IsExpanded(port.ReadFirst()); }

    CFitServer server;
    CSuperDocPort a, b;
    CEntityItemFactory f;
};

TEST_F(Super_port_choice, OnlyAKeyedSuperPortIsChosen) {
    show(&a);
    EXPECT_EQ(f.GetDocPortSpecialWay(1), nullptr) << "a way the factory leaves to the grid";
    struct Case {
        const char* expression;
        bool port;
    };
    const Case cases[] = {
        {"0", false},    {"5", false},          {"\"12 rows\"", false},
        {"self", false}, {"g_shownPort", true}, {"g_shownPort +", false},
    };
    for (const Case& c : cases) {
        f.SetCollectionExpr(c.expression);
        EXPECT_EQ(f.GetDocPortSpecialWay(3), c.port ? &a : nullptr) << c.expression;
        EXPECT_EQ(f.GetSpecialWayMode() != 0, c.port) << c.expression;
        f.SetSpecialWayMode(0);
    }
    f.SetCollectionExpr("");
    EXPECT_EQ(f.GetDocPortSpecialWay(4), nullptr) << "no expression";
    f.SetCollectionExpr("g_shownPort");
    f.SetDocPortServer(nullptr);
    EXPECT_EQ(f.GetDocPortSpecialWay(4), nullptr) << "no port server";
}

TEST_F(Super_port_choice, EachSuperPortKeepsItsOwnExpansionAcrossSwitches) {
    a.StoreState(); // A was last left closed
    ASSERT_TRUE(a.Expand(a.ReadFirst(), true));
    show(&a);
    ASSERT_EQ(f.GetDocPortSpecialWay(3), &a);
    EXPECT_FALSE(open(a)) << "the first choice goes back to the port's saved state";
    EXPECT_EQ(f.GetOtherDocPort(), &a);

    ASSERT_TRUE(a.Expand(a.ReadFirst(), true));
    EXPECT_EQ(f.GetDocPortSpecialWay(4), &a);
    EXPECT_TRUE(open(a)) << "asked again with the same key and view: nothing is saved or reapplied";

    show(&b);
    ASSERT_EQ(f.GetDocPortSpecialWay(3), &b);
    EXPECT_EQ(f.GetOtherDocPort(), &b);
    ASSERT_TRUE(b.Expand(b.ReadFirst(), true));
    ASSERT_TRUE(a.Expand(a.ReadFirst(), false)); // changed while another port is shown

    show(&a);
    ASSERT_EQ(f.GetDocPortSpecialWay(3), &a);
    EXPECT_TRUE(open(a)) << "A comes back as it was left";
    ASSERT_TRUE(b.Expand(b.ReadFirst(), false));
    show(&b);
    ASSERT_EQ(f.GetDocPortSpecialWay(3), &b);
    EXPECT_TRUE(open(b)) << "and so does B";

    // The chosen port becomes the factory's, rows and all.
    ASSERT_TRUE(f.ActivateOtherDocPort()) << "rows the factory did not know";
    EXPECT_EQ(f.GetDocPort(), &b);
    EXPECT_EQ(f.GetRowDocItem(2)->GetQItem(), activity(1));
    EXPECT_FALSE(f.ActivateOtherDocPort()) << "the same rows again: nothing to read";
    ASSERT_TRUE(b.Expand(b.ReadFirst(), false));
    EXPECT_TRUE(f.ActivateOtherDocPort()) << "the port's rows changed meanwhile";
}

TEST_F(Super_port_choice, ThePortShownUnderANewViewKeepsItsExpansion) {
    show(&a);
    ASSERT_EQ(f.GetDocPortSpecialWay(3), &a);
    a.StoreState(); // left closed once
    ASSERT_TRUE(a.Expand(a.ReadFirst(), true));
    a.SetViewNo(1, a.GetViewNo(1) + 1); // the script shows it in another view now
    ASSERT_EQ(f.GetDocPortSpecialWay(3), &a);
    EXPECT_TRUE(open(a)) << "the state is saved before it is reapplied";
}

TEST_F(Super_port_choice, APortThatIsGoneIsNeitherKeptNorChosen) {
    auto gone = std::make_unique<CSuperDocPort>();
    gone->SetRootItem(project, true);
    show(gone.get());
    ASSERT_EQ(f.GetDocPortSpecialWay(3), gone.get());
    gone.reset();
    EXPECT_EQ(f.GetOtherDocPort(), nullptr) << "the factory only observes the port";
    (void)f.ActivateOtherDocPort();
    EXPECT_EQ(f.GetDocPort(), nullptr);
    EXPECT_FALSE(f.ActivateOtherDocPort()) << "no port and no rows, as before";
    EXPECT_EQ(f.GetDocPortSpecialWay(3), nullptr) << "the script value outlives the port harmlessly";
    EXPECT_EQ(kernel::binding::object_doc_port(Qvm_interpreter().GetValue("g_shownPort").object()), nullptr);
}

} // namespace
