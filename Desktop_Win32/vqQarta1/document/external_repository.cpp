#include "document/external_repository.h"

#include "document/CRureVevDoc.h"
#include "document/repositories.h"

#include "vqkernel/archive_storage.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace vqdoc {

std::string repository_key(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
    if (ec)
        p = fs::absolute(path, ec).lexically_normal();
    return p.string();
}

Repository_document::Repository_document(CRureVevDoc* owner, std::string path, int openMode)
    : m_pOwner(owner), m_path(std::move(path)), m_nOpenMode(openMode) {
    m_bAutoDelete = FALSE; // the project document that opened it deletes it
    if ((openMode & CRureVevDoc::open_mode_main_document) != 0)
        m_pMainDocument = owner;
}

BOOL Repository_document::OnOpenDocument(LPCTSTR lpszPathName) {
    const std::string path = lpszPathName != nullptr ? lpszPathName : m_path;
    kernel::storage::Archive_image image;
    const kernel::storage::Read_result read = kernel::storage::read_archive(path, image);
    if (read.status != kernel::storage::Read_status::ok) {
        m_strError = read.error.empty() ? path + ": the repository could not be read" : read.error;
        return FALSE;
    }
    m_path = path;
    SetPathName(path.c_str(), FALSE);
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL Repository_document::OnSaveDocument(LPCTSTR lpszPathName) {
    const std::string path = lpszPathName != nullptr && *lpszPathName != '\0' ? lpszPathName : m_path;
    // Another name would need the repository's contents copied there, which this document never holds.
    if (repository_key(path) != repository_key(m_path)) {
        m_strError = path + ": a repository document is written only to its own file";
        return FALSE;
    }
    if (!upgrade_archive_file(m_path, m_strError))
        return FALSE;
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL Repository_document::DoFileSave() {
    return OnSaveDocument(m_path.c_str());
}

} // namespace vqdoc
