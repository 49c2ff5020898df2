// The script editor built into something else (a form's text field, a cell's in-place editor): it edits
// as the script editor does and tells its host, through the observer, when the caret tries to leave the
// text, when the number of lines changes and when the view scrolls. It can start an edit at a chosen
// place and go back to the text the edit started from.
#pragma once

#include "script_ide/Reporting_editor.h"

class Embedded_ascii_editor : public Reporting_editor {
public:
    // Where start_editing puts the caret.
    enum : int { start_at_beginning = 0, start_at_end = 1, start_at_point = 2, start_at_char = 3 };

    Embedded_ascii_editor() = default;

    void set_start_mode(int mode) {
        m_nStartMode = mode;
        m_bWriteBack = true;
    }
    void set_start_mode_only(int mode) { m_nStartMode = mode; }
    int get_start_mode() const { return m_nStartMode; }
    void set_write_back(bool on) { m_bWriteBack = on; }
    bool get_write_back() const { return m_bWriteBack; }
    void set_initial_text(const vq_string& text) { m_strInitialText = text; }
    const vq_string& get_initial_text() const { return m_strInitialText; }
    int get_cell_width() const { return m_nCellWidth; }

    // The cell the viewer's frame covers (device pixels); the previous frame is kept for the host.
    void set_cell_rect(const RECT& rc);
    void shift_cell_rect_x(int dx);
    void shift_cell_rect_y(int dy);
    bool is_cell_rect_changed() const;

    // Loads the text and, with an observer, places caret and selection by the start mode: the point
    // (x, y) for mode 2, the character position (line breaks counted as two) for mode 3; -1 for none.
    void start_editing(const vq_string& text, bool select, int x, int y, int position);
    // Back to the initial text, not modified; the pending-input register is cleared only when it names
    // this editor, so another editor's input is not lost.
    void revert_to_initial();
    void load_as_modified(const vq_string& text);

    // Reporting operations.
    void caret_up(CDC* dc, int count, int modifiers) override;
    void caret_down(CDC* dc, int count, int modifiers) override;
    void caret_right(CDC* dc, int count, int modifiers) override;
    void caret_left(CDC* dc, int count, int modifiers) override;
    void caret_home(CDC* dc, int modifiers) override;
    void caret_end(CDC* dc, int modifiers) override;
    void select_all(CDC* dc) override;
    // Embedded editors have no token list, and the host's timer blinks the caret.
    void show_token_list(CDC*) override {}
    void on_timer(CDC*, UINT_PTR) override {}
    void on_char(CDC* dc, UINT ch, UINT repeat, UINT flags) override;
    void on_key_down(CDC* dc, UINT key, UINT repeat, UINT flags) override;
    void on_left_button_down(CDC* dc, UINT flags, int x, int y) override;
    void set_caret_position(int pos) override;

    // Find without a host; a hosted editor leaves finding to its host.
    virtual void start_find_unhosted(CDC* dc);

private:
    void edit_reported(CDC* dc, Scroll scroll, const std::function<void()>& op) override;
    // Runs a caret move and reports a changed first visible line.
    template <class Op> void move_reported(CDC* dc, Op&& op);
    int first_visible() const;
    int last_visible() const;

    vq_string m_strInitialText;
    int m_nCellWidth = 0;
    int m_nStartMode = start_at_beginning;
    bool m_bWriteBack = false;
    // Reports sent so far: a key whose command reported by itself is not reported again.
    unsigned m_nReports = 0;
    // Unmodified Left or Right presses in a row against a border of the text, told to the observer as
    // the amount: the press that brings the caret to the border counts as the first, a press that finds
    // it there counts one more, so the second press at either border reports 2. Positive at the end,
    // negative at the start; it holds while the caret stays at `m_nBorderRunAt`.
    int m_nBorderRun = 0;
    int m_nBorderRunAt = -1;
    int border_run(bool at_end) const;
};
