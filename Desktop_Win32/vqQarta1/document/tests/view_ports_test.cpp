// The tree ports the project's views ask the document for: made from the request, or in reuse mode a
// registered one made for the same view and container.
#include "document_test_support.h"

#include "figura/CEntityDocItem.h"
#include "vqkernel/fit_binding.h"
#include "vqkernel/ports/CVQCollectionDocPort.h"
#include "vqkernel/ports/CVQTreeDocPort.h"
#include "vqkernel/ports/Doc_port_object.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_machine.h"

#include <memory>

namespace {

using kernel::script::Script_machine;
using kernel::script::Value;

// The port a view-port value names.
CSuperDocPort* port_of(const Value& value) {
    return dynamic_cast<CSuperDocPort*>(kernel::binding::object_doc_port(value.object()));
}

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
        std::unique_ptr<CSuperDocPort> port(port_of(doc->CreateViewPort(r)));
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
    std::unique_ptr<CSuperDocPort> first(port_of(doc->CreateViewPort(request("12"))));
    ASSERT_NE(first, nullptr);
    doc->RegisterDocPort(first.get());
    EXPECT_EQ(port_of(doc->CreateViewPort(request("12"))), first.get()) << "same view, same container";

    View_port_request other_view = request("12");
    other_view.view_no = 8;
    std::unique_ptr<CSuperDocPort> second(port_of(doc->CreateViewPort(other_view)));
    EXPECT_NE(second.get(), first.get());
    std::unique_ptr<CSuperDocPort> uncontained(port_of(doc->CreateViewPort(request())));
    EXPECT_NE(uncontained.get(), first.get()) << "without a container nothing is reused";

    doc->SetSuperTreeReuseMode(false);
    std::unique_ptr<CSuperDocPort> fresh(port_of(doc->CreateViewPort(request("12"))));
    EXPECT_NE(fresh.get(), first.get());
    doc->UnregisterDocPort(first.get());
    delete doc;
}

TEST_F(View_ports, ASelfDeletingPortGoesWithTheDocumentUnlessAClientShowsIt) {
    CRureVevDoc* doc = new_planning_project({"Dig"});
    View_port_request r = request();
    r.auto_delete = true;
    const Value value = doc->CreateViewPort(r);
    CSuperDocPort* port = port_of(value);
    ASSERT_NE(port, nullptr);
    EXPECT_TRUE(port->IsAutoDeleteing());
    delete doc;
    EXPECT_EQ(port_of(value), nullptr) << "the value names the port by handle and finds it gone";

    // One that a client shows stays with the client, and no longer names the document.
    doc = new_planning_project({"Dig"});
    const Value shown = doc->CreateViewPort(r);
    ASSERT_NE(port_of(shown), nullptr);
    {
        CFitClient client;
        client.link(port_of(shown), 0);
        delete doc;
        ASSERT_NE(port_of(shown), nullptr);
        EXPECT_EQ(port_of(shown)->GetDocument(), nullptr);
        client.link(nullptr, 0);
    }
    delete port_of(shown);
}

// The records a super port is described by, resolved through its document.
TEST_F(View_ports, SuperInfosResolveToTheObjectsTheyNameAndThePropertiesTheyAskFor) {
    CRureVevDoc* doc = new_planning_project({"Dig", "Pour"});
    qType* activity = qEngine_resources::instance().get_qtype("Activity");
    ASSERT_NE(activity, nullptr);
    const long name_property = activity->get_property_no("Name");
    ASSERT_GE(name_property, 0);
    qItem* pour = nullptr;
    for (int i = 0; i < activity->GetQAllItemCollection()->GetElementsNo(); ++i)
        if (qItem* item = activity->GetQAllItemCollection()->GetAt(i);
            item->getQString("Name").str() == "Pour")
            pour = item;
    ASSERT_NE(pour, nullptr);

    auto info = [](std::uint32_t kind, const char* type, const char* name, long property = -1,
                   std::uint32_t value_type = 0) {
        CSuperInfo i;
        i.kind = kind;
        i.type_name = vq_string(type);
        i.name = vq_string(name);
        i.property_index = property;
        i.value_type = value_type;
        return i;
    };
    CSuperDocPort port(doc);
    // An entity type and an item, the item asking for its name.
    ASSERT_TRUE(port.SetSuperInfos({info(CSuperInfo::kind_entity_type, "", "Activity"),
                                    info(0xF0005, "Activity", "Pour", name_property)}));
    const std::vector<CSuperInfo>& infos = port.GetSuperInfos();
    auto* type_port = dynamic_cast<CVQCollectionDocPort*>(infos[0].object.get());
    ASSERT_NE(type_port, nullptr);
    EXPECT_EQ(type_port->GetCollection(), activity->GetQAllItemCollection());
    EXPECT_EQ(infos[0].position_target.get(), type_port) << "the type's port is the record's position";
    EXPECT_FALSE(infos[0].has_value);
    EXPECT_EQ(infos[1].object.get(), CEntityDocItem::FindItemCommunicator(pour));
    ASSERT_TRUE(infos[1].has_value);
    EXPECT_EQ(infos[1].value.ToString().str(), "Pour");

    struct Case {
        const char* name;
        CSuperInfo record;
    };
    const Case failures[] = {
        {"the kind that never resolves", info(CSuperInfo::kind_unresolvable, "", "Activity")},
        {"a kind outside the range", info(0xF000D, "Activity", "Pour")},
        {"a type that is not there", info(CSuperInfo::kind_entity_type, "", "NoSuchType")},
        {"an item that is not there", info(0xF0005, "Activity", "Paint")},
    };
    for (const Case& c : failures) {
        // The records before the bad one are resolved; the resolution stops at it.
        EXPECT_FALSE(port.SetSuperInfos({info(CSuperInfo::kind_entity_type, "", "Activity"), c.record}))
            << c.name;
        EXPECT_NE(port.GetSuperInfos()[0].object.get(), nullptr) << c.name;
        EXPECT_EQ(port.GetSuperInfos()[1].object.get(), nullptr) << c.name;
    }
    // The project's type folders are the document's own, with or without a project window.
    ASSERT_NE(doc->GetTypeFolderServer(), nullptr);
    ASSERT_TRUE(port.SetSuperInfos({info(CSuperInfo::kind_type_folder_server, "", "")}));
    EXPECT_EQ(port.GetSuperInfos()[0].object.get(), doc->GetTypeFolderServer());
    // A value type that stands for the object itself reads no property.
    ASSERT_TRUE(port.SetSuperInfos({info(0xF0005, "Activity", "Pour", name_property, 19)}));
    EXPECT_FALSE(port.GetSuperInfos()[0].has_value);

    CSuperDocPort orphan;
    EXPECT_FALSE(orphan.SetSuperInfos({info(CSuperInfo::kind_entity_type, "", "Activity")}))
        << "a port without a document has nobody to resolve its records";
    delete doc;
}

} // namespace
