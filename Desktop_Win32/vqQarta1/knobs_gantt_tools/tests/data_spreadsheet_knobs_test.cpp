// The knobs the extension class chooses besides the Gantt column's: the factory's choice, the default
// knob's current-row script, and the speed-profile knob's columns from the presented object's script.
#include "knobs_gantt_tools/Data_spreadsheet_knobs.h"
#include "knobs_gantt_tools/Gantt_tools.h"

#include "presentation/Data_window.h"
#include "presentation/Presentation_contract.h"
#include "presentation/Presentation_resolver.h"
#include "presentation/tests/presentation_fixture.h"
#include "sheet_view/Spreadsheet_table.h"

#include "vqcore/counted_ptr.h"
#include "vqkernel/presentation/presentation_components.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <typeinfo>

namespace {

class Data_spreadsheet_knobs_test : public Presentation_fixture {
public:
    void SetUp() override {
        Presentation_fixture::SetUp();
        register_data_spreadsheet_knobs();
    }
    void TearDown() override {
        register_default_knob_maker(nullptr);
        for (const char* name : {"Gantt", "Sample", "SpeedProfile"})
            register_knob_maker(vq_string(name), nullptr);
        Presentation_fixture::TearDown();
    }

    ipointer<Presentation_contract> contract(const char* presentation, const variant& source) {
        ipointer<Presentation_contract> c(new Presentation_contract());
        c->set_knob_parameter_text(vq_string(presentation));
        c->set_source(source);
        return c;
    }
};

TEST_F(Data_spreadsheet_knobs_test, TheExtensionClassChoosesTheKnob) {
    struct Case {
        const char* extension;
        bool (*is)(Spreadsheet_manipulator_knob*);
    } cases[] = {
        {"Gantt",
         [](Spreadsheet_manipulator_knob* k) {
             return dynamic_cast<Data_spreadsheet_gantt_knob*>(k) != nullptr;
         }},
        {"Sample",
         [](Spreadsheet_manipulator_knob* k) {
             return dynamic_cast<Data_spreadsheet_graphic_knob*>(k) != nullptr;
         }},
        {"SpeedProfile",
         [](Spreadsheet_manipulator_knob* k) {
             return dynamic_cast<Data_spreadsheet_vorel_speed_profile_knob*>(k) != nullptr;
         }},
        // Another class, or a class that differs only in length, or none: the default knob.
        {"Chart",
         [](Spreadsheet_manipulator_knob* k) {
             return typeid(*k) == typeid(Data_spreadsheet_manipulator_knob);
         }},
        {"Gantt ",
         [](Spreadsheet_manipulator_knob* k) {
             return typeid(*k) == typeid(Data_spreadsheet_manipulator_knob);
         }},
        {"",
         [](Spreadsheet_manipulator_knob* k) {
             return typeid(*k) == typeid(Data_spreadsheet_manipulator_knob);
         }},
    };
    for (const Case& c : cases) {
        auto k = contract("Activities", variant(activity->GetQAllItemCollection()));
        if (*c.extension)
            k->set_extension_class(vq_string(c.extension));
        k->set_owner(9);
        Presentation_resolver r(k.get());
        Spreadsheet_manipulator_knob* knob = r.get_knob();
        ASSERT_NE(knob, nullptr) << c.extension;
        EXPECT_TRUE(c.is(knob)) << c.extension;
        if (auto* held = dynamic_cast<Data_spreadsheet_container_knob*>(knob)) {
            EXPECT_EQ(held->owner(), 9) << c.extension << ": made with the contract's knob option";
        }
        auto* plain = dynamic_cast<Data_spreadsheet_manipulator_knob*>(knob);
        if (plain) {
            EXPECT_EQ(plain->target_item(), nullptr) << "made with its fields cleared";
            EXPECT_TRUE(plain->script().IsEmpty());
        }
    }
}

TEST_F(Data_spreadsheet_knobs_test, TheDefaultKnobRunsItsScriptForTheRowThatBecomesCurrent) {
    qItem* target = add_activity("T", "Target");
    qItem* row_item = add_activity("R7", "Row");
    Data_window_row row;
    row.flags = Data_window_row::flag_filled;
    row.item.item = row_item->get_handle();
    Data_window_row group = row;
    group.item.row_kind = Tree_data_item::row_kind_group;
    Data_window_row empty;

    Data_spreadsheet_manipulator_knob knob;
    EXPECT_EQ(knob.current_cell_changed(&row, 0, 0), 0) << "no script: nothing runs";
    knob.set_target_item(target);
    knob.set_script(vq_string("self.Name = choice.Code & \"/\" & element.Name"));
    struct Case {
        const Data_window_row* slot;
        const char* name_after;
    } cases[] = {{nullptr, "Target"}, {&empty, "Target"}, {&group, "Target"}, {&row, "R7/Row"}};
    for (const Case& c : cases) {
        EXPECT_EQ(knob.current_cell_changed(c.slot, 1, 0), 0);
        EXPECT_EQ(target->getQString("Name").str(), std::string(c.name_after));
    }
    EXPECT_TRUE(knob.last_error().empty()) << knob.last_error();
    // The same run for an item given, without a row.
    knob.run_script_for(add_activity("Q1", "Other"));
    EXPECT_EQ(target->getQString("Name").str(), "Q1/Other");

    knob.set_script(vq_string("self.NoSuchMember = 1"));
    knob.current_cell_changed(&row, 0, 0);
    EXPECT_FALSE(knob.last_error().empty()) << "a failing script is noted, the knob goes on";
}

TEST_F(Data_spreadsheet_knobs_test, AHolderWithParametersHandsTheKnobItsTargetAndRowSelectAction) {
    qItem* target = add_activity("T", "Target");
    struct Case {
        bool has_parameters;
        const char* action;
        const char* script_after;
        qItem* target_after;
    } cases[] = {
        {true, "self.Name = element.Name", "self.Name = element.Name", target},
        {true, "", "", target},
        {false, "self.Name = element.Name", "", nullptr}, // a holder without parameters hands nothing
    };
    for (const Case& c : cases) {
        auto k = contract("Activities", variant(activity->GetQAllItemCollection()));
        k->set_extension_class(vq_string("Chart")); // a class of no knob of its own: the default knob
        Presentation_resolver r(k.get());
        auto* knob = dynamic_cast<Data_spreadsheet_manipulator_knob*>(r.get_knob());
        ASSERT_NE(knob, nullptr);
        Spreadsheet_table table;
        Spreadsheet_table::Presentation_attachment a;
        a.target = target;
        a.has_parameters = c.has_parameters;
        a.row_select_action = c.action;
        table.attach_presentation(*k.get(), r, a);
        EXPECT_EQ(knob->script().str(), std::string(c.script_after)) << c.has_parameters << c.action;
        EXPECT_EQ(knob->target_item(), c.target_after) << c.has_parameters << c.action;
        EXPECT_EQ(table.get_sheet(), r.get_data_sheet()) << "the table holds the presentation's sheet";
        table.set_contract(nullptr);
    }
}

TEST_F(Data_spreadsheet_knobs_test, TheSpeedProfileKnobRunsTheSetupAndHandsBackThePresetFound) {
    using CPD = Column_preset_definition;
    qItem* presented = add_activity("S1", "Profile");
    // The object's setup fails, so the error tells whether it ran.
    activity->add_operation("SetupInitialColumns", "self.NoSuchMember");
    const std::array<std::int32_t, 4> rect{0, 0, 100, 100};

    auto k = contract("SpeedProfileTest", variant(presented));
    Data_spreadsheet_vorel_speed_profile_knob knob(nullptr);
    EXPECT_EQ(knob.build_column_preset(presented, vq_string(), rect, k.get()), nullptr);
    EXPECT_TRUE(knob.last_error().empty()) << "no parameter text: no script";
    auto none = contract("SpeedProfileTest", variant());
    EXPECT_EQ(knob.build_column_preset(nullptr, vq_string("SpeedProfileTest"), rect, none.get()), nullptr);
    EXPECT_TRUE(knob.last_error().empty()) << "no presented object: no script";

    EXPECT_EQ(knob.build_column_preset(presented, vq_string("SpeedProfileTest"), rect, k.get()), nullptr)
        << "the script left no preset";
    EXPECT_FALSE(knob.last_error().empty()) << "the setup ran with self bound";

    Presentation_header* header = Presentation_resolver(k.get()).get_presentation_header();
    ASSERT_NE(header, nullptr);
    const CPD::Key key = CPD::presentation_key();
    auto active = std::make_unique<CPD>(key);
    active->add_column(Column_definition(1, vq_string("Active"), 2000, 0));
    header->put_component(active.release());
    auto built = knob.build_column_preset(presented, vq_string("SpeedProfileTest"), rect, k.get());
    ASSERT_NE(built, nullptr) << "an active preset and no default: that one";
    EXPECT_EQ(built->get_column(0)->get_caption().str(), "Active");

    CPD by_default(key);
    by_default.add_column(Column_definition(1, vq_string("Default"), 2000, 0));
    header->save_as_default(by_default, vq_string("Kept"));
    built = knob.build_column_preset(presented, vq_string("SpeedProfileTest"), rect, k.get());
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->get_column(0)->get_caption().str(), "Default") << "a default wins";
}

