// What the Gantt knob does for its presentation: it has the presented item's Gantt data object set up
// the columns of a presentation that has none, and it finds or makes the collector instructions of its
// source, keeping those it made or brought up to date as the presentation's default for the source.
#include "knobs_gantt_tools/Data_spreadsheet_vorel_gantt_knob.h"
#include "presentation/Presentation_contract.h"
#include "presentation/Presentation_resolver.h"
#include "presentation/tests/presentation_fixture.h"

#include "vqcore/counted_ptr.h"
#include "vqkernel/dataset/collector.h"
#include "vqkernel/presentation/Component_array.h"
#include "vqkernel/presentation/Presentation_library.h"
#include "vqkernel/presentation/collector_instructions.h"
#include "vqkernel/presentation/presentation_components.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace knob_presentation_test {

using ACI = Auto_collector_instructions;
using CPD = Column_preset_definition;

class Gantt_knob_presentation : public Presentation_fixture {
protected:
    // The header of a presentation of that name, made in the library through a contract.
    Presentation_header* presentation(const char* name) {
        contract = new Presentation_contract();
        contract->set_knob_parameter_text(vq_string(name));
        return Presentation_resolver(contract.get()).get_presentation_header();
    }
    static Source_descriptor activities_source(std::uint32_t type) {
        Source_descriptor d;
        d.type_id = type;
        return d;
    }
    // The default the presentation keeps for the source (null: none).
    static ACI* kept_default(Presentation_header& header, std::uint16_t kind, const Source_descriptor& d) {
        ACI* found = nullptr;
        return Component_array<ACI>(header.get_base_content_array()).find_default(kind, d, &found) >= 0
                   ? found
                   : nullptr;
    }

    ipointer<Presentation_contract> contract;
};

TEST_F(Gantt_knob_presentation, APresentationWithoutColumnsHasTheDataObjectSetThemUp) {
    qItem* presented = add_activity("G1", "Gantt");
    // The activity is its own data object; its setup fails, so the error tells whether it ran.
    activity->add_operation("SetupInitialColumns", "self.NoSuchMember");
    Presentation_header* header = presentation("GanttPrepareTest");
    ASSERT_NE(header, nullptr);
    struct Case {
        const char* what;
        const char* presentation;
        const char* data_object_script;
        bool presented, ran;
    } const cases[] = {
        {"nothing presented", "GanttPrepareTest", "self", false, false},
        {"the data object script gives no item", "GanttPrepareTest", "0", true, false},
        {"no such presentation", "GanttNoSuchPresentation", "self", true, false},
        {"a presentation without columns", "GanttPrepareTest", "self", true, true},
    };
    for (const Case& c : cases) {
        Data_spreadsheet_vorel_gantt_knob knob(nullptr, vq_string(c.presentation),
                                               vq_string(c.data_object_script));
        EXPECT_EQ(knob.prepare_presentation(0, c.presented ? presented : nullptr, vq_string(c.presentation)),
                  0)
            << c.what;
        EXPECT_EQ(knob.last_error().find("NoSuchMember") != std::string::npos, c.ran) << c.what;
    }
    // Once it has columns, nothing runs.
    auto active = std::make_unique<CPD>(CPD::presentation_key());
    active->add_column(Column_definition(1, vq_string("Attiva"), 2000, 0));
    header->put_component(active.release());
    Data_spreadsheet_vorel_gantt_knob knob(nullptr, vq_string("GanttPrepareTest"), vq_string("self"));
    knob.prepare_presentation(0, presented, vq_string("GanttPrepareTest"));
    EXPECT_TRUE(knob.last_error().empty()) << knob.last_error();
}

TEST_F(Gantt_knob_presentation, CollectorInstructionsAreFoundOrMadeAndKeptAsTheSourcesDefault) {
    const std::uint16_t kind = source_kind_unowned_collection;
    const Source_descriptor source = activities_source(activity->get_type_code());
    const std::string auto_name = "AUTO " + std::to_string(source.type_id) + " 0";
    Data_spreadsheet_vorel_gantt_knob none(nullptr, vq_string("GanttNoSuchPresentation"), vq_string());
    EXPECT_EQ(none.build_collector_instructions(variant(), kind, &source, 0), nullptr) << "no presentation";

    Presentation_header* header = presentation("GanttCollectorTest");
    ASSERT_NE(header, nullptr);
    Data_spreadsheet_vorel_gantt_knob knob(nullptr, vq_string("GanttCollectorTest"), vq_string());
    const Source_descriptor unknown = activities_source(0x7FFF0001);
    EXPECT_EQ(knob.build_collector_instructions(variant(), kind, &unknown, 0), nullptr)
        << "a source of no known type, nothing kept";

    // Nothing kept: new instructions for the source's type, kept as its default.
    std::unique_ptr<ACI> made = knob.build_collector_instructions(variant(), kind, &source, 0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->type_id, kind);
    EXPECT_TRUE(made->get_group_levels().empty());
    ACI* kept = kept_default(*header, kind, source);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->get_preset_name().str(), auto_name);

    // A default of the presentation's own, still to be brought to the stored form: it is used, brought
    // up and kept again under the source's name.
    ACI grouped(kind);
    grouped.set_source_descriptor(source);
    grouped.set_code_number(1);
    grouped.group_levels().push_back({"self.Duration mod 2", Collector_sort_direction::ascending, ""});
    header->save_as_default(grouped, vq_string("Raggruppate"));
    std::unique_ptr<ACI> found = knob.build_collector_instructions(variant(), kind, &source, 0);
    ASSERT_NE(found, nullptr);
    ASSERT_EQ(found->get_group_levels().size(), 1u) << "the kept default, not new ones";
    EXPECT_TRUE(found->is_used_as_stored());
    kept = kept_default(*header, kind, source);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->get_preset_name().str(), auto_name);
    EXPECT_EQ(kept->get_group_levels().size(), 1u);

    // Instructions used as stored are handed back as they are, and nothing more is kept.
    std::unique_ptr<ACI> again = knob.build_collector_instructions(variant(), kind, &source, 0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->get_group_levels().size(), 1u);
    EXPECT_EQ(kept_default(*header, kind, source), kept);
}

} // namespace knob_presentation_test
