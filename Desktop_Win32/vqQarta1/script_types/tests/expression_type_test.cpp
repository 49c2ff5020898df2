// The type an expression denotes, read without running it, and the system object's members that ask
// for it: a control's expression type, a path's type name, and the contract added to a type.
#include "script_types_fixture.h"

#include "script_types/Expression_type_resolver.h"
#include "script_types/System_object.h"
#include "script_types/Type_operations.h"

#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/ui_storage.h"

#include "script_ide/Ascii_editor.h"
#include "script_ide/Edit_caret.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"
#include "vqkernel/tests/kernel_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using script_types::Expression_type_resolver;
constexpr std::int32_t none = Expression_type_resolver::not_an_item;
constexpr std::int32_t unresolved = Expression_type_resolver::unresolved;

class Expression_types : public Kernel_fixture {
protected:
    std::int32_t activity_id() const { return static_cast<std::int32_t>(activity_code); }
};

TEST_F(Expression_types, RootsAreTypedAndMemberAccessesAreNot) {
    constexpr std::int32_t self = 12;
    const std::int32_t act = activity_id();
    const struct {
        const char* text;
        std::int32_t element;
        std::int32_t expected;
    } cases[] = {
        {"SELF", none, self},
        {"self", none, self},
        {"SELF.Name", none, unresolved},
        {"x.DATA", none, unresolved},
        {"DATA", none, none},     // no data item bound
        {"SETTINGS", none, none}, // no settings type yet
        {"SYSTEM.ALLINSTANCES(\"Activity\")", none, none},
        {"SYSTEM.ALLINSTANCES(\"Activity\")(1)", none, act},
        {"system.allInstances(\"Activity\")(1)", none, act},
        {"SYSTEM.ALLINSTANCES(\"Activity\")(n)", none, unresolved},
        {"SYSTEM.ALLINSTANCES(\"Nothing such\")(1)", none, unresolved},
        {"SYSTEM.Other", none, unresolved},
        {"SYSTEM.ALLINSTANCES(x)", none, none},
        {"", none, none},
        {"f(SELF", none, self},
        {"a + SELF", none, self},
        {"ELEMENT", 7, 7},
        {"ELEMENT", none, unresolved},
        {"SELF\n", none, none},
    };
    Expression_type_resolver resolver(nullptr);
    for (const auto& c : cases)
        EXPECT_EQ(resolver.expression_type(c.text, self, c.element), c.expected) << c.text;
    EXPECT_EQ(resolver.resolve("x", self, none), unresolved) << "a single token is never read";
    EXPECT_EQ(resolver.resolve("", self, none), unresolved);
}

TEST_F(Expression_types, DataAndSettingsAreTheTypesOfTheirItems) {
    qType* settings = qEngine_resources::instance().create_type(0x40400230, "s_SystemSettings");
    ASSERT_NE(settings, nullptr);
    CVQSuperDoc doc;
    Expression_type_resolver resolver(&doc);
    EXPECT_EQ(resolver.expression_type("SETTINGS", 1, none), 0x40400230);
    EXPECT_EQ(resolver.expression_type("DATA", 1, none), none);
    doc.GetBasicInterpreter()->SetDataRef(kernel::binding::item_object(new_activity("data", 1)));
    EXPECT_EQ(resolver.expression_type("DATA", 1, none), activity_id());
    EXPECT_EQ(resolver.expression_type("x.SETTINGS", 1, none), unresolved) << "a member, after a dot";
}

// Levels and tokens beyond what the walk keeps answer unresolved instead of writing past its tables.
TEST_F(Expression_types, TooDeepOrTooLongIsUnresolved) {
    Expression_type_resolver resolver(nullptr);
    const auto nested = [](int levels) {
        std::string text;
        for (int i = 0; i < levels; ++i)
            text += "SYSTEM.ALLINSTANCES(x + ";
        text += "1";
        for (int i = 0; i < levels; ++i)
            text += ")";
        return text;
    };
    EXPECT_EQ(resolver.expression_type(nested(100), 1, none), none) << "closed levels, a collection";
    EXPECT_EQ(resolver.expression_type(nested(101), 1, none), unresolved);
    EXPECT_EQ(resolver.expression_type("SELF + " + std::string(5000, 'a'), 1, none), unresolved);
    EXPECT_EQ(resolver.expression_type("SELF + \"" + std::string(5000, 'a') + "\"", 1, none), unresolved);
}

