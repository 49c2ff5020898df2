#include "kernel_fixture.h"

#include "vqkernel/fit_binding.h"
#include "vqkernel/focus/UserSelection.h"
#include "vqkernel/focus/uiFocus_activator.h"
#include "vqkernel/ports/Doc_item.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_object.h"
#include "vqkernel/sensors.h"
#include "vqkernel/sensors_internal.h"

namespace {

std::uint32_t clock_now = 5000;
std::uint32_t test_clock() {
    return clock_now;
}

class Focus_kernel : public Kernel_fixture {
public:
    void SetUp() override {
        Kernel_fixture::SetUp();
        focus_activator.set_tick_source(test_clock);
        a = new_activity("A", 1);
        b = new_activity("B", 2);
    }
    void TearDown() override {
        focus_activator.reset();
        focus_activator.set_tick_source(nullptr);
        UserSelection::Forget(nullptr);
        CVQDocItem::ReleaseItemCommunicators();
        Kernel_fixture::TearDown();
    }
    qItem* a = nullptr;
    qItem* b = nullptr;
};

TEST_F(Focus_kernel, ThePublisherMakesTheActivatedItemTheFocusedOne) {
    // A sensor that read the focused item goes stale when another item is activated.
    CFitClient reader;
    static iSensor_class cls(nullptr, 1, 0, "TestFocusReader", {{1, nullptr, 0x1, nullptr}});
    reader.sensor_set_sensor_class(&cls);
    reader.SensorGetValue(1);
    kernel::Read_recorder recorder;
    kernel::detail::install_recorder(&recorder);
    EXPECT_EQ(kernel::focus::get_focused_item(), nullptr);
    kernel::detail::install_recorder(nullptr);
    ASSERT_EQ(recorder.reads.size(), 1u) << "the read is recorded";
    kernel::detail::watch_reads(&reader, 0, recorder.reads);
    EXPECT_TRUE(reader.SensorIsValid_Idx(0));

    auto* doc_item = dynamic_cast<CVQDocItem*>(CVQDocItem::GetItemCommunicator(a));
    ASSERT_NE(doc_item, nullptr);
    focus_activator.focus_object(doc_item);
    EXPECT_FALSE(focus_activator.is_activated());
    clock_now += 501;
    ASSERT_TRUE(focus_activator.activate_pending(0));
    EXPECT_FALSE(focus_activator.is_activated()) << "the delayed activation does not mark the item activated";
    EXPECT_EQ(kernel::focus::get_focused_item(), a) << "a document item stands for its item";
    EXPECT_FALSE(reader.SensorIsValid_Idx(0));
    kernel::detail::unwatch_reads(&reader, 0, recorder.reads);

    focus_activator.focus_object(b);
    EXPECT_FALSE(focus_activator.is_activated()) << "a new activation is armed";
    EXPECT_EQ(kernel::focus::get_focused_item(), a) << "only the activation changes it";
    ASSERT_TRUE(focus_activator.activate_pending(1));
    EXPECT_EQ(kernel::focus::get_focused_item(), b);
    const auto stamp = kernel::current_change_stamp();
    focus_activator.reset();
    EXPECT_EQ(kernel::focus::get_focused_item(), nullptr);
    EXPECT_GT(kernel::current_change_stamp(), stamp) << "readers of the focused item go stale";
    reader.sensor_set_sensor_class(nullptr);
    while (CTimerManager::instance().OnIdle()) {
    }
}

TEST_F(Focus_kernel, UserSelectionIsAReadOnlyCollectionForScripts) {
    static int updates = 0;
    updates = 0;
    UserSelection::SetUpdateListener([](CDocument*) { ++updates; });
    EXPECT_TRUE(UserSelection::AddItem(nullptr, a, true));
    EXPECT_FALSE(UserSelection::AddItem(nullptr, a, true)) << "once";
    EXPECT_TRUE(UserSelection::AddItem(nullptr, b, false));
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(UserSelection::For(nullptr).get_items(), (std::vector<qItem*>{a, b}));

    Qarta_vm_commander commander;
    commander.set_value("UserSelection", UserSelection::For(nullptr).script_value());
    using kernel::script::Value;
    EXPECT_EQ(
        kernel::script::to_long(commander.evaluate("UserSelection.sum(element.Duration)", Value::null())), 3);
    EXPECT_EQ(kernel::script::to_long(commander.evaluate("UserSelection.count", Value::null())), 2);

    // A deleted item drops out; removing and emptying tell the user interface when asked.
    qEngine_resources::instance().delete_item(thread, b);
    EXPECT_EQ(UserSelection::For(nullptr).get_count(), 1);
    EXPECT_TRUE(UserSelection::RemoveItem(nullptr, a, true));
    EXPECT_FALSE(UserSelection::RemoveItem(nullptr, a, true));
    EXPECT_EQ(updates, 2);
    UserSelection::AddItem(nullptr, a, false);
    UserSelection::RemoveAll(nullptr, true);
    EXPECT_EQ(updates, 3);
    EXPECT_EQ(UserSelection::For(nullptr).get_count(), 0);
    UserSelection::SetUpdateListener(nullptr);
}

} // namespace
