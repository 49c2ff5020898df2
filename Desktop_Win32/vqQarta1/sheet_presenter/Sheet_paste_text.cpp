#include "sheet_presenter/Sheet_paste_text.h"

#include "vqcore/variant.h"
#include "vqcore/vq_date.h"

namespace sheet_paste {

namespace {

// Spreadsheet_painter's cell type of dates.
constexpr std::uint8_t cell_date = 10;

} // namespace

std::vector<std::vector<std::string>> cells_of(std::string text, std::size_t max_rows,
                                               std::size_t max_columns) {
    std::erase(text, '\r');
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    std::vector<std::vector<std::string>> rows;
    if (text.empty() || max_rows == 0 || max_columns == 0)
        return rows;
    std::string::size_type at = 0;
    while (rows.size() < max_rows) {
        const auto end = text.find('\n', at);
        const std::string::size_type line_end = end == std::string::npos ? text.size() : end;
        std::vector<std::string>& row = rows.emplace_back();
        for (std::string::size_type from = at; row.size() < max_columns;) {
            const auto tab = text.find('\t', from);
            const std::string::size_type to = tab == std::string::npos || tab > line_end ? line_end : tab;
            row.push_back(text.substr(from, to - from));
            if (to == line_end)
                break;
            from = to + 1;
        }
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return rows;
}

bool value_for_text(std::uint8_t cell_type, const std::string& text, variant& out) {
    if (cell_type != cell_date) {
        // An emptied cell hands over an empty text, never a null value.
        out = variant(text.c_str());
        return true;
    }
    vq_date date;
    if (text.empty() || !date.ScanByFormat(text.c_str()))
        return false;
    // A date the column cannot show (a year in full where the column shows two digits, outside the
    // century two digits read as) is refused rather than shown as another year.
    vq_date shown;
    if (!shown.ScanByFormat(date.GetFormattedDate().c_str()) || !(shown == date))
        return false;
    out = variant(date);
    return true;
}

} // namespace sheet_paste
