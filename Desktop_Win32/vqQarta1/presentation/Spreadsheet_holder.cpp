#include "presentation/Spreadsheet_holder.h"
#include "presentation/Spreadsheet_table_interface.h"

#include "vqkernel/dataset/data_set_spreadsheet.h"

Spreadsheet_holder::~Spreadsheet_holder() = default;

Spreadsheet_table_interface* sheet_viewer(const iData_set_spreadsheet* sheet) {
    return sheet ? dynamic_cast<Spreadsheet_table_interface*>(sheet->get_viewer()) : nullptr;
}
