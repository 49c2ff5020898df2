#include "vqcore/variant.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "vqcore/tests/typed_variant.h"
#include "vqcore/vq_exception.h"

namespace {

int error_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const vq_exception& e) {
        return e.code();
    }
    return 0;
}

TEST(Variant, HeaderWordHoldsTypeAndFlags) {
    variant v(5);
    EXPECT_EQ(v.GetWord(), 0x30000u);
    v.SetFlag(variant::flag_invalid);
    v.SetFlag(variant::flag_readonly);
    EXPECT_EQ(v.GetWord(), 0x30030000u);
    EXPECT_EQ(v.GetType(), variant::vt_long);
    EXPECT_TRUE(v.IsFlagOn(0x10000000));
    v.SetFlag(variant::flag_invalid, false);
    EXPECT_FALSE(v.IsFlagOn(variant::flag_invalid));
    EXPECT_EQ(variant::GetType(nullptr), 0x10000u);
    v.Reset(variant::vt_date);
    EXPECT_EQ(v.GetWord(), 0xF0000u) << "Reset clears the flags";
    variant item(static_cast<qItem*>(nullptr), 0x930000);
    EXPECT_EQ(item.GetType(), variant::vt_item);
    EXPECT_EQ(item.GetItemFullType(), 0x930000u);
}

TEST(Variant, WideLongsBecomeNumbers) {
    const variant v(5000000000L);
    EXPECT_EQ(v.GetType(), variant::vt_number);
    EXPECT_EQ(*v.GetNumber(), vq_number(5000000000L));
    EXPECT_EQ(variant(-7L).GetType(), variant::vt_long);
}

TEST(Variant, CopiesAreIndependentValues) {
    variant_array arr;
    arr.SetElementsNo(2);
    arr[0] = variant("first");
    const std::vector<variant> values = {
        variant("text"), variant(vq_number(2.5)),      variant(vq_memory("xyz", 3)),
        variant(arr),    variant(vq_date(2024, 1, 2)), variant(date_time_span(15)),
    };
    for (const variant& original : values) {
        variant copy(original);
        variant assigned;
        assigned = copy;
        EXPECT_TRUE(variant_eq_variant(copy, original)) << std::hex << original.GetType();
        variant moved(std::move(copy));
        EXPECT_TRUE(copy.IsEmpty()) << "a moved-from variant is empty";
        EXPECT_TRUE(variant_eq_variant(moved, original));
        const variant& same = assigned;
        assigned = same; // self-assignment keeps the value
        EXPECT_TRUE(variant_eq_variant(assigned, original));
    }
    // The text buffer is shared, changes to the source text do not reach the variant.
    vq_string s("abc");
    variant v(s);
    EXPECT_EQ(v.GetString().GetData(), s.GetData());
    s.SetAt(0, 'X');
    EXPECT_EQ(v.GetString().str(), "abc");
    v.SetString(v.GetString()); // its own text
    EXPECT_EQ(v.GetString().str(), "abc");
}

// Numbers live in the variant itself; a number made by Reset has no value yet and shows blank.
TEST(Variant, NumbersInPlaceAndBlankNumbers) {
    variant blank;
    blank.Reset(variant::vt_number);
    EXPECT_EQ(blank.GetNumber(), nullptr);
    EXPECT_EQ(blank.ToString().str(), "");
    EXPECT_EQ(blank.ToLong(), 0);
    variant copy(blank);
    EXPECT_EQ(copy.GetType(), variant::vt_number);
    EXPECT_EQ(copy.GetNumber(), nullptr) << "a copy of a blank number stays blank";
    EXPECT_EQ(error_of([&] { (void)blank.Abs(); }), static_cast<int>(variant_error::type_mismatch));

    variant v(vq_number(-2.5));
    v.SetNumber(*v.GetNumber() + vq_number(1)); // from its own number
    EXPECT_EQ(*v.GetNumber(), vq_number(-1.5));
    EXPECT_EQ(v.Abs().ToDouble(), 1.5);
    variant moved(std::move(v));
    EXPECT_TRUE(v.IsEmpty());
    EXPECT_EQ(moved.ToDouble(), -1.5);
    v = moved;
    moved.SetNumber(vq_number(7));
    EXPECT_EQ(v.ToDouble(), -1.5) << "copies do not share the number";
    EXPECT_EQ(variant(vq_number(0)).ToString().str(), "0");
}

