// The streaming XML reader. The input's zero bytes cut it into the chunks that are handed over one by
// one. Every element the handler hears of is ended in order, with its attributes in name and value
// pairs, and a document the reader accepts has every element ended.
#include "fuzz_support.h"

#include "vqkernel/xml_expat_parser.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

class Checker : public CVQDocumentHandler {
public:
    void startElement(const char* name, const char** attributes) override {
        if (name == nullptr)
            fuzz::fail("an element without a name");
        for (int i = 0; attributes && attributes[i]; i += 2)
            if (attributes[i + 1] == nullptr)
                fuzz::fail("an attribute without a value");
        open.emplace_back(name);
    }
    void endElement(const char* name) override {
        if (open.empty() || open.back() != name)
            fuzz::fail("an element ended that was not the innermost open one");
        open.pop_back();
    }
    void characters(const char* text, int length) override {
        if (length < 0 || (length > 0 && text == nullptr))
            fuzz::fail("character data of a bad length");
        // Touch every byte, so a bad length is seen.
        for (int i = 0; i < length; ++i)
            sum += static_cast<unsigned char>(text[i]);
    }
    std::vector<std::string> open;
    unsigned sum = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    Checker checker;
    CVQXMLExpatParser parser;
    parser.setDocumentHandler(&checker);
    bool ok = true;
    std::size_t at = 0;
    for (;;) {
        const std::size_t end = input.find('\0', at);
        const bool last = end == std::string::npos;
        const std::string chunk = input.substr(at, last ? std::string::npos : end - at);
        ok = parser.parse(chunk.c_str(), last);
        if (!ok || last)
            break;
        at = end + 1;
    }
    // Handed over whole, a text without zero bytes gets the same answer as in chunks.
    Checker whole_checker;
    CVQXMLExpatParser whole;
    whole.setDocumentHandler(&whole_checker);
    const bool whole_ok = whole.parse(input.data(), input.size(), true);
    if (input.find('\0') == std::string::npos && whole_ok != ok)
        fuzz::fail("a document read whole and in chunks got different answers");
    if (input.find('\0') != std::string::npos && whole_ok)
        fuzz::fail("a document with a zero byte was accepted");
    if (ok == parser.has_error())
        fuzz::fail("the answer and has_error() disagree");
    if (!ok && parser.error_text().empty())
        fuzz::fail("a fault without an error text");
    if (ok && !checker.open.empty())
        fuzz::fail("a document accepted with elements left open");
    // Later chunks after a fault are ignored, and reset starts afresh.
    if (!ok && parser.parse("<a/>", true))
        fuzz::fail("a chunk after a fault was accepted");
    parser.reset();
    Checker fresh;
    parser.setDocumentHandler(&fresh);
    if (!parser.parse("<a b=\"c\">d</a>", true) || !fresh.open.empty())
        fuzz::fail("reset did not start a new document");
    return 0;
}
