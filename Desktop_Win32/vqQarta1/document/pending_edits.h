// Before the document saves, closes or refreshes its interface, every in-place editor that still holds
// typed text hands it over, in a fixed order, so the kernel sees the user's last input. The editors'
// subsystems register their commit step here.
#pragma once

#include <functional>

enum class Edit_flush_stage {
    active_grid_edit,      // the one active in-place edit window of grid text items
    grid_text_objects,     // grid text objects commit their edited data
    spreadsheet_cell_edit, // the spreadsheet grid that is editing commits its cell editor
    text_editor,           // a text editor with uncommitted input commits it
    window_spreadsheet,    // the window spreadsheet interface's flush, handed the flag
};

// Installs (or, with an empty function, removes) the commit step of a stage.
void set_edit_flusher(Edit_flush_stage stage, std::function<void(int flag)> flusher);

// Commits all pending in-place edits, stage by stage; answers the flag.
int flush_all_edited_data(int flag);
