// What idle processing works with beside the application: the about-box flag and the file moves of a
// reload.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// True while the about box is open: deferred commits and automatic saves wait.
extern bool about_box_open;

// Lets the kernel's system object reload the views on screen: every visible view of every open
// project updates itself.
void install_views_reloader();

namespace shell::detail {
// Replaces the document file by the overwrite file, keeping the old one under the backup name when
// asked; when the replacement fails, the old file is put back. Answers whether the file was replaced.
bool replace_document_file(const std::string& path, const std::string& overwrite, bool keep_backup,
                           std::string* backup_out = nullptr);
// The name a replaced document file is kept under: the path without its extension, a number and ".qvb",
// the first that is free.
std::string make_backup_path(const std::string& path);
} // namespace shell::detail
