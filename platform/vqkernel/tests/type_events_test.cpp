// A type's event table stays sorted by key, one operation a key; the search halves it.
#include "vqkernel/qType.h"
#include "vqkernel/type_events.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(TypeEvents, TheTableIsSortedAndTheSearchFindsTheFirstKeyNotLess) {
    const qType type(0x4048F0B1, "EventProbe");
    EXPECT_EQ(kernel::find_type_event_index(kernel::type_events(type), 5), -1) << "an empty table";
    for (int key : {30, 10, 20})
        kernel::register_type_event(type, key, "op" + std::to_string(key));
    kernel::register_type_event(type, 20, "again");
    const std::vector<kernel::Type_event>& table = kernel::type_events(type);
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[1].operation, "again") << "a key keeps one operation";
    const struct { int key, index; } cases[] = {{5, 0}, {10, 0}, {20, 1}, {25, 2}, {30, 2}, {35, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(kernel::find_type_event_index(table, c.key), c.index) << c.key;
    EXPECT_EQ(kernel::find_type_event(type, 25), nullptr) << "only an equal key is taken";
    EXPECT_EQ(*kernel::find_type_event(type, kernel::event_key(0, 30)), "op30");
    EXPECT_EQ(kernel::event_key(kernel::property_init_event, 3), 0x60003);
    kernel::clear_type_events(type.get_type_code());
    EXPECT_TRUE(kernel::type_events(type).empty());
}

} // namespace
