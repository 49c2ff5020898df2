#include "mfc/afx_file.h"
#include "mfc/afx_file_detail.h"

#include "win32/save_files.h"
#include "win32/win32_system.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

IMPLEMENT_DYNAMIC(CFile, CObject)

namespace mfc::detail {

void fill_status(const struct stat& st, const std::string& nativePath, LPCTSTR name, CFileStatus& rStatus) {
    rStatus.m_ctime = CTime(st.st_ctime);
    rStatus.m_mtime = CTime(st.st_mtime);
    rStatus.m_atime = CTime(st.st_atime);
    rStatus.m_size = S_ISDIR(st.st_mode) ? 0 : static_cast<ULONGLONG>(st.st_size);
    BYTE attr = 0;
    if (S_ISDIR(st.st_mode))
        attr |= CFile::directory;
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        attr |= CFile::readOnly;
    const char* base = std::strrchr(name, '/');
    const char* base2 = std::strrchr(name, '\\');
    base = std::max(base, base2);
    base = base != nullptr ? base + 1 : name;
    if (base[0] == '.' && std::strcmp(base, ".") != 0 && std::strcmp(base, "..") != 0)
        attr |= CFile::hidden;
    rStatus.m_attribute = attr;
    char full[PATH_MAX];
    const char* shown = realpath(nativePath.c_str(), full) != nullptr ? full : nativePath.c_str();
    const size_t n = std::min(std::strlen(shown), sizeof rStatus.m_szFullName - 1);
    std::memcpy(rStatus.m_szFullName, shown, n);
    rStatus.m_szFullName[n] = '\0';
}

} // namespace mfc::detail

namespace {

// Sharing modes as advisory locks: every opener takes a shared lock, and those that keep others out
// take the exclusive one, so an exclusive owner is never joined and never joins.
int lock_for(UINT nOpenFlags) {
    const UINT access = nOpenFlags & 0x3;
    switch (nOpenFlags & 0x70) {
    case CFile::shareExclusive:
    case CFile::shareDenyRead:
        return LOCK_EX;
    case CFile::shareDenyWrite:
        return access == CFile::modeRead ? LOCK_SH : LOCK_EX;
    default:
        return LOCK_SH;
    }
}

} // namespace

CFile::CFile(LPCTSTR lpszFileName, UINT nOpenFlags) {
    CFileException error;
    if (!Open(lpszFileName, nOpenFlags, &error))
        throw error;
}

CFile::~CFile() {
    if (m_hFile != hFileNull)
        Abort();
}

