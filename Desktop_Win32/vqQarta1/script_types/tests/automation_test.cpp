// Automation objects from scripts: values of every kind brought back or refused, calls by name and by
// number, the second attempt as a property read, sessions one per class key, child items that stay the
// same for the same object and go empty with their session, and the codes and texts of failed calls.
#include "script_types/Automation.h"
#include "script_types/Ole_object.h"
#include "script_types/Ole_sessions.h"

#include "vqcore/informer.h"

#include "vqkernel/script_error.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_parser.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

using namespace script_types;
using kernel::script::Value;
using kernel::script::Vt;

class Automation : public ::testing::Test {
protected:
    void SetUp() override {
        automation::register_builtin_classes();
        m_ns = std::make_shared<kernel::script::Script_namespace>();
        register_ole_object_type(*m_ns);
        m_machine = std::make_unique<kernel::script::Script_machine>(m_ns);
    }
    void TearDown() override { ole_sessions_manager::instance().close_all_sessions(); }
    Value run(const std::string& text) {
        return m_machine->run(*kernel::script::parse_script(text, kernel::script::Parse_mode::statements),
                              Value());
    }
    Value eval(const std::string& text) {
        return m_machine->run(*kernel::script::parse_script(text, kernel::script::Parse_mode::expression),
                              Value());
    }
    // The code and text a failing script ends with.
    std::pair<int, std::string> failure(const std::string& text) {
        try {
            run(text);
        } catch (const basic_exeption& e) {
            return {e.code(), e.text()};
        }
        return {0, "no failure"};
    }
    std::shared_ptr<kernel::script::Script_namespace> m_ns;
    std::unique_ptr<kernel::script::Script_machine> m_machine;
};

TEST_F(Automation, ReturnedValuesArriveAsScriptValuesOrTheCallFails) {
    auto owner = kernel::script::make_ref<iOle_object>(m_ns->find_type("OleObject"));
    using automation::Value;
    const auto array = [](std::uint16_t kind, std::vector<std::pair<std::int32_t, std::int32_t>> dims,
                          std::vector<Value> elements) {
        Value a;
        a.vt = automation::vt_array | kind;
        a.dims = std::move(dims);
        a.elements = std::move(elements);
        return a;
    };
    Value by_ref;
    by_ref.vt = automation::vt_byref | automation::vt_variant;
    by_ref.ref = std::make_shared<Value>(Value::of_long(42));
    Value nulled = Value::of_text(std::u16string(u"ab\0cd", 5));
    Value day;
    day.vt = automation::vt_date;
    day.d = 2.5; // 1 January 1900, noon
    Value ancient = day;
    ancient.d = -700000.0;
    Value grid;
    for (int c = 1; c <= 4; ++c)
        for (int r = 1; r <= 3; ++r)
            grid.elements.push_back(Value::of_long(10 * r + c));
    grid = array(automation::vt_i4, {{1, 3}, {1, 4}}, grid.elements);
    const struct Case {
        const char* name;
        Value in;
        bool converts;
        const char* shown; // the value as text, arrays in brackets
    } cases[] = {
        {"unsigned 32 bits keep their bits", Value::with(automation::vt_ui4, 0xFFFFFFFFLL), true, "-1"},
        {"a short is sign-extended", Value::with(automation::vt_i2, 0xFFFE), true, "-2"},
        {"an unsigned short is not", Value::with(automation::vt_ui2, 0xFFFF), true, "65535"},
        {"a boolean", Value::of_bool(true), true, "true"},
        {"currency in ten-thousandths", Value::with(automation::vt_cy, 12345678), true, "1234.5678"},
        {"a text ends at its first null", nulled, true, "ab"},
        {"a date drops nothing but seconds", day, true, "minute 720"},
        {"a date before the year 100 is refused", ancient, false, ""},
        {"a variant by reference is read through", by_ref, true, "42"},
        {"booleans of an array are numbers",
         array(automation::vt_bool, {{0, 3}},
               {Value::of_bool(true), Value::of_bool(false), Value::of_bool(true)}),
         true, "[1,0,1]"},
        {"a variant points to its value",
         [] {
             Value v;
             v.vt = automation::vt_variant;
             v.ref = std::make_shared<Value>(Value::of_long(7));
             return v;
         }(),
         true, "7"},
        {"a variant pointing nowhere is refused", Value::with(automation::vt_variant, 0), false, ""},
        {"three dimensions come whole, the first outermost",
         array(automation::vt_i4, {{0, 2}, {0, 1}, {0, 2}},
               {Value::of_long(1), Value::of_long(2), Value::of_long(3), Value::of_long(4)}),
         true, "[[[1,3]],[[2,4]]]"},
        {"a two-dimensional array comes whole, row by row", grid, true,
         "[[11,12,13,14],[21,22,23,24],[31,32,33,34]]"},
        {"arrays of variants hold arrays",
         array(automation::vt_variant, {{0, 2}},
               {Value::of_long(1), array(automation::vt_i4, {{0, 1}}, {Value::of_long(2)})}),
         true, "[1,[2]]"},
        {"an error value is refused", Value::with(automation::vt_error, 5), false, ""},
        {"a decimal is refused", Value::with(automation::vt_decimal, 5), false, ""},
        {"a short block of elements is refused", array(automation::vt_i4, {{0, 3}}, {Value::of_long(1)}),
         false, ""},
    };
    const std::function<std::string(const kernel::script::Value&)> shown =
        [&](const kernel::script::Value& v) {
            if (v.object() && v.object()->is_collection()) {
                std::string s = "[";
                for (std::size_t i = 0; i < v.object()->size(); ++i)
                    s += (i ? "," : "") + shown(v.object()->at(i));
                return s + "]";
            }
            if (v.type() == Vt::boolean)
                return std::string(kernel::script::to_bool(v) ? "true" : "false");
            if (v.type() == Vt::date)
                return "minute " + std::to_string(v.raw_minutes());
            return kernel::script::to_text(v);
        };
    for (const Case& c : cases) {
        kernel::script::Value out;
        ASSERT_EQ(ole_to_variant(c.in, out, *owner), c.converts) << c.name;
        if (c.converts) {
            EXPECT_EQ(shown(out), c.shown) << c.name;
        }
    }

    // Objects that come back are child items: the same object through the same item is the same item,
    // also inside an array.
    auto object = automation::Registry::instance().create(automation::values_class_key);
    Value one;
    one.vt = automation::vt_dispatch;
    one.object = object;
    kernel::script::Value first, again, listed;
    ASSERT_TRUE(ole_to_variant(one, first, *owner));
    ASSERT_TRUE(ole_to_variant(one, again, *owner));
    ASSERT_TRUE(ole_to_variant(array(automation::vt_dispatch, {{0, 1}}, {one}), listed, *owner));
    EXPECT_EQ(first.object(), again.object());
    EXPECT_EQ(listed.object()->at(0).object(), first.object());
    EXPECT_EQ(owner->child_count(), 1u);
}

