#include "mfc/afx_string.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

// A small integer posing as a pointer is a resource id, never text to read.
const char* text_or_empty(LPCTSTR p) {
    return p == nullptr || IS_INTRESOURCE(p) ? "" : p;
}

char ascii_upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

int sign(int v) {
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

} // namespace

CString::CString(LPCTSTR lpsz) : m_str(text_or_empty(lpsz)) {}

CString::CString(LPCTSTR lpch, int nLength) {
    if (lpch != nullptr && nLength > 0)
        m_str.assign(lpch, static_cast<size_t>(nLength));
}

CString::CString(TCHAR ch, int nRepeat) {
    if (nRepeat > 0)
        m_str.assign(static_cast<size_t>(nRepeat), ch);
}

CString& CString::operator=(LPCTSTR lpsz) {
    m_str = text_or_empty(lpsz);
    return *this;
}

CString& CString::operator=(TCHAR ch) {
    m_str.assign(1, ch);
    return *this;
}

TCHAR CString::GetAt(int nIndex) const {
    if (nIndex < 0 || nIndex >= GetLength())
        throw std::out_of_range("CString::GetAt - index out of range");
    return m_str[static_cast<size_t>(nIndex)];
}

void CString::SetAt(int nIndex, TCHAR ch) {
    if (nIndex < 0 || nIndex >= GetLength())
        throw std::out_of_range("CString::SetAt - index out of range");
    m_str[static_cast<size_t>(nIndex)] = ch;
}

CString& CString::operator+=(const CString& s) {
    m_str += s.m_str;
    return *this;
}

CString& CString::operator+=(LPCTSTR lpsz) {
    m_str += text_or_empty(lpsz);
    return *this;
}

CString& CString::operator+=(TCHAR ch) {
    m_str += ch;
    return *this;
}

int CString::Compare(LPCTSTR lpsz) const {
    return sign(std::strcmp(m_str.c_str(), text_or_empty(lpsz)));
}