BOOL CFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
    if (m_hFile != hFileNull)
        Abort();
    m_strFileName = lpszFileName;
    auto fail = [&](int cause, int err) {
        if (pError != nullptr) {
            pError->m_cause = cause;
            pError->m_lOsError = static_cast<LONG>(win32::detail::error_from_errno(err));
            pError->m_strFileName = lpszFileName;
        }
        return FALSE;
    };
    if (lpszFileName == nullptr || *lpszFileName == '\0')
        return fail(CFileException::badPath, ENOENT);
    const std::string path = win32::detail::native_path(lpszFileName);

    int flags = O_CLOEXEC;
    switch (nOpenFlags & 0x3) {
    case modeRead:
        flags |= O_RDONLY;
        break;
    case modeWrite:
        flags |= O_WRONLY;
        break;
    default:
        flags |= O_RDWR;
        break;
    }
    if (nOpenFlags & modeCreate)
        flags |= O_CREAT | ((nOpenFlags & modeNoTruncate) ? 0 : O_TRUNC);

    // Take the share lock before truncating, so that a file in use is not emptied under its owner.
    const int lock = lock_for(nOpenFlags);
    // Not blocking: a pipe or device under the name must be refused, not waited on.
    const int fd = ::open(path.c_str(), (flags & ~O_TRUNC) | O_NONBLOCK, 0666);
    if (fd < 0) {
        const int err = errno;
        // A missing folder is a bad path, as opposed to a missing file in an existing folder.
        const size_t slash = path.find_last_of('/');
        struct stat dir {};
        if (err == ENOENT && slash != std::string::npos && slash > 0 &&
            ::stat(path.substr(0, slash).c_str(), &dir) != 0)
            return fail(CFileException::badPath, err);
        return fail(CFileException::ErrnoToException(err), err);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(CFileException::accessDenied, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    }
    (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (::flock(fd, lock | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        return fail(err == EWOULDBLOCK ? static_cast<int>(CFileException::sharingViolation)
                                       : CFileException::ErrnoToException(err),
                    err);
    }
    if ((flags & O_TRUNC) && ::ftruncate(fd, 0) != 0) {
        const int err = errno;
        ::close(fd);
        return fail(CFileException::ErrnoToException(err), err);
    }
    m_hFile = fd;
    return TRUE;
}

BOOL CFile::OpenBeside(LPCTSTR lpszTarget, const char* tag, CFileException* pError) {
    if (m_hFile != hFileNull)
        Abort();
    const auto fail = [&](int cause, int err) {
        if (pError != nullptr) {
            pError->m_cause = cause;
            pError->m_lOsError = static_cast<LONG>(win32::detail::error_from_errno(err));
            pError->m_strFileName = lpszTarget;
        }
        return FALSE;
    };
    if (lpszTarget == nullptr || *lpszTarget == '\0')
        return fail(CFileException::badPath, ENOENT);
    const std::string target = win32::detail::native_path(lpszTarget);
    if (!win32::save_files::refusal(target).empty())
        return fail(CFileException::accessDenied, EINVAL);
    std::string name;
    const int fd = win32::save_files::create_beside(target, tag, name);
    if (fd < 0) {
        const int err = errno;
        return fail(CFileException::ErrnoToException(err), err);
    }
    m_hFile = fd;
    m_strFileName = name.c_str();
    return TRUE;
}

void CFile::ThrowErrno(int err) const {
    throw CFileException(CFileException::ErrnoToException(err),
                         static_cast<LONG>(win32::detail::error_from_errno(err)), m_strFileName);
}

UINT CFile::Read(void* lpBuf, UINT nCount) {
    if (m_hFile == hFileNull)
        ThrowErrno(EBADF);
    size_t done = 0;
    while (done < nCount) {
        const ssize_t n = ::read(m_hFile, static_cast<char*>(lpBuf) + done, nCount - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowErrno(errno);
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return static_cast<UINT>(done);
}

void CFile::Write(const void* lpBuf, UINT nCount) {
    if (m_hFile == hFileNull)
        ThrowErrno(EBADF);
    size_t done = 0;
    while (done < nCount) {
        const ssize_t n = ::write(m_hFile, static_cast<const char*>(lpBuf) + done, nCount - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowErrno(errno);
        }
        if (n == 0)
            ThrowErrno(ENOSPC);
        done += static_cast<size_t>(n);
    }
}

ULONGLONG CFile::Seek(LONGLONG lOff, UINT nFrom) {
    if (m_hFile == hFileNull)
        ThrowErrno(EBADF);
    const int whence = nFrom == begin ? SEEK_SET : (nFrom == current ? SEEK_CUR : SEEK_END);
    const off_t pos = ::lseek(m_hFile, static_cast<off_t>(lOff), whence);
    if (pos < 0)
        throw CFileException(CFileException::badSeek,
                             static_cast<LONG>(win32::detail::error_from_errno(errno)), m_strFileName);
    return static_cast<ULONGLONG>(pos);
}

ULONGLONG CFile::GetPosition() const {
    if (m_hFile == hFileNull)
        ThrowErrno(EBADF);
    const off_t pos = ::lseek(m_hFile, 0, SEEK_CUR);
    if (pos < 0)
        ThrowErrno(errno);
    return static_cast<ULONGLONG>(pos);
}

ULONGLONG CFile::GetLength() const {
    if (m_hFile == hFileNull)
        ThrowErrno(EBADF);
    struct stat st {};
    if (::fstat(m_hFile, &st) != 0)
        ThrowErrno(errno);
    return static_cast<ULONGLONG>(st.st_size);
}

void CFile::SetLength(ULONGLONG dwNewLen) {
    if (m_hFile == hFileNull)
        ThrowErrno(EBADF);
    if (::ftruncate(m_hFile, static_cast<off_t>(dwNewLen)) != 0)
        ThrowErrno(errno);
}

void CFile::Flush() {
    if (m_hFile == hFileNull)
        return;
    if (::fdatasync(m_hFile) != 0 && errno != EINVAL && errno != EROFS)
        ThrowErrno(errno);
}

void CFile::Close() {
    if (m_hFile == hFileNull)
        return;
    const int fd = m_hFile;
    m_hFile = hFileNull;
    if (::close(fd) != 0 && errno != EINTR)
        ThrowErrno(errno);
}

void CFile::Abort() {
    if (m_hFile != hFileNull)
        ::close(m_hFile);
    m_hFile = hFileNull;
}

CString CFile::GetFileName() const {
    const int slash = std::max(m_strFileName.ReverseFind('\\'), m_strFileName.ReverseFind('/'));
    return m_strFileName.Mid(slash + 1);
}

CString CFile::GetFileTitle() const {
    const CString name = GetFileName();
    const int dot = name.ReverseFind('.');
    return dot > 0 ? name.Left(dot) : name;
}

BOOL CFile::GetStatus(CFileStatus& rStatus) const {
    if (m_hFile == hFileNull)
        return FALSE;
    struct stat st {};
    if (::fstat(m_hFile, &st) != 0)
        return FALSE;
    mfc::detail::fill_status(st, win32::detail::native_path(m_strFileName), m_strFileName, rStatus);
    return TRUE;
}

BOOL CFile::GetStatus(LPCTSTR lpszFileName, CFileStatus& rStatus) {
    if (lpszFileName == nullptr || *lpszFileName == '\0')
        return FALSE;
    const std::string path = win32::detail::native_path(lpszFileName);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return FALSE;
    mfc::detail::fill_status(st, path, lpszFileName, rStatus);
    return TRUE;
}

void CFile::Rename(LPCTSTR lpszOldName, LPCTSTR lpszNewName) {
    const std::string from = win32::detail::native_path(lpszOldName);
    const std::string to = win32::detail::native_path(lpszNewName);
    // Renaming never replaces an existing file; replacing is a separate, explicit operation.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
        int err = errno;
        if (err == EINVAL || err == ENOSYS) {
            struct stat st {};
            if (::lstat(to.c_str(), &st) == 0)
                err = EEXIST;
            else if (::rename(from.c_str(), to.c_str()) == 0)
                return;
            else
                err = errno;
        }
        throw CFileException(CFileException::ErrnoToException(err),
                             static_cast<LONG>(win32::detail::error_from_errno(err)), lpszOldName);
    }
}

void CFile::Remove(LPCTSTR lpszFileName) {
    const std::string path = win32::detail::native_path(lpszFileName);
    if (path.empty() || ::unlink(path.c_str()) != 0) {
        const int err = path.empty() ? ENOENT : errno;
        throw CFileException(CFileException::ErrnoToException(err),
                             static_cast<LONG>(win32::detail::error_from_errno(err)), lpszFileName);
    }
}
