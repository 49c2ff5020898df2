// The test application's classes (its resources are in data/testapp.rc).
#include "testapp.h"

namespace testapp {

std::vector<std::string>& log() {
    static std::vector<std::string> entries;
    return entries;
}

// ---- Application
// --------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CTestApp, CWinApp)
ON_COMMAND(ID_ALL, OnAll)
ON_COMMAND(ID_DOC_UP, OnDocUp)
ON_COMMAND(ID_TPL_UP, OnTplUp)
ON_COMMAND(ID_FRAME_UP, OnFrameUp)
ON_COMMAND(ID_APP_ONLY, OnAppOnly)
ON_COMMAND(ID_UI_VIEW, OnUiView)
ON_COMMAND(ID_UI_DOC_OFF, OnUiDocOff)
ON_COMMAND(ID_UI_CMD_ONLY, OnUiCmdOnly)
END_MESSAGE_MAP()

CTestApp::CTestApp() : CWinApp("TestApp") {}

int CTestApp::DoMessageBox(LPCTSTR lpszPrompt, UINT, UINT) {
    m_prompts.emplace_back(lpszPrompt);
    if (m_answers.empty())
        return IDOK;
    const int answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

BOOL CTestApp::DoPromptFileName(CString& fileName, UINT, DWORD, BOOL, CDocTemplate*) {
    if (m_chosenFile.IsEmpty())
        return FALSE;
    fileName = m_chosenFile;
    return TRUE;
}

BOOL CTestApp::OnIdle(LONG lCount) {
    CWinApp::OnIdle(lCount);
    if (!m_recordIdle)
        return FALSE;
    m_idleCounts.push_back(lCount);
    if (lCount + 1 < m_idleRounds)
        return TRUE;
    // The idle period ends: the next scripted message arrives.
    if (!m_idleScript.empty()) {
        auto [msg, wp] = m_idleScript.front();
        m_idleScript.erase(m_idleScript.begin());
        if (msg == WM_QUIT)
            ::PostQuitMessage(static_cast<int>(wp));
        else
            ::PostThreadMessageA(::GetCurrentThreadId(), msg, wp, 0);
    }
    return FALSE;
}

CTestApp& app() {
    static CTestApp* the = [] {
        auto* a = new CTestApp;
        a->AddDocTemplate(new CPlanTemplate);
        a->AddDocTemplate(new CMultiDocTemplate(IDR_PLAN, RUNTIME_CLASS(CPlanDoc), RUNTIME_CLASS(CPlanChild),
                                                RUNTIME_CLASS(CPlanView)));
        return a;
    }();
    return *the;
}

// ---- Document
// -----------------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CPlanDoc, CDocument)

BEGIN_MESSAGE_MAP(CPlanDoc, CDocument)
ON_COMMAND(ID_ALL, OnAll)
ON_COMMAND(ID_DOC_UP, OnDocUp)
ON_UPDATE_COMMAND_UI(ID_UI_DOC_OFF, OnUpdateDocOff)
END_MESSAGE_MAP()

int CPlanDoc::s_live = 0;
CPlanDoc::CPlanDoc() {
    ++s_live;
}
CPlanDoc::~CPlanDoc() {
    --s_live;
}

void CPlanDoc::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        if (m_failSave)
            AfxThrowFileException(CFileException::diskFull);
        ar << m_value << m_text;
    } else {
        ar >> m_value >> m_text;
    }
}

void CPlanDoc::DeleteContents() {
    m_value = 0;
    m_text.Empty();
}

// ---- View
// ---------------------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CPlanView, CView)

BEGIN_MESSAGE_MAP(CPlanView, CView)
ON_COMMAND(ID_ALL, OnAll)
ON_COMMAND_RANGE(ID_RANGE_FIRST, ID_RANGE_LAST, OnRange)
ON_UPDATE_COMMAND_UI(ID_UI_VIEW, OnUpdateView)
ON_UPDATE_COMMAND_UI(ID_UI_TWICE, OnUpdateTwiceFirst)
ON_UPDATE_COMMAND_UI(ID_UI_TWICE, OnUpdateTwiceSecond)
ON_WM_KEYDOWN()
END_MESSAGE_MAP()

void CPlanView::OnDraw(CDC* pDC) {
    CRect r;
    GetClientRect(&r);
    pDC->FillSolidRect(&r, 0x00FFFFFF);
    if (CPlanDoc* doc = GetDocument())
        pDC->TextOut(4, 4, doc->m_text);
}

