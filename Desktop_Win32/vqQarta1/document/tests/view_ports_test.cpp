// The tree ports the project's views ask the document for: made from the request, or in reuse mode a
// registered one made for the same view and container.
#include "document_test_support.h"

#include "vqkernel/ports/CVQTreeDocPort.h"
#include "vqkernel/script_machine.h"

#include <memory>

namespace {

using kernel::script::Script_machine;
using kernel::script::Value;

class View_ports : public Document_fixture {
protected:
    View_port_request request(const char* container = "") {
        View_port_request r;
        r.root_item = project_item();
        r.view_no = 7;
        r.main_type_name = vq_string("Activity");
        r.expand_level = 2;
        r.read_mode = 1;
        r.container_expression = vq_string(container);
        r.container_property = vq_string(*container != '\0' ? "Owner" : "");
        return r;
    }
};

TEST_F(View_ports, APortIsMadeAsTheViewAsksAndHoldsItsViewContextAside) {
    CRureVevDoc* doc = new_planning_project({"Dig"});
    Value* context = Script_machine::current().global_slot("ViewContext", true);
    *context = Value::from_long(5);
    struct Case {
        const char* name;
        const char* container;
        unsigned long flags;
        long parent;
        unsigned long expected_flags; // all of these are on
    };
    const Case cases[] = {
        {"no container", "", 0, 0, 0x40000},
        {"a container of the view's number", "ViewContext + 5", 0, 12, 0x40000},
        {"a container given as text", "\"12\"", 0, 12, 0x40000},
        {"a container that fails", "1 +", 0, 0, 0x40000},
        {"bit 9", "", 0x200, 0, 0x80000 | 0x300 | 0x40000},
    };
    for (const Case& c : cases) {
        View_port_request r = request(c.container);
        r.flags = c.flags;
        r.flag_80 = true;
        std::unique_ptr<CSuperDocPort> port(doc->CreateViewPort(r));
        ASSERT_NE(port, nullptr) << c.name;
        EXPECT_EQ(port->GetParentItem(), c.parent) << c.name;
        EXPECT_EQ(port->GetFlags() & (c.expected_flags | 0x80), c.expected_flags | 0x80) << c.name;
        EXPECT_EQ(port->GetViewNo(0), 7) << c.name;
        EXPECT_EQ(port->GetMainTypeName(), "Activity") << c.name;
        EXPECT_EQ(port->GetExpandLevel(), 2) << c.name;
        EXPECT_EQ(port->GetReadMode(), 1) << c.name;
        EXPECT_EQ(port->GetRootItem(), project_item()) << c.name;
        EXPECT_EQ(port->GetDocument(), doc) << c.name;
        EXPECT_EQ(kernel::script::to_long(*context), 5) << c.name << ": ViewContext holds its value again";
    }
    delete doc;
}

TEST_F(View_ports, ReuseModeHandsOutTheRegisteredPortOfTheSameContainerOnly) {
    CRureVevDoc* doc = new_planning_project({"Dig"});
    doc->SetSuperTreeReuseMode(true);
    std::unique_ptr<CSuperDocPort> first(doc->CreateViewPort(request("12")));
    doc->RegisterDocPort(first.get());
    EXPECT_EQ(doc->CreateViewPort(request("12")), first.get()) << "same view, same container";

    View_port_request other_view = request("12");
    other_view.view_no = 8;
    std::unique_ptr<CSuperDocPort> second(doc->CreateViewPort(other_view));
    EXPECT_NE(second.get(), first.get());
    std::unique_ptr<CSuperDocPort> uncontained(doc->CreateViewPort(request()));
    EXPECT_NE(uncontained.get(), first.get()) << "without a container nothing is reused";

    doc->SetSuperTreeReuseMode(false);
    std::unique_ptr<CSuperDocPort> fresh(doc->CreateViewPort(request("12")));
    EXPECT_NE(fresh.get(), first.get());
    doc->UnregisterDocPort(first.get());
    delete doc;
}

} // namespace
