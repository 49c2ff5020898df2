// Histogram values compared by their kinds.
#include "histograms/Histogram_value_compare.h"

#include "vqcore/vq_exception.h"

#include <gtest/gtest.h>

#include <vector>

using namespace histograms;

namespace {

variant text(const char* s) {
    return variant(s);
}

variant undefined(int v) {
    variant x(v);
    x.SetFlag(variant::flag_invalid);
    return x;
}

} // namespace

TEST(HistogramValueCompare, EachKindByItsRule) {
    const variant empty;
    const variant march1(vq_date(2027, 3, 1)), march2(vq_date(2027, 3, 2));
    struct Case {
        const char* what;
        variant a, b;
        bool less, greater, less_equal, greater_equal;
    };
    const Case cases[] = {
        {"whole numbers", variant(3), variant(5), true, false, true, false},
        {"an empty b counts as 0", variant(5), empty, false, true, false, true},
        {"a decimal and a whole number", variant(vq_number(2.5, 2)), variant(2), false, true, false, true},
        {"equal across kinds", variant(2), variant(vq_number(2.0, 2)), false, false, true, true},
        {"a boolean as a whole number", variant(true), variant(1), false, false, true, true},
        {"a span by its length", variant(60), variant(date_time_span(60)), false, false, true, true},
        {"against a span the whole part of a decimal", variant(vq_number(1.5, 2)), variant(date_time_span(1)),
         false, false, true, true},
        {"texts by collation", text("b"), text("a"), false, true, false, true},
        {"a text against nothing", text("a"), empty, false, false, false, true},
        {"dates by their order", march1, march2, true, false, true, false},
        {"a date against nothing, or equal", march1, empty, false, false, false, true},
        {"nothing as 0", empty, variant(-1), false, true, false, true},
        {"nothing as the empty text", empty, text("a"), true, false, true, false},
        {"nothing below any date", empty, march1, true, false, true, false},
        {"an undefined b", variant(1), undefined(5), false, false, false, false},
    };
    for (const Case& c : cases) {
        if (c.a.GetType() == variant::vt_date && c.b.IsEmpty()) {
            EXPECT_EQ(value_less_or_equal(c.a, c.b), c.less_equal) << c.what;
            EXPECT_EQ(value_greater_or_equal(c.a, c.b), c.greater_equal) << c.what;
            continue;
        }
        EXPECT_EQ(value_less(c.a, c.b), c.less) << c.what;
        EXPECT_EQ(value_greater(c.a, c.b), c.greater) << c.what;
        EXPECT_EQ(value_less_or_equal(c.a, c.b), c.less_equal) << c.what;
        EXPECT_EQ(value_greater_or_equal(c.a, c.b), c.greater_equal) << c.what;
    }
    EXPECT_TRUE(value_less(0L, variant(vq_number(0.5, 2))));
    EXPECT_TRUE(value_greater_or_equal(variant(4), 4L));
    EXPECT_TRUE(value_greater(variant(vq_number(2.5, 2)), text("2"))) << "the text's leading whole number";
}

TEST(HistogramValueCompare, KindsWithoutARuleRaiseError50) {
    const variant march1(vq_date(2027, 3, 1));
    const std::vector<std::pair<variant, variant>> pairs = {
        {variant(1), variant("a")}, {variant("a"), variant(1)}, {march1, variant(1)},
        {variant(1), march1},       {march1, variant()},        {variant(vq_number(1.0, 2)), variant("1")},
    };
    for (const auto& [a, b] : pairs) {
        try {
            (void)value_less(a, b);
            ADD_FAILURE() << a.ToString().c_str() << " < " << b.ToString().c_str() << " answered";
        } catch (const variant_error& e) {
            EXPECT_EQ(e.code(), variant_error::type_mismatch);
        }
    }
}
