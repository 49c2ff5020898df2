#include "mfc/afx_ole.h"

#include "mfc/afx_frame.h"

#include <atomic>
#include <memory>

IMPLEMENT_DYNAMIC(COleMessageFilter, CCmdTarget)
IMPLEMENT_DYNAMIC(CDocItem, CCmdTarget)
IMPLEMENT_DYNAMIC(COleDocument, CDocument)
IMPLEMENT_DYNAMIC(COleClientItem, CDocItem)

// ---- Initialisation, application lock, message filter ----------------------------------------------------
namespace {

std::atomic<bool> g_ole_initialised{false};
std::atomic<long> g_ole_lock_count{0};
thread_local std::unique_ptr<COleMessageFilter> t_message_filter;

} // namespace

BOOL AfxOleInit() {
    if (!t_message_filter) {
        t_message_filter = std::make_unique<COleMessageFilter>();
        t_message_filter->Register();
    }
    g_ole_initialised = true;
    return TRUE;
}

void AfxOleLockApp() {
    ++g_ole_lock_count;
}

void AfxOleUnlockApp() {
    // An unbalanced unlock must not turn the count negative and keep the application alive for ever.
    long n = g_ole_lock_count.load();
    while (n > 0 && !g_ole_lock_count.compare_exchange_weak(n, n - 1)) {
    }
}

BOOL AfxOleCanExitApp() {
    return g_ole_lock_count.load() == 0 ? TRUE : FALSE;
}

bool mfc::detail::ole_initialised() {
    return g_ole_initialised.load();
}

long mfc::detail::ole_lock_count() {
    return g_ole_lock_count.load();
}

COleMessageFilter* AfxOleGetMessageFilter() {
    return t_message_filter.get();
}

BOOL COleMessageFilter::Register() {
    m_bRegistered = TRUE;
    return TRUE;
}

void COleMessageFilter::Revoke() {
    m_bRegistered = FALSE;
}

void COleMessageFilter::EndBusyState() {
    if (m_nBusyCount > 0)
        --m_nBusyCount;
}

// ---- Items -----------------------------------------------------------------------------------------------
CDocItem::~CDocItem() {
    if (m_pDocument != nullptr)
        m_pDocument->RemoveItem(this);
}

CDocument* CDocItem::GetDocument() const {
    return m_pDocument;
}

// ---- COleDocument ----------------------------------------------------------------------------------------
// clang-format off
BEGIN_MESSAGE_MAP(COleDocument, CDocument)
    ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE, OnUpdatePasteMenu)
    ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE_LINK, OnUpdatePasteLinkMenu)
    ON_UPDATE_COMMAND_UI(ID_OLE_EDIT_LINKS, OnUpdateEditLinksMenu)
    ON_COMMAND(ID_OLE_EDIT_LINKS, OnEditLinks)
    ON_UPDATE_COMMAND_UI(ID_OLE_VERB_FIRST, OnUpdateObjectVerbMenu)
    ON_COMMAND(ID_OLE_EDIT_CONVERT, OnEditConvert)
END_MESSAGE_MAP()
// clang-format on

COleDocument::~COleDocument() {
    while (!m_docItemList.IsEmpty()) {
        auto* item = static_cast<CDocItem*>(m_docItemList.GetHead());
        RemoveItem(item);
        delete item;
    }
}

void COleDocument::AddItem(CDocItem* pItem) {
    if (pItem == nullptr || pItem->m_pDocument == this)
        return;
    if (pItem->m_pDocument != nullptr)
        pItem->m_pDocument->RemoveItem(pItem);
    m_docItemList.AddTail(pItem);
    pItem->m_pDocument = this;
}

void COleDocument::RemoveItem(CDocItem* pItem) {
    if (pItem == nullptr)
        return;
    if (POSITION pos = m_docItemList.Find(pItem); pos != nullptr)
        m_docItemList.RemoveAt(pos);
    if (pItem->m_pDocument == this)
        pItem->m_pDocument = nullptr;
}

CDocItem* COleDocument::GetNextItem(POSITION& pos) const {
    return static_cast<CDocItem*>(m_docItemList.GetNext(pos));
}

COleClientItem* COleDocument::GetNextClientItem(POSITION& pos) const {
    while (pos != nullptr) {
        if (auto* item = DYNAMIC_DOWNCAST(COleClientItem, GetNextItem(pos)))
            return item;
    }
    return nullptr;
}

BOOL COleDocument::HasBlankItems() const {
    POSITION pos = GetStartPosition();
    while (pos != nullptr)
        if (GetNextItem(pos)->IsBlank())
            return TRUE;
    return FALSE;
}

void COleDocument::UpdateModifiedFlag() {
    POSITION pos = GetStartPosition();
    while (COleClientItem* item = GetNextClientItem(pos)) {
        if (item->IsModified()) {
            SetModifiedFlag(TRUE);
            return;
        }
    }
}

