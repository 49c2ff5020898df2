#include "mfc/afx_exception.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CMemoryException, CException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CException)
IMPLEMENT_DYNAMIC(CUserException, CException)
IMPLEMENT_DYNAMIC(CFileException, CException)
IMPLEMENT_DYNAMIC(CArchiveException, CException)

namespace {

// The name a message shows for a file, or a neutral word when the caller had none.
CString file_label(const CString& name) {
    return name.IsEmpty() ? CString("the file") : "'" + name + "'";
}

} // namespace

CString CException::Describe() const {
    return CString();
}

BOOL CException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const {
    if (pnHelpContext != nullptr)
        *pnHelpContext = 0;
    const CString text = Describe();
    if (lpszError == nullptr || nMaxError == 0)
        return FALSE;
    const size_t n = std::min<size_t>(static_cast<size_t>(text.GetLength()), nMaxError - 1);
    std::memcpy(lpszError, static_cast<LPCTSTR>(text), n);
    lpszError[n] = '\0';
    return text.IsEmpty() ? FALSE : TRUE;
}

const char* CException::what() const noexcept {
    try {
        m_strWhat = Describe();
        if (m_strWhat.IsEmpty())
            m_strWhat = GetRuntimeClass()->m_lpszClassName;
        return m_strWhat;
    } catch (...) {
        return "CException";
    }
}

CString CMemoryException::Describe() const {
    return CString("Memoria esaurita.");
}

CString CNotSupportedException::Describe() const {
    return CString("Operazione non consentita.");
}

CFileException::CFileException(int cause, LONG lOsError, LPCTSTR lpszFileName)
    : m_cause(cause), m_lOsError(lOsError), m_strFileName(lpszFileName) {}

int CFileException::ErrnoToException(int nErrno) {
    switch (nErrno) {
    case 0:
        return none;
    case ENOENT:
        return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return badPath;
    case EMFILE:
    case ENFILE:
        return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST:
        return accessDenied;
    case EBADF:
        return invalidFile;
    case EBUSY:
    case ETXTBSY:
    case EWOULDBLOCK:
        return sharingViolation;
    case ENOTEMPTY:
        return removeCurrentDir;
    case EINVAL:
    case ESPIPE:
        return badSeek;
    case EIO:
        return hardIO;
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
        return diskFull;
    default:
        return generic;
    }
}

void CFileException::ThrowErrno(int nErrno, LPCTSTR lpszFileName) {
    throw CFileException(ErrnoToException(nErrno), nErrno, lpszFileName);
}

CString CFileException::Describe() const {
    const CString file = file_label(m_strFileName);
    switch (m_cause) {
    case none:
        return CString();
    case fileNotFound:
        return file + " was not found.";
    case badPath:
        return "The path of " + file + " is invalid.";
    case tooManyOpenFiles:
        return "Too many files are open to open " + file + ".";
    case accessDenied:
        return "Access to " + file + " was denied.";
    case invalidFile:
        return "An invalid file handle was used with " + file + ".";
    case removeCurrentDir:
        return file + " is a directory in use and cannot be removed.";
    case directoryFull:
        return "The directory is full: " + file + " could not be created.";
    case badSeek:
        return "Seeking in " + file + " failed.";
    case hardIO:
        return "A hardware error occurred on " + file + ".";
    case sharingViolation:
        return file + " is in use by another program.";
    case lockViolation:
        return "A locked region of " + file + " was accessed.";
    case diskFull:
        return "The disk is full while writing " + file + ".";
    case endOfFile:
        return "The end of " + file + " was reached unexpectedly.";
    default:
        return "An unexpected error occurred on " + file + ".";
    }
}

CArchiveException::CArchiveException(int cause, LPCTSTR lpszArchiveName)
    : m_cause(cause), m_strFileName(lpszArchiveName) {}

CString CArchiveException::Describe() const {
    const CString file = file_label(m_strFileName);
    switch (m_cause) {
    case none:
        return CString();
    case readOnly:
        return "Writing to an archive opened for loading: " + file + ".";
    case endOfFile:
        return "Unexpected end of " + file + " while reading.";
    case writeOnly:
        return "Reading from an archive opened for storing: " + file + ".";
    case badIndex:
    case badClass:
    case badSchema:
        return file + " has an invalid format.";
    default:
        return "An unexpected error occurred on " + file + ".";
    }
}

void AfxThrowMemoryException() {
    throw CMemoryException();
}
void AfxThrowNotSupportedException() {
    throw CNotSupportedException();
}
void AfxThrowUserException() {
    throw CUserException();
}
void AfxThrowFileException(int cause, LONG lOsError, LPCTSTR lpszFileName) {
    throw CFileException(cause, lOsError, lpszFileName);
}
void AfxThrowArchiveException(int cause, LPCTSTR lpszArchiveName) {
    throw CArchiveException(cause, lpszArchiveName);
}