TEST_F(Automation, ScriptValuesGoOutTypedOrAreRefused) {
    const struct Case {
        const char* name;
        kernel::script::Value in;
        bool converts;
        std::uint16_t vt;
        std::int64_t i;
    } cases[] = {
        {"a whole number", kernel::script::Value::from_long(-7), true, automation::vt_i4, -7},
        {"an amount rounded to ten-thousandths", kernel::script::Value::from_number(1.23456), true,
         automation::vt_cy, 12346},
        {"an amount beyond currency goes as 0", kernel::script::Value::from_number(1e20), true,
         automation::vt_cy, 0},
        {"a boolean", kernel::script::Value::from_bool(true), true, automation::vt_bool, -1},
        {"nothing", kernel::script::Value(), true, automation::vt_empty, 0},
        {"a list cannot travel",
         kernel::script::Value::from_object(kernel::script::make_ref<kernel::script::Script_list>()), false,
         0, 0},
    };
    for (const Case& c : cases) {
        automation::Value out;
        std::string why;
        ASSERT_EQ(variant_to_ole(c.in, out, why), c.converts) << c.name;
        if (!c.converts) {
            EXPECT_FALSE(why.empty()) << c.name;
            continue;
        }
        EXPECT_EQ(out.vt, c.vt) << c.name;
        EXPECT_EQ(out.i, c.i) << c.name;
    }
    automation::Value when;
    std::string why;
    ASSERT_TRUE(variant_to_ole(kernel::script::Value::from_date(12 * 60), when, why));
    EXPECT_DOUBLE_EQ(when.d, 2.5) << "noon of 1 January 1900";
}

