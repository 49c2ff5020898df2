#include "vqframe/CVQApp.h"

#include "mfc/afx_doc.h"
#include "mfc/afx_gdi.h"
#include "mfc/afx_stddlg.h"
#include "print/CMFCPrintingDevice.h"
#include "print/Page_setup_dialog.h"
#include "vqframe/CUIServer.h"
#include "vqframe/CVQMDIFrame.h"
#include "vqkernel/CVQSuperDoc.h"

#include <algorithm>
#include <vector>

IMPLEMENT_DYNAMIC(CVQApp, CWinApp)

BEGIN_MESSAGE_MAP(CVQApp, CWinApp)
ON_COMMAND(ID_FILE_PRINT_SETUP, OnFilePrintSetup)
ON_COMMAND(ID_START_ONLINE_SUPPORT, OnStartOnlineSupport)
END_MESSAGE_MAP()

namespace {

CString read_name(BOOL (*get)(LPSTR, LPDWORD)) {
    char buf[256] = {};
    DWORD n = sizeof(buf);
    return get(buf, &n) ? CString(buf) : CString();
}

} // namespace

CVQApp::CVQApp(LPCTSTR lpszAppName) : CWinApp(lpszAppName), m_pUIServer(std::make_unique<CUIServer>()) {}

CVQApp::~CVQApp() = default;

CVQApp* CVQApp::GetVQApp() {
    return DYNAMIC_DOWNCAST(CVQApp, AfxGetApp());
}

BOOL CVQApp::InitInstance() {
    if (!CWinApp::InitInstance())
        return FALSE;
    m_strUserName = read_name(&::GetUserNameA);
    m_strComputerName = read_name(&::GetComputerNameA);
    return TRUE;
}

int CVQApp::ExitInstance() {
    m_pActiveVQView = nullptr;
    return CWinApp::ExitInstance();
}

BOOL CVQApp::PreTranslateMessage(MSG* pMsg) {
    if (pMsg != nullptr &&
        (pMsg->message == WM_KEYDOWN || pMsg->message == WM_SYSKEYDOWN || pMsg->message == WM_CHAR)) {
        if (auto* frame = DYNAMIC_DOWNCAST(CVQMDIFrame, m_pMainWnd);
            frame != nullptr && frame->GetSafeHwnd() != nullptr && frame->WantKeyMessage(pMsg))
            return TRUE;
    }
    return CWinApp::PreTranslateMessage(pMsg);
}

BOOL CVQApp::ProcessDocumentsOnIdle(LONG) {
    // A document's idle work may close documents, so the list is taken first and each one is checked
    // to be still open before it is called.
    const auto open_docs = [this] {
        std::vector<CDocument*> docs;
        POSITION tp = GetFirstDocTemplatePosition();
        while (tp != nullptr) {
            CDocTemplate* t = GetNextDocTemplate(tp);
            POSITION dp = t->GetFirstDocPosition();
            while (dp != nullptr)
                docs.push_back(t->GetNextDoc(dp));
        }
        return docs;
    };
    const std::vector<CDocument*> snapshot = open_docs();
    for (CDocument* doc : snapshot) {
        const std::vector<CDocument*> now = open_docs();
        if (std::find(now.begin(), now.end(), doc) == now.end())
            continue;
        if (doc->IsKindOf(RUNTIME_CLASS(CVQSuperDoc)))
            doc->OnIdle();
    }
    return FALSE;
}

CString CVQApp::GetProductId() {
    return CString();
}

CString CVQApp::GetProductVersion() {
    return CString();
}

CMFCPrintingDevice* CVQApp::GetPrintingDevice(LPCTSTR) {
    return nullptr;
}

HGLOBAL CVQApp::GetDevMode() {
    return m_hDevMode;
}

CSize CVQApp::GetPageSize() {
    if (const CMFCPrintingDevice* device = GetPrintingDevice(nullptr))
        return device->GetPageSize();
    return CSize(CMFCPrintingDevice::a4_width, CMFCPrintingDevice::a4_height);
}

void CVQApp::CalculatePageSize(CDC* pDC) {
    CMFCPrintingDevice* device = GetPrintingDevice(nullptr);
    if (device != nullptr && pDC != nullptr)
        device->TakePaperFromDC(pDC->GetSafeHdc());
}

void CVQApp::StartOnlineSupport() {}

void CVQApp::ShowContextHelp(const HELPINFO*) {}

void CVQApp::ProcessPendingCloses() {}

void CVQApp::LoadStdProfileSettings(UINT nMaxMRU) {
    CWinApp::LoadStdProfileSettings(nMaxMRU);
}

void CVQApp::OnFilePrintSetup() {
    // With a printing device the command sets the page of printouts: paper, orientation, scale or fit.
    if (CMFCPrintingDevice* device = GetPrintingDevice(nullptr)) {
        print::run_page_setup_dialog(m_pMainWnd != nullptr ? m_pMainWnd->GetSafeHwnd() : nullptr, *device);
        return;
    }
    CPrintDialog dlg(TRUE, PD_ALLPAGES | PD_NOPAGENUMS | PD_NOSELECTION, m_pMainWnd);
    dlg.m_pd.hDevMode = m_hDevMode;
    dlg.m_pd.hDevNames = m_hDevNames;
    if (dlg.DoModal() == IDOK) {
        m_hDevMode = dlg.m_pd.hDevMode;
        m_hDevNames = dlg.m_pd.hDevNames;
    }
}

void CVQApp::OnStartOnlineSupport() {
    StartOnlineSupport();
}

void CVQApp::get_current_printer_settings(HGLOBAL& hDevMode, HGLOBAL& hDevNames) const noexcept {
    hDevMode = m_hDevMode;
    hDevNames = m_hDevNames;
}
