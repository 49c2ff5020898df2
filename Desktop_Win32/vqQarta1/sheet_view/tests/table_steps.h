// Steps of a sheet test run from the message loop while the table's edit may run: the edit of the table
// is what runs between them.
#pragma once

#include "sheet_view/Spreadsheet_table.h"

#include "win32/tests/posted_steps.h"

#include <functional>
#include <utility>
#include <vector>

namespace sheet_test {

// Runs the test's steps from the message loop, in order. A step that starts an edit of the table that
// `table` gives (null while there is none) ends with the call that starts it: the next step runs while
// the edit runs. An edit still running after the last step is cancelled and fails the test.
inline void in_table_steps(const std::function<Spreadsheet_table*()>& table,
                           std::vector<std::function<void()>> steps) {
    win32_test::Posted_steps posted(
        [table]() -> const void* {
            Spreadsheet_table* shown = table();
            return shown && shown->is_editing() ? &shown->editor() : nullptr;
        },
        [table] { table()->editor().cancel(); });
    posted.run(std::move(steps));
}

} // namespace sheet_test