TEST(Variant, ConversionsByType) {
    static std::int32_t seven = 7;
    struct Case {
        const char* name;
        std::function<variant()> make;
        long as_long;
        const char* as_text;
        double as_double;
    } cases[] = {
        {"empty", [] { return variant(); }, 0, "", 0.0},
        {"long", [] { return variant(-12); }, -12, "-12", -12.0},
        {"boolean", [] { return variant(true); }, 1, "True", 1.0},
        {"text with leading digits", [] { return variant("42abc"); }, 42, "42abc", 42.0},
        {"text without digits", [] { return variant("abc"); }, 0, "abc", 0.0},
        {"number", [] { return variant(vq_number(-3.75)); }, -3, "-3.75", -3.75},
        {"whole number", [] { return variant(vq_number(8)); }, 8, "8", 8.0},
        {"number without payload", [] { return typed(variant::vt_number); }, 0, "", 0.0},
        {"span", [] { return variant(date_time_span(90)); }, 90, "1 hour 30 minutes", 90.0},
        {"long reference",
         [] {
             variant v;
             v.SetLongRef(&seven);
             return v;
         },
         7, "7", 7.0},
        {"null reference",
         [] {
             variant v;
             v.SetLongRef(nullptr);
             return v;
         },
         0, "0", 0.0},
        {"invalid long",
         [] {
             variant v(5);
             v.SetFlag(variant::flag_invalid);
             return v;
         },
         0, "", 0.0},
        {"memory with text", [] { return variant(vq_memory("hi", 2, vq_memory::type_text)); }, 0, "hi", 0.0},
        {"date", [] { return variant(vq_date(2024, 5, 6)); }, 0, "06/05/2024", 0.0},
    };
    for (const Case& c : cases) {
        const variant v = c.make();
        EXPECT_EQ(Var2Long(v), c.as_long) << c.name;
        EXPECT_EQ(Var2String(v).str(), c.as_text) << c.name;
        EXPECT_DOUBLE_EQ(Var2Double(v), c.as_double) << c.name;
    }
}

TEST(Variant, DateAndNumberConversions) {
    EXPECT_EQ(Var2Date(variant("06/05/2024")), vq_date(2024, 5, 6));
    EXPECT_TRUE(Var2Date(variant("not a date")).IsNull());
    EXPECT_EQ(Var2Date(variant(1440L)), vq_date(1900, 1, 2));
    EXPECT_TRUE(Var2Date(variant(true)).IsNull());
    EXPECT_EQ(Var2Number(variant("12.345")), vq_number(12.35));
    EXPECT_EQ(Var2Number(variant(date_time_span(3))), vq_number(3));
    EXPECT_EQ(Var2Number(variant(vq_date(2024, 1, 1))), vq_number(0));
    EXPECT_DOUBLE_EQ(Var2Double(variant("2.5e3")), 2500.0);
}

TEST(Variant, FormattedByPattern) {
    EXPECT_EQ(variant(vq_number(1234.5)).get_formatted_variant("#,##0.00").str(), "1,234.50");
    EXPECT_EQ(variant(1234).get_formatted_variant("#,##0").str(), "1,234");
    EXPECT_EQ(variant(vq_date(2024, 5, 6, 7, 8)).get_formatted_variant("yyyy HH:mm").str(), "2024 07:08");
    EXPECT_EQ(variant("as is").get_formatted_variant("0.00").str(), "as is");
    EXPECT_EQ(variant(vq_number(2)).get_formatted_variant("").str(), "2");
}

struct ArithCase {
    const char* name;
    std::function<variant()> a;
    std::function<variant()> b;
    char op;
    std::uint32_t type; // of the result, 0 when an error is expected
    std::function<bool(const variant&)> check;
    int error;
};

variant apply(variant a, const variant& b, char op) {
    switch (op) {
    case '+':
        return a + b;
    case '-':
        return a - b;
    case '*':
        return a * b;
    default:
        return a / b;
    }
}

