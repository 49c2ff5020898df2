// A fixture of the Gantt knob's tests over the "Activities" presentation of a project's activities,
// collected at once: its contract, resolver and presenter, and the knob with its drawing, which a test
// makes. They are let go in the reverse order of their making.
#pragma once

#include "knob_drawing.h"
#include "knobs_gantt_tools/Data_spreadsheet_vorel_gantt_knob.h"
#include "sheet_presenter/Data_set_spreadsheet_presenter.h"

#include "presentation/Presentation_contract.h"
#include "presentation/Presentation_resolver.h"
#include "presentation/tests/presentation_fixture.h"

#include <gtest/gtest.h>

#include <memory>

class Activities_sheet_fixture : public Presentation_fixture {
public:
    void TearDown() override {
        drawing.reset();
        knob.reset();
        resolver.reset();
        contract = nullptr;
        Presentation_fixture::TearDown();
    }

protected:
    // The contract of the "Activities" presentation over `rows`, collected at once, and its resolver;
    // the sheet is not made yet.
    void resolve_activities(qCollection* rows) {
        contract = new Presentation_contract();
        contract->set_knob_parameter_text(vq_string("Activities"));
        contract->set_source_collection(rows);
        contract->set_force_synchronous(true);
        resolver = std::make_unique<Presentation_resolver>(contract.get());
    }
    // The resolver's sheet and its presenter, with 30 rows of 450 units in view, shown.
    void show_resolved_sheet() {
        ASSERT_NE(resolver->get_data_sheet(), nullptr);
        presenter = static_cast<Data_set_spreadsheet_presenter_with_sensors*>(resolver->get_presenter());
        ASSERT_NE(presenter, nullptr);
        ASSERT_NE(presenter->collector(), nullptr);
        presenter->set_layout(9000, 30 * 450);
        presenter->refresh();
    }

    ipointer<Presentation_contract> contract;
    std::unique_ptr<Presentation_resolver> resolver;
    Data_set_spreadsheet_presenter_with_sensors* presenter = nullptr;
    std::unique_ptr<Data_spreadsheet_vorel_gantt_knob> knob;
    std::unique_ptr<Knob_drawing> drawing;
};
