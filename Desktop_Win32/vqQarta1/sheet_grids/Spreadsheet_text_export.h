// A presentation written out as tab-separated text: a header line of column captions, then a line per
// row of the collected data in tree order, each cell as the sheet shows it. A cell whose text holds a
// tab, a line break or a double quote is quoted, its quotes doubled, so spreadsheet programs read the
// text back column for column.
#pragma once

#include "vqcore/vq_string.h"

#include <string>

class Presentation_contract;

class Spreadsheet_text_export {
public:
    // The contract stays the caller's.
    explicit Spreadsheet_text_export(Presentation_contract* contract) noexcept : m_pContract(contract) {}
    Presentation_contract* get_contract() const noexcept { return m_pContract; }

private:
    Presentation_contract* m_pContract;
};

// False, with the text empty, without a contract or without collected data.
bool export_presentation_to_text(const Spreadsheet_text_export& exporter, vq_string& out);
// The text written beside the file and renamed over it, so a failed export leaves the old file whole.
// False with the reason in error.
bool export_presentation_to_file(const Spreadsheet_text_export& exporter, const std::string& path,
                                 std::string& error);