TEST(Variant, ArithmeticByTypes) {
    const vq_date d(2024, 3, 1, 12, 0);
    const ArithCase cases[] = {
        {"long + long", [] { return variant(2); }, [] { return variant(3); }, '+', variant::vt_long,
         [](const variant& r) { return r.GetLong() == 5; }, 0},
        {"long overflow becomes number", [] { return variant(2000000000); },
         [] { return variant(2000000000); }, '+', variant::vt_number,
         [](const variant& r) { return *r.GetNumber() == vq_number(4000000000L); }, 0},
        {"exact long division stays long", [] { return variant(9); }, [] { return variant(3); }, '/',
         variant::vt_long, [](const variant& r) { return r.GetLong() == 3; }, 0},
        {"inexact long division is a number", [] { return variant(10); }, [] { return variant(4); }, '/',
         variant::vt_number, [](const variant& r) { return *r.GetNumber() == vq_number(2.5); }, 0},
        {"long / 0", [] { return variant(1); }, [] { return variant(0); }, '/', 0, nullptr, 52},
        {"number / 0", [] { return variant(vq_number(1)); }, [] { return variant(); }, '/', 0, nullptr, 52},
        {"long * number", [] { return variant(3); }, [] { return variant(vq_number(1.5)); }, '*',
         variant::vt_number, [](const variant& r) { return *r.GetNumber() == vq_number(4.5); }, 0},
        {"currency keeps its code", [] { return variant(vq_number(1), variant::vt_currency); },
         [] { return variant(2); }, '-', variant::vt_currency,
         [](const variant& r) { return *r.GetNumber() == vq_number(-1); }, 0},
        {"date + minutes", [d] { return variant(d); }, [] { return variant(90); }, '+', variant::vt_date,
         [](const variant& r) { return r.GetDate() == vq_date(2024, 3, 1, 13, 30); }, 0},
        {"date - date is minutes", [d] { return variant(d); }, [d] { return variant(d - 1440); }, '-',
         variant::vt_long, [](const variant& r) { return r.GetLong() == 1440; }, 0},
        {"date + span", [d] { return variant(d); }, [] { return variant(date_time_span(0, 1, 0)); }, '+',
         variant::vt_date, [d](const variant& r) { return r.GetDate() - d == 60; }, 0},
        {"date * long", [d] { return variant(d); }, [] { return variant(2); }, '*', 0, nullptr, 50},
        {"span + span", [] { return variant(date_time_span(5)); }, [] { return variant(date_time_span(7)); },
         '+', variant::vt_span, [](const variant& r) { return r.GetSpan().GetData() == 12; }, 0},
        {"text + text", [] { return variant("ab"); }, [] { return variant("cd"); }, '+', variant::vt_string,
         [](const variant& r) { return r.GetString().str() == "abcd"; }, 0},
        {"text + long", [] { return variant("ab"); }, [] { return variant(1); }, '+', 0, nullptr, 50},
        {"text - text", [] { return variant("ab"); }, [] { return variant("b"); }, '-', 0, nullptr, 50},
        {"memory + long", [] { return variant(vq_memory("a", 1)); }, [] { return variant(1); }, '+', 0,
         nullptr, 50},
        {"number without payload", [] { return typed(variant::vt_number); }, [] { return variant(1); }, '+',
         0, nullptr, 50},
    };
    for (const ArithCase& c : cases) {
        const int code = error_of([&] {
            const variant r = apply(c.a(), c.b(), c.op);
            EXPECT_EQ(r.GetType(), c.type) << c.name;
            if (c.check) {
                EXPECT_TRUE(c.check(r)) << c.name;
            }
        });
        EXPECT_EQ(code, c.error) << c.name;
    }
}

TEST(Variant, FlagsOfOperandsCarryIntoTheResult) {
    variant a(2);
    a.SetFlag(variant::flag_readonly);
    variant b(vq_number(1));
    b.SetFlag(variant::flag_invalid);
    const variant r = a + b;
    EXPECT_TRUE(r.IsFlagOn(variant::flag_readonly));
    EXPECT_TRUE(r.IsFlagOn(variant::flag_invalid));
    a += vq_number(0.5);
    EXPECT_EQ(*a.GetNumber(), vq_number(2.5));
}

TEST(Variant, AbsByType) {
    EXPECT_EQ(variant(-4).Abs().GetLong(), 4);
    EXPECT_EQ(variant(INT32_MIN).Abs().GetType(), variant::vt_number) << "does not overflow";
    EXPECT_EQ(*variant(vq_number(-1.5)).Abs().GetNumber(), vq_number(1.5));
    EXPECT_EQ(variant(date_time_span(-3)).Abs().GetSpan().GetData(), 3);
    EXPECT_EQ(error_of([] { (void)variant("x").Abs(); }), 50);
}

