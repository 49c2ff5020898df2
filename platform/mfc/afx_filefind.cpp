#include "mfc/afx_file.h"
#include "mfc/afx_file_detail.h"

#include "win32/win32_system.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

IMPLEMENT_DYNAMIC(CFileFind, CObject)

BOOL CFileFind::FindFile(LPCTSTR pstrName, DWORD) {
    Close();
    const CString wanted = pstrName != nullptr && *pstrName != '\0' ? CString(pstrName) : CString("*.*");
    const int slash = std::max(wanted.ReverseFind('\\'), wanted.ReverseFind('/'));
    CString pattern = wanted.Mid(slash + 1);
    // The separator the caller used is kept for the paths handed back.
    m_strRoot = slash >= 0 ? wanted.Left(slash + 1) : CString();
    if (pattern == "*.*")
        pattern = "*";

    std::string dir = slash >= 0 ? win32::detail::native_path(m_strRoot) : std::string();
    if (dir.empty())
        dir.assign(slash >= 0 ? 1 : 0, '/');
    if (dir.empty())
        dir.push_back('.');
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr)
        return FALSE;
    while (const dirent* e = ::readdir(d)) {
        if (::fnmatch(pattern, e->d_name, FNM_CASEFOLD) != 0)
            continue;
        std::string full = dir;
        if (full.back() != '/')
            full += '/';
        full += e->d_name;
        struct stat st {};
        if (::stat(full.c_str(), &st) != 0)
            continue;
        Entry entry;
        entry.name = e->d_name;
        mfc::detail::fill_status(st, full, e->d_name, entry.status);
        m_entries.push_back(std::move(entry));
    }
    ::closedir(d);
    std::sort(m_entries.begin(), m_entries.end(),
              [](const Entry& a, const Entry& b) { return a.name.Compare(b.name) < 0; });
    return m_entries.empty() ? FALSE : TRUE;
}

BOOL CFileFind::FindNextFile() {
    if (m_next >= m_entries.size())
        return FALSE;
    ++m_next;
    return m_next < m_entries.size() ? TRUE : FALSE;
}

void CFileFind::Close() {
    m_entries.clear();
    m_next = 0;
    m_strRoot.Empty();
}

const CFileFind::Entry* CFileFind::current() const {
    return m_next > 0 && m_next <= m_entries.size() ? &m_entries[m_next - 1] : nullptr;
}

CString CFileFind::GetFileName() const {
    const Entry* e = current();
    return e != nullptr ? e->name : CString();
}

CString CFileFind::GetFilePath() const {
    const Entry* e = current();
    return e != nullptr ? m_strRoot + e->name : CString();
}

CString CFileFind::GetFileTitle() const {
    const CString name = GetFileName();
    const int dot = name.ReverseFind('.');
    return dot > 0 ? name.Left(dot) : name;
}

ULONGLONG CFileFind::GetLength() const {
    const Entry* e = current();
    return e != nullptr ? e->status.m_size : 0;
}

BOOL CFileFind::GetLastWriteTime(CTime& refTime) const {
    const Entry* e = current();
    if (e == nullptr)
        return FALSE;
    refTime = e->status.m_mtime;
    return TRUE;
}

BOOL CFileFind::GetLastAccessTime(CTime& refTime) const {
    const Entry* e = current();
    if (e == nullptr)
        return FALSE;
    refTime = e->status.m_atime;
    return TRUE;
}

BOOL CFileFind::GetCreationTime(CTime& refTime) const {
    const Entry* e = current();
    if (e == nullptr)
        return FALSE;
    refTime = e->status.m_ctime;
    return TRUE;
}

BOOL CFileFind::IsDots() const {
    const Entry* e = current();
    return e != nullptr && (e->name == "." || e->name == "..");
}

BOOL CFileFind::IsNormal() const {
    const Entry* e = current();
    return e != nullptr && e->status.m_attribute == 0;
}

BOOL CFileFind::MatchesMask(DWORD dwMask) const {
    const Entry* e = current();
    return e != nullptr && (e->status.m_attribute & dwMask) == dwMask;
}