TEST_F(Expression_types, TheMemberIsKeptOnlyWhenTheTypeHasThatProperty) {
    Expression_type_resolver resolver(nullptr);
    const struct {
        const char* member;
        const char* kept;
    } cases[] = {{"Name", "Name"}, {"duration", "duration"}, {"Shift", ""}, {"Steps", ""}, {"Nope", ""}};
    for (const auto& c : cases) {
        std::string member = c.member;
        EXPECT_EQ(resolver.expression_type("SELF", activity_id(), none, &member), activity_id());
        EXPECT_EQ(member, c.kept) << c.member;
    }
}

// A module's browse information that knows the variables of a table at one place of the module.
class Known_variables : public script_types::CModuleBrowseInfo {
public:
    std::string GetTypeName(std::string_view upper_name, std::int32_t position) const override {
        if (position != 40)
            return {};
        if (upper_name.compare("ACT") == 0)
            return "Activity";
        if (upper_name.compare("GHOST") == 0)
            return "No such type";
        return {};
    }
};

TEST_F(Expression_types, NamesTheModuleTypesAreRootsWhereItIsAttached) {
    const std::int32_t act = activity_id();
    const Known_variables known;
    const struct {
        const char* text;
        bool attached;
        std::int32_t position;
        std::int32_t expected;
    } cases[] = {
        {"act", true, 40, act},
        {"Act", true, 40, act},
        {"act", false, 40, unresolved},
        {"act", true, 41, unresolved},
        {"act", true, Expression_type_resolver::no_type_name_position, unresolved},
        {"x.act", true, 40, unresolved},
        {"ghost", true, 40, none},
        {"other", true, 40, unresolved},
    };
    for (const auto& c : cases) {
        Expression_type_resolver resolver(nullptr);
        if (c.attached)
            resolver.set_module_browse_info(&known);
        if (c.position != Expression_type_resolver::no_type_name_position)
            resolver.set_type_name_position(c.position);
        EXPECT_EQ(resolver.expression_type(c.text, 12, none), c.expected) << c.text << " at " << c.position;
    }
}

// A walk stops in front of its range's last token, which it has read but not taken.
TEST_F(Expression_types, TheWalkStopsOnTheLastTokenUnread) {
    Expression_type_resolver resolver(nullptr);
    EXPECT_EQ(resolver.resolve("f(\"a\"\"b\").", 12, none), unresolved);
    EXPECT_EQ(resolver.current_token(), vqcore::lex::dot);
    EXPECT_EQ(resolver.previous_token(), vqcore::lex::paren_close);
    EXPECT_EQ(resolver.lexeme(), ".");
    EXPECT_EQ(resolver.resolve("SELF \"a\"\"b\".", 12, none), none) << "ends on a text, no item";
    EXPECT_EQ(resolver.previous_token(), vqcore::lex::string_literal);
    EXPECT_EQ(resolver.resolve("SELF.", 12, none), 12) << "a resolver serves one walk after another";
}

