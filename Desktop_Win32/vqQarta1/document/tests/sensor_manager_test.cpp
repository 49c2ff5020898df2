// The document's collection sensor manager: the document makes it, the communicators it hands out are
// the ones the program's controls share, and a change reaches only the entries of its owner and key.
#include "document_test_support.h"

#include "document/CDPSensorManager.h"

#include "figura/CEntityDocItem.h"
#include "vqkernel/ports/CVQCollectionDocPort.h"
#include "vqkernel/qItem.h"

namespace sensor_manager_test {

using Sensor_manager = Document_fixture;

TEST_F(Sensor_manager, TheDocumentMakesItAndItHandsOutTheSharedCommunicators) {
    CRureVevDoc* doc = new_planning_project({"Dig", "Pour"});
    auto* manager = dynamic_cast<CDPSensorManager*>(doc->GetCollectionSensorManager());
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(doc->GetCollectionSensorManager(), manager) << "one per document";
    qCollection* activities = project_item()->get_collection("Activities");
    ASSERT_NE(activities, nullptr);
    qItem* first = activities->GetAt(0);
    EXPECT_EQ(CEntityDocItem::FindItemCommunicator(first), nullptr);
    manager->OnElementsAmountChanges(activities, 1, first, 0, 0);
    CEntityDocItem* shared = CEntityDocItem::FindItemCommunicator(first);
    ASSERT_NE(shared, nullptr) << "a changed element gets its communicator";
    EXPECT_EQ(manager->CreateItemCommunicator(first), shared);
    EXPECT_EQ(manager->CreateItemCommunicator(nullptr), nullptr);
    auto* port = dynamic_cast<CVQCollectionDocPort*>(manager->CreateCollectionCommunicator(activities));
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(port->GetCollection(), activities);
    manager->OnElementsAmountChanges(nullptr, 1, first, 0, 0); // nothing to inform: no harm
}

TEST_F(Sensor_manager, InformsOnlyTheEntriesOfTheOwnerAndKey) {
    new_planning_project({"Dig"});
    qItem* project = project_item();
    qCollection* activities = project->get_collection("Activities");
    CDPSensorManager manager;
    const int key = 0, other_key = 0;
    EXPECT_EQ(manager.InformSensors(project, {&key, 1}, nullptr), 0) << "no entries: nothing";
    manager.Register(activities, &other_key);
    EXPECT_EQ(manager.InformSensors(project, {&key, 1}, nullptr), 0) << "another key";
    manager.Register(activities, &key);
    EXPECT_EQ(manager.InformSensors(activities->GetAt(0), {&key, 1}, nullptr), 0) << "another owner";
    EXPECT_EQ(manager.InformSensors(project, {&key, 1}, nullptr), 1);
    manager.Unregister(activities, &key);
    EXPECT_EQ(manager.InformSensors(project, {&key, 1}, nullptr), 0);
}

} // namespace sensor_manager_test