int CString::CompareNoCase(LPCTSTR lpsz) const {
    const unsigned char* a = reinterpret_cast<const unsigned char*>(m_str.c_str());
    const unsigned char* b = reinterpret_cast<const unsigned char*>(text_or_empty(lpsz));
    for (;; ++a, ++b) {
        const unsigned char ca = static_cast<unsigned char>(ascii_lower(static_cast<char>(*a)));
        const unsigned char cb = static_cast<unsigned char>(ascii_lower(static_cast<char>(*b)));
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
}

int CString::Collate(LPCTSTR lpsz) const {
    return sign(std::strcoll(m_str.c_str(), text_or_empty(lpsz)));
}

int CString::CollateNoCase(LPCTSTR lpsz) const {
    CString a(*this), b(lpsz);
    a.MakeLower();
    b.MakeLower();
    return a.Collate(b);
}

CString CString::Mid(int nFirst) const {
    return Mid(nFirst, GetLength() - std::max(nFirst, 0));
}

CString CString::Mid(int nFirst, int nCount) const {
    const int len = GetLength();
    nFirst = std::clamp(nFirst, 0, len);
    nCount = std::clamp(nCount, 0, len - nFirst);
    return CString(std::string_view(m_str).substr(static_cast<size_t>(nFirst), static_cast<size_t>(nCount)));
}

CString CString::Left(int nCount) const {
    return Mid(0, nCount);
}

CString CString::Right(int nCount) const {
    nCount = std::clamp(nCount, 0, GetLength());
    return Mid(GetLength() - nCount, nCount);
}

CString CString::SpanIncluding(LPCTSTR lpszCharSet) const {
    return Left(static_cast<int>(std::strspn(m_str.c_str(), text_or_empty(lpszCharSet))));
}

CString CString::SpanExcluding(LPCTSTR lpszCharSet) const {
    return Left(static_cast<int>(std::strcspn(m_str.c_str(), text_or_empty(lpszCharSet))));
}

void CString::MakeUpper() {
    std::transform(m_str.begin(), m_str.end(), m_str.begin(), ascii_upper);
}

void CString::MakeLower() {
    std::transform(m_str.begin(), m_str.end(), m_str.begin(), ascii_lower);
}

void CString::MakeReverse() {
    std::reverse(m_str.begin(), m_str.end());
}

int CString::Replace(TCHAR chOld, TCHAR chNew) {
    int n = 0;
    for (char& c : m_str) {
        if (c == chOld) {
            c = chNew;
            ++n;
        }
    }
    return n;
}

int CString::Replace(LPCTSTR lpszOld, LPCTSTR lpszNew) {
    const std::string_view from(text_or_empty(lpszOld));
    const std::string_view to(text_or_empty(lpszNew));
    if (from.empty())
        return 0;
    std::string out;
    int n = 0;
    size_t pos = 0;
    for (size_t hit; (hit = m_str.find(from, pos)) != std::string::npos; pos = hit + from.size()) {
        out.append(m_str, pos, hit - pos);
        out.append(to);
        ++n;
    }
    if (n > 0) {
        out.append(m_str, pos, std::string::npos);
        m_str = std::move(out);
    }
    return n;
}

int CString::Remove(TCHAR ch) {
    const size_t before = m_str.size();
    m_str.erase(std::remove(m_str.begin(), m_str.end(), ch), m_str.end());
    return static_cast<int>(before - m_str.size());
}

int CString::Insert(int nIndex, TCHAR ch) {
    nIndex = std::clamp(nIndex, 0, GetLength());
    m_str.insert(static_cast<size_t>(nIndex), 1, ch);
    return GetLength();
}

int CString::Insert(int nIndex, LPCTSTR psz) {
    nIndex = std::clamp(nIndex, 0, GetLength());
    m_str.insert(static_cast<size_t>(nIndex), text_or_empty(psz));
    return GetLength();
}

int CString::Delete(int nIndex, int nCount) {
    nIndex = std::max(nIndex, 0);
    if (nCount > 0 && nIndex < GetLength())
        m_str.erase(static_cast<size_t>(nIndex), static_cast<size_t>(std::min(nCount, GetLength() - nIndex)));
    return GetLength();
}

CString& CString::Trim() {
    return TrimRight().TrimLeft();
}
CString& CString::Trim(TCHAR chTarget) {
    return TrimRight(chTarget).TrimLeft(chTarget);
}
CString& CString::Trim(LPCTSTR lpszTargets) {
    return TrimRight(lpszTargets).TrimLeft(lpszTargets);
}

CString& CString::TrimLeft() {
    auto it = std::find_if(m_str.begin(), m_str.end(), [](char c) { return !is_space(c); });
    m_str.erase(m_str.begin(), it);
    return *this;
}

CString& CString::TrimLeft(TCHAR chTarget) {
    m_str.erase(0, m_str.find_first_not_of(chTarget));
    return *this;
}

CString& CString::TrimLeft(LPCTSTR lpszTargets) {
    m_str.erase(0, m_str.find_first_not_of(text_or_empty(lpszTargets)));
    return *this;
}

CString& CString::TrimRight() {
    auto it = std::find_if(m_str.rbegin(), m_str.rend(), [](char c) { return !is_space(c); });
    m_str.erase(it.base(), m_str.end());
    return *this;
}

CString& CString::TrimRight(TCHAR chTarget) {
    const size_t last = m_str.find_last_not_of(chTarget);
    m_str.erase(last == std::string::npos ? 0 : last + 1);
    return *this;
}

CString& CString::TrimRight(LPCTSTR lpszTargets) {
    const size_t last = m_str.find_last_not_of(text_or_empty(lpszTargets));
    m_str.erase(last == std::string::npos ? 0 : last + 1);
    return *this;
}

int CString::Find(TCHAR ch, int nStart) const {
    if (nStart < 0 || nStart >= GetLength())
        return -1;
    const size_t hit = m_str.find(ch, static_cast<size_t>(nStart));
    return hit == std::string::npos ? -1 : static_cast<int>(hit);
}

int CString::Find(LPCTSTR lpszSub, int nStart) const {
    if (nStart < 0 || nStart > GetLength())
        return -1;
    const size_t hit = m_str.find(text_or_empty(lpszSub), static_cast<size_t>(nStart));
    return hit == std::string::npos ? -1 : static_cast<int>(hit);
}

int CString::ReverseFind(TCHAR ch) const {
    const size_t hit = m_str.rfind(ch);
    return hit == std::string::npos ? -1 : static_cast<int>(hit);
}

int CString::FindOneOf(LPCTSTR lpszCharSet) const {
    const size_t hit = m_str.find_first_of(text_or_empty(lpszCharSet));
    return hit == std::string::npos ? -1 : static_cast<int>(hit);
}

void CString::Format(LPCTSTR lpszFormat, ...) {
    va_list args;
    va_start(args, lpszFormat);
    FormatV(lpszFormat, args);
    va_end(args);
}

void CString::FormatV(LPCTSTR lpszFormat, va_list argList) {
    va_list probe;
    va_copy(probe, argList);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const int needed = std::vsnprintf(nullptr, 0, text_or_empty(lpszFormat), probe);
    va_end(probe);
    if (needed < 0) {
        m_str.clear();
        return;
    }
    std::string out(static_cast<size_t>(needed) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), text_or_empty(lpszFormat), argList);
#pragma GCC diagnostic pop
    out.resize(static_cast<size_t>(needed));
    m_str = std::move(out);
}

