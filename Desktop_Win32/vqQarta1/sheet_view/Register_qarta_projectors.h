// The program's projector registration: spreadsheet presentations are presented by the data-set
// spreadsheet presenter, for both presenter kinds (a sheet in a view, a sheet in a control).
#pragma once

#include "vqkernel/presentation/presenter_registry.h"

class Register_qarta_projectors : public Register_projector_interface {
public:
    // Makes the data-set spreadsheet presenter of a contract; one instance serves every record.
    class Data_set_spreadsheet_projector : public Projector_interface {
    public:
        static Data_set_spreadsheet_projector& instance();
        void* make_presenter(qThread* thread, iData_set_spreadsheet* sheet, void* contract) override;
    };

    Presenter_info* register_presenters(Presenter_registry& registry, std::uint8_t flags) override;
};

// The start-up round: the registration is installed for the projector modules' calls and removed
// again. Later calls change nothing.
void register_qarta_projectors();
