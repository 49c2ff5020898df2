#include "vqcore/vq_maps.h"

#include "hyphen_collation.h"

#include <gtest/gtest.h>

#include "vqcore/string_collate.h"

namespace {

TEST(VqMaps, TextKeysFollowTextEquality) {
    string_to_long_map m;
    m.SetAt("Alpha", 1);
    m.SetAt("alpha", 2); // another key: texts differing in case are not equal
    m.SetAt("Alpha", 3); // replaces
    EXPECT_EQ(m.GetCount(), 2);
    long v = 0;
    ASSERT_TRUE(m.Lookup("Alpha", v));
    EXPECT_EQ(v, 3);
    EXPECT_FALSE(m.Lookup("ALPHA", v));
    EXPECT_EQ(v, 3) << "a failed lookup leaves the value";
    EXPECT_EQ(m.find("alpha"), 2);
    EXPECT_TRUE(m.RemoveKey("alpha"));
    EXPECT_FALSE(m.find("alpha").has_value());
}

TEST(VqMaps, CollationEqualTextsOfDifferentLengthStayApart) {
    const collation_test::Scoped_collation hyphens_ignored;
    string_to_long_map m;
    m.SetAt("ab", 1);
    m.SetAt("a-b", 2);
    EXPECT_EQ(m.GetCount(), 2);
    EXPECT_EQ(m.find("ab"), 1);
    EXPECT_EQ(m.find("a-b"), 2);
}

TEST(VqMaps, LongKeys) {
    long_to_long_map ll;
    ll.SetAt(-5, 50);
    EXPECT_EQ(ll.find(-5), 50);
    EXPECT_FALSE(ll.find(5).has_value());
    long_to_string_map ls;
    ls.SetAt(7, "seven");
    EXPECT_EQ(ls.find(7).str(), "seven");
    EXPECT_TRUE(ls.find(8).IsEmpty());
    vq_string s;
    EXPECT_FALSE(ls.Lookup(8, s));
    EXPECT_TRUE(ls.RemoveKey(7));
    EXPECT_TRUE(ls.IsEmpty());
}

} // namespace
