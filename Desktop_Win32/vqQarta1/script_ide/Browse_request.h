// Where the caret stands in a script, as browsing and completion need it: inside which routine, after
// which tokens, and the text from the routine's header up to the caret. The request is an owned copy:
// whoever reads it never reaches back into the editor's text.
#pragma once

#include <string>

struct Browse_request {
    enum Mode {
        completion = 0,
        calls = 1,
        callers = 2,
        close = 3,
        data_impact = 4,
        dependency_impact = 5,
        dependencies = 6,
        linked_calls = 7
    };
    enum Flags : unsigned {
        scan = 1,
        console = 2,
        copy_for_completion = 0x10,
        copy_for_symbol = 0x20,
        token_end = 0x200
    };

    int mode = completion;
    int caret_position = 0;
    int caret_line_index = 0;
    int caret_column = 0;
    int line_start = 0; // text position of the caret line's start
    // The last token that starts before the caret, and the one before it (lexer codes).
    int last_token = 0;
    int previous_token = 0;
    int last_token_position = -1; // text position
    int token_end_position = -1;  // with token_end: where the token at the caret ends
    bool header_seen = false;
    bool end_seen = false;
    bool in_header = false;
    int header_depth = 0;
    int header_line = -1;
    int end_line = -1;         // the line of the last `pre` before the caret
    int keyword_position = -1; // text position of the last routine keyword met
    std::string owner_name;
    std::string procedure_name;
    // From the routine's header line (or the caret line) up to the caret; `word` is where the last token
    // starts in it.
    std::string text;
    int word = -1;
    // The name path before a trailing "." ("self.Activities" for "self.Activities.St"), and the part of a
    // name typed so far.
    std::string path;
    std::string prefix;
    int caret_x = 0, caret_y = 0;
};

// Scans the text up to the caret; false (with an empty text) when the caret lies beyond the text.
bool scan_to_caret(const std::string& text, int caret, Browse_request& request, unsigned flags);
