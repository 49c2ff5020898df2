#include "mfc/afx_file.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

IMPLEMENT_DYNAMIC(CMemFile, CFile)

CMemFile::CMemFile(UINT nGrowBytes) : m_nGrowBytes(nGrowBytes) {}

CMemFile::CMemFile(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes) {
    Attach(lpBuffer, nBufferSize, nGrowBytes);
}

CMemFile::~CMemFile() {
    Release();
}

void CMemFile::Release() {
    if (m_bAutoDelete)
        std::free(m_lpBuffer);
    m_lpBuffer = nullptr;
    m_nBufferSize = m_nFileSize = m_nPosition = 0;
    m_bAutoDelete = true;
}

void CMemFile::Attach(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes) {
    Release();
    m_lpBuffer = lpBuffer;
    m_nBufferSize = lpBuffer != nullptr ? nBufferSize : 0;
    m_nGrowBytes = nGrowBytes;
    m_nFileSize = nGrowBytes == 0 ? m_nBufferSize : 0;
    m_bAutoDelete = false;
}

BYTE* CMemFile::Detach() {
    BYTE* block = m_lpBuffer;
    m_lpBuffer = nullptr;
    m_bAutoDelete = true;
    Release();
    return block;
}

BOOL CMemFile::Open(LPCTSTR, UINT, CFileException*) {
    AfxThrowNotSupportedException();
}

void CMemFile::Grow(size_t nNewSize) {
    if (nNewSize <= m_nBufferSize)
        return;
    if (m_nGrowBytes == 0)
        AfxThrowMemoryException();
    const size_t step = m_nGrowBytes;
    const size_t capacity = (nNewSize + step - 1) / step * step;
    BYTE* block = nullptr;
    if (m_bAutoDelete) {
        block = static_cast<BYTE*>(std::realloc(m_lpBuffer, capacity));
    } else {
        // The caller's buffer stays the caller's: copy out of it rather than reallocate it.
        block = static_cast<BYTE*>(std::malloc(capacity));
        if (block != nullptr && m_nFileSize > 0)
            std::memcpy(block, m_lpBuffer, m_nFileSize);
    }
    if (block == nullptr)
        AfxThrowMemoryException();
    m_lpBuffer = block;
    m_nBufferSize = capacity;
    m_bAutoDelete = true;
}

UINT CMemFile::Read(void* lpBuf, UINT nCount) {
    if (m_nPosition >= m_nFileSize || nCount == 0)
        return 0;
    const size_t n = std::min<size_t>(nCount, m_nFileSize - m_nPosition);
    std::memcpy(lpBuf, m_lpBuffer + m_nPosition, n);
    m_nPosition += n;
    return static_cast<UINT>(n);
}

void CMemFile::Write(const void* lpBuf, UINT nCount) {
    if (nCount == 0)
        return;
    const size_t end = m_nPosition + nCount;
    Grow(end);
    if (m_nPosition > m_nFileSize)
        std::memset(m_lpBuffer + m_nFileSize, 0, m_nPosition - m_nFileSize);
    std::memcpy(m_lpBuffer + m_nPosition, lpBuf, nCount);
    m_nPosition = end;
    m_nFileSize = std::max(m_nFileSize, end);
}

ULONGLONG CMemFile::Seek(LONGLONG lOff, UINT nFrom) {
    const LONGLONG base =
        nFrom == begin ? 0 : static_cast<LONGLONG>(nFrom == current ? m_nPosition : m_nFileSize);
    const LONGLONG pos = base + lOff;
    if (pos < 0)
        throw CFileException(CFileException::badSeek, -1, m_strFileName);
    m_nPosition = static_cast<size_t>(pos);
    return static_cast<ULONGLONG>(pos);
}

void CMemFile::SetLength(ULONGLONG dwNewLen) {
    const size_t len = static_cast<size_t>(dwNewLen);
    Grow(len);
    if (len > m_nFileSize)
        std::memset(m_lpBuffer + m_nFileSize, 0, len - m_nFileSize);
    m_nFileSize = len;
    m_nPosition = std::min(m_nPosition, len);
}

void CMemFile::Close() {
    Release();
}