COleClientItem* COleDocument::GetPrimarySelectedItem(CView* pView) {
    if (pView == nullptr)
        return nullptr;
    COleClientItem* selected = nullptr;
    POSITION pos = GetStartPosition();
    while (COleClientItem* item = GetNextClientItem(pos)) {
        if (pView->IsSelected(item)) {
            if (selected != nullptr)
                return nullptr;
            selected = item;
        }
    }
    return selected;
}

BOOL COleDocument::OnNewDocument() {
    return CDocument::OnNewDocument();
}

BOOL COleDocument::OnOpenDocument(LPCTSTR lpszPathName) {
    return CDocument::OnOpenDocument(lpszPathName);
}

BOOL COleDocument::OnSaveDocument(LPCTSTR lpszPathName) {
    if (!CDocument::OnSaveDocument(lpszPathName))
        return FALSE;
    // What was saved is no longer a change.
    POSITION pos = GetStartPosition();
    while (COleClientItem* item = GetNextClientItem(pos))
        item->SetModified(FALSE);
    return TRUE;
}

void COleDocument::OnCloseDocument() {
    POSITION pos = GetStartPosition();
    while (COleClientItem* item = GetNextClientItem(pos))
        item->Close(OLECLOSE_NOSAVE);
    CDocument::OnCloseDocument(); // may delete this
}

BOOL COleDocument::SaveModified() {
    UpdateModifiedFlag();
    return CDocument::SaveModified();
}

void COleDocument::DeleteContents() {
    CDocument::DeleteContents();
}

void COleDocument::OnUpdatePasteMenu(CCmdUI* pCmdUI) {
    pCmdUI->Enable(COleClientItem::CanPaste());
}

void COleDocument::OnUpdatePasteLinkMenu(CCmdUI* pCmdUI) {
    pCmdUI->Enable(COleClientItem::CanPasteLink());
}

void COleDocument::OnEditLinks() {
    // The links dialog lists linked items; no link can exist without a server to make it.
    POSITION pos = GetStartPosition();
    while (COleClientItem* item = GetNextClientItem(pos))
        if (item->GetType() == OT_LINK)
            item->UpdateLink();
}

void COleDocument::OnUpdateEditLinksMenu(CCmdUI* pCmdUI) {
    BOOL any = FALSE;
    POSITION pos = GetStartPosition();
    while (COleClientItem* item = GetNextClientItem(pos))
        if (item->GetType() == OT_LINK)
            any = TRUE;
    pCmdUI->Enable(any);
}

void COleDocument::OnEditConvert() {
    // Converting needs the object's server.
}

void COleDocument::OnUpdateObjectVerbMenu(CCmdUI* pCmdUI) {
    COleClientItem* item = nullptr;
    if (CFrameWnd* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd()))
        if (CFrameWnd* active = frame->GetActiveFrame())
            item = GetPrimarySelectedItem(active->GetActiveView());
    // Verbs come from the object's server; an item here has none to offer.
    pCmdUI->Enable(FALSE);
    if (pCmdUI->m_pMenu != nullptr) {
        CString type = "Object";
        if (item != nullptr)
            item->GetUserType(USERCLASSTYPE_SHORT, type);
        pCmdUI->SetText(CString("&") + type);
    }
}

// ---- COleClientItem --------------------------------------------------------------------------------------
COleClientItem::COleClientItem(COleDocument* pContainerDoc) {
    if (pContainerDoc != nullptr)
        pContainerDoc->AddItem(this);
}

COleClientItem::~COleClientItem() = default;

BOOL COleClientItem::GetExtent(LPSIZE lpSize, DVASPECT nDrawAspect) {
    if (lpSize == nullptr)
        return FALSE;
    lpSize->cx = lpSize->cy = 0;
    const DVASPECT aspect = static_cast<int>(nDrawAspect) == -1 ? m_nDrawAspect : nDrawAspect;
    if (!m_bHasExtent || aspect != m_nDrawAspect)
        return FALSE;
    *lpSize = m_sizeExtent;
    return TRUE;
}

void COleClientItem::SetExtent(const CSize& size, DVASPECT nDrawAspect) {
    if (size.cx < 0 || size.cy < 0)
        return;
    if (m_bHasExtent && nDrawAspect == m_nDrawAspect && size == m_sizeExtent)
        return;
    m_nDrawAspect = nDrawAspect;
    m_sizeExtent = size;
    m_bHasExtent = TRUE;
    OnChange(OLE_CHANGED, static_cast<DWORD>(nDrawAspect));
}

void COleClientItem::SetDrawAspect(DVASPECT nDrawAspect) {
    if (nDrawAspect == m_nDrawAspect)
        return;
    // The extent belongs to the aspect it was given for.
    m_nDrawAspect = nDrawAspect;
    m_bHasExtent = FALSE;
    OnChange(OLE_CHANGED_ASPECT, static_cast<DWORD>(nDrawAspect));
}

