#include "mfc/afx_archive.h"

#include "mfc/afx_file.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr UINT kMinBuffer = 16;
constexpr UINT kStringChunk = 64 * 1024;

// A long of the program's files is 32 bits; accept either signed or unsigned readings of them.
bool fits_32(long long v) {
    return v >= -2147483648LL && v <= 4294967295LL;
}
bool fits_32(unsigned long long v) {
    return v <= 0xFFFFFFFFULL || v >= 0xFFFFFFFF80000000ULL;
}

} // namespace

CArchive::CArchive(CFile* pFile, UINT nMode, int nBufSize, void* lpBuf)
    : m_pFile(pFile), m_nMode(nMode),
      m_nBufSize(std::max<UINT>(nBufSize > 0 ? static_cast<UINT>(nBufSize) : 0, kMinBuffer)) {
    if (lpBuf != nullptr && nBufSize >= static_cast<int>(kMinBuffer)) {
        m_lpBufStart = static_cast<BYTE*>(lpBuf);
    } else {
        m_owned = std::make_unique<BYTE[]>(m_nBufSize);
        m_lpBufStart = m_owned.get();
    }
    m_lpBufCur = m_lpBufStart;
    m_lpBufMax = IsLoading() ? m_lpBufStart : m_lpBufStart + m_nBufSize;
}

CArchive::~CArchive() {
    if (m_pFile == nullptr || (m_nMode & bNoFlushOnDelete) != 0)
        return;
    try {
        Flush();
    } catch (...) {
        // A destructor cannot report; callers who care call Close.
    }
}

CString CArchive::file_name() const {
    return m_pFile != nullptr ? m_pFile->GetFilePath() : CString();
}

void CArchive::require_storing() const {
    if (m_pFile == nullptr)
        AfxThrowArchiveException(CArchiveException::generic);
    if (IsLoading())
        AfxThrowArchiveException(CArchiveException::readOnly, file_name());
}

void CArchive::require_loading() const {
    if (m_pFile == nullptr)
        AfxThrowArchiveException(CArchiveException::generic);
    if (IsStoring())
        AfxThrowArchiveException(CArchiveException::writeOnly, file_name());
}

void CArchive::Flush() {
    if (m_pFile == nullptr)
        return;
    if (IsStoring()) {
        const UINT n = static_cast<UINT>(m_lpBufCur - m_lpBufStart);
        m_lpBufCur = m_lpBufStart;
        if (n > 0)
            m_pFile->Write(m_lpBufStart, n);
    } else {
        const LONGLONG unread = m_lpBufMax - m_lpBufCur;
        m_lpBufCur = m_lpBufMax = m_lpBufStart;
        if (unread > 0)
            m_pFile->Seek(-unread, CFile::current);
    }
}

void CArchive::Close() {
    Flush();
    m_pFile = nullptr;
}

void CArchive::Abort() {
    m_lpBufCur = m_lpBufStart;
    m_lpBufMax = IsLoading() ? m_lpBufStart : m_lpBufStart + m_nBufSize;
    m_pFile = nullptr;
}

void CArchive::Write(const void* lpBuf, UINT nMax) {
    require_storing();
    const BYTE* src = static_cast<const BYTE*>(lpBuf);
    while (nMax > 0) {
        const UINT room = static_cast<UINT>(m_lpBufMax - m_lpBufCur);
        if (room == 0) {
            Flush();
            // Large blocks go straight to the file once the buffer is empty.
            if (nMax >= m_nBufSize) {
                m_pFile->Write(src, nMax);
                return;
            }
            continue;
        }
        const UINT n = std::min(room, nMax);
        std::memcpy(m_lpBufCur, src, n);
        m_lpBufCur += n;
        src += n;
        nMax -= n;
    }
}

UINT CArchive::Read(void* lpBuf, UINT nMax) {
    require_loading();
    BYTE* dst = static_cast<BYTE*>(lpBuf);
    UINT done = 0;
    while (done < nMax) {
        UINT avail = static_cast<UINT>(m_lpBufMax - m_lpBufCur);
        if (avail == 0) {
            const UINT want = nMax - done;
            if (want >= m_nBufSize) {
                const UINT n = m_pFile->Read(dst + done, want);
                done += n;
                break;
            }
            m_lpBufCur = m_lpBufStart;
            m_lpBufMax = m_lpBufStart + m_pFile->Read(m_lpBufStart, m_nBufSize);
            avail = static_cast<UINT>(m_lpBufMax - m_lpBufCur);
            if (avail == 0)
                break;
        }
        const UINT n = std::min(avail, nMax - done);
        std::memcpy(dst + done, m_lpBufCur, n);
        m_lpBufCur += n;
        done += n;
    }
    return done;
}

// Makes nNeeded bytes (at most the buffer size) available at m_lpBufCur, or throws end-of-file.
void CArchive::fill(UINT nNeeded) {
    require_loading();
    UINT avail = static_cast<UINT>(m_lpBufMax - m_lpBufCur);
    if (avail >= nNeeded)
        return;
    std::memmove(m_lpBufStart, m_lpBufCur, avail);
    m_lpBufCur = m_lpBufStart;
    m_lpBufMax = m_lpBufStart + avail;
    while (avail < nNeeded) {
        const UINT n = m_pFile->Read(m_lpBufMax, m_nBufSize - avail);
        if (n == 0)
            AfxThrowArchiveException(CArchiveException::endOfFile, file_name());
        m_lpBufMax += n;
        avail += n;
    }
}

void CArchive::write_le(ULONGLONG value, int size) {
    require_storing();
    if (m_lpBufMax - m_lpBufCur < size)
        Flush();
    for (int i = 0; i < size; ++i)
        *m_lpBufCur++ = static_cast<BYTE>(value >> (8 * i));
}