TEST(ExpressionTypeText, TheTrailingExpressionAndTheStatementTest) {
    const struct {
        const char* range;
        const char* trailing;
    } cases[] = {
        {"a.b(c.d).", "a.b(c.d)."},
        {"f(SELF.", "SELF."},
        {"x = SELF.Name.", "SELF.Name."},
        {"If SELF.", "SELF."},
        {"a", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Expression_type_resolver::trailing_expression(c.range), c.trailing) << c.range;
    EXPECT_TRUE(Expression_type_resolver::has_no_statement_keyword("If a Then b = 1"));
    EXPECT_FALSE(Expression_type_resolver::has_no_statement_keyword("Function f()"));
    EXPECT_FALSE(Expression_type_resolver::has_no_statement_keyword("x\ncontext Task::Close()"));
}

class Control_expression_types : public Expression_types {
protected:
    void SetUp() override {
        Expression_types::SetUp();
        control = qEngine_resources::instance().create_type(0x40400240, "Control");
        parent_no = control->add_property("ParentCtrl", variant::vt_item);
        control->add_property("SourceData", variant::vt_string);
        control->add_property("DestData", variant::vt_string);
        control->add_property("StateExpr", variant::vt_string);
    }
    qItem* new_control(const char* source, qItem* parent = nullptr) {
        qItem* item = qEngine_resources::instance().create_item(thread, control);
        item->setQString("SourceData", vq_string(source));
        item->setQString("StateExpr", vq_string("SELF.Enabled"));
        if (parent != nullptr)
            item->set_property(thread, parent_no, variant(parent));
        return item;
    }
    qType* control = nullptr;
    int parent_no = -1;
};

TEST_F(Control_expression_types, ControlsAreTypedInTheirParentsContext) {
    Expression_type_resolver resolver(nullptr);
    const std::int32_t act = activity_id();
    qItem* outer = new_control("SYSTEM.ALLINSTANCES(\"Activity\")(1)");
    qItem* inner = new_control("SELF", outer);
    qItem* lonely = new_control("SELF");
    qItem* blank = new_control("");
    qItem* own_parent = new_control("SELF");
    own_parent->set_property(thread, parent_no, variant(own_parent));
    qItem* under_blank = new_control("SELF", blank);
    const struct {
        qItem* control;
        int kind;
        std::int32_t expected;
        const char* what;
    } cases[] = {
        {outer, 1, act, "an item of a type named in quotes"},
        {inner, 1, act, "SELF is what the parent denotes"},
        {lonely, 1, 12, "SELF is the type given"},
        {own_parent, 1, 12, "its own parent counts as none"},
        {blank, 1, none, "no source expression"},
        {under_blank, 1, none, "the parent denotes nothing"},
        {inner, 2, none, "no destination expression"},
        {lonely, 3, unresolved, "a member of SELF"},
        {inner, 3, none, "the parent's state denotes no type"},
        {inner, 4, none, "no such kind"},
        {nullptr, 1, none, "no control"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolver.control_expression_type(c.control, c.kind, 12), c.expected) << c.what;
    std::string member = "Name";
    EXPECT_EQ(resolver.control_expression_type(blank, 1, 12, &member), none);
    EXPECT_EQ(member, "") << "emptied when there is no expression";
}

TEST_F(Control_expression_types, AParentCycleIsUnresolved) {
    qItem* a = new_control("SELF");
    qItem* b = new_control("SELF", a);
    a->set_property(thread, parent_no, variant(b));
    Expression_type_resolver resolver(nullptr);
    EXPECT_EQ(resolver.control_expression_type(a, 1, 12), unresolved);
    EXPECT_EQ(resolver.control_expression_type(b, 1, 12), unresolved);
}

// The same questions over a dialog definition's control records instead of control items.
TEST_F(Control_expression_types, ControlDefinitionsAreTypedInTheirParentsContext) {
    const std::int32_t act = activity_id();
    const auto record = [](std::int32_t id, std::int32_t parent, const char* data, const char* action = "",
                           const char* state = "") {
        CControlDef c;
        c.id = id;
        c.parent_id = parent;
        c.data_expression = data;
        c.action_code = action;
        c.state_expression = state;
        return c;
    };
    CDialogDef dialog;
    dialog.controls = {record(1, 0, "SYSTEM.ALLINSTANCES(\"Activity\")(1)", "", "SELF.Enabled"),
                       record(2, 1, "SELF", "SELF", "SELF"),
                       record(3, 3, "SELF"),
                       record(4, 9, "SELF"),
                       record(5, 0, ""),
                       record(6, 5, "SELF"),
                       record(7, 8, "SELF"),
                       record(8, 7, "SELF")};
    const struct {
        std::int32_t id;
        int kind;
        std::int32_t expected;
        const char* what;
    } cases[] = {
        {1, 1, act, "the data expression"},
        {2, 1, act, "SELF is what the parent's data denotes"},
        {2, 2, none, "the parent has no action code"},
        {2, 3, none, "the parent's state denotes no type"},
        {3, 1, 12, "its own id as parent counts as none"},
        {4, 1, 12, "a parent id the dialog lacks counts as none"},
        {5, 1, none, "no data expression"},
        {6, 1, none, "the parent denotes nothing"},
        {7, 1, unresolved, "parents that come back round"},
        {1, 4, none, "no such kind"},
    };
    Expression_type_resolver resolver(nullptr);
    for (const auto& c : cases)
        EXPECT_EQ(resolver.control_definition_expression_type(dialog.GetControl(c.id), &dialog, c.kind, 12),
                  c.expected)
            << c.what;
    std::string member = "Name";
    EXPECT_EQ(resolver.control_definition_expression_type(dialog.GetControl(5), &dialog, 1, 12, &member),
              none);
    EXPECT_EQ(member, "");
    EXPECT_EQ(resolver.control_definition_expression_type(nullptr, &dialog, 1, 12), none);
}

// The expression in front of a script editor's caret, with the lines above taken in while they hold
// no statement.
TEST_F(Expression_types, TheExpressionInFrontOfTheCaret) {
    const std::int32_t act = activity_id();
    const struct {
        const char* text;
        const char* caret_after; // the caret stands behind the last occurrence of this
        std::int32_t expected;
    } cases[] = {
        {"x = SELF.", "SELF.", 12},
        {"x = SYSTEM.ALLINSTANCES(\"Activity\")(1).", "(1).", act},
        {"x = Other.", "Other.", none}, // unresolved, and no line above
        {"S", "S", none},
        {"y = f(a,\n  SELF.", "SELF.", 12},
        {"x = SYSTEM.ALLINSTANCES(\"Activity\")\n(1).", "(1).", act},
        {"Sub Run() SYSTEM.ALLINSTANCES(\"Activity\")\n(1).", "(1).", none},
        {"q.\n  Other.", "Other.", none},
    };
    for (const auto& c : cases) {
        Ascii_editor editor;
        editor.insert_text(c.text, 0);
        const std::string text = c.text;
        editor.get_caret().assign_position(
            static_cast<int>(text.rfind(c.caret_after) + std::string(c.caret_after).size()));
        Editor_line_iterator line(&editor, false);
        int offset = 0;
        ASSERT_NE(line.at_caret(&offset), nullptr) << c.text;
        Expression_type_resolver resolver(nullptr);
        EXPECT_EQ(resolver.expression_type_at_caret(line, 12, none), c.expected) << c.text;
    }
}

// The members as scripts call them.
TEST_F(Control_expression_types, SystemMembersAnswerScripts) {
    using namespace kernel::script;
    Script_namespace ns;
    ASSERT_TRUE(script_types::install_system_object(ns));
    Script_machine machine(std::make_shared<Script_namespace>());
    const auto call = [&](const char* name, std::vector<Value> args) {
        return system_member_answer(ns, machine, name, std::move(args));
    };
    qItem* outer = new_control("SYSTEM.ALLINSTANCES(\"Activity\")(1)");
    const Value outer_value = Value::from_object(kernel::binding::item_object(outer));
    EXPECT_EQ(
        to_long(call("GetControlExpressionType", {outer_value, Value::from_long(1), Value::from_long(5)})),
        activity_id());
    EXPECT_EQ(
        to_long(call("GetControlExpressionType", {outer_value, Value::from_long(3), Value::from_long(5)})),
        unresolved);
    EXPECT_EQ(to_long(call("GetControlExpressionType", {Value::from_long(7), Value::from_long(1), Value()})),
              none);

    const struct {
        const char* type;
        const char* path;
        const char* name; // "" for an empty answer
    } paths[] = {
        {"Activity", "SELF", "Activity"},
        {"Control", "self", "Control"},
        {"Activity", "SYSTEM.ALLINSTANCES(\"Control\")(2)", "Control"},
        {"Activity", "SELF.Name", ""},
        {"Nothing such", "SELF", ""},
    };
    for (const auto& p : paths) {
        const Value out = call("GetPathTypeName", {Value::from_text(p.type), Value::from_text(p.path)});
        EXPECT_EQ(out.is_nullish() ? std::string() : to_text(out), p.name) << p.type << " " << p.path;
    }
    EXPECT_TRUE(call("ReadAccountType", {outer_value}).is_nullish());
}

TEST_F(Expression_types, AnOperationContractIsAppendedToTheTypesInvariants) {
    using namespace kernel::script;
    qType* task = qEngine_resources::instance().create_type(0x40400250, "Task");
    task->add_property("Invariants", variant::vt_string);
    task->GetTypeQItem()->setQString("Invariants", vq_string("inv: self.Start <= self.Finish"));
    Script_namespace ns;
    ASSERT_TRUE(script_types::install_system_object(ns));
    Script_machine machine(std::make_shared<Script_namespace>());
    std::vector<Value> args = {Value::from_long(0x40400250), Value::from_text("Close")};
    Value out;
    ASSERT_TRUE(
        ns.system().call_member(machine, member_name("AddOperationContract"), Args(args.data(), 2), out));
    EXPECT_EQ(
        task->GetTypeQItem()->getQString("Invariants").str(),
        "inv: self.Start <= self.Finish\n\ncontext Task::Close()\npre:  'TO DO: type precondition here\n"
        "post: 'TO DO: type postcondition here\n\n");
    EXPECT_FALSE(script_types::add_operation_contract(activity, "Close")) << "a type without invariants";
    EXPECT_FALSE(script_types::add_operation_contract(nullptr, "Close"));
    args[0] = Value::from_long(0x7777);
    EXPECT_TRUE(
        ns.system().call_member(machine, member_name("AddOperationContract"), Args(args.data(), 2), out))
        << "no such type: nothing happens";
}

} // namespace
