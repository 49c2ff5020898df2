// File-name helpers of the utility library.
#pragma once

#include "vqcore/vq_string.h"

class xfile {
public:
    // The running program's folder, ending with a path separator.
    static vq_string GetExeDirectory();
    // The backup name of a file given without its extension: copy 1 (or below) is base + extension,
    // a later copy n is base + "_" + n + extension. A missing dot in front of the extension is added.
    static vq_string MakeBackupPath(const char* pszBase, int nCopy, const char* pszExtension);
    // An absolute, normalised path. A relative text is resolved against the current folder when bit 0
    // of nFlags is set, else against the program's folder. Backslashes count as separators. An empty
    // text stays empty (a path that is not set).
    static vq_string MakeAbsolutePath(const char* pszPath, int nFlags);

    // The path of the formatting file (empty until the program sets it).
    static vq_string m_sFormatingFile;
};
