// Exceptions of the framework. They are thrown by value and caught by reference
// (catch (CFileException& e)); every one is also a std::exception whose what() is its message.
#pragma once

#include "mfc/afx_object.h"
#include "mfc/afx_string.h"

#include <exception>

class CException : public CObject, public std::exception {
    DECLARE_DYNAMIC(CException)
public:
    CException() = default;

    // Copies the message into the buffer (cut to fit, always terminated); FALSE when there is none.
    virtual BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const;
    const char* what() const noexcept override;

protected:
    // The message of this kind of failure; empty when there is nothing to say.
    virtual CString Describe() const;

    // Built on demand by what(), which must answer from a const object.
    mutable CString m_strWhat;
};

class CMemoryException : public CException {
    DECLARE_DYNAMIC(CMemoryException)
protected:
    CString Describe() const override;
};

class CNotSupportedException : public CException {
    DECLARE_DYNAMIC(CNotSupportedException)
protected:
    CString Describe() const override;
};

// Thrown after the user has already been told what went wrong; callers stop quietly.
class CUserException : public CException {
    DECLARE_DYNAMIC(CUserException)
};

class CFileException : public CException {
    DECLARE_DYNAMIC(CFileException)
public:
    enum {
        none = 0,
        generic = 1,
        fileNotFound = 2,
        badPath = 3,
        tooManyOpenFiles = 4,
        accessDenied = 5,
        invalidFile = 6,
        removeCurrentDir = 7,
        directoryFull = 8,
        badSeek = 9,
        hardIO = 10,
        sharingViolation = 11,
        lockViolation = 12,
        diskFull = 13,
        endOfFile = 14
    };

    explicit CFileException(int cause = none, LONG lOsError = -1, LPCTSTR lpszFileName = nullptr);

    // The cause for a C library errno value.
    static int ErrnoToException(int nErrno);
    [[noreturn]] static void ThrowErrno(int nErrno, LPCTSTR lpszFileName = nullptr);

    int m_cause;
    LONG m_lOsError;
    CString m_strFileName;

protected:
    CString Describe() const override;
};

class CArchiveException : public CException {
    DECLARE_DYNAMIC(CArchiveException)
public:
    enum {
        none = 0,
        generic = 1,
        readOnly = 2,
        endOfFile = 3,
        writeOnly = 4,
        badIndex = 5,
        badClass = 6,
        badSchema = 7
    };

    explicit CArchiveException(int cause = none, LPCTSTR lpszArchiveName = nullptr);

    int m_cause;
    CString m_strFileName;

protected:
    CString Describe() const override;
};

[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowNotSupportedException();
[[noreturn]] void AfxThrowUserException();
[[noreturn]] void AfxThrowFileException(int cause, LONG lOsError = -1, LPCTSTR lpszFileName = nullptr);
[[noreturn]] void AfxThrowArchiveException(int cause, LPCTSTR lpszArchiveName = nullptr);