ULONGLONG CArchive::read_le(int size) {
    fill(static_cast<UINT>(size));
    ULONGLONG v = 0;
    for (int i = 0; i < size; ++i)
        v |= static_cast<ULONGLONG>(*m_lpBufCur++) << (8 * i);
    return v;
}

CArchive& CArchive::operator<<(BYTE by) {
    write_le(by, 1);
    return *this;
}
CArchive& CArchive::operator<<(char ch) {
    write_le(static_cast<BYTE>(ch), 1);
    return *this;
}
CArchive& CArchive::operator<<(signed char ch) {
    write_le(static_cast<BYTE>(ch), 1);
    return *this;
}
CArchive& CArchive::operator<<(WORD w) {
    write_le(w, 2);
    return *this;
}
CArchive& CArchive::operator<<(short w) {
    write_le(static_cast<WORD>(w), 2);
    return *this;
}
CArchive& CArchive::operator<<(int i) {
    write_le(static_cast<DWORD>(i), 4);
    return *this;
}
CArchive& CArchive::operator<<(unsigned u) {
    write_le(u, 4);
    return *this;
}
CArchive& CArchive::operator<<(long l) {
    if (!fits_32(static_cast<long long>(l)))
        AfxThrowArchiveException(CArchiveException::generic, file_name());
    write_le(static_cast<DWORD>(l), 4);
    return *this;
}
CArchive& CArchive::operator<<(unsigned long dw) {
    if (!fits_32(static_cast<unsigned long long>(dw)))
        AfxThrowArchiveException(CArchiveException::generic, file_name());
    write_le(static_cast<DWORD>(dw), 4);
    return *this;
}
CArchive& CArchive::operator<<(long long ll) {
    write_le(static_cast<ULONGLONG>(ll), 8);
    return *this;
}
CArchive& CArchive::operator<<(unsigned long long ull) {
    write_le(static_cast<ULONGLONG>(ull), 8);
    return *this;
}
CArchive& CArchive::operator<<(float f) {
    DWORD bits;
    std::memcpy(&bits, &f, sizeof bits);
    write_le(bits, 4);
    return *this;
}
CArchive& CArchive::operator<<(double d) {
    ULONGLONG bits;
    std::memcpy(&bits, &d, sizeof bits);
    write_le(bits, 8);
    return *this;
}

// Length prefix: a byte below 255; else 0xFF and a word below 0xFFFE; else 0xFF, 0xFFFF and a dword.
CArchive& CArchive::operator<<(const CString& s) {
    const ULONGLONG len = static_cast<ULONGLONG>(s.GetLength());
    if (len < 0xFF) {
        write_le(len, 1);
    } else if (len < 0xFFFE) {
        write_le(0xFF, 1);
        write_le(len, 2);
    } else {
        write_le(0xFF, 1);
        write_le(0xFFFF, 2);
        write_le(len, 4);
    }
    Write(static_cast<LPCTSTR>(s), static_cast<UINT>(len));
    return *this;
}

CArchive& CArchive::operator>>(BYTE& by) {
    by = static_cast<BYTE>(read_le(1));
    return *this;
}
CArchive& CArchive::operator>>(char& ch) {
    ch = static_cast<char>(read_le(1));
    return *this;
}
CArchive& CArchive::operator>>(signed char& ch) {
    ch = static_cast<signed char>(read_le(1));
    return *this;
}
CArchive& CArchive::operator>>(WORD& w) {
    w = static_cast<WORD>(read_le(2));
    return *this;
}
CArchive& CArchive::operator>>(short& w) {
    w = static_cast<short>(static_cast<WORD>(read_le(2)));
    return *this;
}
CArchive& CArchive::operator>>(int& i) {
    i = static_cast<int>(static_cast<DWORD>(read_le(4)));
    return *this;
}
CArchive& CArchive::operator>>(unsigned& u) {
    u = static_cast<unsigned>(read_le(4));
    return *this;
}
CArchive& CArchive::operator>>(long& l) {
    l = static_cast<std::int32_t>(static_cast<DWORD>(read_le(4)));
    return *this;
}
CArchive& CArchive::operator>>(unsigned long& dw) {
    dw = static_cast<DWORD>(read_le(4));
    return *this;
}
CArchive& CArchive::operator>>(long long& ll) {
    ll = static_cast<long long>(read_le(8));
    return *this;
}
CArchive& CArchive::operator>>(unsigned long long& ull) {
    ull = static_cast<unsigned long long>(read_le(8));
    return *this;
}
CArchive& CArchive::operator>>(float& f) {
    const DWORD bits = static_cast<DWORD>(read_le(4));
    std::memcpy(&f, &bits, sizeof f);
    return *this;
}
CArchive& CArchive::operator>>(double& d) {
    const ULONGLONG bits = read_le(8);
    std::memcpy(&d, &bits, sizeof d);
    return *this;
}

CArchive& CArchive::operator>>(CString& s) {
    ULONGLONG len = read_le(1);
    if (len == 0xFF) {
        len = read_le(2);
        if (len == 0xFFFE)
            AfxThrowArchiveException(CArchiveException::badSchema, file_name());
        if (len == 0xFFFF)
            len = read_le(4);
    }
    // Read in chunks: a damaged length must end in end-of-file, not in a huge allocation.
    std::string text;
    while (len > 0) {
        const UINT want = static_cast<UINT>(std::min<ULONGLONG>(len, kStringChunk));
        const size_t at = text.size();
        text.resize(at + want);
        if (Read(text.data() + at, want) != want)
            AfxThrowArchiveException(CArchiveException::endOfFile, file_name());
        len -= want;
    }
    s = CString(std::string_view(text));
    return *this;
}
