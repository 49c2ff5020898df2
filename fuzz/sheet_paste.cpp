// A text pasted into a sheet: split into cells (lines down the rows, tabs across the columns) and each
// cell read as a date cell reads it, in a four-digit and in a two-digit year format. The cells put back
// together are the text; a date that is taken shows as text that reads back as the same date, so a
// column never shows a year other than the one it holds.
#include "fuzz_support.h"

#include "sheet_presenter/Sheet_paste_text.h"
#include "vqcore/variant.h"
#include "vqcore/vq_date.h"

#include <algorithm>

namespace {

constexpr std::uint8_t cell_date = 10, cell_text = 1;

std::string normalised(std::string text) {
    std::erase(text, '\r');
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    // The first byte chooses the format in use and how many rows and columns the sheet offers.
    const std::uint8_t choice = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const char* format = (choice & 1) ? "dd/MM/yy" : "dd/MM/yyyy";
    vq_date::SetCurrentFormat(format, 9);
    vq_date::SetCurrentFormat(9);
    const std::size_t max_rows = 1 + ((choice >> 1) & 7) * 8, max_columns = 1 + ((choice >> 4) & 15);

    const auto rows = sheet_paste::cells_of(text, max_rows, max_columns);
    if (rows.size() > max_rows)
        fuzz::fail("more rows than the sheet offers");
    std::string joined;
    bool whole = true;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (rows[r].empty() || rows[r].size() > max_columns)
            fuzz::fail("a row with no cells or more than the sheet offers");
        whole = whole && rows[r].size() < max_columns;
        if (r > 0)
            joined += '\n';
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            const std::string& cell = rows[r][c];
            if (cell.find_first_of("\t\n\r") != std::string::npos)
                fuzz::fail("a cell holds a tab or a line break");
            if (c > 0)
                joined += '\t';
            joined += cell;

            variant value;
            if (!sheet_paste::value_for_text(cell_text, cell, value) ||
                value.ToString().str() != cell.c_str())
                fuzz::fail("a text cell did not take its text");
            if (!sheet_paste::value_for_text(cell_date, cell, value))
                continue;
            const vq_date date = value.GetDate();
            const std::string shown = date.GetFormattedDate(format).str();
            vq_date again;
            if (!again.ScanByFormat(shown.c_str(), format) || !(again == date))
                fuzz::fail("a date taken shows as a text that reads as another date");
        }
    }
    // Nothing cut by the sheet's size: the cells are the text.
    if (whole && rows.size() < max_rows && joined != normalised(text) && !normalised(text).empty())
        fuzz::fail("the cells put together are not the text pasted");
    return 0;
}
