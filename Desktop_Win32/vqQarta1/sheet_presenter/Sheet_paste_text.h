// What a sheet takes from a pasted or typed text: the cells of a pasted text (lines down the rows,
// tabs across the columns) and the value a cell of a kind takes from its text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class variant;

namespace sheet_paste {

// The cells of a pasted text, row by row: carriage returns are dropped and line breaks at the end
// make no empty rows. No more than `max_rows` rows of `max_columns` cells are taken.
std::vector<std::vector<std::string>> cells_of(std::string text, std::size_t max_rows,
                                               std::size_t max_columns);

// The value a cell of that kind (a sheet cell type) takes from a text: a date cell reads it in the
// date format in use and refuses what does not read; other cells take the text as it stands. False
// when the cell takes nothing.
bool value_for_text(std::uint8_t cell_type, const std::string& text, variant& out);

} // namespace sheet_paste
