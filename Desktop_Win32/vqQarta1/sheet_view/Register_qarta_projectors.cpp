#include "sheet_view/Register_qarta_projectors.h"

#include <mutex>

Presenter_info* Register_qarta_projectors::register_presenters(Presenter_registry& registry,
                                                               std::uint8_t flags) {
    if (!(flags & register_records))
        return nullptr;
    Projector_interface* projector = &Data_set_spreadsheet_projector_with_sensors_management::instance();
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
