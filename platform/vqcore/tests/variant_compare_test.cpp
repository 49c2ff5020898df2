#include "vqcore/variant_compare.h"

#include "hyphen_collation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "vqcore/variant.h"
#include "vqcore/tests/typed_variant.h"
#include "vqcore/vq_exception.h"

namespace {

enum Outcome { F, T, E50 };

const char* outcome_name(Outcome o) {
    return o == F ? "false" : (o == T ? "true" : "error 50");
}

Outcome run(const std::function<bool()>& f) {
    try {
        return f() ? T : F;
    } catch (const variant_error& e) {
        EXPECT_EQ(e.code(), 50);
        return E50;
    }
}

// Storage the pointer variants point at; never read through the item address.
std::int32_t g_five = 5;
alignas(8) unsigned char g_bytes[16] = {};
qItem* const g_item = reinterpret_cast<qItem*>(&g_bytes[8]);

variant null_value() {
    variant v;
    v.Reset(variant::vt_null);
    return v;
}

variant value32(std::int32_t x) {
    variant v;
    v.SetValue32(x);
    return v;
}

variant long_ref(std::int32_t* p) {
    variant v;
    v.SetLongRef(p);
    return v;
}

variant invalid(variant v) {
    v.SetFlag(variant::flag_invalid);
    return v;
}

struct LongCase {
    const char* name;
    std::function<variant()> make;
    long n;
    Outcome eq;
    Outcome ne;
};

TEST(LongEqVariant, TableByTypeCode) {
    const LongCase cases[] = {
        {"empty is 0", [] { return variant(); }, 0, T, F},
        {"empty is not 3", [] { return variant(); }, 3, F, T},
        {"null is 0", null_value, 0, T, F},
        {"long equal", [] { return variant(7); }, 7, T, F},
        {"long different", [] { return variant(7); }, 8, F, T},
        {"negative long", [] { return variant(-2); }, -2, T, F},
        {"32-bit value", [] { return value32(9); }, 9, T, F},
        {"null item is 0", [] { return variant(static_cast<qItem*>(nullptr)); }, 0, T, F},
        {"item is not 0", [] { return variant(g_item); }, 0, F, T},
        {"reference to 5", [] { return long_ref(&g_five); }, 5, T, F},
        {"reference to 5 vs 4", [] { return long_ref(&g_five); }, 4, F, T},
        {"null reference is 0", [] { return long_ref(nullptr); }, 0, T, F},
        {"null reference is not 1", [] { return long_ref(nullptr); }, 1, F, T},
        {"misaligned reference is 0", [] { return long_ref(reinterpret_cast<std::int32_t*>(&g_bytes[1])); },
         0, T, F},
        {"span of 90 minutes", [] { return variant(date_time_span(90)); }, 90, T, F},
        {"true equals any non-zero", [] { return variant(true); }, 42, T, F},
        {"false equals 0", [] { return variant(false); }, 0, T, F},
        {"true is not 0", [] { return variant(true); }, 0, F, T},
        {"number 5.00", [] { return variant(vq_number(5)); }, 5, T, F},
        {"number 5.50 is not 5", [] { return variant(vq_number(5.5)); }, 5, F, T},
        {"currency 12", [] { return variant(vq_number(12), variant::vt_currency); }, 12, T, F},
        {"number without payload", [] { return typed(variant::vt_number); }, 0, E50, E50},
        {"date: equal false, unequal error", [] { return variant(vq_date(2024, 1, 1)); }, 5, F, E50},
        {"text 1 has no rule", [] { return variant("1"); }, 1, E50, E50},
        {"memory has no rule", [] { return variant(vq_memory("ab", 2)); }, 0, E50, E50},
        {"array has no rule", [] { return variant(variant_array()); }, 0, E50, E50},
        {"invalid long", [] { return invalid(variant(7)); }, 7, F, F},
        {"invalid long other value", [] { return invalid(variant(7)); }, 1, F, F},
        {"invalid date", [] { return invalid(variant(vq_date(2024, 1, 1))); }, 5, F, F},
        {"invalid text", [] { return invalid(variant("1")); }, 1, F, F},
    };
    for (const LongCase& c : cases) {
        const variant v = c.make();
        EXPECT_EQ(run([&] { return long_eq_variant(c.n, &v); }), c.eq) << c.name << " eq";
        EXPECT_EQ(run([&] { return long_ne_variant(c.n, &v); }), c.ne) << c.name << " ne";
        // The variant-first forms answer the same.
        EXPECT_EQ(run([&] { return variant_eq_long(&v, c.n); }), c.eq) << c.name << " variant_eq_long";
        EXPECT_EQ(run([&] { return variant_ne_long(&v, c.n); }), c.ne) << c.name << " variant_ne_long";
    }
}

TEST(LongEqVariant, NullPointerCountsAsNull) {
    EXPECT_TRUE(long_eq_variant(0, static_cast<const variant*>(nullptr)));
    EXPECT_FALSE(long_ne_variant(0, static_cast<const variant*>(nullptr)));
    EXPECT_TRUE(long_ne_variant(2, static_cast<const variant*>(nullptr)));
}

TEST(LongEqVariant, ErrorNamesTheVariantType) {
    const variant v("1");
    try {
        long_eq_variant(1, v);
        FAIL() << "no error";
    } catch (const variant_error& e) {
        EXPECT_EQ(e.code(), 50);
        EXPECT_NE(std::string(e.what()).find("string"), std::string::npos) << e.what();
    }
}

struct NumberCase {
    const char* name;
    std::function<variant()> make;
    vq_number x;
    Outcome eq;
    Outcome ne;
};

TEST(NumberEqVariant, TableByTypeCode) {
    const NumberCase cases[] = {
        {"empty is zero", [] { return variant(); }, vq_number(0), T, F},
        {"null is not 1", null_value, vq_number(1), F, T},
        {"long 3", [] { return variant(3); }, vq_number(3), T, F},
        {"long 3 vs 3.01", [] { return variant(3); }, vq_number(3.01), F, T},
        {"32-bit value", [] { return value32(-4); }, vq_number(-4), T, F},
        {"number", [] { return variant(vq_number(2.25)); }, vq_number(2.25), T, F},
        {"currency", [] { return variant(vq_number(2.25), variant::vt_currency); }, vq_number(2.26), F, T},
        {"number without payload", [] { return typed(variant::vt_currency); }, vq_number(0), E50, E50},
        {"span as whole number", [] { return variant(date_time_span(10)); }, vq_number(10.75), T, F},
        {"boolean has no rule", [] { return variant(true); }, vq_number(1), E50, E50},
        {"text has no rule", [] { return variant("3"); }, vq_number(3), E50, E50},
        {"date has no rule", [] { return variant(vq_date(2024, 1, 1)); }, vq_number(0), E50, E50},
        {"item has no rule", [] { return variant(g_item); }, vq_number(0), E50, E50},
        {"reference has no rule", [] { return long_ref(&g_five); }, vq_number(5), E50, E50},
        {"invalid", [] { return invalid(variant(3)); }, vq_number(3), F, F},
    };
    for (const NumberCase& c : cases) {
        const variant v = c.make();
        EXPECT_EQ(run([&] { return vq_number_eq_variant(c.x, &v); }), c.eq) << c.name << " eq";
        EXPECT_EQ(run([&] { return vq_number_ne_variant(c.x, &v); }), c.ne) << c.name << " ne";
    }
}

struct StringCase {
    const char* name;
    std::function<variant()> make;
    const char* s;
    Outcome eq;
    Outcome ne;
};

TEST(StringEqVariant, TableByTypeCode) {
    const StringCase cases[] = {
        {"empty text vs empty", [] { return variant(); }, "", T, F},
        {"text vs empty", [] { return variant(); }, "a", F, T},
        {"empty text vs null", null_value, "", T, F},
        {"same text", [] { return variant("Mario"); }, "Mario", T, F},
        {"other case", [] { return variant("Mario"); }, "mario", F, T},
        {"prefix", [] { return variant("Mario"); }, "Mari", F, T},
        {"empty text variant", [] { return variant(""); }, "", T, F},
        {"long has no rule", [] { return variant(1); }, "1", E50, E50},
        {"number has no rule", [] { return variant(vq_number(1)); }, "1", E50, E50},
        {"invalid", [] { return invalid(variant("x")); }, "x", F, F},
    };
    for (const StringCase& c : cases) {
        const variant v = c.make();
        const vq_string s(c.s);
        EXPECT_EQ(run([&] { return vq_string_eq_variant(s, &v); }), c.eq) << c.name << " eq";
        EXPECT_EQ(run([&] { return vq_string_ne_variant(s, &v); }), c.ne) << c.name << " ne";
        EXPECT_EQ(run([&] { return variant_eq_vq_string(&v, s); }), c.eq) << c.name << " variant first eq";
        EXPECT_EQ(run([&] { return variant_ne_vq_string(&v, s); }), c.ne) << c.name << " variant first ne";
    }
    EXPECT_TRUE(vq_string_eq_variant(vq_string(), static_cast<const variant*>(nullptr)));
}

// A collation that ignores hyphens orders "a-b" and "ab" equal; the lengths keep them apart.
TEST(StringEqVariantCollation, EqualByCollationButDifferentLengthIsUnequal) {
    const collation_test::Scoped_collation hyphens_ignored;
    const variant v("a-b");
    EXPECT_FALSE(vq_string_eq_variant(vq_string("ab"), v));
    EXPECT_TRUE(vq_string_ne_variant(vq_string("ab"), v));
    EXPECT_TRUE(vq_string_eq_variant(vq_string("ab-"), v)) << "same length, collation equal";
}

TEST(DateEqVariant, OnlyDatesCompare) {
    const vq_date d(2025, 3, 1, 8, 30);
    struct Case {
        const char* name;
        std::function<variant()> make;
        Outcome eq;
        Outcome ne;
    } cases[] = {
        {"same date", [&] { return variant(d); }, T, F},
        {"a minute later", [&] { return variant(d + 1); }, F, T},
        {"empty", [] { return variant(); }, E50, E50},
        {"long", [&] { return variant(static_cast<long>(d.GetData())); }, E50, E50},
        {"text", [] { return variant("01/03/2025"); }, E50, E50},
        {"invalid date", [&] { return invalid(variant(d)); }, F, F},
    };
    for (const Case& c : cases) {
        const variant v = c.make();
        EXPECT_EQ(run([&] { return vq_date_eq_variant(d, &v); }), c.eq) << c.name << " eq";
        EXPECT_EQ(run([&] { return vq_date_ne_variant(d, &v); }), c.ne) << c.name << " ne";
    }
    EXPECT_EQ(run([&] { return vq_date_eq_variant(d, static_cast<const variant*>(nullptr)); }), E50);
}

TEST(NumberLessThanVariant, TableByTypeCode) {
    const NumberCase cases[] = {
        // eq column holds "less than", ne is unused.
        {"negative below empty", [] { return variant(); }, vq_number(-1), T, F},
        {"zero not below empty", [] { return variant(); }, vq_number(0), F, F},
        {"below long", [] { return variant(3); }, vq_number(2.99), T, F},
        {"number equal", [] { return variant(vq_number(2.5)); }, vq_number(2.5), F, F},
        {"number without payload", [] { return typed(variant::vt_number); }, vq_number(0), E50, F},
        {"span by whole number", [] { return variant(date_time_span(3)); }, vq_number(2.99), T, F},
        {"text has no rule", [] { return variant("9"); }, vq_number(1), E50, F},
        {"invalid", [] { return invalid(variant(9)); }, vq_number(1), F, F},
    };
    for (const NumberCase& c : cases) {
        const variant v = c.make();
        EXPECT_EQ(run([&] { return vq_number_less_than_variant(c.x, &v); }), c.eq)
            << c.name << ": expected " << outcome_name(c.eq);
    }
}

TEST(VariantEqVariant, DispatchesOnTheLeftType) {
    struct Case {
        const char* name;
        variant a;
        variant b;
        Outcome eq;
    };
    const vq_date d(2024, 2, 29);
    const Case cases[] = {
        {"long and number", variant(2), variant(vq_number(2)), T},
        {"number and long", variant(vq_number(2)), variant(2), T},
        {"text and text", variant("x"), variant("x"), T},
        {"text and long", variant("1"), variant(1), E50},
        {"long and text", variant(1), variant("1"), E50},
        {"dates", variant(d), variant(d), T},
        {"empty and empty text", variant(), variant(""), T},
        {"empty and zero", variant(), variant(0), T},
        {"same item", variant(g_item), variant(g_item), T},
        {"item and empty", variant(g_item), variant(), F},
        {"memory blocks", variant(vq_memory("ab", 2)), variant(vq_memory("ab", 2)), T},
        {"invalid left", invalid(variant(1)), variant(1), F},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run([&] { return variant_eq_variant(c.a, c.b); }), c.eq) << c.name;
        if (c.eq != E50) {
            EXPECT_EQ(run([&] { return variant_ne_variant(c.a, c.b); }),
                      c.a.IsFlagOn(variant::flag_invalid) ? F : (c.eq == T ? F : T))
                << c.name << " ne";
        }
    }
}

} // namespace
