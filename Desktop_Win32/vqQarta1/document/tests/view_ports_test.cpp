// The ports the document makes for its views' trees: flags, container under "ViewContext", reuse.
#include "document_test_support.h"

#include "vqkernel/ports/CVQTreeDocPort.h"
#include "vqkernel/ports/Doc_port_object.h"
#include "vqkernel/qItem.h"
#include "vqkernel/script_interpreter.h"

namespace {

using kernel::script::Value;
using View_ports = Document_fixture;

CSuperDocPort* port_of(const Value& value) {
    return dynamic_cast<CSuperDocPort*>(kernel::binding::object_doc_port(value.object()));
}

TEST_F(View_ports, ARequestMakesAPortWithItsTranslatedFlagsAndItsContainer) {
    CRureVevDoc* doc = new_planning_project({"Dig", "Pour"});
    qItem* root = doc->GetProjectItem();
    ASSERT_NE(root, nullptr);
    Qarta_vm_commander commander;
    *commander.get_variable_ptr("ViewContext", 0x30000) = Value::from_long(5);

    struct Case {
        const char* what;
        unsigned long request_flags;
        bool flag_1;
        const char* container; // empty: none
        unsigned long port_flags;
        long container_value;
    } cases[] = {
        {"bit 9 brings 0x80000 with 0x300", 1UL << 9, false, "", 0x80000 | 0x300 | 0x40000, 0},
        {"the first byte of its own", 0, true, "", 0x40000 | 0x1, 0},
        {"a text container reads as its number", 0, false, "\"12\"", 0x40000, 12},
        {"the container sees the view's number", 0, false, "ViewContext + 1", 0x40000, 42},
        {"an error gives no container", 0, false, "ViewContext +", 0x40000, 0},
    };
    for (const Case& c : cases) {
        View_port_request request;
        request.root_item = root;
        request.show_root = true;
        request.view_no = 41;
        request.main_type_name = "Activity";
        request.flags = c.request_flags;
        request.flag_1 = c.flag_1;
        request.expand_level = 2;
        request.read_mode = 3;
        request.container_expression = c.container;
        request.container_property = "Parent";
        CSuperDocPort* port = port_of(doc->CreateViewPort(request));
        ASSERT_NE(port, nullptr) << c.what;
        EXPECT_EQ(port->GetFlags(), c.port_flags) << c.what;
        EXPECT_EQ(port->GetParentItem(), c.container_value) << c.what;
        EXPECT_EQ(port->GetViewNo(0), 41) << c.what;
        EXPECT_EQ(port->GetMainTypeName(), "Activity") << c.what;
        EXPECT_EQ(port->GetExpandLevel(), 2) << c.what;
        EXPECT_EQ(port->GetReadMode(), 3) << c.what;
        EXPECT_EQ(port->GetRootItem(), root) << c.what;
        EXPECT_EQ(commander.get_variable_ptr("ViewContext")->raw_long(), 5) << c.what << ": put back";
    }
}

TEST_F(View_ports, AMatchingRegisteredPortIsReusedOnlyInReuseModeAndWithAContainer) {
    CRureVevDoc* doc = new_planning_project({"Dig"});
    View_port_request request;
    request.root_item = doc->GetProjectItem();
    request.view_no = 3;
    request.main_type_name = "Activity";
    request.container_expression = "12";
    request.container_property = "Parent";
    CSuperDocPort* first = port_of(doc->CreateViewPort(request));
    ASSERT_NE(first, nullptr);
    doc->RegisterDocPort(first);

    EXPECT_NE(port_of(doc->CreateViewPort(request)), first) << "reuse mode off";
    doc->GetDocPortMap().SetSuperTreeReuseMode(true);
    EXPECT_EQ(port_of(doc->CreateViewPort(request)), first);
    View_port_request other = request;
    other.view_no = 4;
    EXPECT_NE(port_of(doc->CreateViewPort(other)), first) << "another view";
    View_port_request no_container = request;
    no_container.container_expression = "";
    EXPECT_NE(port_of(doc->CreateViewPort(no_container)), first) << "no container, no reuse";
    doc->UnregisterDocPort(first);
    EXPECT_NE(port_of(doc->CreateViewPort(request)), first) << "no longer registered";
}

} // namespace
