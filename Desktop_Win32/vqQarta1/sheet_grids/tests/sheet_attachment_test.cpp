// What a sheet takes from its presentation when it is shown: the header its settings may hide, the
// fixed kind of its contract, and the multi-select expression of its holder.
#include "sheet_view/Spreadsheet_frame.h"

#include "presentation/Presentation_contract.h"
#include "presentation/Presentation_resolver.h"
#include "presentation/tests/presentation_fixture.h"

#include "vqkernel/dataset/data_set_spreadsheet.h"
#include "vqkernel/presentation/presentation_components.h"

#include <gtest/gtest.h>

namespace {

class Sheet_attachment : public Presentation_fixture {};

// A sheet without drawings: a drawing's room above the rows would stand in for the header.
TEST_F(Sheet_attachment, SettingsThatHideTheHeaderGiveTheRowsTheTop) {
    qCollection* resources = project->get_collection("Resources");
    ASSERT_NE(resources, nullptr);
    resources->CreateNewElement(thread)->SetProperty(thread, "Name", variant("Escavatore"));
    ipointer<Presentation_contract> contract(new Presentation_contract());
    contract->set_knob_parameter_text(vq_string("Resources"));
    contract->set_source_collection(resources);
    General_spreadsheet_presentation_settings* general =
        Presentation_resolver(contract.get()).get_general_settings();
    ASSERT_NE(general, nullptr);
    Spreadsheet_frame frame;
    for (const bool hidden : {false, true, false}) {
        general->set_hide_header(hidden);
        ASSERT_TRUE(frame.open(resources, "Resources")) << frame.last_error();
        const std::int32_t depth = hidden ? 0 : Spreadsheet_table::default_header_depth;
        EXPECT_EQ(frame.table().header_depth(), depth) << hidden;
        EXPECT_EQ(frame.table().geometry().row_start(0), depth) << "the first row starts below the header";
    }
}

TEST_F(Sheet_attachment, TheMultiSelectExpressionCountsByItsValue) {
    add_activity("A1", "Scavo");
    qItem* target = activities->get_owner();
    struct Case {
        const char* expression;
        bool multi;
    };
    const Case cases[] = {
        {"1", true},   {"0", false},     {"true", true}, {"\"12abc\"", true}, {"\"abc\"", false},
        {"2.5", true}, {"Target", true}, {"", false},    {"1 +", false}, // fails to read
    };
    for (const Case& c : cases)
        EXPECT_EQ(Spreadsheet_table::evaluate_multi_select(c.expression, target), c.multi) << c.expression;
}

} // namespace
