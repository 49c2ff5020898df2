#include "controls/font_table.h"

#include "controls/CFontManager.h"

#include "sheet_presenter/Data_set_spreadsheet_presenter.h"

#include "vqkernel/dataset/table_spreadsheet.h"

namespace {

// Never destroyed by the exit handlers: the kernel a table lives in may be gone by then, so a table
// still held at exit is left to the process's end (ReleaseCurrentFontTable lets it go earlier).
ipointer<iTable_spreadsheet>& current_font_table() {
    static auto* table = new ipointer<iTable_spreadsheet>();
    return *table;
}

// The one column of a font table, in the order its preset gives.
void add_font_column(iTable_spreadsheet& table) {
    table.add_column("pt_col_preset", vq_string("Font"), 3000, 1, 0, -1);
    table.get_column_preset().reorder_columns(0, 0);
}

// The list a FONT cell of a sheet opens: the same column and faces as a font table.
void build_font_list(iTable_spreadsheet& table) {
    add_font_column(table);
    FillFontTable(table);
}

// Sheets' FONT cells offer the installed faces from the start of the program.
const bool font_list_installed = [] {
    set_font_list_builder(&build_font_list);
    return true;
}();

} // namespace

bool IsFontListInstalled() {
    return font_list_installed;
}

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
    add_font_column(*table.get());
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

void empty_cleanup_2(void*) {}
