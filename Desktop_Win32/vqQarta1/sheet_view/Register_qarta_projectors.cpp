#include "sheet_view/Register_qarta_projectors.h"

#include "sheet_presenter/Data_set_spreadsheet_presenter.h"

#include <mutex>

using Data_set_spreadsheet_projector = Register_qarta_projectors::Data_set_spreadsheet_projector;

Data_set_spreadsheet_projector& Data_set_spreadsheet_projector::instance() {
    static Data_set_spreadsheet_projector projector;
    return projector;
}

void* Data_set_spreadsheet_projector::make_presenter(qThread* thread, iData_set_spreadsheet* sheet,
                                                     void* contract) {
    return create_data_set_spreadsheet_presenter(thread, sheet,
                                                 static_cast<Presentation_contract*>(contract));
}

Presenter_info* Register_qarta_projectors::register_presenters(Presenter_registry& registry,
                                                               std::uint8_t flags) {
    if (!(flags & register_records))
        return nullptr;
    Projector_interface* projector = &Data_set_spreadsheet_projector::instance();
    registry.append().config(&itspreadsheet, presenter_kind_sheet, projector);
    Presenter_info& last = registry.append();
    last = Presenter_info{&itspreadsheet, presenter_kind_sheet_control, projector};
    return &last;
}

void register_qarta_projectors() {
    static std::once_flag once;
    std::call_once(once, [] {
        Register_qarta_projectors registration;
        register_projectors();
    });
}
