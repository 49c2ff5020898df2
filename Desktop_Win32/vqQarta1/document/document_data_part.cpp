#include "document/document_data_part.h"
#include "document/CRureVevDoc.h"

namespace {

// The document's sensors: one, whose changes ask nothing of it.
void on_document_sensor(CFitClient*, long, long, long, void*) {}

iSensor_class& document_sensor_class() {
    static iSensor_class c(nullptr, 1, 0, "CRureVevDoc", {{1, nullptr, 0x448, &on_document_sensor}});
    return c;
}

} // namespace

Document_data_part::Document_data_part(CRureVevDoc& document) : m_document(document) {
    sensor_set_sensor_class(&document_sensor_class());
}

int Document_data_part::GetLongData(long& out, long id) {
    switch (id) {
    case data_document:
        out = static_cast<long>(get_fit_handle());
        return 1;
    case data_reserved_object:
        out = 0;
        return 1;
    default:
        return CFitServer::GetLongData(out, id);
    }
}

bool Document_data_part::Evaluate(kernel::script::Value& result, const std::string& text) {
    return m_document.EvaluateForCommunicator(result, text);
}

CRureVevDoc* Document_data_part::document_of(long handle) {
    auto* part =
        dynamic_cast<Document_data_part*>(CFitFace::from_fit_handle(static_cast<kernel::handle_t>(handle)));
    return part != nullptr ? &part->document() : nullptr;
}

vq_string error_report_header(const vq_date& started) {
    // The pattern is given to this one formatting only: the program's current date format, which other
    // threads read, stays as it is.
    return vq_string("Error report (session started: ") +
           started.GetFormattedDate("dddd,  yyyy.mm.dd  hh:nn") + ")";
}
