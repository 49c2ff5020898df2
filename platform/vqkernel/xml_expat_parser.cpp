#include "vqkernel/xml_expat_parser.h"

#include <expat.h>

#include <algorithm>
#include <cstring>

CVQDocumentHandler::~CVQDocumentHandler() = default;
void CVQDocumentHandler::startDocument() {}
void CVQDocumentHandler::endDocument() {}
void CVQDocumentHandler::startElement(const char*, const char**) {}
void CVQDocumentHandler::endElement(const char*) {}
void CVQDocumentHandler::characters(const char*, int) {}
void CVQDocumentHandler::processingInstruction(const char*, const char*) {}

struct CVQXMLExpatParser::Impl {
    XML_Parser parser = nullptr;
    CVQDocumentHandler* handler = nullptr;
    bool started = false;
    bool finished = false;
    bool failed = false;
    std::string error;

    Impl() { create(); }
    ~Impl() {
        if (parser)
            XML_ParserFree(parser);
    }

    void create() {
        if (parser)
            XML_ParserFree(parser);
        parser = XML_ParserCreate(nullptr);
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, &on_start, &on_end);
        XML_SetCharacterDataHandler(parser, &on_text);
        XML_SetProcessingInstructionHandler(parser, &on_pi);
        started = finished = failed = false;
        error.clear();
    }

    static void on_start(void* data, const XML_Char* name, const XML_Char** attributes) {
        auto* self = static_cast<Impl*>(data);
        if (self->handler)
            self->handler->startElement(name, attributes);
    }
    static void on_end(void* data, const XML_Char* name) {
        auto* self = static_cast<Impl*>(data);
        if (self->handler)
            self->handler->endElement(name);
    }
    static void on_text(void* data, const XML_Char* text, int length) {
        auto* self = static_cast<Impl*>(data);
        if (self->handler)
            self->handler->characters(text, length);
    }
    static void on_pi(void* data, const XML_Char* target, const XML_Char* text) {
        auto* self = static_cast<Impl*>(data);
        if (self->handler)
            self->handler->processingInstruction(target, text);
    }
};

CVQXMLExpatParser::CVQXMLExpatParser() : m_impl(std::make_unique<Impl>()) {}
CVQXMLExpatParser::~CVQXMLExpatParser() = default;

void CVQXMLExpatParser::setDocumentHandler(CVQDocumentHandler* handler) {
    m_impl->handler = handler;
}

bool CVQXMLExpatParser::parse(const char* chunk, bool is_final) {
    return parse(chunk, chunk ? std::strlen(chunk) : 0, is_final);
}

bool CVQXMLExpatParser::parse(const char* data, std::size_t length, bool is_final) {
    Impl& d = *m_impl;
    if (d.failed || d.finished)
        return !d.failed;
    if (!d.started) {
        d.started = true;
        if (d.handler)
            d.handler->startDocument();
    }
    if (!data)
        length = 0;
    const auto fail = [&d](XML_Error code) {
        d.failed = true;
        d.error = "line " + std::to_string(XML_GetCurrentLineNumber(d.parser)) + ", column " +
                  std::to_string(XML_GetCurrentColumnNumber(d.parser)) + ": " + XML_ErrorString(code);
        return false;
    };
    // Documents are read as byte texts, as a zero-terminated chunk reads them: a zero byte is no
    // character of any of them (it would otherwise pass as half of a two-byte text the first bytes
    // seem to announce). What comes before it is read, so the fault is told where it stands.
    const void* const zero = length ? std::memchr(data, 0, length) : nullptr;
    if (zero) {
        length = static_cast<std::size_t>(static_cast<const char*>(zero) - data);
        is_final = false;
    }
    // Expat counts in int: a larger chunk goes in pieces.
    constexpr std::size_t piece = std::size_t(1) << 30;
    do {
        const std::size_t n = std::min(length, piece);
        const bool last = is_final && n == length;
        if (XML_Parse(d.parser, n ? data : "", static_cast<int>(n), last ? 1 : 0) == XML_STATUS_ERROR)
            return fail(XML_GetErrorCode(d.parser));
        data += n;
        length -= n;
    } while (length > 0);
    if (zero)
        return fail(XML_ERROR_INVALID_TOKEN);
    if (is_final) {
        d.finished = true;
        if (d.handler)
            d.handler->endDocument();
    }
    return true;
}

void CVQXMLExpatParser::reset() {
    m_impl->create();
}

bool CVQXMLExpatParser::has_error() const noexcept {
    return m_impl->failed;
}

const std::string& CVQXMLExpatParser::error_text() const noexcept {
    return m_impl->error;
}
