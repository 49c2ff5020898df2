// The document's collection sensor manager: the communicators it hands out are the ones the program's
// controls share, and a change reaches only the entries of its owner and key.
#include "forms_fixture.h"

#include "forms/CDPSensorManager.h"

#include "figura/CEntityDocItem.h"
#include "vqkernel/ports/CVQCollectionDocPort.h"

namespace {

using namespace formstest;

using Sensor_manager = Planning_forms;

TEST_F(Sensor_manager, HandsOutTheSharedCommunicators) {
    CDPSensorManager manager;
    qItem* first = activities->GetAt(0);
    EXPECT_EQ(CEntityDocItem::FindItemCommunicator(first), nullptr);
    manager.OnElementsAmountChanges(activities, 1, first, 0, 0);
    CEntityDocItem* shared = CEntityDocItem::FindItemCommunicator(first);
    ASSERT_NE(shared, nullptr) << "a changed element gets its communicator";
    EXPECT_EQ(manager.CreateItemCommunicator(first), shared);
    EXPECT_EQ(manager.CreateItemCommunicator(nullptr), nullptr);
    auto* port = dynamic_cast<CVQCollectionDocPort*>(manager.CreateCollectionCommunicator(activities));
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(port->GetCollection(), activities);
    manager.OnElementsAmountChanges(nullptr, 1, first, 0, 0); // nothing to inform: no harm
}

TEST_F(Sensor_manager, InformsOnlyTheEntriesOfTheOwnerAndKey) {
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

} // namespace
