// Embedded objects held as data, with no server to open them; an item's selection path handed to a
// script variable; the document thread a project does not keep.
#include "script_types/Document_paths.h"
#include "script_types/System_object.h"

#include "figura/icon_manager.h"
#include "vqcore/vq_memory.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"
#include "vqkernel/tests/kernel_fixture.h"
#include "win32/tests/pictures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace kernel::script;

class Embedded_and_paths : public Kernel_fixture {
protected:
    void SetUp() override {
        Kernel_fixture::SetUp();
        ASSERT_TRUE(script_types::install_system_object(ns));
    }
    Value call(const char* name, std::vector<Value> args) {
        Value out = Value::from_text("unset");
        EXPECT_TRUE(ns.system().call_member(machine, member_name(name), Args(args.data(), args.size()), out))
            << name;
        return out;
    }
    static Value block(std::size_t size, int type) {
        const std::vector<unsigned char> bytes(size, 7);
        return Value::from_object(kernel::binding::memory_object(vq_memory(bytes.data(), bytes.size(), type)));
    }

    Script_namespace ns;
    Script_machine machine{std::make_shared<Script_namespace>()};
};

TEST_F(Embedded_and_paths, ObjectsNoServerOpensAnswerAsNoObjectAndEditingAnEmptyOneFails) {
    const Value owner = Value::from_object(kernel::binding::item_object(new_activity("Dig", 2)));
    const Value data = block(64, 1);
    const struct {
        const char* name;
        std::vector<Value> args;
        const char* answer; // "" for nothing
    } cases[] = {
        {"GetOleObjectWidth", {data}, "0"},
        {"GetOleObjectHeight", {data}, "0"},
        {"GetOleObjectWidth", {Value::from_text("not an object")}, "0"},
        {"GetOleObjectNumber", {data}, "0"},
        {"GetOleObjectText", {data, Value::from_long(10)}, ""},
        {"GetOleObjectText", {data, Value::from_long(1)}, ""},
        {"RefreshOleObject", {data, owner}, ""},
        {"EditOleObject", {data, owner}, ""},
        {"EditOleObject", {Value(), Value()}, ""}, // no owner: nothing is inserted
    };
    for (const auto& c : cases) {
        const Value out = call(c.name, c.args);
        EXPECT_EQ(out.is_nullish() ? std::string() : to_text(out), c.answer) << c.name;
    }
    for (const Value& nothing : {Value(), block(0, 1)}) {
        try {
            call("EditOleObject", {nothing, owner});
            ADD_FAILURE() << "an object without data is inserted first, and nothing can make one";
        } catch (const basic_exeption& e) {
            EXPECT_EQ(e.code(), 81);
            EXPECT_EQ(e.text(), "Error in OLE creation");
        }
    }
}

TEST_F(Embedded_and_paths, TheSelectionPathRunsFromTheTopOwnerToTheItem) {
    qItem* dig = new_activity("Dig", 2);
    qItem* first = dig->get_collection(steps)->CreateNewElement(thread);
    ASSERT_NE(first, nullptr);
    const std::string top = std::to_string(dig->get_id_hi()) + ":" + std::to_string(dig->get_id_lo());
    const std::string path = top + "/" + std::to_string(first->get_id_hi()) + ":" + std::to_string(first->get_id_lo());
    EXPECT_EQ(script_types::selection_path(dig), top);
    EXPECT_EQ(script_types::selection_path(first), path);
    EXPECT_EQ(script_types::selection_path(nullptr), "");

    call("GetSelectionPath", {Value::from_object(kernel::binding::item_object(first)), Value::from_text("where")});
    EXPECT_EQ(to_text(*machine.global_slot("where")), path);
    // No item, or no name a variable can have: nothing is written.
    *machine.global_slot("where") = Value::from_text("kept");
    call("GetSelectionPath", {Value::from_long(5), Value::from_text("where")});
    call("GetSelectionPath", {Value::from_object(kernel::binding::item_object(first)), Value::from_text("a b")});
    EXPECT_EQ(machine.global_slot("a b", false), nullptr);
    EXPECT_EQ(to_text(*machine.global_slot("where")), "kept");
}

