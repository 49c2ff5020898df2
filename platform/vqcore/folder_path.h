// A folder's path as the program hands it on: with its closing separator.
#pragma once

#include "vqcore/vq_string.h"

#include <string>

// The folder with a closing separator: '/' is added unless it already ends with '/' or '\'. An empty
// path stays empty (it names no folder).
inline std::string with_separator(std::string folder) {
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
        folder += '/';
    return folder;
}
inline vq_string with_separator(const vq_string& folder) {
    const std::string_view v = folder.view();
    return v.empty() || v.back() == '/' || v.back() == '\\' ? folder : folder + "/";
}