void CPlanView::OnInitialUpdate() {
    ++m_initialUpdates;
    CView::OnInitialUpdate();
}

BOOL CPlanView::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message != WM_KEYDOWN)
        return FALSE;
    log().push_back("pre:view");
    return m_eatKeys;
}

void CPlanView::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
    log().push_back("key:view");
    CView::OnKeyDown(nChar, nRepCnt, nFlags);
}

// ---- Frame
// --------------------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CPlanFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CPlanFrame, CFrameWnd)
ON_COMMAND(ID_ALL, OnAll)
ON_COMMAND(ID_DOC_UP, OnDocUp)
ON_COMMAND(ID_TPL_UP, OnTplUp)
ON_COMMAND(ID_FRAME_UP, OnFrameUp)
END_MESSAGE_MAP()

BOOL CPlanFrame::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message != WM_KEYDOWN)
        return FALSE;
    log().push_back("pre:frame");
    return m_eatKeys;
}

// ---- MDI frames
// ---------------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CMainFrame, CMDIFrameWnd)
IMPLEMENT_DYNCREATE(CPlanChild, CMDIChildWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CMDIFrameWnd)
ON_WM_CREATE()
ON_COMMAND(ID_FRAME_UP, OnFrameUp)
ON_COMMAND(ID_MAIN_ONLY, OnMainOnly)
ON_COMMAND(ID_HELP, CMDIFrameWnd::OnHelp)
END_MESSAGE_MAP()

int CMainFrame::OnCreate(LPCREATESTRUCT lpcs) {
    if (CMDIFrameWnd::OnCreate(lpcs) == -1)
        return -1;
    static const UINT indicators[] = {ID_SEPARATOR, ID_UI_DOC_OFF};
    if (!m_wndToolBar.Create(this) || !m_wndToolBar.LoadToolBar(IDR_MAIN) || !m_wndStatusBar.Create(this) ||
        !m_wndStatusBar.SetIndicators(indicators, 2))
        return -1;
    RecalcLayout();
    return 0;
}

IMPLEMENT_DYNCREATE(CDockMainFrame, CMainFrame)

BEGIN_MESSAGE_MAP(CDockMainFrame, CMainFrame)
ON_WM_CREATE()
ON_COMMAND_EX(ID_BAR_PLAN, OnBarCheck)
ON_UPDATE_COMMAND_UI(ID_BAR_PLAN, OnUpdateControlBarMenu)
END_MESSAGE_MAP()

int CDockMainFrame::OnCreate(LPCREATESTRUCT lpcs) {
    if (CMainFrame::OnCreate(lpcs) == -1)
        return -1;
    EnableDocking(CBRS_ALIGN_ANY);
    if (!m_wndToolBar.LoadBitmap(IDB_DOCK_TOOLS))
        return -1;
    m_wndToolBar.EnableDocking(CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM);
    DockControlBar(&m_wndToolBar);
    if (!m_wndPlanBar.Create(this, IDD_PLAN_BAR, CBRS_LEFT, ID_BAR_PLAN))
        return -1;
    m_wndPlanBar.SetWindowText("Attività");
    m_wndPlanBar.EnableDocking(CBRS_ALIGN_ANY);
    DockControlBar(&m_wndPlanBar, AFX_IDW_DOCKBAR_LEFT);
    return 0;
}

BEGIN_MESSAGE_MAP(CPlanChild, CMDIChildWnd)
ON_COMMAND(ID_FRAME_UP, OnFrameUp)
END_MESSAGE_MAP()

CDocTemplate* mdi_template() {
    POSITION pos = app().GetFirstDocTemplatePosition();
    app().GetNextDocTemplate(pos);
    return app().GetNextDocTemplate(pos);
}

// ---- Template
// -----------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPlanTemplate, CMultiDocTemplate)
ON_COMMAND(ID_ALL, OnAll)
ON_COMMAND(ID_DOC_UP, OnDocUp)
ON_COMMAND(ID_TPL_UP, OnTplUp)
END_MESSAGE_MAP()

CPlanTemplate::CPlanTemplate()
    : CMultiDocTemplate(IDR_PLAN, RUNTIME_CLASS(CPlanDoc), RUNTIME_CLASS(CPlanFrame),
                        RUNTIME_CLASS(CPlanView)) {}

} // namespace testapp