// The tree path is what a grid rooted at the top item opens: the owners below the root, then the item.
TEST_F(Embedded_and_paths, ThePathVariableListsTheRowsDownToTheItem) {
    qItem* dig = new_activity("Dig", 2);
    qItem* first = dig->get_collection(steps)->CreateNewElement(thread);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(script_types::tree_path(first), std::vector<qItem*>{first}) << "the root is no row";
    EXPECT_EQ(script_types::tree_path(dig), std::vector<qItem*>{dig}) << "an item with no owner";

    const auto items_of = [&](const char* name) {
        std::vector<qItem*> items;
        const Value* v = machine.global_slot(name, false);
        const Script_object* list = v != nullptr ? v->object() : nullptr;
        for (std::size_t i = 0; list != nullptr && list->is_collection() && i < list->size(); ++i)
            items.push_back(kernel::binding::object_item(list->at(i).object()));
        return items;
    };
    const Value step = Value::from_object(kernel::binding::item_object(first));
    call("PreparePathVariable", {step, Value::from_text("path")});
    EXPECT_EQ(items_of("path"), std::vector<qItem*>{first});
    // No item, or a name no variable can have: nothing is written.
    *machine.global_slot("path") = Value::from_text("kept");
    call("PreparePathVariable", {Value::from_long(5), Value::from_text("path")});
    call("PreparePathVariable", {step, Value::from_text("1path")});
    EXPECT_EQ(to_text(*machine.global_slot("path")), "kept");
    EXPECT_EQ(machine.global_slot("1path", false), nullptr);
}

TEST_F(Embedded_and_paths, AProjectKeepsNoThreadSoNoneIsEndedHoweverOftenAsked) {
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(to_long(call("TerminateDocumentThread", {})), 0);
}

// Scripts keep the program's icons: count and describe an icon's images, remove one, or those that do
// not fit a size, save one as an icon file and read it back; unknown icons and images answer 0, empty
// or false.
TEST_F(Embedded_and_paths, ScriptsCountDescribeAndRemoveTheImagesOfAnIcon) {
    constexpr long icon = 61071;
    for (int side : {16, 32, 48})
        ASSERT_TRUE(icon_manager.AddIconImage(icon, wtest::solid_icon(RGB(side, 0, 0), side)));
    const Value set = Value::from_long(icon);
    const auto text = [](const Value& v) { return v.is_nullish() ? std::string() : to_text(v); };
    const struct {
        const char* name;
        std::vector<Value> args;
        const char* answer;
    } steps[] = {
        {"GetIconNumbers", {set}, "3"},
        {"GetIconDescription", {set, Value::from_long(1)}, "32 x 32"},
        {"GetIconDescription", {set, Value::from_long(3)}, ""},
        {"GetIconNumbers", {Value::from_long(61072)}, "0"},
        {"RemoveNotFitIconImages", {set, Value::from_long(32)}, "1"},
        {"GetIconNumbers", {set}, "2"},
        {"RemoveIconImage", {set, Value::from_long(5)}, "False"},
        {"RemoveIconImage", {set, Value::from_long(0)}, "True"},
        {"GetIconDescription", {set, Value::from_long(0)}, "32 x 32"},
    };
    for (const auto& s : steps)
        EXPECT_EQ(text(call(s.name, s.args)), s.answer) << s.name;

    const std::string file = ::testing::TempDir() + "script_saved_icon.ico";
    const Value file_value = Value::from_text(file);
    EXPECT_EQ(text(call("SaveIcon", {file_value, set, Value::from_long(0), Value::from_long(24), Value::from_long(0)})),
              "True");
    const Value loaded = call("LoadIconData", {file_value}); // holds the block read below
    const vq_memory* data = kernel::binding::value_memory(loaded);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetSize(), 6u + 16u + 40u + 24u * 24u * 4u + 24u * 4u);
    EXPECT_EQ(text(call("SaveIcon", {file_value, Value::from_long(61072), Value(), Value::from_long(24), Value()})),
              "False");
    const Value nothing = call("LoadIconData", {Value::from_text(file + "x")});
    const vq_memory* none = kernel::binding::value_memory(nothing);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->GetSize(), 0u);
    std::remove(file.c_str());
    icon_manager.RemoveIconImage(icon, 0);
}

} // namespace
