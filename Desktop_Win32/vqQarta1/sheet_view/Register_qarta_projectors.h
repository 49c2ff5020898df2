// The program's projector registration: spreadsheet presentations are presented by the data-set
// spreadsheet presenter, for both presenter kinds (a sheet in a view, a sheet in a control).
#pragma once

#include "sheet_presenter/Data_set_spreadsheet_presenter.h"

#include "vqkernel/presentation/presenter_registry.h"

class Register_qarta_projectors : public Register_projector_interface {
public:
    // Makes the data-set spreadsheet presenter of a contract; one instance serves every record.
    using Data_set_spreadsheet_projector = Data_set_spreadsheet_projector_with_sensors_management;

    Presenter_info* register_presenters(Presenter_registry& registry, std::uint8_t flags) override;
};

// The start-up round: the registration is installed for the projector modules' calls and removed
// again. Later calls change nothing.
void register_qarta_projectors();
