#include "vqkernel/CVQDoc.h"

#include <algorithm>
#include <filesystem>

IMPLEMENT_DYNAMIC(CVQDoc, COleDocument)

CVQDoc::~CVQDoc() = default;

std::string CVQDoc::PreparePath(const std::string& path) const {
    if (path.empty())
        return path;
    namespace fs = std::filesystem;
    fs::path p(path);
    if (p.is_relative()) {
        std::error_code ec;
        const fs::path base = m_strPathName.IsEmpty() ? fs::current_path(ec)
                                                      : fs::path(std::string(m_strPathName)).parent_path();
        p = base / p;
    }
    return p.lexically_normal().string();
}

void CVQDoc::SetDirectlyPathName(LPCTSTR lpszPathName) {
    m_strPathName = lpszPathName != nullptr ? lpszPathName : "";
}

void CVQDoc::OnNewView(CView*) {}

void CVQDoc::OnChangedViewList() {
    std::vector<CView*> current;
    POSITION pos = GetFirstViewPosition();
    while (pos != nullptr)
        current.push_back(GetNextView(pos));
    std::vector<CView*> fresh;
    for (CView* v : current)
        if (std::find(m_knownViews.begin(), m_knownViews.end(), v) == m_knownViews.end())
            fresh.push_back(v);
    m_knownViews = current;
    for (CView* v : fresh)
        OnNewView(v);
    COleDocument::OnChangedViewList(); // may delete this
}

void CVQDoc::RemoveItem(CDocItem* pItem) {
    if (pItem == nullptr || pItem->GetDocument() != this) {
        COleDocument::RemoveItem(pItem);
        return;
    }
    const bool blank = pItem->IsBlank();
    COleDocument::RemoveItem(pItem);
    if (!blank)
        SetModifiedFlag(TRUE);
}

void CVQDoc::UpdateModifiedFlag() {
    POSITION pos = GetStartPosition();
    while (COleClientItem* item = GetNextClientItem(pos)) {
        if (!item->IsBlank() && item->IsModified()) {
            SetModifiedFlag(TRUE);
            return;
        }
    }
}
