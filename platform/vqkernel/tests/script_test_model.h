// A small in-memory object model for the script tests: a "Task" type with fields, constants and
// operations, collections of tasks, and a `system` table that answers allInstances.
#pragma once

#include "vqkernel/script_error.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace script_test {

using namespace kernel::script;

struct Model {
    std::shared_ptr<Script_namespace> ns = std::make_shared<Script_namespace>();
    Script_machine machine{ns};
    Script_type* task = nullptr;
    std::vector<Ref<Script_item>> tasks;
    int refreshes = 0;

    Model() {
        Name_space_builder b(*ns);
        task = b.define_internal_type("Task");
        for (const char* f :
             {"Name",  "Caption",    "Pos",          "Id",   "GridName", "SpecialRows", "Width",
              "x",     "y",          "cx",           "cy",   "Done",     "IconKey",     "Icon",
              "Value", "Expression", "CursorLineNo", "Flag", "Deleted",  "Headers",     "Orders"})
            b.ifield(f, "variant");
        b.ifield("Amount", "long", Value::from_long(0));
        b.ifield("Parent", "Task");
        b.iconstant("CS_HIDDEN", Value::from_long(2));
        b.ioperation("EvalState", 1, "long", [](Script_machine&, Script_item&, Args a) {
            return Value::from_long(to_long(a[0]) * 10);
        });
        b.arg("x", "long", true);
        b.ioperation("GetIconKey4Item", 1, "long", [](Script_machine&, Script_item&, Args a) {
            return Value::from_long(100 + to_long(a[0]));
        });
        b.arg("x", "long", true);
        b.ioperation("Refresh", 0, 0x40001ul, [this](Script_machine&, Script_item&, Args) {
            ++refreshes;
            return Value();
        });
        b.ioperation("delete", 0, 0x40001ul, [](Script_machine&, Script_item& self, Args) {
            self.field(self.type().find(Name_registry::intern("Deleted"))->slot) = Value::from_bool(true);
            return Value();
        });
        b.ioperation("MoveColumnTo", 1, 0x40001ul, [](Script_machine& m, Script_item& self, Args a) {
            self.set_member(m, member_name("Pos"), a[0]);
            return Value();
        });
        b.arg("n", "long", true);
        b.ioperation("IsCheckBoxStyle", 0, "boolean", [](Script_machine& m, Script_item& self, Args) {
            Value v;
            self.get_member(m, member_name("Flag"), v);
            return Value::from_bool(to_bool(v));
        });
        b.ioperation("GetCheckFlag", 1, "long", [](Script_machine&, Script_item&, Args a) {
            return Value::from_long(to_long(a[0]) + 1);
        });
        b.arg("x", "long", true);
        // An operation with a defaulted argument.
        b.ioperation("RefreshActiveView", 1, "long",
                     [](Script_machine&, Script_item&, Args a) { return Value::from_long(to_long(a[0])); });
        Value two = Value::from_long(2);
        b.arg("howDeep012", "long", true, &two);

        ns->system().set_function(
            "allInstances",
            [this](Script_machine&, Args a) {
                auto list = make_ref<Script_list>(to_text(a[0]));
                for (auto& t : tasks)
                    if (t->type_name() == to_text(a[0]))
                        list->push_back(Value::from_object(t.get()));
                return Value::from_object(list);
            },
            1, 1);
        ns->system().set_function(
            "IsLocalId", [](Script_machine&, Args a) { return Value::from_bool(to_long(a[0]) < 1000); }, 1,
            1);
        ns->system().set_value("Version", Value::from_long(7));
    }

    Ref<Script_item> add_task(const std::string& name, int amount, int id = 1) {
        auto t = make_ref<Script_item>(Ref<Script_type>(task));
        t->set_member(machine, member_name("Name"), Value::from_text(name));
        t->set_member(machine, member_name("Amount"), Value::from_long(amount));
        t->set_member(machine, member_name("Id"), Value::from_long(id));
        tasks.push_back(t);
        return t;
    }

    Ref<Script_list> list_of(std::initializer_list<Ref<Script_item>> items) {
        auto l = make_ref<Script_list>("TaskList");
        for (auto& i : items)
            l->push_back(Value::from_object(i.get()));
        l->element_factory = [this](Script_machine&) { return Ref<Script_object>(add_task("", 0).get()); };
        return l;
    }

    Value field(const Ref<Script_item>& t, const char* name) {
        Value v;
        t->get_member(machine, member_name(name), v);
        return v;
    }

    Value run(const std::string& text, Parse_mode mode, const Value& self = Value()) {
        auto code = parse_script(text, mode);
        return machine.run(*code, self);
    }
};

// Text form of a value with its type, for compact expectations: "3:42", "13:abc", "9:True", "1:".
inline std::string show(const Value& v) {
    return std::to_string(v.type_code()) + ":" + to_text(v);
}

} // namespace script_test
