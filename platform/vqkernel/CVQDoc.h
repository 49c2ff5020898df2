// The kernel's document base: the container document that the project document builds on. It owns the
// path rules of kernel files, notices new views, and decides which item changes make the document
// modified.
#pragma once

#include "mfc/afx_ole.h"

#include <string>
#include <vector>

class CVQDoc : public COleDocument {
    DECLARE_DYNAMIC(CVQDoc)
public:
    CVQDoc() = default;
    ~CVQDoc() override;

    // Whether the document keeps its type cases in its own file; repositories and projects do.
    virtual BOOL WantCaseStoring() const { return TRUE; }
    // A file name as the kernel keeps it: absolute (a relative name is taken from the document's folder,
    // or from the working folder while the document has no path), with "." and ".." resolved as whole
    // path components. An empty name stays empty.
    virtual std::string PreparePath(const std::string& path) const;
    // Sets the path and nothing else: no title change, no recent-file entry.
    void SetDirectlyPathName(LPCTSTR lpszPathName);

    // Called once for every view that joins the document, after it has joined.
    virtual void OnNewView(CView* pView);
    void OnChangedViewList() override;

    // An item that leaves takes its content with it: the document is modified, unless the item was blank.
    void RemoveItem(CDocItem* pItem) override;
    // Changes of blank items are not changes of the document.
    void UpdateModifiedFlag() override;

private:
    // The views OnNewView has been told of.
    std::vector<CView*> m_knownViews;
};
