// Files: a disk file over a descriptor, a file in memory, and directory searches.
// Paths are taken as the program writes them (backslashes, drive letters) and mapped to Linux paths.
#pragma once

#include "mfc/afx_exception.h"
#include "mfc/afx_object.h"
#include "mfc/afx_string.h"
#include "mfc/afx_time.h"
// Seen by every user of these classes, so that its A/W name macros apply to our members alike.
#include "win32/win32_system.h"

#include <memory>
#include <vector>

struct CFileStatus {
    CTime m_ctime;
    CTime m_mtime;
    CTime m_atime;
    ULONGLONG m_size;
    BYTE m_attribute;
    char m_szFullName[MAX_PATH];
};

class CFile : public CObject {
    DECLARE_DYNAMIC(CFile)
public:
    enum OpenFlags {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000
    };
    enum Attribute {
        normal = 0x00,
        readOnly = 0x01,
        hidden = 0x02,
        system = 0x04,
        volume = 0x08,
        directory = 0x10,
        archive = 0x20
    };
    enum SeekPosition { begin = 0x0, current = 0x1, end = 0x2 };
    static constexpr int hFileNull = -1;

    CFile() = default;
    // Opens or throws CFileException.
    CFile(LPCTSTR lpszFileName, UINT nOpenFlags);
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    ~CFile() override;

    // FALSE on failure, with the cause in *pError when given.
    virtual BOOL Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr);
    // Opens for writing a new private file beside `lpszTarget`, made exclusively (never an existing file
    // or link), to be renamed over the target once complete; GetFilePath answers its name. A target
    // that is a link or not a regular file is refused (accessDenied).
    BOOL OpenBeside(LPCTSTR lpszTarget, const char* tag, CFileException* pError = nullptr);
    virtual UINT Read(void* lpBuf, UINT nCount);
    virtual void Write(const void* lpBuf, UINT nCount);
    virtual ULONGLONG Seek(LONGLONG lOff, UINT nFrom);
    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    virtual ULONGLONG GetPosition() const;
    virtual ULONGLONG GetLength() const;
    virtual void SetLength(ULONGLONG dwNewLen);
    virtual void Flush();
    virtual void Close();
    // Closes without reporting failures.
    virtual void Abort();
    BOOL IsOpen() const { return m_hFile != hFileNull; }

    virtual CString GetFileName() const;
    virtual CString GetFileTitle() const;
    virtual CString GetFilePath() const { return m_strFileName; }
    virtual void SetFilePath(LPCTSTR lpszNewName) { m_strFileName = lpszNewName; }

    BOOL GetStatus(CFileStatus& rStatus) const;
    static BOOL GetStatus(LPCTSTR lpszFileName, CFileStatus& rStatus);
    // Both throw CFileException on failure.
    static void Rename(LPCTSTR lpszOldName, LPCTSTR lpszNewName);
    static void Remove(LPCTSTR lpszFileName);

protected:
    [[noreturn]] void ThrowErrno(int err) const;

    int m_hFile = hFileNull;
    CString m_strFileName;
};

// A file in a growing block of memory. The block comes from malloc: Detach hands it to the caller,
// who releases it with free.
class CMemFile : public CFile {
    DECLARE_DYNAMIC(CMemFile)
public:
    explicit CMemFile(UINT nGrowBytes = 1024);
    // An outside buffer of fixed size (nGrowBytes 0: the file is the whole buffer) or a starting
    // buffer to write into (the file starts empty). The caller keeps owning it; growing past it moves
    // the data into a block of the file's own.
    CMemFile(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes = 0);
    ~CMemFile() override;

    void Attach(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes = 0);
    // The data block (null when empty); the file is empty afterwards.
    BYTE* Detach();

    BOOL Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr) override;
    UINT Read(void* lpBuf, UINT nCount) override;
    void Write(const void* lpBuf, UINT nCount) override;
    ULONGLONG Seek(LONGLONG lOff, UINT nFrom) override;
    ULONGLONG GetPosition() const override { return m_nPosition; }
    ULONGLONG GetLength() const override { return m_nFileSize; }
    void SetLength(ULONGLONG dwNewLen) override;
    void Flush() override {}
    void Close() override;
    void Abort() override { Close(); }

private:
    void Grow(size_t nNewSize);
    void Release();

    UINT m_nGrowBytes = 1024;
    BYTE* m_lpBuffer = nullptr;
    size_t m_nBufferSize = 0;
    size_t m_nFileSize = 0;
    size_t m_nPosition = 0;
    bool m_bAutoDelete = true; // the block is ours to free
};

// Directory search with wildcards (* and ?, case-insensitive, "*.*" is everything). Entries come in
// name order; FindNextFile answers FALSE when it has moved to the last entry.
class CFileFind : public CObject {
    DECLARE_DYNAMIC(CFileFind)
public:
    CFileFind() = default;
    ~CFileFind() override = default;

    BOOL FindFile(LPCTSTR pstrName = nullptr, DWORD dwUnused = 0);
    BOOL FindNextFile();
    void Close();

    CString GetFileName() const;
    CString GetFilePath() const;
    CString GetFileTitle() const;
    CString GetRoot() const { return m_strRoot; }
    ULONGLONG GetLength() const;
    BOOL GetLastWriteTime(CTime& refTime) const;
    BOOL GetLastAccessTime(CTime& refTime) const;
    BOOL GetCreationTime(CTime& refTime) const;

    BOOL IsDots() const;
    BOOL IsDirectory() const { return MatchesMask(CFile::directory); }
    BOOL IsReadOnly() const { return MatchesMask(CFile::readOnly); }
    BOOL IsHidden() const { return MatchesMask(CFile::hidden); }
    BOOL IsNormal() const;
    // Whether every attribute bit of the mask is set for the current entry.
    BOOL MatchesMask(DWORD dwMask) const;

private:
    struct Entry {
        CString name;
        CFileStatus status;
    };
    const Entry* current() const;

    CString m_strRoot;
    std::vector<Entry> m_entries;
    size_t m_next = 0; // entry that FindNextFile moves to
};
