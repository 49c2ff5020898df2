// Buffered binary archive over a file. Numbers are little-endian at their declared width, with int
// and long 32 bits as the program's files expect (a long outside 32 bits is refused, never cut);
// loading past the end throws CArchiveException::endOfFile and leaves what was read before in place.
#pragma once

#include "mfc/afx_exception.h"
#include "mfc/afx_object.h"
#include "mfc/afx_string.h"

#include <memory>

class CFile;
class CDocument;

class CArchive {
public:
    enum Mode { store = 0, load = 1, bNoFlushOnDelete = 2, bNoByteSwap = 4 };

    CArchive(CFile* pFile, UINT nMode, int nBufSize = 4096, void* lpBuf = nullptr);
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;
    // Flushes an archive that was not closed, unless bNoFlushOnDelete; failures are dropped.
    virtual ~CArchive();

    BOOL IsLoading() const { return (m_nMode & load) != 0; }
    BOOL IsStoring() const { return (m_nMode & load) == 0; }
    BOOL IsBufferEmpty() const { return m_lpBufCur == m_lpBufMax; }
    CFile* GetFile() const { return m_pFile; }

    // Storing: writes the buffer to the file. Loading: moves the file back to the archive's read
    // position and empties the buffer, so that the file can be used directly.
    void Flush();
    // Flushes and detaches from the file (the file stays open).
    void Close();
    // Detaches from the file without writing what is buffered.
    void Abort();

    // Bytes actually read (fewer at the end of the file, without exception).
    UINT Read(void* lpBuf, UINT nMax);
    void Write(const void* lpBuf, UINT nMax);

    CArchive& operator<<(BYTE by);
    CArchive& operator<<(char ch);
    CArchive& operator<<(signed char ch);
    CArchive& operator<<(WORD w);
    CArchive& operator<<(short w);
    CArchive& operator<<(int i);
    CArchive& operator<<(unsigned u);
    CArchive& operator<<(long l);
    CArchive& operator<<(unsigned long dw);
    CArchive& operator<<(long long ll);
    CArchive& operator<<(unsigned long long ull);
    CArchive& operator<<(float f);
    CArchive& operator<<(double d);
    CArchive& operator<<(const CString& s);

    CArchive& operator>>(BYTE& by);
    CArchive& operator>>(char& ch);
    CArchive& operator>>(signed char& ch);
    CArchive& operator>>(WORD& w);
    CArchive& operator>>(short& w);
    CArchive& operator>>(int& i);
    CArchive& operator>>(unsigned& u);
    CArchive& operator>>(long& l);
    CArchive& operator>>(unsigned long& dw);
    CArchive& operator>>(long long& ll);
    CArchive& operator>>(unsigned long long& ull);
    CArchive& operator>>(float& f);
    CArchive& operator>>(double& d);
    CArchive& operator>>(CString& s);

    CDocument* m_pDocument = nullptr;

protected:
    void write_le(ULONGLONG value, int size);
    ULONGLONG read_le(int size);
    void require_storing() const;
    void require_loading() const;
    void fill(UINT nNeeded);
    CString file_name() const;

    CFile* m_pFile;
    UINT m_nMode;
    std::unique_ptr<BYTE[]> m_owned;
    BYTE* m_lpBufStart = nullptr;
    BYTE* m_lpBufCur = nullptr;
    BYTE* m_lpBufMax = nullptr; // storing: end of the buffer; loading: end of the bytes read
    UINT m_nBufSize;
};
