#include "script_test_model.h"

#include "vqkernel/script_parser.h"
#include "vqkernel/script_type_object.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

namespace {

using namespace script_test;

constexpr Parse_mode E = Parse_mode::expression;
constexpr Parse_mode S = Parse_mode::statements;

// A model with one task as `self`, two orders, headers and a few host globals.
struct Scene : Model {
    Ref<Script_item> self_task = add_task("A", 5, 1);
    Ref<Script_item> b = add_task("B", 3, 2);
    Ref<Script_item> c = add_task("C", 8, 2000);
    Ref<Script_item> h1 = add_task("H1", 0);
    Ref<Script_item> h2 = add_task("H2", 0);
    Ref<Name_table> settings = make_ref<Name_table>("s_SystemSettings");

    Scene() {
        auto set = [&](const Ref<Script_item>& t, const char* f, Value v) {
            t->set_member(machine, member_name(f), v);
        };
        set(self_task, "Orders", Value::from_object(list_of({b, c})));
        set(self_task, "Headers", Value::from_object(list_of({h1, h2})));
        set(self_task, "Pos", Value::from_long(3));
        set(self_task, "Flag", Value::from_long(1));
        set(self_task, "IconKey", Value::from_long(7));
        set(h1, "Pos", Value::from_long(1));
        set(h2, "Pos", Value::from_long(2));
        auto graphics = make_ref<Name_table>("Graphics");
        graphics->set_value("SelectedToolTemplateId", Value::from_long(12));
        settings->set_value("Graphics", Value::from_object(graphics));
        machine.settings_root = settings;
        *machine.global_slot("V") = Value::from_long(4);
        *machine.global_slot("Nada") = Value::null();
        *machine.global_slot("I") = Value::from_long(0);
        *machine.global_slot("UserInput") = Value::from_text("hello");
        auto arr = make_ref<Script_list>("Array");
        for (int v : {10, 20, 30})
            arr->push_back(Value::from_long(v));
        *machine.global_slot("g_aShapeKind2TemplateId") = Value::from_object(arr);
        *machine.global_slot("UserSelection") = Value::from_object(list_of({b, c}));
        ns->add_module("Globals", "function Twice(n)\n  return n * 2\nend function\n"
                                  "sub _ppReset()\n  _ppKeyCode = -1\nend sub\n"
                                  "method Task::Probe(Amount)\nbegin\n  return Amount\nend method\n");
    }
};

struct Composed {
    const char* text;
    Parse_mode mode;
    const char* value; // show() of the result
    std::function<void(Scene&)> effect;
};

TEST(ScriptComposedTexts, RunInTheirModeWithValuesAndEffects) {
    const Composed cases[] = {
        // Member chains, calls, constants, conditional expressions.
        {"self.IconKey", E, "3:7", nullptr},
        {"if V= null then CS_HIDDEN else self.EvalState(V) end if", E, "3:40", nullptr},
        {"if Nada= null then CS_HIDDEN else self.EvalState(Nada) end if", E, "3:2", nullptr},
        {"if self.IsCheckBoxStyle() then self.GetCheckFlag(V) else 0 end if", E, "3:5", nullptr},
        {"if ((self.IconKey = 0 or self.Icon = null) and I= 0) or V= null then 1 else 2 end if", E, "3:1",
         nullptr},
        {"self.GetIconKey4Item (V)", E, "3:104", nullptr},
        {"settings.Graphics.SelectedToolTemplateId", E, "3:12", nullptr},
        {"Settings.GRAPHICS.selectedtooltemplateid", E, "3:12", nullptr},
        {"g_aShapeKind2TemplateId(self.Pos)", E, "3:30", nullptr},
        {"self.RefreshActiveView", E, "3:2", nullptr},
        {"self.RefreshActiveView(1)", E, "3:1", nullptr},
        // Collections with an implicit element.
        {"system.allInstances(\"Task\").select (system.IsLocalId(element.Id) and element.Name = \"B\" and "
         "element.Amount = 3).first.Name",
         E, "13:B", nullptr},
        {"SYSTEM.ALLINSTANCES(\"Task\")(1).Name", E, "13:A", nullptr},
        {"self.Orders.SUM(element.Amount) >= 10.5", E, "9:True", nullptr},
        {"self.Orders.select(element.Amount > 100).first", E, "1:", nullptr},
        {"self.Orders.exists(element.Name = \"C\")", E, "9:True", nullptr},
        {"self.Orders.collect(element.Amount * 2)(2)", E, "3:16", nullptr},
        {"self.Orders.sortedBy(element.Name).first.Name", E, "13:B", nullptr},
        {"self.Orders.select(element.Orders = null).count", E, "3:2", nullptr},
        {"(self.Amount = 5 OR self.Amount = 6) AND self.Name = \"A\"", E, "9:True", nullptr},
        {"self.Refresh(); self.Refresh(); self.Amount", E, "3:5",
         [](Scene& s) { EXPECT_EQ(s.refreshes, 2); }},
        // Assignments.
        {"self.Width = 120", S, "3:120",
         [](Scene& s) { EXPECT_EQ(show(s.field(s.self_task, "Width")), "3:120"); }},
        {"self.MoveColumnTo(4)", S,
         "0:", [](Scene& s) { EXPECT_EQ(show(s.field(s.self_task, "Pos")), "3:4"); }},
        {"self.x=10;self.y=20;self.cx=100;self.cy=15", S, "3:15",
         [](Scene& s) {
             EXPECT_EQ(show(s.field(s.self_task, "x")), "3:10");
             EXPECT_EQ(show(s.field(s.self_task, "cx")), "3:100");
         }},
        {"_ppKeyCode=0;_ppKeyModifiers=0", S, "3:0",
         [](Scene& s) { EXPECT_EQ(show(*s.machine.global_slot("_ppKeyModifiers")), "3:0"); }},
        {"_ppReset", S,
         "0:", [](Scene& s) { EXPECT_EQ(show(*s.machine.global_slot("_ppKeyCode")), "3:-1"); }},
        {"_ppReset()", S,
         "0:", [](Scene& s) { EXPECT_EQ(show(*s.machine.global_slot("_ppKeyCode")), "3:-1"); }},
        {"self.CursorLineNo = self.CursorLineNo + 1", S, "3:1", nullptr},
        {"self.Done = not self.Done", S, "9:True", nullptr},
        {"E= 255", S, "3:255", [](Scene& s) { EXPECT_EQ(show(*s.machine.global_slot("E")), "3:255"); }},
        {"E = 12;", S, "3:12", nullptr},
        {"T = \xFFline \"one\"\nline two\xFF", S, "13:line \"one\"\nline two", nullptr},
        {"self.Headers.Select(element.Pos = 2).GetFirst().Expression = \"s\"", S, "13:s",
         [](Scene& s) {
             EXPECT_EQ(show(s.field(s.h2, "Expression")), "13:s");
             EXPECT_EQ(show(s.field(s.h1, "Expression")), "0:");
         }},
        {"Caption = UserInput", S, "13:hello",
         [](Scene& s) { EXPECT_EQ(show(s.field(s.self_task, "Caption")), "13:hello"); }},
        {"UserSelection.forAll(element.delete)", S, "9:False",
         [](Scene& s) {
             EXPECT_EQ(show(s.field(s.b, "Deleted")), "9:True");
             EXPECT_EQ(show(s.field(s.c, "Deleted")), "9:True");
         }},
        {"self.Orders.CreateNewElement(\"element.Name = \"\"new\"\";element.Amount = self.Amount + "
         "4\").Amount",
         S, "3:9",
         [](Scene& s) {
             EXPECT_EQ(show(s.run("self.Orders.count", E, Value::from_object(s.self_task))), "3:3");
         }},
        {"if self.Amount > 1 then\n  self.Name = \"big\"\nelse\n  self.Name = \"small\"\nend if", S, "13:big",
         nullptr},
        {"dim n\nfor i = 1 to 4\n  n = n + i\nnext\nn", S, "3:10", nullptr},
        {"dim s\nfor each t in self.Orders\n  s = s & t.Name\nnext\ns", S, "13:BC", nullptr},
        {"Twice(self.Amount)", S, "3:10", nullptr},
        // One text, two modes: `=` assigns in statements and compares in expressions.
        {"Amount = 6", S, "3:6", [](Scene& s) { EXPECT_EQ(show(s.field(s.self_task, "Amount")), "3:6"); }},
        {"Amount = 6", E, "9:False",
         [](Scene& s) { EXPECT_EQ(show(s.field(s.self_task, "Amount")), "3:5"); }},
    };
    for (const auto& c : cases) {
        Scene s;
        Value v;
        try {
            v = s.run(c.text, c.mode, Value::from_object(s.self_task));
        } catch (const basic_exeption& e) {
            ADD_FAILURE() << c.text << " raised " << e.what();
            continue;
        }
        EXPECT_EQ(show(v), c.value) << c.text;
        if (c.effect) {
            SCOPED_TRACE(c.text);
            c.effect(s);
        }
    }
}

TEST(ScriptComposedTexts, ElementBoundByTheHostFiltersInExpressionMode) {
    Scene s;
    s.machine.element = Value::from_object(s.b);
    EXPECT_EQ(show(s.run("element.Name = \"B\"", E)), "9:True");
    EXPECT_EQ(show(s.run("element.Amount = 0 or element.Amount = 5", E)), "9:False");
    s.machine.element = Value::from_object(s.self_task);
    EXPECT_EQ(show(s.run("element.Amount = 0 or element.Amount = 5", E)), "9:True");
}

struct Failing {
    const char* text;
    Parse_mode mode;
    int code;
    int line;
};

TEST(ScriptErrors, CarryCodeModuleAndLine) {
    const Failing cases[] = {
        {"Nowhere + 1", E, err_unknown_name, 1},
        {"1 = \"1\"", E, err_type, 1},
        {"5 <> #2024-01-31#", E, err_type, 1},
        {"x = 1\ny = 1 / 0", S, err_division_by_zero, 2},
        {"k = 0\nwhile 1 mod k = 0\nwend", S, err_division_by_zero, 2},
        {"self.NoSuchMember", E, err_unknown_name, 1},
        {"self.Amount(", E, err_syntax, 1},
        {"x = 1\nif x then\n  y = 2\n", S, err_syntax, 4},
        {"\"open", E, err_syntax, 1},
        {"self.Orders(3)", E, err_index, 1},
        {"CS_HIDDEN = 3", S, err_read_only, 1},
        {"self = 1", S, err_read_only, 1},
        {"Twice(1, 2)", E, err_argument_count, 1},
        {"self.EvalState()", E, err_argument_count, 1},
        {"n = 0\nRecurse(1)", S, err_recursion, 2},
    };
    for (const auto& c : cases) {
        Scene s;
        s.ns->add_module("Deep", "function Recurse(n)\n  return Recurse(n + 1)\nend function\n");
        try {
            s.run(c.text, c.mode, Value::from_object(s.self_task));
            ADD_FAILURE() << c.text << " did not fail";
        } catch (const basic_exeption& e) {
            EXPECT_EQ(e.code(), c.code) << c.text << ": " << e.what();
            if (c.code != err_recursion) {
                EXPECT_EQ(e.line(), c.line) << c.text << ": " << e.what();
            }
        }
    }
}

// A list's element by `at` and `item`, however the index is given; an index outside the list, or
// more than one, is an error on the call's line, in a loop as on its own.
TEST(ScriptValues, ListElementsByAtAndItem) {
    struct Row {
        const char* text;
        const char* value; // empty: fails with `code`
        int code;
    };
    const Row cases[] = {
        {"g_aShapeKind2TemplateId.at(2)", "3:20", 0},
        {"g_aShapeKind2TemplateId.Item(3)", "3:30", 0},
        {"g_aShapeKind2TemplateId.at(2.9)", "3:20", 0},
        {"g_aShapeKind2TemplateId.at(\"3\")", "3:30", 0},
        {"g_aShapeKind2TemplateId.at(true)", "3:10", 0},
        {"dim s, i\ns = 0\nfor i = 1 to 3\n  s = s + g_aShapeKind2TemplateId.at(i)\nnext\ns", "3:60", 0},
        {"g_aShapeKind2TemplateId.at(0)", "", err_index},
        {"g_aShapeKind2TemplateId.at(4)", "", err_index},
        {"g_aShapeKind2TemplateId.at(-1)", "", err_index},
        {"g_aShapeKind2TemplateId.at(1, 2)", "", err_argument_count},
        {"dim i\nfor i = 1 to 5\n  x = g_aShapeKind2TemplateId.at(i)\nnext", "", err_index},
    };
    for (const Row& c : cases) {
        Scene s;
        try {
            const Value v = s.run(c.text, S);
            EXPECT_EQ(show(v), c.value) << c.text;
        } catch (const basic_exeption& e) {
            EXPECT_EQ(e.code(), c.code) << c.text << ": " << e.what();
            EXPECT_EQ(e.line(),
                      std::string(c.text).find("for") == 0 || std::string(c.text).find("dim") == 0 ? 3 : 1)
                << c.text;
            EXPECT_STREQ(c.value, "") << c.text << " raised " << e.what();
        }
    }
}

struct Expect {
    const char* text;
    const char* value;
};

TEST(ScriptPrecedence, OperatorsBindAsComposedTextsAssume) {
    const Expect cases[] = {
        {"not 1 = 2", "9:True"},
        {"1 = 1 or 1 = 2 and 1 = 2", "9:True"},
        {"(1 = 1 or 1 = 2) and 1 = 2", "9:False"},
        {"-2 * 3", "3:-6"},
        {"2 + 3 * 4", "3:14"},
        {"(2 + 3) * 4", "3:20"},
        {"10 - 4 - 3", "3:3"},
        {"\"a\" & 1 + 2", "13:a3"},
        {"7 mod 3", "3:1"},
        {"7.5 mod 2", "14:1.5"},
        {"9.0 mod 4", "3:1"},
        {"-7.5 mod 2", "14:-1.5"},
        {"7 div 2", "3:3"},
        {"7 / 2", "14:3.5"},
        {"8 / 2", "3:4"},
        {"7 / 2 + 0.5", "14:4"},
        {"1 + 2 / 4 - 0.5", "14:1"},
        {"2.5 * 2 - 1", "14:4"},
        {"3 / 0.5", "14:6"},
        {"2147483647 * 2 / 2", "14:2147483647"},
        {"2 * 3 = 6", "9:True"},
        {"1 + 2 < 2 + 2", "9:True"},
        {"&HFF + 1", "3:256"},
        {"&HFFFFFFFF", "3:-1"},
        {"4294967295", "14:4294967295"},
        {"2147483647 + 1", "14:2147483648"},
        {"- -3", "3:3"},
        {"1.5E3", "14:1500"},
        {"\"ab\" + \"cd\"", "13:abcd"},
        {"null + 1", "3:1"},
        {"\"a\"\"b\"", "13:a\"b"},
        {"true xor true", "9:False"},
        {"\"Gantt chart\" like \"gan*ch?rt\"", "9:True"},
        {"null is null", "9:True"},
        {"#2024-01-02# - #2024-01-01#", "3:1440"},
        {"if 1 > 2 then 1 end if", "1:"},
        {"if 1 > 2 then 1 elseif 2 > 1 then 2 else 3 end if", "3:2"},
        {"1; 2; 3", "3:3"},
    };
    for (const auto& c : cases) {
        Model m;
        try {
            EXPECT_EQ(show(m.run(c.text, E)), c.value) << c.text;
        } catch (const basic_exeption& e) {
            ADD_FAILURE() << c.text << " raised " << e.what();
        }
    }
}

TEST(ScriptNames, ResolutionOrder) {
    const Expect cases[] = {
        {"self.Probe(99)", "3:99"},                             // a parameter hides self's member
        {"Amount", "3:5"},                                      // self's member hides a global of that name
        {"Zed", "3:3"},                                         // a global where self has no such member
        {"CS_HIDDEN", "3:2"},                                   // a constant of self's type
        {"cs_hidden + SELF.amount + Self.AMOUNT", "3:12"},      // names ignore letter case
        {"Twice(4)", "3:8"},                                    // a module routine
        {"Version + system.Version", "3:14"},                   // last, `system`'s own names
        {"self.Orders.select(Amount = 3).count", "3:1"},        // inside an operation, element before self
        {"self.Orders.select(Name = \"A\").count", "3:0"},      // ... so self's Name is not seen
        {"self.Orders.select(self.Name = \"A\").count", "3:2"}, // unless asked for
    };
    for (const auto& c : cases) {
        Scene s;
        *s.machine.global_slot("Amount") = Value::from_long(1000);
        *s.machine.global_slot("Zed") = Value::from_long(3);
        try {
            EXPECT_EQ(show(s.run(c.text, E, Value::from_object(s.self_task))), c.value) << c.text;
        } catch (const basic_exeption& e) {
            ADD_FAILURE() << c.text << " raised " << e.what();
        }
    }
}

// A bare name assigned in a loop keeps to what it names, self's member before a global, also when
// the call site remembers the answer from the pass before.
TEST(ScriptNames, AssignedInALoop) {
    Scene s;
    *s.machine.global_slot("Amount") = Value::from_long(1000);
    *s.machine.global_slot("Zed") = Value::from_long(3);
    const Value self = Value::from_object(s.self_task);
    EXPECT_EQ(
        show(s.run("dim i\nfor i = 1 to 3\n  Amount = Amount + 2\n  Zed = Zed + 1\nnext\nAmount", S, self)),
        "3:11");
    EXPECT_EQ(show(s.run("Zed", E, self)), "3:6");
    EXPECT_EQ(show(*s.machine.global_slot("Amount")), "3:1000");
}

// Whole-number arithmetic over bare names takes a quick path while every name reads a whole-number
// global; any other name or value gives what the general rules give.
TEST(ScriptNames, ArithmeticOverGlobalsFollowsTheGeneralRules) {
    struct Case {
        const char* text;
        Parse_mode mode;
        int type_code;
        double value;
    };
    const Case cases[] = {
        {"Zed * 2 + Zed mod 2 - 1", E, 3, 6},
        {"Big + 1", E, 14, 2147483648.0},                              // beyond 32 bits: a number
        {"Half + Zed", E, 14, 3.5},                                    // a global that is not whole
        {"Amount + 1", E, 3, 6},                                       // self's member before the global
        {"Twice(Zed) + Zed", E, 3, 9},                                 // a routine's result
        {"k = 1\nwhile k <= 5\n  k = k + 1\nwend\nk", S, 3, 6},        // a global made by the loop itself
        {"k = 1\nwhile k <= Half + 2\n  k = k + 1\nwend\nk", S, 3, 3}, // a condition over a number
        {"k = 1\nwhile k < 3\n  k = k + 0.5\nwend\nk", S, 14, 3},      // ... that becomes one in the loop
    };
    for (const Case& c : cases) {
        Scene s;
        *s.machine.global_slot("Amount") = Value::from_long(1000);
        *s.machine.global_slot("Zed") = Value::from_long(3);
        *s.machine.global_slot("Big") = Value::from_long(2147483647);
        *s.machine.global_slot("Half") = Value::from_number(0.5);
        try {
            const Value v = s.run(c.text, c.mode, Value::from_object(s.self_task));
            EXPECT_EQ(v.type_code(), c.type_code) << c.text;
            EXPECT_EQ(to_double(v), c.value) << c.text;
        } catch (const basic_exeption& e) {
            ADD_FAILURE() << c.text << " raised " << e.what();
        }
    }
}

// Arithmetic over locals and literals takes a quick path on plain numbers; whatever it gives, the
// same text with its operands passed through a routine (the general path) gives too, errors included.
struct Number_case {
    const char* x;
    const char* y;
    const char* expr;
};
const Number_case number_cases[] = {
    {"3", "0.5", "x + y"},
    {"7", "2", "x / y"},
    {"8", "2", "x / y"},
    {"-7", "2", "x / y * 2"},
    {"7.5", "2.5", "x / y"},
    {"7", "0", "x / y"},
    {"7.5", "0", "x / y"},
    {"0", "0.0", "x / y"},
    {"2147483647", "1", "x + y"},
    {"-2147483647", "2", "x - y"},
    {"65536", "65536", "x * y"},
    {"65536", "65536", "x * y - x * y"},
    {"-2147483647 - 1", "-1", "x / y"},
    {"-2147483647 - 1", "-1", "x div y"},
    {"-2147483647 - 1", "-1", "x mod y"},
    {"7.5", "2", "x mod y"},
    {"9.0", "4", "x mod y"},
    {"-7.5", "2", "x mod y + 1"},
    {"1E300", "7", "x mod y"},
    {"7", "0", "x mod y"},
    {"7.5", "2", "x div y"},
    {"1.5", "2", "x < y"},
    {"2", "2.0", "x = y"},
    {"2", "3", "x <> y"},
    {"2", "3", "(x < y) + 1"},
    {"10", "4", "(x + y) * 2 / 3 - 0.25"},
    {"10", "4", "x / y / y * y"},
    {"\"a\"", "1", "x + y"},
    {"null", "2", "x * y"},
    {"true", "2", "x + y"},
    {"#2024-01-01#", "60", "x + y"},
    {"-9.0", "4", "x mod y"},
    {"9.0", "-4", "x mod y"},
    {"2147483647.0", "-1", "x mod y"},
    {"3000000000.0", "7", "x mod y"},
    {"-3000000000.0", "7", "x mod y + 0.5"},
    {"9.0", "0", "x mod y"},
    {"9.0", "-2147483647 - 1", "x mod y"},
    {"-9.0", "-1", "x mod y"},
    // A plain operand on the left of an operation, and an operation on each side.
    {"7", "2", "y - x * 3"},
    {"7", "2", "1 - x / y"},
    {"7", "2", "x / (y + 1)"},
    {"8", "3", "x / (y + 1)"},
    {"7", "1", "x / (y - 1)"},
    {"7", "3", "x mod (y - 1)"},
    {"7.5", "3", "x mod (y - 1)"},
    {"7", "3", "x div (y - 1)"},
    {"2", "3", "x < y * 2"},
    {"2", "3", "y >= x + 1"},
    {"2.5", "3", "y > x * 2"},
    {"7", "2", "(x - y) - (y * x)"},
    {"7", "2", "(x * 3) / (y + 2)"},
    {"7.5", "2", "(x + 1) mod (y + 1)"},
    {"2", "3", "(x + 1) < (y * 2)"},
    // A quotient taken on by a fraction before its kind is known, and one whose kind a step needs.
    {"14", "0.5", "y + x / 7"},
    {"15", "0.5", "y + x / 7"},
    {"7", "2", "0.5 - x / y"},
    {"8", "2", "x / y * 0.5"},
    {"-2147483647 - 1", "-1", "x / y + 0.5"},
    {"-2147483647 - 1", "-1", "x / y - 1"},
    {"8", "2", "(x / y) + (y / x)"},
    {"8", "2", "(x / y) mod 3"},
    {"9", "2", "x / y < 5"},
};

// What a text gives, or the code of the error it raises; run with a task as `self` when asked.
std::string number_outcome(const std::string& text, bool with_self = false) {
    Model m;
    m.ns->add_module("Pass", "function Same(v)\n  return v\nend function\n");
    try {
        return show(m.run(text, S, with_self ? Value::from_object(m.add_task("T", 0).get()) : Value()));
    } catch (const basic_exeption& e) {
        return "error " + std::to_string(e.code());
    }
}

// Replaces the names x and y of an expression by `spell("X")` and `spell("Y")`.
std::string spelled(const char* expr, const std::function<std::string(const char*)>& spell) {
    std::string out;
    for (const char* p = expr; *p; ++p)
        out += *p == 'x' ? spell("X") : *p == 'y' ? spell("Y") : std::string(1, *p);
    return out;
}

TEST(ScriptValues, NumberArithmeticOverLocalsFollowsTheGeneralRules) {
    const auto outcome = [](const std::string& text) { return number_outcome(text); };
    for (const Number_case& c : number_cases) {
        const std::string set = std::string("dim x, y, r\nx = ") + c.x + "\ny = " + c.y + "\n";
        std::string general = c.expr;
        for (std::size_t at; (at = general.find_first_of("xy")) != std::string::npos;)
            general.replace(at, 1, std::string("Same(") + (general[at] == 'x' ? "X" : "Y") + ")");
        const std::string quick = outcome(set + "r = " + c.expr + "\nr");
        EXPECT_EQ(quick, outcome(set + "r = " + general + "\nr")) << c.expr << " over " << c.x << ", " << c.y;
        // The assignment as the text's last statement gives what it assigned.
        EXPECT_EQ(outcome(set + "r = " + c.expr), quick) << c.expr << " over " << c.x << ", " << c.y;
        // As the text's last statement (a leading `x =` would assign there).
        if (std::string(c.expr).rfind("x =", 0) != 0) {
            EXPECT_EQ(outcome(set + c.expr), quick) << c.expr << " over " << c.x << ", " << c.y;
        }
    }
}

// Arithmetic over members that an object keeps (of `self`, of a local, of a global) gives what the
// general rules give, and a member that does something when read (an operation) does it once.
TEST(ScriptValues, NumberArithmeticOverKeptMembersFollowsTheGeneralRules) {
    const std::function<std::string(const char*)> receivers[] = {
        [](const char* n) { return std::string("self.") + n; },
        [](const char* n) { return std::string("o.") + n; },
        [](const char* n) { return std::string("G.") + n; },
    };
    for (const Number_case& c : number_cases) {
        const std::string set =
            std::string("dim o, r\no = self\nG = self\nself.X = ") + c.x + "\nself.Y = " + c.y + "\n";
        const std::string general = number_outcome(
            set + "r = " +
                spelled(c.expr, [](const char* n) { return std::string("Same(self.") + n + ")"; }) + "\nr",
            true);
        for (const auto& spell : receivers) {
            const std::string expr = spelled(c.expr, spell);
            EXPECT_EQ(number_outcome(set + "r = " + expr + "\nr", true), general)
                << expr << " over " << c.x << ", " << c.y;
            // The assignment as the text's last statement gives what it assigned.
            std::string assignment = set;
            assignment.append("r = ").append(expr);
            EXPECT_EQ(number_outcome(assignment, true), general) << expr << " over " << c.x << ", " << c.y;
        }
    }

    Scene s;
    const Value self = Value::from_object(s.self_task.get());
    const struct {
        const char* text;
        const char* value;
        int refreshes;
    } reads[] = {
        {"self.Amount * 2 + self.Pos", "3:13", 0},
        {"self.Refresh + 1", "3:1", 1},
        {"1 + self.Refresh", "3:1", 1},
        {"self.Name + 1", "error 50", 0},
        {"self.Nothing + 1", "error 2", 0},
        {"self.CS_HIDDEN * 3", "3:6", 0},
        {"Nada.Amount + 1", "error 2", 0},
    };
    for (const auto& r : reads) {
        s.refreshes = 0;
        std::string got;
        try {
            got = show(s.run(r.text, E, self));
        } catch (const basic_exeption& e) {
            got = "error " + std::to_string(e.code());
        }
        EXPECT_EQ(got, r.value) << r.text;
        EXPECT_EQ(s.refreshes, r.refreshes) << r.text;
    }
}

// A field read and written in a loop is found where its call site last found it only while that
// holds: items of another type at the same call site, a type that gains a member after its items were
// made, and a field that a property of the same name replaces are each read and written as declared.
TEST(ScriptValues, AFieldRememberedAtItsCallSiteFollowsTheItemsType) {
    auto ns = std::make_shared<Script_namespace>();
    Script_machine m{ns};
    ns->add_module("M",
                   "function Bump(o, n)\n  dim i\n  for i = 1 to n\n    o.Amount = o.Amount + 1\n  next\n"
                   "  return o.Amount\nend function\n");
    auto type_of = [&](const char* name, std::initializer_list<const char*> fields) {
        auto t = make_ref<Script_type>(name);
        for (const char* f : fields)
            t->add_field(f, "long", Value::from_long(0));
        ns->add_type(t);
        return t;
    };
    auto bump = [&](const Ref<Script_item>& o, int n) {
        const Value args[] = {Value::from_object(o), Value::from_long(n)};
        return show(m.call_global("Bump", Args(args, 2)));
    };
    // Amount at slot 0 of one type and at slot 1 of the other, through one call site.
    auto first = type_of("FirstKind", {"Amount"});
    auto second = type_of("SecondKind", {"Pad", "Amount"});
    auto a = make_ref<Script_item>(first), b = make_ref<Script_item>(second);
    EXPECT_EQ(bump(a, 3), "3:3");
    EXPECT_EQ(bump(b, 2), "3:2");
    EXPECT_EQ(bump(a, 1), "3:4");
    EXPECT_EQ(show(b->field_by_name("Pad")), "3:0") << "the other type's slot was written";

    // A member declared after the call site remembered the field: old and new items both answer.
    first->add_field("Extra", "long", Value::from_long(7));
    auto a2 = make_ref<Script_item>(first);
    EXPECT_EQ(bump(a, 1), "3:5");
    EXPECT_EQ(bump(a2, 2), "3:2");
    EXPECT_EQ(show(a2->field_by_name("Extra")), "3:7");

    // A property that takes the field's name: its getter and setter answer from then on.
    int written = 0;
    first->add_property(
        "Amount", "long", [](Script_item&) { return Value::from_long(100); },
        [&](Script_item&, const Value& v) { written = to_long(v); });
    EXPECT_EQ(bump(a, 1), "3:100");
    EXPECT_EQ(written, 101);
}

// `o.F = o.F + k` and `o.F = o.F - k` on a script type's field give, turn by turn, what the same
// arithmetic written otherwise gives (`o.F + k + 0`): the field's value and kind and the function's
// answer, past 32 bits and for a field that holds no number too; and so does `o.F mod 4`.
TEST(ScriptValues, AFieldsCounterGivesWhatItsArithmeticGives) {
    const struct {
        const char* type;
        Value start;
        const char* step; // op and literal
    } rows[] = {
        {"long", Value::from_long(5), "+ 1"},
        {"long", Value::from_long(-3), "- 2"},
        {"long", Value::from_long(-2147483647), "+ 3"},
        {"long", Value::from_long(2147483646), "+ 1"},
        {"long", Value::from_long(-2147483647), "- 1"},
        {"number", Value::from_number(1.25), "+ 1"},
        {"number", Value::from_number(1000.01), "- 1000"},
        {"variant", Value::from_text("x"), "+ 1"},
        {"variant", Value(), "+ 1"},
        {"variant", Value::from_date(100), "+ 1"},
    };
    for (const auto& r : rows) {
        const std::string row = std::string(r.type) + " " + show(r.start) + " " + r.step;
        auto ns = std::make_shared<Script_namespace>();
        Script_machine m{ns};
        const std::string loop = std::string("  dim i\n  for i = 1 to 3\n    o.F = o.F ") + r.step;
        const std::string sums = "  dim i, s\n  s = 0\n  for i = 1 to 3\n    s = s + ";
        std::string text;
        for (const std::string_view part :
             {std::string_view("function Counted(o)\n"), std::string_view(loop),
              std::string_view("\n  next\n  return o.F\nend function\nfunction Spelled(o)\n"),
              std::string_view(loop),
              std::string_view(" + 0\n  next\n  return o.F\nend function\nfunction Rest(o)\n"),
              std::string_view(sums),
              std::string_view("o.F mod 4\n  next\n  return s\nend function\nfunction SpelledRest(o)\n"),
              std::string_view(sums),
              std::string_view("(o.F + 0) mod 4\n  next\n  return s\nend function\n")})
            text += part;
        ns->add_module("M", text);
        auto t = make_ref<Script_type>("Kind");
        t->add_field("F", r.type, r.start);
        ns->add_type(t);
        const auto answer = [&](const char* f, const Ref<Script_item>& o) {
            const Value arg = Value::from_object(o);
            try {
                return show(m.call_global(f, Args(&arg, 1))) + " " + show(o->field_by_name("F"));
            } catch (const basic_exeption& e) {
                return "error " + std::to_string(e.code()) + " " + show(o->field_by_name("F"));
            }
        };
        auto a = make_ref<Script_item>(t), b = make_ref<Script_item>(t);
        EXPECT_EQ(answer("Counted", a), answer("Spelled", b)) << row;
        EXPECT_EQ(answer("Rest", a), answer("SpelledRest", b)) << row;
    }
}

TEST(ScriptValues, TypedComparisonRows) {
    const Value invalid = Value::invalid();
    const Value date = Value::from_date(100);
    struct Row {
        const char* name;
        Value a, b;
        int eq; // 0 false, 1 true, 50 raises
        int ne;
    } rows[] = {
        {"0 and nothing", Value::from_long(0), Value::null(), 1, 0},
        {"1 and nothing", Value::from_long(1), Value(), 0, 1},
        {"1 and the text 1", Value::from_long(1), Value::from_text("1"), 50, 50},
        {"5 and a date", Value::from_long(5), date, 0, 50},
        {"invalid and 0", invalid, Value::from_long(0), 0, 0},
        {"0 and invalid", Value::from_long(0), invalid, 0, 0},
        {"text and nothing", Value::from_text(""), Value::null(), 1, 0},
        {"texts of different length", Value::from_text("ab"), Value::from_text("abc"), 0, 1},
        {"equal texts", Value::from_text("ab"), Value::from_text("ab"), 1, 0},
        {"text and a number", Value::from_text("5"), Value::from_number(5), 50, 50},
        {"number and whole number", Value::from_number(5), Value::from_long(5), 1, 0},
        {"number and nothing", Value::from_number(0), Value::null(), 1, 0},
        {"number and a date", Value::from_number(1), date, 50, 50},
        {"equal dates", date, Value::from_date(100), 1, 0},
        {"date and a whole number", date, Value::from_long(100), 50, 50},
        {"boolean and 1", Value::from_bool(true), Value::from_long(1), 1, 0},
        {"nothing and nothing", Value::null(), Value(), 1, 0},
    };
    for (const auto& r : rows) {
        auto check = [&](bool (*fn)(const Value&, const Value&), int expected, const char* op) {
            if (expected == 50) {
                try {
                    fn(r.a, r.b);
                    ADD_FAILURE() << r.name << ": " << op << " should raise 50";
                } catch (const basic_exeption& e) {
                    EXPECT_EQ(e.code(), 50) << r.name;
                }
            } else {
                EXPECT_EQ(fn(r.a, r.b), expected == 1) << r.name << ": " << op;
            }
        };
        check(values_equal, r.eq, "=");
        check(values_not_equal, r.ne, "<>");
    }
}

TEST(ScriptValues, WholeNumberConversions) {
    EXPECT_EQ(to_long(Value::from_text("42abc")), 42);
    EXPECT_EQ(to_long(Value::from_text("abc")), 0);
    EXPECT_EQ(to_long(Value::from_number(4294967295.0)), -1) << "wraps modulo 2^32, keeping colour bits";
    EXPECT_EQ(to_long(Value::null()), 0);
}

TEST(ScriptParser, EveryNodeKnowsModuleAndLine) {
    auto code = parse_script("x = 1\nif x = 1 then\n  y = self.A(2)\nend if", S, 7);
    std::vector<const Node*> todo{code->root};
    int seen = 0;
    while (!todo.empty()) {
        const Node* n = todo.back();
        todo.pop_back();
        EXPECT_EQ(n->module, 7);
        EXPECT_GE(n->line, 1);
        if (n->kind == Nk::call) {
            EXPECT_EQ(n->line, 3);
        }
        ++seen;
        for (const Node* k : n->kids)
            todo.push_back(k);
    }
    EXPECT_GT(seen, 10);
}

TEST(ScriptParser, TolerantOnPartialText) {
    const char* text = "function F(a)\n  x = \n  y = a.\nend function\nsub G()\n  z = (1 +\n";
    auto code = parse_script(text, Parse_mode::module, 1, true);
    EXPECT_GE(code->errors.size(), 2u);
    ASSERT_GE(code->routines.size(), 1u);
    EXPECT_EQ(code->routines[0]->name, "F");
    EXPECT_EQ(code->errors[0].line, 2);
    try {
        parse_script(text, Parse_mode::module, 1, false);
        ADD_FAILURE() << "strict parsing accepted partial text";
    } catch (const basic_exeption& e) {
        EXPECT_EQ(e.code(), err_syntax);
        EXPECT_EQ(e.line(), 2);
    }
}

TEST(ScriptModules, TypesMethodsContractsAndInvariants) {
    Model m;
    m.ns->add_module("Shapes", R"(
const HALF = 5
const LIMIT = HALF * 2
type Box
  dim W as Long, H as Long
  const KIND = 3
  function Area()
    Area = W * H
  end function
end type

method Box::Grow(n)
begin
  self.W = self.W + n
  return self.W
end method

context Box::Grow(n)
  pre: n > 0
  post: result <= LIMIT

context Box inv: self.W >= 0
)");
    auto box = m.run("new Box", E);
    ASSERT_NE(box.object(), nullptr);
    Script_object& b = *box.object();
    EXPECT_EQ(show(m.run("self.W = 2; self.H = 3; self.Area", S, box)), "3:6");
    EXPECT_EQ(show(m.run("self.Grow(4)", E, box)), "3:6");
    EXPECT_EQ(show(m.run("self.KIND + LIMIT", E, box)), "3:13");
    struct {
        const char* text;
        int code;
    } broken[] = {{"self.Grow(0)", err_contract}, {"self.Grow(5)", err_contract}};
    for (const auto& c : broken) {
        try {
            m.run(c.text, E, box);
            ADD_FAILURE() << c.text;
        } catch (const basic_exeption& e) {
            EXPECT_EQ(e.code(), c.code) << e.what();
        }
    }
    EXPECT_TRUE(m.machine.check_invariants(b).empty());
    m.run("self.W = -1", S, box);
    EXPECT_EQ(m.machine.check_invariants(b).size(), 1u);
    EXPECT_TRUE(m.ns->missing_symbols().empty());
    m.ns->add_module("Decl", "declare function Later(a)\n");
    EXPECT_EQ(m.ns->missing_symbols(), std::vector<std::string>{"Later"});
}

TEST(ScriptModules, ModuleGlobalsInitialiseOncePerMachineAndBuild) {
    Model m;
    m.ns->add_module(
        "G", "dim counter = 5\nfunction Bump()\n  counter = counter + 1\n  return counter\nend function\n");
    EXPECT_EQ(show(m.run("Bump()", E)), "3:6");
    EXPECT_EQ(show(m.run("Bump()", E)), "3:7");
    Script_machine other(m.ns);
    auto code = parse_script("Bump()", E);
    EXPECT_EQ(show(other.run(*code, Value())), "3:6") << "each machine has its own globals";
}

TEST(ScriptModules, EventsRaisedByIndexCallOnlyDefinedHandlers) {
    Model m;
    Name_space_builder b(*m.ns);
    b.define_internal_type("GuiTool");
    b.ocl_callback(0, "OnClick", 1, "long");
    b.arg("n", "long", true);
    b.ocl_callback(1, "OnOther", 0, "");
    m.ns->add_module("Tools", "method GuiTool::OnClick(n)\nbegin\n  return n + 1\nend method\n");
    auto tool = make_ref<Script_item>(Ref<Script_type>(m.ns->find_type("GuiTool")));
    Value r;
    const Value arg = Value::from_long(41);
    EXPECT_TRUE(m.machine.raise_event(*tool, 0, Args(&arg, 1), &r));
    EXPECT_EQ(show(r), "3:42");
    EXPECT_FALSE(m.machine.raise_event(*tool, 1, {}, &r)) << "no handler: nothing runs";
    EXPECT_FALSE(m.machine.raise_event(*tool, 7, {}, &r)) << "id past the table";
    EXPECT_TRUE(Qarta_vm_ui::ucall_vm_iitem_operation(m.machine, *tool, 0, Args(&arg, 1), &r));
    EXPECT_FALSE(Qarta_vm_ui::ucall_vm_iitem_operation(m.machine, *tool, 1, {}, &r));
}

// A type object declares its type in every namespace filled with the activated objects: all types
// first, then their members, so a member may name a type declared after its own.
class Counter_tools final : public cType {
public:
    Counter_tools(const char* name, int events, const char* other) : cType(name, events, 1), other_(other) {}
    void register_type(Script_namespace& ns) override {
        ++types;
        Name_space_builder b(ns);
        b.define_internal_type(this->name(), this);
    }
    void register_type_members(Script_namespace& ns) override {
        ++members;
        Name_space_builder b(ns);
        if (!b.set_current_symbol(this->name().c_str(), 0x3D))
            return;
        seen_other = ns.find_type(other_) != nullptr;
        b.ocl_callback(0, "OnFirst", 0, "long");
        b.ocl_callback(2, "OnThird", 0, "long");
    }
    Ref<Script_item> new_item(Ref<Script_type> type) override {
        return refuse ? Ref<Script_item>() : cType::new_item(type);
    }
    int types = 0, members = 0;
    bool seen_other = false;
    bool refuse = false;

private:
    const char* other_;
};

TEST(ScriptTypeObjects, TypesComeBeforeMembersAndEventsStayBelowTheCount) {
    Counter_tools first("FirstTools", 2, "SecondTools");
    Counter_tools second("SecondTools", 0, "FirstTools");
    first.enlist();
    second.activate();
    Model m;
    cType::register_all(*m.ns);
    EXPECT_EQ(first.types, 1);
    EXPECT_EQ(first.members, 1);
    EXPECT_TRUE(first.seen_other) << "the second type stood before the first's members";
    Script_type* type = m.ns->find_type("FirstTools");
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->event_count, 2);
    m.ns->add_module("Tools", "method FirstTools::OnFirst()\nbegin\n  return 1\nend method\n"
                              "method FirstTools::OnThird()\nbegin\n  return 3\nend method\n");
    const Value made = m.run("new FirstTools", E);
    auto* tool = dynamic_cast<Script_item*>(made.object());
    ASSERT_NE(tool, nullptr) << "the type object makes the items of `new`";
    Value r;
    EXPECT_TRUE(m.machine.raise_event(*tool, 0, {}, &r));
    EXPECT_FALSE(m.machine.raise_event(*tool, 2, {}, &r)) << "an id not below the count calls nothing";
    first.refuse = true;
    EXPECT_EQ(m.run("new FirstTools", E).object(), nullptr) << "a type object that makes none: null";
    // A second registration keeps the type and its items.
    first.register_into(*m.ns);
    EXPECT_EQ(m.ns->find_type("FirstTools"), type);
    EXPECT_EQ(&tool->type(), type);
    std::vector<cType*> listed = cType::activated();
    EXPECT_NE(std::find(listed.begin(), listed.end(), &second), listed.end());
}

TEST(ScriptTypeObjects, AGoneTypeObjectLeavesTheList) {
    {
        Counter_tools brief("BriefTools", 0, "None");
        brief.enlist();
        brief.enlist();
        const std::vector<cType*> listed = cType::activated();
        EXPECT_EQ(std::count(listed.begin(), listed.end(), &brief), 1) << "listed once";
    }
    Model m;
    cType::register_all(*m.ns);
    EXPECT_EQ(m.ns->find_type("BriefTools"), nullptr);
}

} // namespace
