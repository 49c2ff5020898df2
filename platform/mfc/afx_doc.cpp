#include "mfc/afx_doc.h"

#include "mfc/afx_menu.h"
#include "mfc/afx_resource.h"
#include "mfc/afx_window_number.h"
#include "win32/save_files.h"
#include "win32/win32_system.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)
IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CMultiDocTemplate, CDocTemplate)
IMPLEMENT_DYNAMIC(CSingleDocTemplate, CDocTemplate)

namespace {

CString full_path(LPCTSTR path) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(path, ec);
    return ec ? CString(path) : CString(p.lexically_normal().string().c_str());
}

CString file_name(const CString& path) {
    return CString(std::filesystem::path(path.str()).filename().string().c_str());
}

} // namespace

// ---- CDocument --------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
ON_COMMAND(ID_FILE_CLOSE, OnFileClose)
ON_COMMAND(ID_FILE_SAVE, OnFileSave)
ON_COMMAND(ID_FILE_SAVE_AS, OnFileSaveAs)
END_MESSAGE_MAP()

CDocument::~CDocument() {
    POSITION pos = m_viewList.GetHeadPosition();
    while (pos != nullptr)
        static_cast<CView*>(m_viewList.GetNext(pos))->m_pDocument = nullptr;
    m_viewList.RemoveAll();
    if (m_pDocTemplate != nullptr)
        m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(LPCTSTR lpszTitle) {
    m_strTitle = lpszTitle;
    UpdateFrameCounts();
}

void CDocument::SetPathName(LPCTSTR lpszPathName, BOOL bAddToMRU) {
    m_strPathName = full_path(lpszPathName);
    SetTitle(file_name(m_strPathName));
    if (bAddToMRU)
        if (CWinApp* app = AfxGetApp())
            app->AddToRecentFileList(m_strPathName);
}

void CDocument::AddView(CView* pView) {
    if (pView == nullptr || m_viewList.Find(pView) != nullptr)
        return;
    m_viewList.AddTail(pView);
    pView->m_pDocument = this;
    OnChangedViewList();
}

void CDocument::RemoveView(CView* pView) {
    POSITION pos = m_viewList.Find(pView);
    if (pos == nullptr)
        return;
    m_viewList.RemoveAt(pos);
    pView->m_pDocument = nullptr;
    OnChangedViewList();
}

void CDocument::OnChangedViewList() {
    // A document whose last view has gone closes itself.
    if (m_viewList.IsEmpty() && m_bAutoDelete) {
        OnCloseDocument();
        return;
    }
    UpdateFrameCounts();
}

namespace {
// The numbers of the frames that are not their document's only window; a frame leaves the table as its
// window goes (CFrameWnd::OnDestroy).
std::mutex window_numbers_mutex;
std::map<const CFrameWnd*, int>& window_numbers() {
    static std::map<const CFrameWnd*, int> numbers;
    return numbers;
}
} // namespace

int AfxGetFrameWindowNumber(const CFrameWnd* frame) {
    std::lock_guard lock(window_numbers_mutex);
    const auto it = window_numbers().find(frame);
    return it != window_numbers().end() ? it->second : 0;
}

void AfxSetFrameWindowNumber(CFrameWnd* frame, int number) {
    std::lock_guard lock(window_numbers_mutex);
    if (number > 0 && frame != nullptr)
        window_numbers()[frame] = number;
    else
        window_numbers().erase(frame);
}

CString AfxFrameDocumentTitle(const CFrameWnd* frame, const CString& documentTitle) {
    const int number = AfxGetFrameWindowNumber(frame);
    if (number <= 0 || documentTitle.IsEmpty())
        return documentTitle;
    return documentTitle + (":" + std::to_string(number)).c_str();
}

void CDocument::UpdateFrameCounts() {
    std::vector<CFrameWnd*> frames;
    POSITION pos = m_viewList.GetHeadPosition();
    while (pos != nullptr) {
        CView* v = static_cast<CView*>(m_viewList.GetNext(pos));
        CFrameWnd* f = mfc::detail::hwnd_of(v) != nullptr ? v->GetParentFrame() : nullptr;
        if (f != nullptr && std::find(frames.begin(), frames.end(), f) == frames.end())
            frames.push_back(f);
    }
    const bool several = frames.size() > 1;
    for (std::size_t i = 0; i < frames.size(); ++i)
        AfxSetFrameWindowNumber(frames[i], several ? static_cast<int>(i) + 1 : 0);
    for (CFrameWnd* f : frames)
        f->OnUpdateFrameTitle(TRUE);
}

void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint, CObject* pHint) {
    POSITION pos = m_viewList.GetHeadPosition();
    while (pos != nullptr) {
        CView* v = static_cast<CView*>(m_viewList.GetNext(pos));
        if (v != pSender)
            v->OnUpdate(pSender, lHint, pHint);
    }
}

