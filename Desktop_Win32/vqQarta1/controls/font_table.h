// The table of installed font faces that font choosers show: one column "Font", one row per face, in
// the program's collation order. The faces are listed once per run; each request makes a new table.
#pragma once

#include "vqcore/counted_ptr.h"

#include <string>
#include <vector>

class iTable_spreadsheet;

// A new table over the screen's font faces; it is also kept as the current font table.
ipointer<iTable_spreadsheet> BuildFontTable();
// The table the last BuildFontTable made (null before the first).
iTable_spreadsheet* GetCurrentFontTable();
// Lets the current table go (before the kernel shuts down).
void ReleaseCurrentFontTable();
// Whether sheets' FONT cells were given the font list (at the program's start).
bool IsFontListInstalled();
// Appends one row per face (property 0 the face name).
void FillFontTable(iTable_spreadsheet& table);
void FillFontTable(iTable_spreadsheet& table, const std::vector<std::string>& names);

// The clean-up routine for data that holds nothing to release: does nothing with the pointer.
void empty_cleanup_2(void* pointer);
