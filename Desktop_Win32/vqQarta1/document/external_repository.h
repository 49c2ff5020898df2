// A repository of the project opened as a document of its own, in the background, so that commands
// can rewrite it file by file. The kernel holds one project: the repository document never loads the
// file into it (that would replace the open project); it checks that the file reads as an archive and
// saves by rewriting the file in the current version.
#pragma once

#include "mfc/afx_doc.h"

#include <string>

class CRureVevDoc;

namespace vqdoc {

class Repository_document : public CDocument {
public:
    Repository_document(CRureVevDoc* owner, std::string path, int openMode);
    Repository_document(const Repository_document&) = delete;
    Repository_document& operator=(const Repository_document&) = delete;

    // Reads the whole archive once (unlocked) to see that it is one; false with the reason.
    BOOL OnOpenDocument(LPCTSTR lpszPathName) override;
    // Writes the file again in the current version, atomically.
    BOOL OnSaveDocument(LPCTSTR lpszPathName) override;
    BOOL DoFileSave() override;
    // Background documents have no server documents of their own.
    void CloseServerDocs() {}

    const std::string& GetRepositoryPath() const noexcept { return m_path; }
    int GetOpenMode() const noexcept { return m_nOpenMode; }
    // The project document this one was opened for when the mode asked for it (bit 0), else null.
    CRureVevDoc* GetMainDocument() const noexcept { return m_pMainDocument; }
    CRureVevDoc* GetOwner() const noexcept { return m_pOwner; }
    const std::string& GetLastErrorText() const noexcept { return m_strError; }

private:
    CRureVevDoc* m_pOwner;
    CRureVevDoc* m_pMainDocument = nullptr;
    std::string m_path;
    int m_nOpenMode;
    std::string m_strError;
};

// The canonical form of a repository path, as the kernel compares them.
std::string repository_key(const std::string& path);

} // namespace vqdoc