void COleClientItem::OnChange(OLE_NOTIFICATION nCode, DWORD) {
    switch (nCode) {
    case OLE_CHANGED:
    case OLE_SAVED:
    case OLE_CHANGED_ASPECT:
        m_bModified = TRUE;
        break;
    default:
        break;
    }
}

void COleClientItem::GetUserType(USERCLASSTYPE nUserClassType, CString& rString) {
    const int index = static_cast<int>(nUserClassType) - 1;
    rString = index >= 0 && index < 3 ? m_strUserType[index] : CString();
    if (rString.IsEmpty())
        rString = "Object";
}

BOOL COleClientItem::Draw(CDC* pDC, LPCRECT lpBounds, DVASPECT) {
    if (pDC == nullptr || lpBounds == nullptr)
        return FALSE;
    CRect r(lpBounds);
    r.NormalizeRect();
    if (r.IsRectEmpty())
        return FALSE;
    CBrush frame;
    frame.CreateSolidBrush(RGB(0, 0, 0));
    pDC->FrameRect(r, &frame);
    CString type;
    GetUserType(USERCLASSTYPE_SHORT, type);
    CRect inner = r;
    inner.DeflateRect(2, 2);
    if (!inner.IsRectEmpty()) {
        const int oldMode = pDC->SetBkMode(TRANSPARENT);
        pDC->DrawText(type, inner, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
        pDC->SetBkMode(oldMode);
    }
    return FALSE;
}

BOOL COleClientItem::NoServer(LPCTSTR lpszWhat, SCODE sc) {
    m_scLast = sc;
    m_strLastStatus = CString(lpszWhat) + ": no OLE server can run on this system.";
    return FALSE;
}

BOOL COleClientItem::CreateFromFile(LPCTSTR lpszFileName, REFCLSID, OLERENDER, WORD, void*) {
    const CString name = lpszFileName != nullptr ? lpszFileName : "";
    return NoServer("Cannot embed '" + name + "'", REGDB_E_CLASSNOTREG);
}

BOOL COleClientItem::CreateNewItem(REFCLSID clsid, OLERENDER, WORD, void*) {
    const std::string id = mfc::detail::guid_to_text(clsid);
    return NoServer(CString("Cannot create an object of class ") + id.c_str(), REGDB_E_CLASSNOTREG);
}

BOOL COleClientItem::CreateLinkFromFile(LPCTSTR lpszFileName, OLERENDER, WORD, void*) {
    const CString name = lpszFileName != nullptr ? lpszFileName : "";
    return NoServer("Cannot link to '" + name + "'", REGDB_E_CLASSNOTREG);
}

BOOL COleClientItem::CreateFromClipboard(OLERENDER, WORD, void*) {
    return NoServer("Cannot paste an object from the clipboard", REGDB_E_CLASSNOTREG);
}

BOOL COleClientItem::UpdateLink() {
    return NoServer("Cannot update the link", m_nItemState == emptyState ? OLE_E_BLANK : OLE_E_NOTRUNNING);
}

BOOL COleClientItem::DoVerb(LONG, CView*, LPMSG) {
    return NoServer("Cannot open the object", m_nItemState == emptyState ? OLE_E_BLANK : OLE_E_NOTRUNNING);
}

BOOL COleClientItem::CanPaste() {
    return FALSE;
}

BOOL COleClientItem::CanPasteLink() {
    return FALSE;
}

void COleClientItem::Close(OLECLOSE) {
    // Nothing runs, so closing only leaves the running states.
    if (m_nItemState > loadedState)
        m_nItemState = loadedState;
}

void COleClientItem::Release(OLECLOSE dwCloseOption) {
    Close(dwCloseOption);
    m_nItemState = emptyState;
    m_nItemType = OT_UNKNOWN;
}

void COleClientItem::Delete(BOOL bAutoDelete) {
    Release(OLECLOSE_NOSAVE);
    if (bAutoDelete) {
        if (m_pDocument != nullptr)
            m_pDocument->RemoveItem(this);
        delete this;
    }
}

// ---- COleInsertDialog ------------------------------------------------------------------------------------
COleInsertDialog::COleInsertDialog(DWORD dwFlags, CWnd* pParentWnd)
    : m_dwFlags(dwFlags), m_pParentWnd(pParentWnd) {}

INT_PTR COleInsertDialog::DoModal() {
    AfxMessageBox(
        "Non si può inserire nessun tipo di oggetto: su questo sistema non può funzionare alcun server OLE.",
        MB_OK | MB_ICONINFORMATION);
    return IDCANCEL;
}

BOOL COleInsertDialog::CreateItem(COleClientItem* pItem) {
    if (pItem == nullptr)
        return FALSE;
    switch (m_nSelectionType) {
    case insertFromFile:
        return pItem->CreateFromFile(m_strPathName);
    case linkToFile:
        return pItem->CreateLinkFromFile(m_strPathName);
    default:
        return pItem->CreateNewItem(m_clsid);
    }
}
