// The data-bound combo's presenter: the drop-down request it fills from the combo's parameters (the
// choice collection, the current element found by the key column, the offer of the empty choice) and
// what a choice, a chosen row or typed text does to the target items.
#include "controls/CFontManager.h"
#include "controls/Combo_box_presenter.h"
#include "controls/font_table.h"
#include "entity_grids/CFitDlgControl.h"

#include "controls/tests/combo_fixtures.h"
#include "vqkernel/focus/Fit_selection_server.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/ports/Doc_item.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/tests/kernel_fixture.h"

#include "vqkernel/dataset/table_spreadsheet.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

TEST(ComboColumnsSource, KeyEntriesAndColumns) {
    struct Case {
        const char* name;
        const char* text;
        std::optional<std::string> key;
        std::size_t entries;
    } const cases[] = {
        {"no key", "self.Name; self.Code", std::nullopt, 2},
        {"a key entry", "self.Name; key: self.Code", "self.Code", 2},
        {"any letter case, blanks around", "  KEY :self.Code  ", "self.Code", 1},
        {"a key without an expression", "key:", "", 1},
        {"a semicolon inside a string", "\"a;key: b\" & self.Name", std::nullopt, 1},
        {"a column named like the key", "keystone", std::nullopt, 1},
        {"empty entries are dropped", ";;", std::nullopt, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(controls::combo_key_column(c.text), c.key) << c.name;
        EXPECT_EQ(Combo_box_presenter::parse_columns_source(c.text).size(), c.entries) << c.name;
    }
}

class ComboPresenterTest : public Steps_holder_fixture {
protected:
    void SetUp() override {
        Kernel_fixture::SetUp();
        make_holder("Getti");
        thread->commit_transaction();
        server.SetServerItem(holder);
        control.link(&server, 0, 0);
        presenter.set_collection("self.Steps");
    }
    void TearDown() override {
        control.link(nullptr, 0, 0);
        server.SetServerItem(nullptr);
        CVQDocItem::ReleaseItemCommunicators();
        Kernel_fixture::TearDown();
    }
    qItem* step_at(long i) { return holder->get_collection(steps)->GetAt(i); }
    std::string name_of(qItem* item) { return item->get_property_str(thread, name).c_str(); }
    std::optional<Open_combo_request> prepare() {
        Open_combo_request r;
        LONG extra[2] = {0, 0};
        if (!presenter.prepare(r, extra))
            return std::nullopt;
        return r;
    }

    CFitServer server;
    CFitDlgControl control;
    Combo_box_presenter presenter{control};
};

TEST_F(ComboPresenterTest, TheRequestOffersTheCollectionWithTheCurrentItem) {
    holder->set_property(thread, any, variant(step_at(2)));
    thread->commit_transaction();
    presenter.set_expressions("self.Anything", "");
    struct Case {
        long allow_none;
        bool offered;
    } const cases[] = {{Combo_box_presenter::none_offered, true}, {0, false}, {2, false}};
    for (const Case& c : cases) {
        presenter.set_allow_none(c.allow_none);
        const auto r = prepare();
        ASSERT_TRUE(r) << c.allow_none;
        EXPECT_EQ(r->current_item, step_at(2));
        EXPECT_EQ(r->presentation_kind, Combo_box_presenter::request_kind);
        EXPECT_EQ(r->options & (Combo_box_presenter::option_always | Combo_box_presenter::option_single_item),
                  Combo_box_presenter::option_always);
        EXPECT_EQ((r->options & Combo_box_presenter::option_offer_none) != 0, c.offered) << c.allow_none;
        EXPECT_EQ(std::string(r->second_text.c_str()), "Activity__Anything");
        EXPECT_EQ(std::string(r->expression_text.c_str()), "self.Anything");
    }
    presenter.set_collection("self");
    const auto one = prepare();
    ASSERT_TRUE(one);
    EXPECT_NE(one->options & Combo_box_presenter::option_single_item, 0u) << "one item, not a collection";
}

TEST_F(ComboPresenterTest, NoDropDownWithoutAListOfItems) {
    presenter.set_expressions("self.Anything", "");
    for (const char* collection : {"", "self.Duration", "\"Steps\"", "self.NoSuchThing"}) {
        presenter.set_collection(collection);
        EXPECT_FALSE(prepare()) << collection;
    }
}

// Without a collection of the definition the bound property's own choices are the list, under the key
// "Type::Property"; the empty choice follows the property's attribute when _ppAllowNone is 0; a
// collection whose element type makes new elements is flagged like a single item.
TEST_F(ComboPresenterTest, ThePropertysOwnChoicesAreTheListWhenTheDefinitionNamesNone) {
    presenter.set_collection("");
    presenter.set_expressions("self.Anything", "");
    EXPECT_FALSE(prepare()) << "a property without choices gives no list";
    ASSERT_TRUE(activity->set_choice_source(any, "self.Steps"));
    struct Case {
        const char* name;
        long allow_none;
        std::uint32_t attributes;
        bool offered;
    } const cases[] = {
        {"0 follows the attribute: off", 0, 0, false},
        {"0 follows the attribute: on", 0, kernel::attribute_offers_none, true},
        {"1 always offers", 1, 0, true},
        {"2 never offers", 2, kernel::attribute_offers_none, false},
    };
    for (const Case& c : cases) {
        activity->set_property_attributes(any, c.attributes);
        presenter.set_allow_none(c.allow_none);
        const auto r = prepare();
        ASSERT_TRUE(r) << c.name;
        EXPECT_EQ(r->source_collection, holder->get_collection(steps)) << c.name;
        EXPECT_EQ(std::string(r->second_text.c_str()), "Activity::Anything") << c.name;
        EXPECT_EQ((r->options & Combo_box_presenter::option_offer_none) != 0, c.offered) << c.name;
        EXPECT_EQ(r->options & Combo_box_presenter::option_single_item, 0U) << c.name;
    }
    // A step type whose table holds the new-element operation.
    const int make = step->add_operation("MakeNew", "self.Name = \"x\"");
    ASSERT_TRUE(step->set_operation_key(make, kernel::operation_key_new_element));
    const auto flagged = prepare();
    ASSERT_TRUE(flagged);
    EXPECT_NE(flagged->options & Combo_box_presenter::option_single_item, 0U);
    // A data expression that reads no property of the type gives no list.
    presenter.set_expressions("self.Duration + 1", "");
    EXPECT_FALSE(prepare());
}

// Over several targets the property's choices must agree: targets whose lists differ open nothing.
TEST_F(ComboPresenterTest, TargetsWhoseChoicesDifferOpenNoList) {
    qItem* other = new_activity("Other", 1);
    other->get_collection(steps)->CreateNewElement(thread);
    thread->commit_transaction();
    ASSERT_TRUE(activity->set_choice_source(any, "self.Steps"));
    Fit_selection_server selection;
    ASSERT_TRUE(selection.add_item(holder));
    control.link(&selection, 0, 0);
    presenter.set_collection("");
    presenter.set_expressions("self.Anything", "");
    EXPECT_TRUE(prepare()) << "one selected target";
    ASSERT_TRUE(selection.add_item(other));
    EXPECT_FALSE(prepare()) << "two targets with lists of their own";
    control.link(&server, 0, 0);
}

TEST_F(ComboPresenterTest, TheKeyColumnFindsTheCurrentElement) {
    struct Case {
        const char* name;
        const char* data;
        const char* columns;
        long expected; // index of the step, -1 for none
    } const cases[] = {
        {"the key equals the data", "self.Name", "self.Name; key: self.Name", 1},
        {"no element has the key", "\"Nothing\"", "key: self.Name", -1},
        {"without a key nothing is searched", "self.Name", "self.Name", -1},
        {"a key of another kind finds nothing", "self.Duration", "key: self.Name", -1},
        {"an empty key uses the data expression", "self.Name", "key:", 1},
    };
    for (const Case& c : cases) {
        presenter.set_expressions(c.data, "");
        presenter.set_columns_source(c.columns);
        const auto r = prepare();
        ASSERT_TRUE(r) << c.name;
        EXPECT_EQ(r->current_item, c.expected < 0 ? nullptr : step_at(c.expected)) << c.name;
        EXPECT_EQ(r->current_row, r->current_item) << c.name << ": the list lights the element shown";
        EXPECT_EQ(std::string(r->presentation_texts[0].c_str()), c.columns) << c.name;
    }
}

TEST_F(ComboPresenterTest, AChoiceRunsTheSelectActionElseTheActionElseTheDataExpression) {
    struct Case {
        const char* name;
        const char* select_action;
        const char* action;
        const char* check; // evaluated on the holder afterwards
    } const cases[] = {
        {"select action with choice and Target", "self.Name = choice.Name & \"/\" & Target.Name", "",
         "self.Name"},
        {"the action names where the choice goes", "", "self.Anything", "self.Anything.Name"},
        {"an action using the choice runs as it is", "", "self.Name = choice.Name", "self.Name"},
        {"else the data expression takes it", "", "", "self.Anything.Name"},
    };
    const std::string expected[] = {"Finiture/Getti", "Finiture", "Finiture", "Finiture"};
    int i = 0;
    for (const Case& c : cases) {
        holder->set_property(thread, name, variant("Getti"));
        holder->set_property(thread, any, variant());
        thread->commit_transaction();
        presenter.set_expressions("self.Anything", c.action);
        presenter.set_select_action(c.select_action);
        int refreshed = 0;
        presenter.on_committed = [&] { ++refreshed; };
        Open_combo_request r;
        r.current_item = step_at(2);
        EXPECT_TRUE(presenter.accept(r));
        Qarta_vm_commander vm;
        const variant got = kernel::binding::to_variant(vm.evaluate_ui(
            c.check, kernel::script::Value::from_object(kernel::binding::item_object(holder))));
        EXPECT_EQ(std::string(got.ToString().c_str()), expected[i++]) << c.name;
        EXPECT_EQ(refreshed, 1) << c.name;
    }
}

TEST_F(ComboPresenterTest, FontRowsAndTypedTextAreBoundAsUserInput) {
    presenter.set_expressions("self.Name", "");
    presenter.set_combo_type(Combo_box_presenter::type_font);
    presenter.set_collection("");
    const auto r = prepare();
    ASSERT_TRUE(r) << "a font combo always opens";
    Open_combo_request chosen = *r;
    EXPECT_EQ(chosen.options & Combo_box_presenter::option_row_mode, Combo_box_presenter::option_row_mode);
    // The installed faces come as the current font table with its column preset.
    ASSERT_NE(chosen.table, nullptr);
    EXPECT_EQ(chosen.table, GetCurrentFontTable());
    EXPECT_EQ(chosen.table_preset, &chosen.table->get_column_preset());
    EXPECT_EQ(chosen.table->get_table_rows_count(), static_cast<int>(system_font_names().size()));
    ReleaseCurrentFontTable();
    chosen.result_text = vq_string("Sans \" + system.Crash() + \"");
    presenter.accept(chosen);
    EXPECT_EQ(name_of(holder), "Sans \" + system.Crash() + \"");

    presenter.set_new_data_action("self.Name = \"new: \" & UserInput");
    EXPECT_TRUE(presenter.run_new_data_action("x\" & 1 & \""));
    EXPECT_EQ(name_of(holder), "new: x\" & 1 & \"");
    presenter.set_new_data_action("");
    EXPECT_FALSE(presenter.run_new_data_action("ignored"));
}

TEST_F(ComboPresenterTest, OverASelectionTheValueMustAgreeAndAChoiceReachesEveryItem) {
    qItem* other = new_activity("Other", 1);
    thread->commit_transaction();
    Fit_selection_server selection;
    ASSERT_TRUE(selection.add_item(holder));
    ASSERT_TRUE(selection.add_item(other));
    control.link(&selection, 0, 0);
    presenter.set_expressions("self.Duration", "");
    EXPECT_EQ(presenter.targets().size(), 2u);
    EXPECT_EQ(presenter.single_target(), nullptr);
    EXPECT_EQ(kernel::binding::to_variant(presenter.current_value()).ToLong(), 1);
    other->set_property(thread, duration, variant(7L));
    thread->commit_transaction();
    EXPECT_TRUE(kernel::binding::to_variant(presenter.current_value()).IsEmpty()) << "the values differ";

    presenter.set_expressions("self.Anything", "");
    Open_combo_request r;
    r.current_item = step_at(0);
    presenter.accept(r);
    for (qItem* item : {holder, other})
        EXPECT_EQ(item->get_property_item(thread, any), step_at(0));

    control.SetFlag(CFitDlgControl::flag_action_on_item, true);
    EXPECT_EQ(presenter.targets(), std::vector<qItem*>{holder});
    control.link(&server, 0, 0);
}

} // namespace
