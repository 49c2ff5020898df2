// The script editor inside a host (a cell of a spreadsheet, a form's text field): every edit runs
// through one hook that measures what it did and tells the host, so the host can resize or scroll.
#pragma once

#include "script_ide/CBasicEditor.h"

#include <functional>

class Reporting_editor : public CBasicEditor {
public:
    void delete_forward(CDC* dc, int count, int modifiers) override;
    void delete_backward(CDC* dc, int modifiers) override;
    void insert_line_break(CDC* dc, int modifiers) override;
    void insert_tab(CDC* dc, int modifiers) override;
    void paste(CDC* dc) override;
    void cut(CDC* dc) override;
    void undo(CDC* dc) override;
    void redo(CDC* dc) override;
    // Completion while typing, with the reports of an edit.
    virtual void browse_symbol_reported(CDC* dc);

protected:
    // Which edge of the view follows the edit once the host has resized it.
    enum class Scroll { none, first_line, last_line, first_line_if_grew };
    // Runs an edit and reports a changed line count, then the scroll named.
    virtual void edit_reported(CDC* dc, Scroll scroll, const std::function<void()>& op) = 0;
    // What the reports measure: the caret's point in the viewer with its margins.
    POINT caret_point(CDC* dc) const;
};
