// Folder listings for the pages that offer projects, templates and archives to open.
#pragma once

#include "vqcore/dynamic_array.h"
#include "vqcore/vq_string.h"

#include <cstdint>

// One file: its name and folder first (the pages rely on that order), then what the listing read.
struct CVQFileEntryInfo {
    vq_string name;
    // Ends with a separator.
    vq_string folder;
    std::int64_t size = 0;
    // Seconds since 1970 (UTC) of the last change.
    std::int64_t modified = 0;
};

// Appends an entry for each regular file of the folder whose name matches the mask ('*' and '?',
// letter case ignored, "*.*" and an empty mask take every file), in name order ignoring case.
// Answers how many entries were added; a folder that cannot be read adds none. nFlags is reserved.
int VQFilesList(const char* pszMask, const char* pszFolder, dynamic_array<CVQFileEntryInfo>& entries,
                int nFlags);

// The file name of a full path (after its last '/' or '\').
vq_string VQNameFromFullName(const char* pszFullName);
// The folder of a full path, up to and including its last separator; empty when there is none.
vq_string VQPatchFromFullName(const char* pszFullName);

// Whether the name matches the mask as VQFilesList matches it.
bool VQMatchesMask(const char* pszName, const char* pszMask);
