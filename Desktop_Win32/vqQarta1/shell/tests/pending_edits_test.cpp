#include "document/pending_edits.h"

#include <gtest/gtest.h>

#include <string>

TEST(PendingEdits, StagesCommitInTheirFixedOrderAndTheFlagComesBack) {
    EXPECT_EQ(flush_all_edited_data(7), 7); // nothing registered: nothing changes
    std::string order;
    // Registered out of order on purpose.
    set_edit_flusher(Edit_flush_stage::window_spreadsheet,
                     [&](int flag) { order += "5:" + std::to_string(flag); });
    set_edit_flusher(Edit_flush_stage::text_editor, [&](int) { order += "4"; });
    set_edit_flusher(Edit_flush_stage::active_grid_edit, [&](int) { order += "1"; });
    set_edit_flusher(Edit_flush_stage::spreadsheet_cell_edit, [&](int) { order += "3"; });
    set_edit_flusher(Edit_flush_stage::grid_text_objects, [&](int) { order += "2"; });
    EXPECT_EQ(flush_all_edited_data(1), 1);
    EXPECT_EQ(order, "12345:1");
    for (auto s : {Edit_flush_stage::active_grid_edit, Edit_flush_stage::grid_text_objects,
                   Edit_flush_stage::spreadsheet_cell_edit, Edit_flush_stage::text_editor,
                   Edit_flush_stage::window_spreadsheet})
        set_edit_flusher(s, {});
    order.clear();
    flush_all_edited_data(0);
    EXPECT_TRUE(order.empty());
}
