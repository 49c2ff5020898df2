#include "controls/font_table.h"

#include "controls/CFontManager.h"

#include "vqkernel/dataset/table_spreadsheet.h"

namespace {

// Never destroyed by the exit handlers: the kernel a table lives in may be gone by then, so a table
// still held at exit is left to the process's end (ReleaseCurrentFontTable lets it go earlier).
ipointer<iTable_spreadsheet>& current_font_table() {
    static auto* table = new ipointer<iTable_spreadsheet>();
    return *table;
}

} // namespace

void FillFontTable(iTable_spreadsheet& table, const std::vector<std::string>& names) {
    for (const std::string& face : names) {
        const int row = table.get_table_rows_count();
        if (table.insert_row(row) == nullptr)
            continue;
        if (iData_row* data = table.get_row(row))
            data->set_property(0, variant(face.c_str()));
    }
}

void FillFontTable(iTable_spreadsheet& table) {
    FillFontTable(table, system_font_names());
}

ipointer<iTable_spreadsheet> BuildFontTable() {
    ipointer<iTable_spreadsheet> table(new iTable_spreadsheet());
    table->add_column("pt_col_preset", vq_string("Font"), 3000, 1);
    FillFontTable(*table.get());
    // The previous table goes once its other holders let it go.
    current_font_table() = table;
    return table;
}

iTable_spreadsheet* GetCurrentFontTable() {
    return current_font_table().get();
}

void ReleaseCurrentFontTable() {
    current_font_table().reset();
}
