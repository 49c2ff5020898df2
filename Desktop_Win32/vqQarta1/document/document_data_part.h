// The project document's data-binding part: what a client bound to the document asks of it. It is a
// server as well, that grids may be given as their data server; it stands for no item of its own.
#pragma once

#include "vqkernel/fit_binding.h"

#include "vqcore/vq_date.h"
#include "vqcore/vq_string.h"
#include "vqkernel/script_value.h"

#include <string>

class CRureVevDoc;

class Document_data_part : public CFitServer {
public:
    enum : long {
        // The document, as the checked handle of this part (Document_data_part::document_of reads it).
        data_document = 142200,
        // A reserved object the document never holds: always none.
        data_reserved_object = 125071,
    };
    // Bound to the document's sensor class "CRureVevDoc" (one sensor, id 1).
    explicit Document_data_part(CRureVevDoc& document);
    CRureVevDoc& document() const noexcept { return m_document; }
    // Every other id goes on to the linked server.
    int GetLongData(long& out, long id) override;
    // A text evaluated for a client outside any context, as the document evaluates for communicators.
    bool Evaluate(kernel::script::Value& result, const std::string& text);
    // The document a data_document answer stands for; null for a stale or foreign handle.
    static CRureVevDoc* document_of(long handle);

private:
    CRureVevDoc& m_document;
};

// The heading of the document's error report: the session's start in the report's own date pattern.
vq_string error_report_header(const vq_date& started);
