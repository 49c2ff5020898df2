// Helpers shared by the file classes' sources.
#pragma once

#include "mfc/afx_file.h"

#include <string>

struct stat;

namespace mfc::detail {

// Attributes and times of a stat result, as the file classes report them; name is the path as given.
void fill_status(const struct stat& st, const std::string& nativePath, LPCTSTR name, CFileStatus& rStatus);

} // namespace mfc::detail
