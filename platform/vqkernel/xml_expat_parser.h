// A streaming XML reader: the document is handed over in zero-terminated chunks and reported to a
// handler element by element, in document order.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

// Receives what the parser reads. The defaults ignore everything, so a handler overrides only what it
// uses.
class CVQDocumentHandler {
public:
    CVQDocumentHandler() = default;
    virtual ~CVQDocumentHandler();
    CVQDocumentHandler(const CVQDocumentHandler&) = delete;
    CVQDocumentHandler& operator=(const CVQDocumentHandler&) = delete;

    virtual void startDocument();
    virtual void endDocument();
    // attributes: names and values alternating, in document order, ended by a null entry.
    virtual void startElement(const char* name, const char** attributes);
    virtual void endElement(const char* name);
    // Character data, not zero-terminated; one run of text may arrive in several pieces.
    virtual void characters(const char* text, int length);
    virtual void processingInstruction(const char* target, const char* data);
};

class CVQXMLExpatParser {
public:
    CVQXMLExpatParser();
    ~CVQXMLExpatParser();
    CVQXMLExpatParser(const CVQXMLExpatParser&) = delete;
    CVQXMLExpatParser& operator=(const CVQXMLExpatParser&) = delete;

    // The handler is not owned; null stops reporting.
    void setDocumentHandler(CVQDocumentHandler* handler);

    // Reads the next chunk of the document, up to its terminating zero; is_final marks the end of the
    // document. Answers false once the document is not well formed: what came before the fault has been
    // reported, later chunks are ignored.
    bool parse(const char* chunk, bool is_final = false);
    // The same for a chunk of `length` bytes, which may hold zero bytes (the document is then not
    // well formed).
    bool parse(const char* data, std::size_t length, bool is_final);

    // Starts a new document with the same handler.
    void reset();

    bool has_error() const noexcept;
    // "line L, column C: reason" of the first fault, empty when none.
    const std::string& error_text() const noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
