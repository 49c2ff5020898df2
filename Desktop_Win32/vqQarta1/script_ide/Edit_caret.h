// The line walker (text lines, or the display lines of wrapped text), the caret-and-selection record of
// every editor, and the token scanner that line wrapping reads.
#pragma once

#include "vqcore/lex_auto.h"

#include <cstddef>
#include <vector>

class Ascii_editor;
class CDC;
class CEditViewer;
class Edit_text_buffer;
struct SEditTextPart;

class Editor_line_iterator {
public:
    Editor_line_iterator(Ascii_editor* editor, bool want_display_mode);
    Ascii_editor* get_editor() const { return m_pEditor; }
    bool is_display_mode() const { return m_bDisplay; }

    int get_line_count() const;
    // Each answers the display line's text (null when there is none); `end` receives the first character
    // of the next segment of the same line, or null when the segment runs to the line's end.
    const char* first(const char** end = nullptr);
    const char* last(const char** end = nullptr);
    const char* at_position(int pos, int* offset, const char** end = nullptr);
    const char* at_caret(int* offset, const char** end = nullptr);
    const char* at_display_line(int n, const char** end = nullptr);
    const char* next(const char** end = nullptr);
    const char* previous(const char** end = nullptr);
    const char* current_text(const char** end = nullptr) const;
    int current_length(bool with_break) const;
    int current_flags() const;
    // Whether the current display line is the last one of its text line.
    bool is_last_segment() const;
    int current_line_index() const { return m_nLine; }
    int current_segment() const { return m_nSegment; }
    SEditTextPart* current_line() const { return m_pLine; }
    // Buffer position of the current display line's first character.
    int current_position() const;

    int line_of_position(int pos) const;
    int display_line_of_position(int pos) const;
    int display_line_count_of(int line) const;
    int segment_of_offset(int line, int offset) const;
    bool locate_display_line(int n, int* line, int* segments, int* segment_flag) const;

private:
    void enter(SEditTextPart* line, int index, int segment);
    const std::vector<int>* segments_of(int line) const;

    Ascii_editor* m_pEditor;
    SEditTextPart* m_pLine = nullptr;
    bool m_bDisplay = false;
    int m_nLine = 0;
    int m_nSegment = 0;
    const std::vector<int>* m_pSegments = nullptr;
};

class Edit_caret {
public:
    explicit Edit_caret(Edit_text_buffer* buffer) : m_pBuffer(buffer) {}

    void reset();
    void validate();
    void assign_position(int pos);
    void assign_anchor(int pos);
    bool has_selection() const { return anchor != -1 && anchor != position; }
    int selection_start() const {
        return has_selection() ? (anchor < position ? anchor : position) : position;
    }
    int selection_end() const { return has_selection() ? (anchor > position ? anchor : position) : position; }

    // Each takes a display-mode walker of the editor that the caller already holds, or null for a
    // walker of its own.
    int line_of(int pos, Editor_line_iterator* walker = nullptr) const;
    int caret_column(Editor_line_iterator* walker = nullptr) const;
    // Pointers into the line texts, valid until the next edit: the caret's character, the characters
    // at the smaller and the larger end of the selection (null without an anchor), and the start of the
    // caret's display line. Null when there is no such place.
    const char* caret_char(Editor_line_iterator* walker = nullptr) const;
    const char* selection_start_char(Editor_line_iterator* walker = nullptr) const;
    const char* selection_end_char(Editor_line_iterator* walker = nullptr) const;
    const char* caret_line_text(Editor_line_iterator* walker = nullptr) const;
    // 0 outside the text, 2 at the start of its display line, 4 at its last position, else 3.
    short position_kind(int pos, Editor_line_iterator* walker = nullptr) const;

    // Flags: 2 extends the selection (Shift); 1 takes home and end to the whole text (Ctrl).
    void move_right(CDC* dc, int n, int flags, Editor_line_iterator* walker = nullptr);
    void move_left(CDC* dc, int n, int flags, Editor_line_iterator* walker = nullptr);
    void move_up(CDC* dc, int count, int flags, bool redraw_each_step,
                 Editor_line_iterator* walker = nullptr);
    void move_down(CDC* dc, int count, int flags, bool redraw_each_step,
                   Editor_line_iterator* walker = nullptr);
    void page_up(CDC* dc, int flags);
    void page_down(CDC* dc, int flags);
    void move_home(CDC* dc, int flags, Editor_line_iterator* walker = nullptr);
    void move_end(CDC* dc, int flags, Editor_line_iterator* walker = nullptr);
    // Puts the caret at pos on the display line the caller names.
    void set_position(CDC* dc, int pos, int display_line, int flags, Editor_line_iterator* walker = nullptr);

    // UTF-8: the start of the character holding pos, and the bytes of the character at pos (forward) or
    // before it (backward); a line break counts one.
    int char_start(int pos) const;
    int char_step(int pos, bool forward) const;

    // The walker, when given, is a display-mode walker of the editor that the caller already holds.
    void update_display_line(CDC* dc, Editor_line_iterator* walker, bool after_character);
    void update_column(Editor_line_iterator* walker = nullptr);
    void redraw_caret(CDC* dc, bool show, Editor_line_iterator* walker = nullptr);

    Edit_text_buffer* m_pBuffer;
    Ascii_editor* m_pEditor = nullptr;
    CEditViewer* m_pViewer = nullptr;
    int position = 0;
    int column = 0;
    int anchor = -1;
    int x = 0;
    int y = 0;
    int display_line = 0;
    int search_start = 0;
    bool after_character = false;
    bool keep_selection = false;

private:
    void anchor_rule(int flags);
    const char* char_at(int pos, bool line_start, Editor_line_iterator* walker) const;
    void caret_changed(CDC* dc, Editor_line_iterator* walker);
    void tell_viewer();
    void move_lines(CDC* dc, int count, int flags, bool redraw_each_step, bool down,
                    Editor_line_iterator* walker);
    int page_lines(CDC* dc) const;
};

// Tokens of one line for the wrapping: kind, start and end of each.
class Editor_word_scanner {
public:
    explicit Editor_word_scanner(Lex_auto& lexer) : m_lexer(lexer) {}
    void set_text(const char* text, std::size_t length);
    // False at the end of the text.
    bool next();
    int kind = 0;
    std::size_t start = 0;
    std::size_t end = 0;

private:
    Lex_auto& m_lexer;
};