TEST(Variant, AssignKeepsTheFixedType) {
    struct Case {
        const char* name;
        std::function<variant()> target;
        variant source;
        int error;
        std::function<bool(const variant&)> check;
    };
    const Case cases[] = {
        {"empty takes the source", [] { return variant(); }, variant("x"), 0,
         [](const variant& r) { return r.GetType() == variant::vt_string; }},
        {"long from number truncates", [] { return variant(0); }, variant(vq_number(3.9)), 0,
         [](const variant& r) { return r.GetType() == variant::vt_long && r.GetLong() == 3; }},
        {"number from long", [] { return variant(vq_number(0)); }, variant(4), 0,
         [](const variant& r) { return *r.GetNumber() == vq_number(4); }},
        {"date from text", [] { return variant(vq_date()); }, variant("02/01/2024"), 0,
         [](const variant& r) { return r.GetDate() == vq_date(2024, 1, 2); }},
        {"date from bad text", [] { return variant(vq_date()); }, variant("never"), 50, nullptr},
        {"span from text", [] { return variant(date_time_span()); }, variant("2h 5m"), 0,
         [](const variant& r) { return r.GetSpan().GetData() == 125; }},
        {"memory from text", [] { return variant(vq_memory()); }, variant("blob"), 0,
         [](const variant& r) { return r.GetMemory()->GetSize() == 4; }},
        {"text from long", [] { return variant("t"); }, variant(1), 50, nullptr},
        {"boolean from long", [] { return variant(false); }, variant(7), 0,
         [](const variant& r) { return r.GetType() == variant::vt_bool && r.GetLong() == 1; }},
        {"long from date", [] { return variant(1); }, variant(vq_date(2024, 1, 1)), 50, nullptr},
        {"long from a number beyond 32 bits", [] { return variant(1); }, variant(vq_number(5000000000L)), 6,
         nullptr},
    };
    for (const Case& c : cases) {
        variant t = c.target();
        t.SetFlag(variant::flag_readonly);
        const int code = error_of([&] { t.AssignKeepType(c.source); });
        EXPECT_EQ(code, c.error) << c.name;
        if (c.check && code == 0) {
            EXPECT_TRUE(c.check(t)) << c.name;
            if (c.name != std::string("empty takes the source")) {
                EXPECT_TRUE(t.IsFlagOn(variant::flag_readonly)) << c.name << ": flags stay";
            }
        }
    }
}

// Counts hook calls per item.
struct HookLog {
    static inline std::vector<std::pair<char, qItem*>> calls;
    static void zero(qItem* item) { calls.emplace_back('0', item); }
    static void positive(qItem* item) { calls.emplace_back('+', item); }
};

class ItemHooks : public ::testing::Test {
protected:
    void SetUp() override {
        HookLog::calls.clear();
        variant::m_pOnItemRefsZero = HookLog::zero;
        variant::m_pOnItemRefsPositive = HookLog::positive;
    }
    void TearDown() override {
        variant::m_pOnItemRefsZero = nullptr;
        variant::m_pOnItemRefsPositive = nullptr;
    }
    alignas(8) unsigned char m_items[16] = {};
    qItem* item(int i) { return reinterpret_cast<qItem*>(&m_items[i * 8]); }
};

TEST_F(ItemHooks, FirstReferenceAndLastReleaseAreReported) {
    {
        variant a(item(0));
        EXPECT_EQ(variant::item_references(item(0)), 1);
        variant b(a);
        variant c;
        c = b;
        EXPECT_EQ(variant::item_references(item(0)), 3);
        variant moved(std::move(c));
        EXPECT_EQ(variant::item_references(item(0)), 3) << "a move takes the reference over";
        b.SetLong(1);
        a.SetItem(item(1));
        EXPECT_EQ(variant::item_references(item(0)), 1);
    }
    EXPECT_EQ(variant::item_references(item(0)), 0);
    EXPECT_EQ(variant::item_references(item(1)), 0);
    const std::vector<std::pair<char, qItem*>> expected = {
        {'+', item(0)}, {'+', item(1)}, {'0', item(0)}, {'0', item(1)}};
    EXPECT_EQ(HookLog::calls, expected);
}

TEST_F(ItemHooks, ArraysOfItemsCountEachElement) {
    variant_array arr;
    arr.SetElementsNo(2);
    arr[0] = variant(item(0));
    arr[1] = variant(item(0));
    variant v(arr);
    EXPECT_EQ(variant::item_references(item(0)), 4);
    arr.SetElementsNo(0);
    v.Reset();
    EXPECT_EQ(variant::item_references(item(0)), 0);
    ASSERT_EQ(HookLog::calls.size(), 2u);
    EXPECT_EQ(HookLog::calls.back().first, '0');
}

TEST(VariantArray, CheckedElements) {
    variant_array a;
    a.SetElementsNo(3);
    EXPECT_TRUE(a[2].IsEmpty());
    EXPECT_THROW(a.GetAt(3), std::out_of_range);
    EXPECT_THROW(a.GetAt(-1), std::out_of_range);
    a.Add(variant(1));
    EXPECT_EQ(a.GetElementsNo(), 4);
}

} // namespace