TEST_F(Automation, ScriptsCallByNameOrNumberAndSessionsCloseAsATree) {
    for (const char* name : {"o", "p", "c"})
        m_machine->global_slot(name);
    run("o = new OleObject\np = new OleObject");
    const long opened = kernel::script::to_long(run("o.OpenSession(\"Qarta.Values\")"));
    EXPECT_NE(opened, 0);
    EXPECT_EQ(kernel::script::to_long(run("o.OpenSession(\"Qarta.Values\")")), opened) << "the item's number";
    const long other = kernel::script::to_long(run("p.OpenSession(\"Qarta.Values\")"));
    EXPECT_NE(other, 0) << "the key is open: success, for another item too";
    EXPECT_NE(other, opened);
    EXPECT_TRUE(kernel::script::to_bool(run("p.OleObjectEmpty()"))) << "and that one stays empty";
    EXPECT_EQ(kernel::script::to_long(run("p.OpenSession(\"No.Such.Class\")")), 0)
        << "only classes of the program";
    EXPECT_EQ(kernel::script::to_long(run("o.OleProperty(\"MaxUInt\")")), -1);
    EXPECT_EQ(kernel::script::to_text(run("o.get_property(\"Concat\", \"a\", \"b\", \"c\")")), "abc")
        << "arguments in call order";
    EXPECT_EQ(kernel::script::to_long(run("o.get_property(\":5\", 7)")), 7) << "member number 5";
    run("o.OlePropertySet(\"Value\", 3)");
    EXPECT_EQ(kernel::script::to_long(run("o.OleProperty(\"Value\")")), 3)
        << "refused as a method, read as a property";
    EXPECT_TRUE(kernel::script::to_bool(eval("o.OleProperty(\"Child\") = o.OleProperty(\"Child\")")))
        << "the same object is the same item";
    run("c = o.OleProperty(\"Child\")\nc.CloseSession()");
    EXPECT_FALSE(kernel::script::to_bool(run("c.OleObjectEmpty()"))) << "a child does not close its session";

    const struct Case {
        std::string script;
        int code;
        const char* text;
    } failures[] = {
        {"o.OleProperty(\"Nope\")", 1, " (Nope)"},
        {"o.get_property(\":5\")", 6, "bad parameter count (5)"},
        {"o.get_property(\"Fail\", \"the server said no\")", 6, "the server said no (Fail)"},
        {"p.OleProperty(\"Count\")", 2, " (Count)"},
        {"o.OleProperty(\"" + std::string(300, 'x') + "\")", 1, ""},
    };
    for (const Case& f : failures) {
        const auto [code, text] = failure(f.script);
        EXPECT_EQ(code, f.code) << f.script;
        if (*f.text) {
            EXPECT_EQ(text, f.text) << f.script;
        }
    }
    EXPECT_TRUE(kernel::script::to_bool(run("o.get_property(\"Echo\", new OleObject).OleObjectEmpty()")))
        << "an item never opened goes as no object and comes back as an empty item";
    run("o.VQSetOleFlag(6, true)\no.VQSetOleFlag(2, false)");
    EXPECT_TRUE(kernel::script::to_bool(run("o.VQIsOleFlagSet(5)")));
    EXPECT_FALSE(kernel::script::to_bool(run("o.VQIsOleFlagSet(2)")));
    run("o.VQSetOleFlag(1, true)");
    EXPECT_EQ(failure("o.get_property(\"Fail\", \"x\")").first, 7);
    ole_sessions_manager::instance().set_exception_text(1001, "kept text");
    EXPECT_EQ(failure("o.get_property(\"Fail\", \"x\")").second, "kept text (Fail)");

    ole_sessions_manager& sessions = ole_sessions_manager::instance();
    ole_sessions_manager::instance().remove_exception_text(1001);
    EXPECT_EQ(failure("o.get_property(\"Fail\", \"x\")").second, "x (Fail)");
    iOle_object* root = sessions.find_open_session("Qarta.Values");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root, sessions.find_session("Qarta.Values"));
    EXPECT_EQ(sessions.find_session("No.Such.Class"), nullptr);
    auto* child = dynamic_cast<iOle_object*>(m_machine->global_slot("c")->object());
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(&child->root(), root);
    EXPECT_TRUE(child->has_parent());
    EXPECT_TRUE(sessions.is_held_by_a_child(*child));
    EXPECT_FALSE(sessions.is_held_by_a_child(*root)) << "roots are not among the children";

    run("o.CloseSession()");
    EXPECT_TRUE(kernel::script::to_bool(run("o.OleObjectEmpty()")));
    EXPECT_EQ(sessions.find_session("Qarta.Values"), nullptr);
    EXPECT_TRUE(child->is_root()) << "a closed tree keeps no parent";
    EXPECT_TRUE(kernel::script::to_bool(run("c.OleObjectEmpty()"))) << "the child went with its session";
    EXPECT_EQ(failure("c.OleProperty(\"Count\")").first, 2);
    EXPECT_NE(kernel::script::to_long(run("p.OpenSession(\"Qarta.Values\")")), 0) << "the key is free again";
}

