#include "vqkernel/script_error.h"

#include <utility>

namespace {

std::string full_text(int code, const std::string& text, const std::string& comment, int module, int line) {
    // One line that the editor's message parser can read back: "module M line L: error N: text - comment".
    std::string s;
    if (line > 0)
        s = "module " + std::to_string(module) + " line " + std::to_string(line) + ": ";
    s += "error " + std::to_string(code) + ": " + text;
    if (!comment.empty())
        s += " - " + comment;
    return s;
}

} // namespace

basic_exeption::basic_exeption(int code, std::string text, std::string comment, int module, int line)
    : vq_exception(code, full_text(code, text, comment, module, line)), text_(std::move(text)),
      comment_(std::move(comment)), module_(module), line_(line) {}

void basic_exeption::set_position(int module, int line) {
    if (has_position())
        return;
    *this = basic_exeption(code(), text_, comment_, module, line);
}

void throw_basic_exeption(int code, const std::string& text, const std::string& comment) {
    throw basic_exeption(code, text, comment);
}
