// The script parser in its three modes: strict parsing either builds a tree or raises a script error;
// tolerant parsing never raises and keeps what it could read.
#include "fuzz_support.h"
#include "script_input.h"

#include "vqkernel/script_error.h"
#include "vqkernel/script_parser.h"

using namespace kernel::script;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!fuzz::script_input_ok(text))
        return 0;
    for (const Parse_mode mode : {Parse_mode::expression, Parse_mode::statements, Parse_mode::module}) {
        try {
            if (!parse_script(text, mode, 1, false))
                fuzz::fail("strict parsing answered no tree");
        } catch (const basic_exeption&) {
        }
        std::shared_ptr<Script_code> code;
        try {
            code = parse_script(text, mode, 1, true);
        } catch (const basic_exeption&) {
            fuzz::fail("tolerant parsing raised a script error");
        }
        if (!code)
            fuzz::fail("tolerant parsing answered no tree");
        for (const Parse_error& e : code->errors)
            if (e.line < 0 || e.text.empty())
                fuzz::fail("a parse error without a line or a text");
    }
    return 0;
}