// The project pages' sheets name the knobs by their presentations: each sheet gets its knob, and the
// speed profile's columns are set up by the project that owns the shown activities.
TEST_F(Data_spreadsheet_knobs_test, TheRepositorysSheetsGetTheirKnobs) {
    add_activity("A1", "Scavo");
    struct Case {
        const char* presentation;
        bool (*is)(Spreadsheet_manipulator_knob*);
    } cases[] = {
        {"Activity shapes",
         [](Spreadsheet_manipulator_knob* k) {
             return dynamic_cast<Data_spreadsheet_gantt_knob*>(k) != nullptr;
         }},
        {"Activity samples",
         [](Spreadsheet_manipulator_knob* k) {
             return dynamic_cast<Data_spreadsheet_graphic_knob*>(k) != nullptr;
         }},
        {"Speed profile",
         [](Spreadsheet_manipulator_knob* k) {
             return dynamic_cast<Data_spreadsheet_vorel_speed_profile_knob*>(k) != nullptr;
         }},
    };
    for (const Case& c : cases) {
        ipointer<Presentation_contract> k(new Presentation_contract());
        k->set_knob_parameter_text(vq_string(c.presentation));
        k->set_source_collection(activities);
        Presentation_resolver r(k.get());
        EXPECT_TRUE(c.is(r.get_knob())) << c.presentation;
        ASSERT_NE(r.get_column_preset(), nullptr) << c.presentation;
        if (auto* profile = dynamic_cast<Data_spreadsheet_vorel_speed_profile_knob*>(r.get_knob())) {
            EXPECT_TRUE(profile->last_error().empty())
                << "the project's own setup: " << profile->last_error();
        }
    }

    // The setup runs with the owner of the shown collection as self: an activity's, that fails, says so.
    qItem* owner = add_activity("A2", "Posa");
    activity->add_operation("SetupInitialColumns", "self.NoSuchMember");
    ipointer<Presentation_contract> k(new Presentation_contract());
    k->set_knob_parameter_text(vq_string("SpeedProfileTest"));
    k->set_source_collection(owner->get_collection("Descriptions"));
    // The resolver hands the knob what the sheet presents.
    k->set_extension_class(vq_string("SpeedProfile"));
    Presentation_resolver r(k.get());
    (void)r.get_column_preset();
    auto* profile = dynamic_cast<Data_spreadsheet_vorel_speed_profile_knob*>(r.get_knob());
    ASSERT_NE(profile, nullptr);
    const Data_spreadsheet_vorel_speed_profile_knob& knob = *profile;
    EXPECT_NE(knob.last_error().find("NoSuchMember"), std::string::npos) << knob.last_error();
}

} // namespace