LPTSTR CString::GetBuffer(int nMinBufLength) {
    if (nMinBufLength > GetLength())
        m_str.resize(static_cast<size_t>(nMinBufLength), '\0');
    return m_str.data();
}

LPTSTR CString::GetBufferSetLength(int nNewLength) {
    m_str.resize(static_cast<size_t>(std::max(nNewLength, 0)), '\0');
    return m_str.data();
}

void CString::ReleaseBuffer(int nNewLength) {
    if (nNewLength < 0)
        nNewLength = static_cast<int>(std::strlen(m_str.c_str()));
    m_str.resize(static_cast<size_t>(std::min(nNewLength, GetLength())));
}

void CString::FreeExtra() {
    m_str.shrink_to_fit();
}

CString operator+(const CString& a, const CString& b) {
    CString r(a);
    r += b;
    return r;
}
CString operator+(const CString& a, LPCTSTR b) {
    CString r(a);
    r += b;
    return r;
}
CString operator+(LPCTSTR a, const CString& b) {
    CString r(a);
    r += b;
    return r;
}
CString operator+(const CString& a, TCHAR b) {
    CString r(a);
    r += b;
    return r;
}
CString operator+(TCHAR a, const CString& b) {
    CString r(a);
    r += b;
    return r;
}

bool operator==(const CString& a, const CString& b) {
    return a.str() == b.str();
}
bool operator==(const CString& a, LPCTSTR b) {
    return a.Compare(b) == 0;
}
bool operator==(LPCTSTR a, const CString& b) {
    return b.Compare(a) == 0;
}
bool operator!=(const CString& a, const CString& b) {
    return !(a == b);
}
bool operator!=(const CString& a, LPCTSTR b) {
    return !(a == b);
}
bool operator!=(LPCTSTR a, const CString& b) {
    return !(a == b);
}
bool operator<(const CString& a, const CString& b) {
    return a.Compare(b) < 0;
}
bool operator<(const CString& a, LPCTSTR b) {
    return a.Compare(b) < 0;
}
bool operator<(LPCTSTR a, const CString& b) {
    return b.Compare(a) > 0;
}
bool operator>(const CString& a, const CString& b) {
    return a.Compare(b) > 0;
}
bool operator>(const CString& a, LPCTSTR b) {
    return a.Compare(b) > 0;
}
bool operator>(LPCTSTR a, const CString& b) {
    return b.Compare(a) < 0;
}
bool operator<=(const CString& a, const CString& b) {
    return a.Compare(b) <= 0;
}
bool operator<=(const CString& a, LPCTSTR b) {
    return a.Compare(b) <= 0;
}
bool operator<=(LPCTSTR a, const CString& b) {
    return b.Compare(a) >= 0;
}
bool operator>=(const CString& a, const CString& b) {
    return a.Compare(b) >= 0;
}
bool operator>=(const CString& a, LPCTSTR b) {
    return a.Compare(b) >= 0;
}
bool operator>=(LPCTSTR a, const CString& b) {
    return b.Compare(a) <= 0;
}
