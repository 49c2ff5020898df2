// The data-set presenter as the resolver makes it for a contract over twenty numbered activities of
// the default repository, refreshed synchronously: the set-up the presenter's contract and life tests
// share.
#pragma once

#include "presentation/tests/presentation_fixture.h"

#include "sheet_presenter/Data_set_spreadsheet_presenter.h"

#include "presentation/Presentation_resolver.h"

#include <gtest/gtest.h>

#include <memory>

class Presenter_over_activities : public Presentation_fixture {
protected:
    // Makes the contract, its resolver and the presenter; a fatal failure when there is no sheet.
    void resolve_presenter() {
        install_data_set_spreadsheet_presenter_factory();
        add_numbered_activities(20);
        contract = contract_over_activities();
        contract->set_force_synchronous(true);
        resolver = std::make_unique<Presentation_resolver>(contract.get());
        ASSERT_NE(resolver->get_data_sheet(), nullptr);
        presenter = static_cast<Data_set_spreadsheet_presenter_with_sensors*>(resolver->get_presenter());
    }
    void release_presenter() {
        resolver.reset();
        contract = nullptr;
    }

    ipointer<Presentation_contract> contract;
    std::unique_ptr<Presentation_resolver> resolver;
    Data_set_spreadsheet_presenter_with_sensors* presenter = nullptr;
};
