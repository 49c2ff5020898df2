#include "script_test_model.h"

#include "vqcore/lex_auto.h"
#include "vqkernel/script_debugger.h"

#include <atomic>
#include <exception>
#include <thread>

namespace {

using namespace script_test;

TEST(QvmInterpreter, EvaluatesByModeAndKeepsErrorsFromTheCaller) {
    Model m;
    auto t = m.add_task("A", 5);
    Qvm_interpreter vm(m.machine);
    vm.SetSelfRef(Value::from_object(t));
    Value r;
    EXPECT_TRUE(vm.Evaluate(r, "self.Amount = 6", 0, VM_EVALUATE));
    EXPECT_EQ(show(r), "9:False") << "expression mode compares";
    EXPECT_TRUE(vm.Evaluate(r, "self.Amount = 6", 0, VM_EXECUTE));
    EXPECT_EQ(show(m.field(t, "Amount")), "3:6") << "statement mode assigns";
    EXPECT_EQ(show(vm.EvaluateCode("a = 2; a * self.Amount")), "3:12");
    EXPECT_TRUE(vm.EvaluateBool("a = 2 and self.Amount > 5"));
    EXPECT_FALSE(vm.EvaluateBool("a = 3"));

    EXPECT_FALSE(vm.Evaluate(r, "x = \ny = 1 / 0", 0, 0));
    ASSERT_NE(vm.GetLastError(), nullptr);
    EXPECT_EQ(vm.GetLastError()->code(), err_syntax);
    EXPECT_EQ(vm.GetLastError()->line(), 1);
    EXPECT_EQ(show(vm.EvaluateCode("y = 1 / 0")), "1:");
    EXPECT_EQ(vm.GetLastError()->code(), err_division_by_zero);
    EXPECT_TRUE(vm.IsEvalStackEmpty());
    EXPECT_FALSE(vm.IsDebugModeLocked());
}

TEST(QvmInterpreter, UserInputIsBoundNeverSpliced) {
    Model m;
    auto t = m.add_task("A", 5);
    Qvm_interpreter vm(m.machine);
    vm.SetSelfRef(Value::from_object(t));
    // Text typed by a user that looks like script stays text.
    const char* typed = "\"; self.Amount = 99; \"";
    vm.SetUserInputVal(Value::from_text(typed));
    std::string text = "Caption";
    rewrite_userinput_keyword(text);
    EXPECT_EQ(text, "Caption = UserInput");
    EXPECT_EQ(show(vm.EvaluateCode(text)), std::string("13:") + typed);
    EXPECT_EQ(show(m.field(t, "Caption")), std::string("13:") + typed);
    EXPECT_EQ(show(m.field(t, "Amount")), "3:5");
    EXPECT_EQ(show(vm.GetUserInputVal()), std::string("13:") + typed);
}

TEST(QvmInterpreter, EvalStackIsBusyWhileAScriptRuns) {
    Model m;
    Qvm_interpreter vm(m.machine);
    bool empty_inside = true;
    m.ns->system().set_function("Probe", [&](Script_machine&, Args) {
        empty_inside = vm.IsEvalStackEmpty();
        return Value();
    });
    vm.EvaluateCode("system.Probe");
    EXPECT_FALSE(empty_inside);
    EXPECT_TRUE(vm.IsEvalStackEmpty());
}

TEST(QartaVmCommander, VariableSlotsAreStableAndTyped) {
    Model m;
    Qarta_vm_commander cmd(m.machine);
    Value* ctx = cmd.get_variable_ptr("ViewContext", 0x30000);
    EXPECT_EQ(show(*ctx), "3:0");
    Value* item = cmd.get_variable_ptr("vorelTools", 0x130000);
    EXPECT_EQ(item->type(), Vt::item);
    EXPECT_EQ(item->object(), nullptr);
    for (int i = 0; i < 2000; ++i)
        cmd.set_value("g_filler" + std::to_string(i), Value::from_long(i));
    EXPECT_EQ(cmd.get_variable_ptr("ViewContext", 0x30000), ctx) << "the slot never moves";
    *ctx = Value::from_long(9);
    EXPECT_EQ(show(cmd.evaluate_ui("ViewContext + g_filler1999", Value())), "3:2008");
    Qarta_vm_access access(m.machine);
    EXPECT_EQ(access.get_variable_ptr("ViewContext"), ctx);
    EXPECT_EQ(access.get_variable_ptr("Absent"), nullptr) << "access never creates";
}

TEST(QartaVmCommander, NestingPutsBindingsBack) {
    Model m;
    auto a = m.add_task("A", 1);
    auto b = m.add_task("B", 2);
    m.machine.element = Value::from_object(a);
    *m.machine.global_slot("UserInput") = Value::from_long(1);
    {
        Qarta_vm_commander outer(m.machine);
        m.machine.element = Value::from_object(b);
        outer.set_value("UserInput", Value::from_long(2));
        {
            Qarta_vm_commander inner(m.machine);
            inner.set_value("UserInput", Value::from_long(3));
            EXPECT_EQ(show(inner.evaluate_ui("UserInput + element.Amount", Value())), "3:5");
        }
        EXPECT_EQ(show(outer.evaluate_ui("UserInput + element.Amount", Value())), "3:4");
        // A failing text still leaves the commander able to restore.
        EXPECT_THROW(outer.evaluate_ui("1 / 0", Value()), basic_exeption);
    }
    EXPECT_EQ(show(m.run("UserInput + element.Amount", Parse_mode::expression)), "3:2");
    EXPECT_EQ(m.machine.depth(), 0);
}

TEST(QartaVmCommander, ParseExpressionAnswersValueKinds) {
    Model m;
    Name_space_builder b(*m.ns);
    b.set_current_symbol("Task");
    b.ifield("Children", "Collection");
    b.ifield("Anything", "item");
    b.ifield("Label", "string");
    Qarta_vm_commander cmd(m.machine);
    struct Row {
        const char* text;
        int kind;
    } rows[] = {
        {"Amount", 3},
        {"self.Label", 13},
        {"Parent", VM_KIND_ITEM},
        {"self.Parent.Parent.Amount", 3},
        {"Children", VM_KIND_ASSOCIATION},
        {"element.Anything", VM_KIND_ANY_ITEM},
        {"CS_HIDDEN", 3},
        {"self.Amount +", -1},
    };
    for (const auto& r : rows)
        EXPECT_EQ(cmd.parse_expression(r.text, m.task), r.kind) << r.text;
    const Script_type* result = nullptr;
    EXPECT_EQ(cmd.parse_expression("self.Parent", m.task, nullptr, &result), VM_KIND_ITEM);
    EXPECT_EQ(result, m.task);
}

TEST(QartaVmCommander, BrowseParsingKeepsWhatItCanRead) {
    auto code = Qarta_vm_commander::parse_statement_sequence_for_browse_info("a = 1\nb = self.\nc = a + ");
    ASSERT_EQ(code->errors.size(), 2u);
    EXPECT_EQ(code->errors[0].line, 2);
    EXPECT_EQ(code->errors[1].line, 3);
    ASSERT_EQ(code->root->kids.size(), 3u);
    EXPECT_EQ(code->root->kids[0]->kind, Nk::assign);
    EXPECT_EQ(code->root->kids[1]->kind, Nk::error);
}

TEST(TargetVmCommander, MergesResultsOfEveryItem) {
    struct Row {
        const char* name;
        std::vector<Value> amounts;
        const char* merged;
    } rows[] = {
        {"equal results stay", {Value::from_long(5), Value::from_long(5)}, "3:5"},
        {"different results give null", {Value::from_long(5), Value::from_long(6)}, "1:"},
        {"different types give null", {Value::from_long(5), Value::from_text("5")}, "1:"},
        {"no items give null", {}, "1:"},
    };
    for (const auto& r : rows) {
        for (bool execute : {false, true}) {
            Model m;
            auto list = m.list_of({});
            list->push_back(Value::from_long(77)); // not an item: skipped
            for (const Value& v : r.amounts) {
                auto t = m.add_task("t", 0);
                t->set_member(m.machine, member_name("Value"), v);
                list->push_back(Value::from_object(t));
            }
            Target_vm_commander cmd(m.machine);
            cmd.set_collection(list);
            Value out;
            if (execute)
                cmd.execute_on_target(out, "self.Refresh(); self.Value", 0);
            else
                cmd.evaluate_on_target(out, "self.Refresh(); self.Value", 0);
            EXPECT_EQ(show(out), r.merged) << r.name << (execute ? " (execute)" : " (evaluate)");
        }
    }
}

TEST(TargetVmCommander, ExecuteRunsEveryItemEvaluateStopsAtFirstDifference) {
    for (bool execute : {true, false}) {
        Model m;
        auto list = m.list_of({m.add_task("a", 1), m.add_task("b", 2), m.add_task("c", 3)});
        Target_vm_commander cmd(m.machine);
        cmd.set_collection(list);
        Value out;
        if (execute)
            cmd.execute_on_target(out, "self.Refresh(); self.Amount", 0);
        else
            cmd.evaluate_on_target(out, "self.Refresh(); self.Amount", 0);
        EXPECT_EQ(show(out), "1:");
        EXPECT_EQ(m.refreshes, execute ? 3 : 2);
    }
    Model m;
    auto list = m.list_of({m.add_task("first", 1), m.add_task("second", 2)});
    Target_vm_commander one(m.machine);
    one.set_first_item(*list);
    EXPECT_EQ(one.mode(), 1);
    Value out;
    one.evaluate_on_target(out, "self.Name", 0);
    EXPECT_EQ(show(out), "13:first");
    Target_vm_commander none(m.machine);
    none.execute_on_target(out, "self.Refresh()", 0);
    EXPECT_EQ(show(out), "1:");
    EXPECT_EQ(m.refreshes, 0);
}

// A tree definition whose key is its Amount.
struct Tree_definition : Script_item {
    using Script_item::Script_item;
    bool is_tree_definition() const override { return true; }
    bool tree_definition_keys_differ(const Script_object& o) const override {
        return const_cast<Tree_definition*>(this)->field_by_name("Amount").raw_long() !=
               static_cast<const Tree_definition&>(o).field_by_name("Amount").raw_long();
    }
};

TEST(TargetVmCommander, TreeDefinitionsWithEqualKeysMergeToTheFirst) {
    Model m;
    Ref<Script_item> d1 = make_ref<Tree_definition>(Ref<Script_type>(m.task));
    Ref<Script_item> d2 = make_ref<Tree_definition>(Ref<Script_type>(m.task));
    d1->set_member(m.machine, member_name("Amount"), Value::from_long(1));
    d2->set_member(m.machine, member_name("Amount"), Value::from_long(1));
    auto holders = m.list_of({m.add_task("h1", 0), m.add_task("h2", 0)});
    holders->at(0).object()->set_member(m.machine, member_name("Parent"), Value::from_object(d1));
    holders->at(1).object()->set_member(m.machine, member_name("Parent"), Value::from_object(d2));
    Target_vm_commander cmd(m.machine);
    cmd.set_collection(holders);
    Value out;
    cmd.evaluate_on_target(out, "self.Parent", 0);
    EXPECT_EQ(out.object(), d1.get());
    d2->set_member(m.machine, member_name("Amount"), Value::from_long(2));
    cmd.evaluate_on_target(out, "self.Parent", 0);
    EXPECT_EQ(show(out), "1:");
}

TEST(QvmExpression, RegisteredCompiledOnceAndDroppedBySetTextOrBuild) {
    Model m;
    const std::size_t before = registered_expressions().count();
    {
        Qvm_expression e("1 + 2");
        Qvm_expression copy(e);
        EXPECT_EQ(registered_expressions().count(), before + 2);
        EXPECT_EQ(e.tag, -1);
        EXPECT_FALSE(e.is_compiled());
        EXPECT_EQ(show(e.evaluate(m.machine, Value())), "3:3");
        auto code = e.code(*m.ns, Parse_mode::expression);
        EXPECT_EQ(e.code(*m.ns, Parse_mode::expression), code) << "cached";
        e.set_text("2 * 5");
        EXPECT_FALSE(e.is_compiled());
        EXPECT_EQ(show(e.evaluate(m.machine, Value())), "3:10");
        m.ns->add_module("Any", "const K = 1\n");
        EXPECT_NE(e.code(*m.ns, Parse_mode::expression), code) << "a build drops the code";
        registered_expressions().drop_all_code();
        EXPECT_FALSE(e.is_compiled());
    }
    EXPECT_EQ(registered_expressions().count(), before);
}

// An expression made for one evaluation (a bound value read afresh for every bar drawn) finds the code
// another expression made of the same text, in the same mode, until a build.
TEST(QvmExpression, ExpressionsOfOneTextShareTheCodeUntilABuild) {
    Model m;
    Qvm_expression first("1 + 2");
    const auto code = first.code(*m.ns, Parse_mode::expression);
    {
        Qvm_expression again("1 + 2");
        EXPECT_EQ(again.code(*m.ns, Parse_mode::expression), code);
        EXPECT_EQ(show(again.evaluate(m.machine, Value())), "3:3");
    }
    Qvm_expression other("1 + 3");
    EXPECT_NE(other.code(*m.ns, Parse_mode::expression), code);
    EXPECT_EQ(show(other.evaluate(m.machine, Value())), "3:4");
    m.ns->add_module("Any", "const K = 1\n");
    Qvm_expression after("1 + 2");
    EXPECT_NE(after.code(*m.ns, Parse_mode::expression), code) << "a build compiles the text again";
    EXPECT_THROW(Qvm_expression("1 +").evaluate(m.machine, Value()), std::exception);
    EXPECT_THROW(Qvm_expression("1 +").evaluate(m.machine, Value()), std::exception)
        << "a text that does not compile fails every time";
}

TEST(QvmExpression, TwoThreadsShareOneCompiledTextWithTheirOwnUserInput) {
    auto ns = std::make_shared<Script_namespace>();
    ns->add_module("M", "function Scale(v)\n  return v * 3\nend function\n");
    Qvm_expression expr("Scale(UserInput) + UserInput");
    std::atomic<int> wrong{0};
    auto worker = [&](int base) {
        Script_machine machine(ns);
        for (int i = 0; i < 2000; ++i) {
            *machine.global_slot("UserInput") = Value::from_long(base + i);
            Value v = expr.evaluate(machine, Value());
            if (v.type() != Vt::long_ || v.raw_long() != 4 * (base + i))
                ++wrong;
        }
    };
    std::thread t1(worker, 0), t2(worker, 1000000);
    t1.join();
    t2.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(ScriptMachine, EachThreadHasItsOwnMachine) {
    Script_machine* main_machine = &Script_machine::current();
    Script_machine* other = nullptr;
    std::thread t([&] { other = &Script_machine::current(); });
    t.join();
    EXPECT_NE(main_machine, other);
    EXPECT_EQ(main_machine, &Script_machine::current());
}

} // namespace

namespace {

TEST(HostOperations, WriteBackOnlyIntoTheCallersVariables) {
    Model m;
    auto t = m.add_task("A", 5);
    // Fill(x): puts "filled" into the caller's variable and answers whether it could.
    m.ns->system().set_function("Fill", [](Script_machine& machine, Args) {
        return Value::from_bool(machine.set_caller_argument(0, Value::from_text("filled")));
    });
    // Later(a, x): only its second argument is written.
    m.ns->system().set_function("Later", [](Script_machine& machine, Args) {
        return Value::from_bool(machine.set_caller_argument(1, Value::from_long(7)) &&
                                !machine.set_caller_argument(2, Value::from_long(8)));
    });
    struct Case {
        const char* text;
        const char* shown;
    } cases[] = {
        {"folder = \"a\"\nok = system.Fill(folder)\nfolder & \"/\" & ok", "13:filled/True"},
        {"dim f\nf = \"a\"\nok = Fill(f)\nf & \"/\" & ok", "13:filled/True"},
        {"folder = \"a\"\nok = system.Fill(folder & \"\")\nfolder & \"/\" & ok", "13:a/False"},
        {"ok = system.Fill(\"a\")\nok", "9:False"},
        {"ok = system.Fill(self.Name)\nself.Name & \"/\" & ok", "13:A/False"},
        {"n = 1\nok = system.Later(n, n)\nn & \"/\" & ok", "13:7/True"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(show(m.run(c.text, Parse_mode::statements, Value::from_object(t))), c.shown);
    }
    EXPECT_FALSE(m.machine.set_caller_argument(0, Value::from_long(1))) << "no operation under way";
    // An operation that runs a script in turn: that script's own calls write only into its variables.
    m.ns->system().set_function("Nested", [](Script_machine& machine, Args) {
        auto code = parse_script("inner = 1\nsystem.Fill(inner)\ninner", Parse_mode::statements);
        Value inner = machine.run(*code, Value());
        return Value::from_text(to_text(inner) + "/" + (machine.set_caller_argument(0, inner) ? "1" : "0"));
    });
    EXPECT_EQ(show(m.run("outer = 0\nr = system.Nested(outer)\nouter & \"/\" & r", Parse_mode::statements)),
              "13:filled/filled/1");
}

} // namespace
