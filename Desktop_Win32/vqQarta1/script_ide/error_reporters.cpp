#include "script_ide/error_reporters.h"

#include "mfc/afx_app.h"
#include "vqcore/activity_register.h"
#include "vqcore/err_exeption.h"
#include "vqkernel/script_error.h"

#include <cstdio>
#include <string>

vq_string CMsgBoxReporter::message_of(const basic_exeption& error, const char* context) {
    // In the active project's words when its dictionary has some for the error.
    std::string description;
    if (!err_exeption::FindDescription(error.code(), description))
        description = error.text();
    vq_string text(description.c_str());
    text += "\n";
    text += error.comment().c_str();
    text += "\n";
    text += context ? context : "";
    return text;
}

void CMsgBoxReporter::report_error(const basic_exeption& error, const char* context, unsigned flags) {
    if (flags & 1)
        AfxMessageBox(message_of(error, context).c_str(), MB_ICONHAND);
}

void CToFileReporter::set_output(const char* file_name, const char*, int mode) {
    m_strFileName = file_name ? file_name : "";
    m_nMode = mode;
}

namespace {
// Without a log file the report goes to the standard error stream rather than nowhere.
bool log_has_file() {
    return !Activity_register::get_registry_file_name(error_log_register).empty();
}
} // namespace

void CToFileReporter::report_text(const char* text) {
    if (!text || !*text)
        return;
    if (!log_has_file()) {
        std::fprintf(stderr, "%s\n", text);
        return;
    }
    Activity_register(error_log_register, 5) << text;
}

void CToFileReporter::report_error(const basic_exeption& error, const char* context, unsigned) {
    std::string line = error.text();
    if (!error.comment().empty())
        line += " - " + error.comment();
    if (context && *context)
        line += std::string(" (") + context + ")";
    report_text(line.c_str());
}