BOOL CDocument::OnNewDocument() {
    DeleteContents();
    m_strPathName.Empty();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnOpenDocument(LPCTSTR lpszPathName) {
    CFile file;
    CFileException fe;
    if (!file.Open(lpszPathName, CFile::modeRead, &fe)) {
        ReportSaveLoadException(lpszPathName, &fe, FALSE, AFX_IDP_FAILED_TO_OPEN_DOC);
        return FALSE;
    }
    DeleteContents();
    SetModifiedFlag(TRUE); // the contents are in doubt until the load ends
    try {
        CArchive ar(&file, CArchive::load | CArchive::bNoFlushOnDelete);
        ar.m_pDocument = this;
        Serialize(ar);
        ar.Close();
        file.Close();
    } catch (const std::exception& e) {
        file.Abort();
        DeleteContents();
        ReportSaveLoadException(lpszPathName, &e, FALSE, AFX_IDP_FAILED_TO_OPEN_DOC);
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnSaveDocument(LPCTSTR lpszPathName) {
    const std::string target = lpszPathName != nullptr ? lpszPathName : "";
    if (target.empty())
        return FALSE;
    if (const std::string why = win32::save_files::refusal(win32::detail::native_path(target));
        !why.empty()) {
        AfxMessageBox(
            CString(resource_text_or(AFX_IDP_FAILED_TO_SAVE_DOC, "Impossibile salvare il documento.")) +
                "\n" + why.c_str(),
            MB_ICONEXCLAMATION, AFX_IDP_FAILED_TO_SAVE_DOC);
        return FALSE;
    }
    CFile file;
    CFileException fe;
    if (!file.OpenBeside(lpszPathName, "saving", &fe)) {
        fe.m_strFileName = lpszPathName;
        ReportSaveLoadException(lpszPathName, &fe, TRUE, AFX_IDP_FAILED_TO_SAVE_DOC);
        return FALSE;
    }
    const std::string temp = file.GetFilePath().str();
    try {
        CArchive ar(&file, CArchive::store | CArchive::bNoFlushOnDelete);
        ar.m_pDocument = this;
        Serialize(ar);
        ar.Close();
        file.Close();
        win32::save_files::set_final_mode(temp, win32::detail::native_path(target));
        std::error_code ec;
        std::filesystem::rename(temp, win32::detail::native_path(target), ec);
        if (ec)
            CFileException::ThrowErrno(ec.value(), lpszPathName);
        win32::save_files::forget_beside(temp);
    } catch (const std::exception& e) {
        file.Abort();
        std::remove(temp.c_str()); // the old file stays as it was
        win32::save_files::forget_beside(temp);
        ReportSaveLoadException(lpszPathName, &e, TRUE, AFX_IDP_FAILED_TO_SAVE_DOC);
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::ReportSaveLoadException(LPCTSTR lpszPathName, const std::exception* e, BOOL bSaving,
                                        UINT nIDPDefault) {
    if (e != nullptr && dynamic_cast<const CUserException*>(e) != nullptr)
        return; // already reported
    CString prompt = resource_text_or(nIDPDefault, bSaving ? "Impossibile salvare il documento."
                                                           : "Impossibile aprire il documento.");
    if (e != nullptr && *e->what() != '\0')
        prompt += CString("\n") + e->what();
    if (lpszPathName != nullptr && *lpszPathName != '\0')
        prompt += CString("\n") + lpszPathName;
    AfxMessageBox(prompt, MB_ICONEXCLAMATION, nIDPDefault);
}

void CDocument::ReleaseFile(CFile* pFile, BOOL bAbort) {
    if (pFile == nullptr)
        return;
    if (bAbort)
        pFile->Abort();
    else
        pFile->Close();
}

void CDocument::OnCloseDocument() {
    // Destroying the frames removes the views; the document must not close itself meanwhile.
    const BOOL autoDelete = m_bAutoDelete;
    m_bAutoDelete = FALSE;
    while (!m_viewList.IsEmpty()) {
        CView* view = static_cast<CView*>(m_viewList.GetHead());
        CFrameWnd* frame = mfc::detail::hwnd_of(view) != nullptr ? view->GetParentFrame() : nullptr;
        if (frame != nullptr) {
            PreCloseFrame(frame);
            frame->DestroyWindow();
        } else if (mfc::detail::hwnd_of(view) != nullptr) {
            view->DestroyWindow();
        }
        // A view that outlived its window is let go here.
        if (!m_viewList.IsEmpty() && m_viewList.GetHead() == view)
            RemoveView(view);
    }
    m_bAutoDelete = autoDelete;
    DeleteContents();
    if (m_bAutoDelete)
        delete this;
}

BOOL CDocument::SaveModified() {
    if (!IsModified())
        return TRUE;
    CString name = m_strPathName.IsEmpty() ? m_strTitle : file_name(m_strPathName);
    if (name.IsEmpty())
        name = resource_text_or(0xEF02 /* untitled */, "Untitled");
    const CString prompt =
        AfxFormatText(resource_text_or(AFX_IDP_ASK_TO_SAVE, "Salvare le modifiche a %1?"), name);
    switch (AfxMessageBox(prompt, MB_YESNOCANCEL, AFX_IDP_ASK_TO_SAVE)) {
    case IDCANCEL:
        return FALSE;
    case IDYES:
        return DoFileSave();
    default:
        return TRUE;
    }
}

BOOL CDocument::CanCloseFrame(CFrameWnd* pFrame) {
    // Another frame still shows the document: nothing is lost by closing this one.
    POSITION pos = m_viewList.GetHeadPosition();
    while (pos != nullptr) {
        CView* v = static_cast<CView*>(m_viewList.GetNext(pos));
        CFrameWnd* f = mfc::detail::hwnd_of(v) != nullptr ? v->GetParentFrame() : nullptr;
        if (f != nullptr && f != pFrame)
            return TRUE;
    }
    return SaveModified();
}

BOOL CDocument::DoFileSave() {
    const std::string why =
        m_strPathName.IsEmpty()
            ? std::string()
            : win32::save_files::read_only_refusal(win32::detail::native_path(m_strPathName.str()));
    const bool readOnly = !why.empty();
    if (readOnly)
        // Say why a name is asked for: the file itself cannot be written.
        AfxMessageBox(CString(why.c_str()) + CString("\nSave the project under another name."),
                      MB_ICONEXCLAMATION);
    if (m_strPathName.IsEmpty() || readOnly)
        return DoSave(nullptr);
    return DoSave(m_strPathName);
}

BOOL CDocument::DoSave(LPCTSTR lpszPathName, BOOL bReplace) {
    CString name = lpszPathName;
    if (name.IsEmpty()) {
        name = m_strPathName;
        if (name.IsEmpty()) {
            name = m_strTitle;
            CString ext;
            if (m_pDocTemplate != nullptr && m_pDocTemplate->GetDocString(ext, CDocTemplate::filterExt) &&
                !ext.IsEmpty() && name.Find('.') < 0) {
                const int semi = ext.Find(';');
                name += semi >= 0 ? ext.Left(semi) : ext;
            }
        }
        CWinApp* app = AfxGetApp();
        if (app == nullptr || !app->DoPromptFileName(name, 0, 0, FALSE, m_pDocTemplate))
            return FALSE;
    }
    if (!OnSaveDocument(name))
        return FALSE;
    if (bReplace)
        SetPathName(name);
    return TRUE;
}

BOOL CDocument::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return m_pDocTemplate != nullptr && m_pDocTemplate->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CDocument::OnFileClose() {
    if (!SaveModified())
        return;
    OnCloseDocument();
}

void CDocument::OnFileSave() {
    DoFileSave();
}
void CDocument::OnFileSaveAs() {
    DoSave(nullptr);
}

// ---- CDocTemplate -----------------------------------------------------------------------------------------

CDocTemplate::CDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                           CRuntimeClass* pViewClass)
    : m_nIDResource(nIDResource), m_pDocClass(pDocClass), m_pFrameClass(pFrameClass),
      m_pViewClass(pViewClass) {}

CDocTemplate::~CDocTemplate() = default;

void CDocTemplate::LoadTemplate() {
    if (m_strDocStrings.IsEmpty())
        AfxLoadString(m_nIDResource, m_strDocStrings);
}

void CDocTemplate::AddDocument(CDocument* pDoc) {
    pDoc->m_pDocTemplate = this;
}
void CDocTemplate::RemoveDocument(CDocument* pDoc) {
    pDoc->m_pDocTemplate = nullptr;
}

BOOL CDocTemplate::GetDocString(CString& rString, DocStringIndex index) const {
    const std::string& all = m_strDocStrings.str();
    std::size_t start = 0;
    for (int i = 0; i < index; ++i) {
        start = all.find('\n', start);
        if (start == std::string::npos) {
            rString.Empty();
            return FALSE;
        }
        ++start;
    }
    const std::size_t end = all.find('\n', start);
    rString = CString(all.substr(start, end == std::string::npos ? std::string::npos : end - start).c_str());
    return TRUE;
}

CDocTemplate::Confidence CDocTemplate::MatchDocType(LPCTSTR lpszPathName, CDocument*& rpDocMatch) {
    rpDocMatch = nullptr;
    const CString path = full_path(lpszPathName);
    POSITION pos = GetFirstDocPosition();
    while (pos != nullptr) {
        CDocument* doc = GetNextDoc(pos);
        if (!doc->GetPathName().IsEmpty() && doc->GetPathName().CompareNoCase(path) == 0) {
            rpDocMatch = doc;
            return yesAlreadyOpen;
        }
    }
    CString exts;
    if (GetDocString(exts, filterExt) && !exts.IsEmpty()) {
        // One or more extensions separated by ';', each with its dot ("*.ext" is allowed too).
        std::string list = exts.str();
        std::size_t start = 0;
        while (start <= list.size()) {
            std::size_t end = list.find(';', start);
            std::string ext = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (!ext.empty() && ext[0] == '*')
                ext.erase(0, 1);
            if (!ext.empty() && path.GetLength() >= static_cast<int>(ext.size()) &&
                path.Right(static_cast<int>(ext.size())).CompareNoCase(ext.c_str()) == 0)
                return yesAttemptNative;
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
    }
    return yesAttemptForeign;
}

CDocument* CDocTemplate::CreateNewDocument() {
    if (m_pDocClass == nullptr)
        return nullptr;
    CObject* made = m_pDocClass->CreateObject();
    auto* doc = DYNAMIC_DOWNCAST(CDocument, made);
    if (doc == nullptr) {
        delete made;
        return nullptr;
    }
    AddDocument(doc);
    return doc;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther) {
    if (m_pFrameClass == nullptr)
        return nullptr;
    CCreateContext context;
    context.m_pCurrentFrame = pOther;
    context.m_pCurrentDoc = pDoc;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pNewDocTemplate = this;
    CObject* made = m_pFrameClass->CreateObject();
    auto* frame = DYNAMIC_DOWNCAST(CFrameWnd, made);
    if (frame == nullptr) {
        delete made;
        return nullptr;
    }
    // A frame that fails to appear deletes itself; a child frame finds its main frame on its own.
    if (!frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context))
        return nullptr;
    return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible) {
    pFrame->InitialUpdateFrame(pDoc, bMakeVisible);
}

BOOL CDocTemplate::SaveAllModified() {
    POSITION pos = GetFirstDocPosition();
    while (pos != nullptr)
        if (!GetNextDoc(pos)->SaveModified())
            return FALSE;
    return TRUE;
}

void CDocTemplate::CloseAllDocuments(BOOL) {
    std::vector<CDocument*> docs;
    POSITION pos = GetFirstDocPosition();
    while (pos != nullptr)
        docs.push_back(GetNextDoc(pos));
    for (CDocument* doc : docs)
        doc->OnCloseDocument();
}

void CDocTemplate::OnIdle() {
    POSITION pos = GetFirstDocPosition();
    while (pos != nullptr)
        GetNextDoc(pos)->OnIdle();
}

// ---- CMultiDocTemplate ------------------------------------------------------------------------------------

CMultiDocTemplate::CMultiDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                                     CRuntimeClass* pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass) {}

CMultiDocTemplate::~CMultiDocTemplate() {
    POSITION pos = m_docList.GetHeadPosition();
    while (pos != nullptr)
        static_cast<CDocument*>(m_docList.GetNext(pos))->m_pDocTemplate = nullptr;
    if (m_hMenuShared != nullptr && ::IsMenu(m_hMenuShared))
        ::DestroyMenu(m_hMenuShared);
}

void CMultiDocTemplate::LoadTemplate() {
    CDocTemplate::LoadTemplate();
    if (m_hMenuShared == nullptr)
        m_hMenuShared = mfc::rc::load_menu(m_nIDResource);
}

void CMultiDocTemplate::AddDocument(CDocument* pDoc) {
    CDocTemplate::AddDocument(pDoc);
    m_docList.AddTail(pDoc);
}

void CMultiDocTemplate::RemoveDocument(CDocument* pDoc) {
    CDocTemplate::RemoveDocument(pDoc);
    if (POSITION pos = m_docList.Find(pDoc))
        m_docList.RemoveAt(pos);
}

void CMultiDocTemplate::SetDefaultTitle(CDocument* pDocument) {
    CString name;
    if (!GetDocString(name, docName) || name.IsEmpty())
        name = resource_text_or(0xEF02 /* untitled */, "Untitled");
    CString title;
    title.Format("%s%u", static_cast<LPCTSTR>(name), m_nUntitledCount + 1);
    pDocument->SetTitle(title);
}

CDocument* CMultiDocTemplate::OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible) {
    CDocument* doc = CreateNewDocument();
    if (doc == nullptr)
        return nullptr;
    const BOOL autoDelete = doc->m_bAutoDelete;
    doc->m_bAutoDelete = FALSE; // a failed frame must not take the document with it yet
    CFrameWnd* frame = CreateNewFrame(doc, nullptr);
    doc->m_bAutoDelete = autoDelete;
    if (frame == nullptr) {
        delete doc;
        return nullptr;
    }
    auto discard = [&] {
        frame->DestroyWindow(); // closes the document through its last view
        if (m_docList.Find(doc) != nullptr)
            delete doc;
    };
    if (lpszPathName == nullptr) {
        SetDefaultTitle(doc);
        if (!doc->OnNewDocument()) {
            discard();
            return nullptr;
        }
        ++m_nUntitledCount;
    } else {
        CWaitCursor wait;
        if (!doc->OnOpenDocument(lpszPathName)) {
            discard();
            return nullptr;
        }
        doc->SetPathName(lpszPathName);
    }
    InitialUpdateFrame(frame, doc, bMakeVisible);
    return doc;
}

// ---- CSingleDocTemplate -----------------------------------------------------------------------------------

CSingleDocTemplate::CSingleDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                                       CRuntimeClass* pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass) {}

CSingleDocTemplate::~CSingleDocTemplate() {
    if (m_pOnlyDoc != nullptr)
        m_pOnlyDoc->m_pDocTemplate = nullptr;
}

POSITION CSingleDocTemplate::GetFirstDocPosition() const {
    return m_pOnlyDoc == nullptr ? nullptr : BEFORE_START_POSITION;
}

CDocument* CSingleDocTemplate::GetNextDoc(POSITION& rPos) const {
    CDocument* doc = rPos == BEFORE_START_POSITION ? m_pOnlyDoc : nullptr;
    rPos = nullptr;
    return doc;
}

void CSingleDocTemplate::AddDocument(CDocument* pDoc) {
    CDocTemplate::AddDocument(pDoc);
    m_pOnlyDoc = pDoc;
}

void CSingleDocTemplate::RemoveDocument(CDocument* pDoc) {
    CDocTemplate::RemoveDocument(pDoc);
    if (m_pOnlyDoc == pDoc)
        m_pOnlyDoc = nullptr;
}

void CSingleDocTemplate::SetDefaultTitle(CDocument* pDocument) {
    CString name;
    if (!GetDocString(name, docName) || name.IsEmpty())
        name = resource_text_or(0xEF02 /* untitled */, "Untitled");
    pDocument->SetTitle(name);
}

CDocument* CSingleDocTemplate::OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible) {
    CDocument* doc = m_pOnlyDoc;
    CFrameWnd* frame = nullptr;
    bool created = false;
    if (doc != nullptr) {
        // The one document is reused: its changes are offered for saving first.
        if (!doc->SaveModified())
            return nullptr;
        POSITION pos = doc->GetFirstViewPosition();
        if (pos != nullptr)
            frame = doc->GetNextView(pos)->GetParentFrame();
    } else {
        doc = CreateNewDocument();
        if (doc == nullptr)
            return nullptr;
        created = true;
        const BOOL autoDelete = doc->m_bAutoDelete;
        doc->m_bAutoDelete = FALSE;
        frame = CreateNewFrame(doc, nullptr);
        doc->m_bAutoDelete = autoDelete;
        if (frame == nullptr) {
            delete doc;
            return nullptr;
        }
    }
    if (lpszPathName == nullptr) {
        SetDefaultTitle(doc);
        if (!doc->OnNewDocument()) {
            if (created)
                frame->DestroyWindow();
            return nullptr;
        }
    } else {
        if (!doc->OnOpenDocument(lpszPathName)) {
            if (created)
                frame->DestroyWindow();
            return nullptr;
        }
        doc->SetPathName(lpszPathName);
    }
    if (CWinApp* app = AfxGetApp(); created && app != nullptr && app->m_pMainWnd == nullptr)
        app->m_pMainWnd = frame;
    if (frame != nullptr)
        InitialUpdateFrame(frame, doc, bMakeVisible);
    return doc;
}