// A child item opened on a key of its own roots a session of its own: closing the tree it came from
// leaves it open. Letting a root's children go closes them.
TEST_F(Automation, AChildOpenedOnAKeyOfItsOwnLeavesItsParentsTree) {
    automation::Registry::instance().add("Qarta.Values.Second", [] {
        return automation::Registry::instance().create(automation::values_class_key);
    });
    for (const char* name : {"o", "c", "d"})
        m_machine->global_slot(name);
    run("o = new OleObject\no.OpenSession(\"Qarta.Values\")\nc = o.OleProperty(\"Child\")");
    auto* root = dynamic_cast<iOle_object*>(m_machine->global_slot("o")->object());
    auto* child = dynamic_cast<iOle_object*>(m_machine->global_slot("c")->object());
    ASSERT_TRUE(root && child);
    ASSERT_EQ(root->child_count(), 1u);
    EXPECT_NE(kernel::script::to_long(run("c.OpenSession(\"Qarta.Values.Second\")")), 0);
    EXPECT_TRUE(child->is_root());
    EXPECT_EQ(root->child_count(), 0u);
    run("o.CloseSession()");
    EXPECT_FALSE(kernel::script::to_bool(run("c.OleObjectEmpty()")));

    run("o.OpenSession(\"Qarta.Values\")\nd = o.OleProperty(\"Child\")");
    ASSERT_EQ(root->child_count(), 1u);
    ole_sessions_manager::release_children(*root);
    EXPECT_EQ(root->child_count(), 0u);
    EXPECT_TRUE(kernel::script::to_bool(run("d.OleObjectEmpty()")));
    EXPECT_FALSE(kernel::script::to_bool(run("o.OleObjectEmpty()")));
}

class Recording_informer : public Stderr_informer {
public:
    long MessageBoxA(const char* text, long) override {
        said.emplace_back(text);
        return 1;
    }
    std::vector<std::string> said;
};

// A member read without arguments: as a method first when asked, else as a property; a failure shows
// its message to the user before the script hears of it.
TEST_F(Automation, AMemberIsReadWithoutArgumentsAndAFailureIsShownFirst) {
    m_machine->global_slot("o");
    run("o = new OleObject\no.OpenSession(\"Qarta.Values\")");
    auto* o = dynamic_cast<iOle_object*>(m_machine->global_slot("o")->object());
    ASSERT_NE(o, nullptr);
    const struct Case {
        const char* member;
        unsigned read_flags;
        int code;
        const char* value;
    } cases[] = {
        {"MaxUInt", 1, iOle_object::ok, "-1"},
        {"Value", 0, iOle_object::ok, ""},
        {"Nope", 1, iOle_object::unknown_name, ""},
        {"Fail", 1, iOle_object::read_failed, ""},
    };
    for (const Case& c : cases) {
        kernel::script::Value v;
        std::string error;
        EXPECT_EQ(o->get_member_value(c.member, v, c.read_flags, error), c.code) << c.member;
        if (c.code == iOle_object::ok) {
            EXPECT_EQ(kernel::script::to_text(v), c.value) << c.member;
        }
    }
    kernel::script::Value v;
    std::string error;
    run("o.VQSetOleFlag(1, true)");
    EXPECT_EQ(o->get_member_value("Fail", v, 1, error), iOle_object::failed_quietly);
    run("o.CloseSession()");
    EXPECT_EQ(o->get_member_value("Value", v, 0, error), iOle_object::no_session);

    Recording_informer shown;
    User_informer* before = set_informer(&shown);
    const auto [code, text] = failure("o.OleProperty(\"Count\")");
    set_informer(before);
    EXPECT_EQ(code, iOle_object::no_session);
    ASSERT_EQ(shown.said.size(), 1u);
    EXPECT_EQ(shown.said[0], text);
    EXPECT_EQ(text, " (Count)");
}

} // namespace
