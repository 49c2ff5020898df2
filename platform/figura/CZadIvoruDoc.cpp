#include "figura/CZadIvoruDoc.h"

#include "figura/CEntityDocItem.h"
#include "figura/CursorItem.h"
#include "mfc/afx_app.h"
#include "mfc/afx_frame.h"

#include <algorithm>
#include <vector>

IMPLEMENT_DYNAMIC(CZadIvoruDoc, CVQSuperDoc)

CSuperLineManager::~CSuperLineManager() = default;

void CSuperLineManager::SetSuperLineParts(std::vector<FigPartDef> parts) {
    m_parts.clear();
    m_parts.reserve(parts.size());
    for (FigPartDef& part : parts)
        if (GetSuperLinePartById(part.GetId()) == nullptr)
            m_parts.push_back(std::move(part));
}

const FigPartDef* CSuperLineManager::GetSuperLinePartById(long nId) const {
    auto it =
        std::find_if(m_parts.begin(), m_parts.end(), [nId](const FigPartDef& p) { return p.GetId() == nId; });
    return it != m_parts.end() ? &*it : nullptr;
}

namespace {
// The documents alive, oldest first (UI thread only).
std::vector<CZadIvoruDoc*>& live_documents() {
    static std::vector<CZadIvoruDoc*> documents;
    return documents;
}
} // namespace

CZadIvoruDoc::CZadIvoruDoc() : m_pSuperLineManager(std::make_unique<CSuperLineManager>()) {
    live_documents().push_back(this);
}

CZadIvoruDoc::~CZadIvoruDoc() {
    auto& documents = live_documents();
    documents.erase(std::remove(documents.begin(), documents.end(), this), documents.end());
    CursorItem::ForgetDocument(this);
}

void CZadIvoruDoc::OnIdle() {
    CVQSuperDoc::OnIdle();
    m_histogramManager.refresh_active_charts();
}

bool CZadIvoruDoc::IsAlive(const CZadIvoruDoc* pDoc) noexcept {
    const auto& documents = live_documents();
    return pDoc != nullptr && std::find(documents.begin(), documents.end(), pDoc) != documents.end();
}

bool CZadIvoruDoc::GetBitmapById(long nId, vq_memory& out) const {
    if (m_bitmaps.GetBitmapById(nId, out))
        return true;
    out.Empty();
    return false;
}

void CZadIvoruDoc::SetBitmap(long nId, const vq_memory& bitmap) {
    m_bitmaps.SetBitmapForId(nId, bitmap);
}

void CZadIvoruDoc::ReloadBitmaps() {
    m_bitmaps.Reload(*this);
}

const FigPartDef* CZadIvoruDoc::GetSuperLinePartById(long nId) const {
    return m_pSuperLineManager ? m_pSuperLineManager->GetSuperLinePartById(nId) : nullptr;
}

bool CZadIvoruDoc::RemoveCommunicatorFromItemCache(const qItem* pItem) {
    return CEntityDocItem::RemoveItemCommunicator(pItem);
}

void CZadIvoruDoc::OnCloseDocument() {
    CEntityDocItem::RemoveAllItemCommunicators();
    CVQSuperDoc::OnCloseDocument();
}

CZadIvoruDoc* qvm_document() {
    auto* main = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
    if (auto* active = main ? dynamic_cast<CZadIvoruDoc*>(main->GetActiveDocument()) : nullptr)
        return active;
    // No window shows one: the document opened last (the only one, as a rule).
    const auto& documents = live_documents();
    return documents.empty() ? nullptr : documents.back();
}
