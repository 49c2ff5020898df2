// Reporters of the errors that the project document meets: one shows a message box, the file reporters
// write to the application's error log.
#pragma once

#include "vqcore/vq_string.h"

class basic_exeption;
class CVQSuperDoc;

class CBasicErrorReporter {
public:
    virtual ~CBasicErrorReporter() = default;
    virtual void report_text(const char* text) = 0;
    virtual void report_error(const basic_exeption& error, const char* context, unsigned flags) = 0;
};

// Shows the error when flag bit 0 is set.
class CMsgBoxReporter : public CBasicErrorReporter {
public:
    void report_text(const char*) override {}
    void report_error(const basic_exeption& error, const char* context, unsigned flags) override;
    // The message it shows: the error's description (the active project's word for its number, else
    // its own text), its comment and the context, one to a line.
    static vq_string message_of(const basic_exeption& error, const char* context);
};

// Writes every report to the application's error log, whatever file name it was given: a fixed path at
// a drive root is no place for a log.
class CToFileReporter : public CBasicErrorReporter {
public:
    void set_output(const char* file_name, const char* header, int mode);
    const vq_string& file_name() const { return m_strFileName; }
    int mode() const { return m_nMode; }
    void report_text(const char* text) override;
    void report_error(const basic_exeption& error, const char* context, unsigned flags) override;

private:
    vq_string m_strFileName;
    int m_nMode = 1;
};

class CDebugErrReporter : public CToFileReporter {
public:
    void set_document(CVQSuperDoc* doc) { m_pDocument = doc; }
    CVQSuperDoc* get_document() const { return m_pDocument; }

private:
    CVQSuperDoc* m_pDocument = nullptr;
};

// Register of the application's error log.
inline constexpr int error_log_register = 8;
// The file name the document gives its file reporters: kept as their setting, while the reports go to
// the register above.
inline constexpr const char* error_log_name = "c:\\__vqz_errors.txt";
