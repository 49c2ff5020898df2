// What the sheet machinery tells a presentation's knob, in the order it tells it (the contract's owner
// word, the contract the table takes up, the host's target item and data), and what a knob that
// overrides nothing leaves to the sheet.
#include "knobs_gantt_tools/Data_spreadsheet_vorel_gantt_knob.h"
#include "presentation/Presentation_contract.h"
#include "presentation/Presentation_resolver.h"
#include "presentation/Spreadsheet_manipulator_knob.h"
#include "presentation/tests/presentation_fixture.h"
#include "sheet_view/Spreadsheet_table.h"

#include "vqcore/counted_ptr.h"
#include "vqcore/update_request.h"
#include "vqkernel/presentation/Presentation_library.h"
#include "vqkernel/presentation/presentation_components.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

// Notes every call it hears of, by name.
class Recording_knob : public Spreadsheet_manipulator_knob {
public:
    void set_owner(std::int32_t owner) override { calls.push_back("owner " + std::to_string(owner)); }
    void attach_contract(Presentation_contract*) override { calls.emplace_back("contract"); }
    void set_target_item(qItem* item) override { calls.emplace_back(item ? "target" : "no target"); }
    void set_host_data(void* data) override {
        calls.emplace_back(data == expected_host ? "host data" : "other data");
    }
    std::int32_t handle_sensor_value(Presentation_contract* contract, const variant& value) override {
        calls.push_back("sensor " + std::string(value.ToString().c_str()));
        return contract && takes_sensor ? 1 : 0;
    }
    std::int32_t update_content(std::uint32_t code, Update_content_commands*, User_assistance_interface*,
                                std::int32_t) override {
        calls.push_back("update " + std::to_string(code));
        return 0;
    }
    std::vector<std::string> calls;
    void* expected_host = nullptr;
    bool takes_sensor = false;
};

class Manipulator_knob_test : public Presentation_fixture {};

TEST_F(Manipulator_knob_test, TheContractAndTheTableTellTheKnobInOrder) {
    qItem* target = add_activity("T", "Target");
    ipointer<Presentation_contract> k(new Presentation_contract());
    k->set_knob_parameter_text(vq_string("Activities"));
    k->set_source(variant(activity->GetQAllItemCollection()));
    ipointer<Recording_knob> knob(new Recording_knob());
    k->set_knob(knob.get());
    // Each time the owner word is set, the knob hears it; the contract keeps the same word.
    k->set_owner(7);
    k->set_owner(0);
    EXPECT_EQ(k->get_owner(), 0);

    Presentation_resolver r(k.get());
    ASSERT_EQ(r.get_knob(), knob.get()) << "an attached knob is the presentation's";
    int host = 0;
    knob->expected_host = &host;
    Spreadsheet_table table;
    Spreadsheet_table::Presentation_attachment a;
    a.target = target;
    a.has_parameters = true;
    a.host_data = &host;
    // The table puts the knob into the presentation's sheet and attaches the contract to it.
    table.attach_presentation(*k.get(), r, a);
    const std::vector<std::string> expected{"owner 7", "owner 0", "contract", "target", "host data"};
    EXPECT_EQ(knob->calls, expected);
    table.set_contract(nullptr);
}

TEST_F(Manipulator_knob_test, AKnobThatOverridesNothingLeavesTheSheetItsOwnWays) {
    ipointer<Presentation_contract> k(new Presentation_contract());
    k->set_knob_parameter_text(vq_string("Activities"));
    k->set_source(variant(activity->GetQAllItemCollection()));
    ipointer<Spreadsheet_manipulator_knob> knob(new Spreadsheet_manipulator_knob());
    k->set_knob(knob.get());
    Presentation_resolver r(k.get());
    iData_set_spreadsheet* sheet = r.get_data_sheet();
    ASSERT_NE(sheet, nullptr) << "no sheet of the knob's own: the resolver makes a plain one";
    EXPECT_EQ(sheet->get_columns_count(), 60);
    const tIndex_position none;
    EXPECT_EQ(knob->row_added_on_top(none, 0, 100), 450);
    EXPECT_EQ(knob->row_added_at_bottom(none, 0, 100), 450);
    EXPECT_EQ(knob->row_inserted(none, 0, nullptr, 0, 100), 450);
    EXPECT_EQ(knob->row_refilled(none, 0, 0), 450);
    EXPECT_EQ(knob->handle_sensor_value(k.get(), variant(1L)), 0);
    EXPECT_EQ(knob->update_content(0x1001, nullptr, nullptr, 0), 0);
    EXPECT_EQ(knob->prepare_presentation(5, nullptr, vq_string("x")), 0);
    EXPECT_TRUE(knob->get_text().IsEmpty());
    EXPECT_EQ(knob->build_column_preset(nullptr, vq_string("Activities"), {0, 0, 1, 1}, k.get()), nullptr);
}

TEST_F(Manipulator_knob_test, TheGanttKnobsColumnsAreThoseTheDataObjectSetsUp) {
    using CPD = Column_preset_definition;
    qItem* presented = add_activity("G1", "Gantt");
    // The data object is the activity itself; its setup fails, so the error tells whether it ran.
    activity->add_operation("SetupInitialColumns", "self.NoSuchMember");
    const std::array<std::int32_t, 4> rect{0, 0, 100, 100};
    ipointer<Presentation_contract> k(new Presentation_contract());
    k->set_knob_parameter_text(vq_string("GanttColumnsTest"));
    k->set_source(variant(presented));
    struct Case {
        const char* parameter;
        const char* data_object_script;
        bool ran;
    } cases[] = {
        {"", "self", false},                // no parameter text: no script at all
        {"GanttColumnsTest", "0", false},   // the data object script gives no item
        {"GanttColumnsTest", "self", true}, // the setup runs on the data object
    };
    for (const Case& c : cases) {
        Data_spreadsheet_vorel_gantt_knob knob(nullptr, vq_string("GanttColumnsTest"),
                                               vq_string(c.data_object_script));
        EXPECT_EQ(knob.build_column_preset(presented, vq_string(c.parameter), rect, k.get()), nullptr)
            << c.parameter << " " << c.data_object_script << ": no preset yet";
        EXPECT_EQ(knob.last_error().find("NoSuchMember") != std::string::npos, c.ran) << knob.last_error();
    }
    // The header's active preset is the one handed back.
    Presentation_header* header = Presentation_resolver(k.get()).get_presentation_header();
    ASSERT_NE(header, nullptr);
    auto active = std::make_unique<CPD>(CPD::presentation_key());
    active->add_column(Column_definition(1, vq_string("Attiva"), 2000, 0));
    header->put_component(active.release());
    Data_spreadsheet_vorel_gantt_knob knob(nullptr, vq_string("GanttColumnsTest"), vq_string("self"));
    auto built = knob.build_column_preset(presented, vq_string("GanttColumnsTest"), rect, k.get());
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->get_column(0)->get_caption().str(), "Attiva");
    EXPECT_EQ(knob.build_column_preset(nullptr, vq_string("GanttColumnsTest"), rect, k.get()), nullptr)
        << "nothing presented";
}

} // namespace
