#include "vqcore/h_ptr.h"

#include <gtest/gtest.h>

namespace {

struct Target : h_target {};

TEST(HPtr, HandlesShareOneEntryAndTheLastReleaseReturnsIt) {
    Target t;
    h_ptr a(&t);
    h_entry* e = a.entry();
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(h_entry_cache::state(), cache_state_ready); // made by the first handle
    const long in_use = h_entry_cache::instance()->in_use();
    {
        h_ptr b(&t);
        h_ptr c = a;
        EXPECT_EQ(b.entry(), e);
        EXPECT_EQ(e->m_refs.get(), 3);
    }
    EXPECT_EQ(e->m_refs.get(), 1);
    EXPECT_EQ(t.handle_record(), e);
    h_ptr_release(a);
    EXPECT_EQ(a.raw(), 0u);
    EXPECT_EQ(t.handle_record(), nullptr); // the back-link is cleared with the entry
    EXPECT_EQ(h_entry_cache::instance()->in_use(), in_use - 1);
}

TEST(HPtr, TaggedValuesAreNeverTreatedAsEntries) {
    h_ptr p = h_ptr::from_tag(0x1235);
    EXPECT_TRUE(p.is_tagged());
    EXPECT_EQ(p.get(), nullptr);
    h_ptr_release(p);
    EXPECT_EQ(p.raw(), 0x1235u);
}

TEST(HPtr, TargetThatGoesAwayLeavesHandlesAnsweringNull) {
    h_ptr p;
    {
        Target t;
        p = &t;
        EXPECT_EQ(p.get(), &t);
    }
    EXPECT_EQ(p.get(), nullptr);
    EXPECT_NE(p.entry(), nullptr); // the entry lives until its last handle goes
}

} // namespace
