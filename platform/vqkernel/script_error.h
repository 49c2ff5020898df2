// Script errors as the interpreter's callers see them: a number, a text, a comment, and the module and
// line where the machine stood.
#pragma once

#include "vqcore/vq_exception.h"

#include <string>

class basic_exeption : public vq_exception {
public:
    basic_exeption(int code, std::string text, std::string comment = {}, int module = -1, int line = -1);

    const std::string& text() const { return text_; }
    const std::string& comment() const { return comment_; }
    int module() const { return module_; }
    int line() const { return line_; } // 1-based; 0 when unknown
    bool has_position() const { return line_ > 0; }
    // The machine adds where it stood once, at the innermost statement.
    void set_position(int module, int line);

private:
    std::string text_;
    std::string comment_;
    int module_;
    int line_;
};

// Raises a run-time error that reaches the running script.
[[noreturn]] void throw_basic_exeption(int code, const std::string& text, const std::string& comment = {});

namespace kernel::script {

// Error numbers of the script machine. 50 and 52 are the variant's own.
enum Error_code : int {
    err_generic = 0,
    err_syntax = 1,
    err_unknown_name = 2,
    err_not_callable = 3,
    err_argument_count = 4,
    err_not_collection = 5,
    err_index = 6,
    err_contract = 7,
    err_read_only = 8,
    err_recursion = 9,
    err_debug_stop = 10,
    err_range = 11,         // a date, index or number outside what it may be
    err_out_of_memory = 12, // the heap refused, or a text would pass the machine's limit
    err_interrupted = 13,   // the user or a time limit stopped the script
    err_type = 50,
    err_division_by_zero = 52,
};

} // namespace kernel::script
