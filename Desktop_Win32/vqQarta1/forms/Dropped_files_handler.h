// Files dropped on a sheet run the form's drop handler once per file, as `<handler>(choice, <path>)`:
// the row under the drop point is bound to "choice" and the file's path to a variable of its own, so a
// file name that looks like script is never read as script.
#pragma once

#include "win32/win32_types.h"

#include <string>
#include <vector>

class qItem;

class Dropped_files_handler {
public:
    // The variable that holds the path while the handler runs.
    static constexpr const char* path_variable = "DroppedFilePath";
    // Longer paths are skipped.
    static constexpr std::size_t max_path = 255;

    struct Result {
        int ran = 0;       // handler runs that finished
        int skipped = 0;   // paths too long
        int failed = 0;    // runs that raised a script error
        std::string error; // the last script error, or why nothing ran
    };

    // `handler` is the form's drop handler: the name of a function or operation (dots allowed). The
    // target item is the script's self; `row_item` (may be null) is bound to "choice" for every file.
    static Result run(const std::string& handler, const std::vector<std::string>& paths, qItem* row_item,
                      qItem* target_item);

    // Reads the files of a WM_DROPFILES drop and the drop point (client coordinates of the window that
    // received it), then finishes the drop: the handle is spent afterwards. A spent or unknown handle
    // gives no files.
    static std::vector<std::string> take_paths(HDROP drop, POINT& at);

    // Whether the handler text is a plain name that the call can be built around.
    static bool is_handler_name(const std::string& handler);
};
