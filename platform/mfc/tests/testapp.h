// The test application: an application object, a document with its view and frames, and a template,
// each with map entries that log which object took a command.
#pragma once

#include <afxext.h>
#include <afxwin.h>

#include <deque>
#include <string>
#include <vector>

namespace testapp {

// Command ids and who handles them (V view, D document, T template, F frame, A application).
enum : UINT {
    ID_ALL = 1001,         // V D T F A
    ID_DOC_UP = 1002,      // D T F A
    ID_TPL_UP = 1003,      // T F A
    ID_FRAME_UP = 1004,    // F A
    ID_APP_ONLY = 1005,    // A
    ID_NOBODY = 1006,      //
    ID_MAIN_ONLY = 1007,   // main MDI frame only
    ID_RANGE_FIRST = 1100, // view range 1100..1109
    ID_RANGE_LAST = 1109,
    ID_UI_VIEW = 2001,     // view update: enabled and checked; command in the application
    ID_UI_DOC_OFF = 2002,  // document update: disabled; command in the application
    ID_UI_CMD_ONLY = 2003, // command handler only
    ID_UI_NONE = 2004,     // nothing
    ID_UI_TWICE = 2005,    // two update entries in one map: the first disables
    IDR_PLAN = 200,
    IDR_MAIN = 201,
    IDB_DOCK_TOOLS = 202, // button pictures of the docking main frame
    IDD_PLAN_BAR = 105,   // the activities bar's controls
    ID_PLAN_LIST = 2010,  // its list of activities
    ID_BAR_PLAN = 0xE810, // the activities bar (a control-bar id) and the command showing it
};

// Everything the handlers did, in order.
std::vector<std::string>& log();

class CTestApp : public CWinApp {
public:
    CTestApp();
    int DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt) override;
    BOOL DoPromptFileName(CString& fileName, UINT nIDSTitle, DWORD lFlags, BOOL bOpenFileDialog,
                          CDocTemplate* pTemplate) override;
    BOOL OnIdle(LONG lCount) override;
    void WinHelp(DWORD_PTR dwData, UINT nCmd) override { m_help.push_back(dwData | (nCmd << 24)); }
    // What help was asked of the application: the context, with the help command in the top byte.
    std::vector<DWORD_PTR> m_help;

    // Scripted answers of the message boxes (IDOK when none is left) and what was asked.
    std::deque<int> m_answers;
    std::vector<std::string> m_prompts;
    // The name the file chooser "returns"; empty means the user cancelled.
    CString m_chosenFile;
    // Idle rounds seen, and how many rounds each idle period asks for.
    std::vector<LONG> m_idleCounts;
    LONG m_idleRounds = 2;
    std::vector<std::pair<UINT, UINT>> m_idleScript; // messages posted when an idle period ends
    bool m_recordIdle = false;

protected:
    afx_msg void OnAll() { log().push_back("A"); }
    afx_msg void OnDocUp() { log().push_back("A"); }
    afx_msg void OnTplUp() { log().push_back("A"); }
    afx_msg void OnFrameUp() { log().push_back("A"); }
    afx_msg void OnAppOnly() { log().push_back("A"); }
    afx_msg void OnUiView() { log().push_back("A:ui-view"); }
    afx_msg void OnUiDocOff() { log().push_back("A:ui-doc-off"); }
    afx_msg void OnUiCmdOnly() { log().push_back("A:ui-cmd-only"); }
    DECLARE_MESSAGE_MAP()
};

CTestApp& app();

class CPlanDoc : public CDocument {
    DECLARE_DYNCREATE(CPlanDoc)
public:
    void Serialize(CArchive& ar) override;
    void DeleteContents() override;

    int m_value = 0;
    CString m_text;
    bool m_failSave = false;
    static int s_live; // documents alive now

    CPlanDoc();
    ~CPlanDoc() override;

protected:
    afx_msg void OnAll() { log().push_back("D"); }
    afx_msg void OnDocUp() { log().push_back("D"); }
    afx_msg void OnUpdateDocOff(CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); }
    DECLARE_MESSAGE_MAP()
};

class CPlanView : public CView {
    DECLARE_DYNCREATE(CPlanView)
public:
    void OnDraw(CDC* pDC) override;
    void OnInitialUpdate() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    CPlanDoc* GetDocument() const { return static_cast<CPlanDoc*>(m_pDocument); }

    int m_initialUpdates = 0;
    bool m_eatKeys = false;

protected:
    afx_msg void OnAll() { log().push_back("V"); }
    afx_msg void OnRange(UINT nID) { log().push_back("V" + std::to_string(nID)); }
    afx_msg void OnUpdateView(CCmdUI* pCmdUI) {
        pCmdUI->Enable(TRUE);
        pCmdUI->SetCheck(1);
    }
    afx_msg void OnUpdateTwiceFirst(CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); }
    afx_msg void OnUpdateTwiceSecond(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    DECLARE_MESSAGE_MAP()
};

class CPlanFrame : public CFrameWnd {
    DECLARE_DYNCREATE(CPlanFrame)
public:
    BOOL PreTranslateMessage(MSG* pMsg) override;
    bool m_eatKeys = false;

protected:
    afx_msg void OnAll() { log().push_back("F"); }
    afx_msg void OnDocUp() { log().push_back("F"); }
    afx_msg void OnTplUp() { log().push_back("F"); }
    afx_msg void OnFrameUp() { log().push_back("F"); }
    DECLARE_MESSAGE_MAP()
};

// The main frame of the MDI layout and its child frames.
class CMainFrame : public CMDIFrameWnd {
    DECLARE_DYNCREATE(CMainFrame)
public:
    CToolBar m_wndToolBar;
    CStatusBar m_wndStatusBar;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnFrameUp() { log().push_back("M"); }
    afx_msg void OnMainOnly() { log().push_back("M"); }
    DECLARE_MESSAGE_MAP()
};

// The main frame as the program has it: tool bar docked at the top, activities bar docked on the left.
class CDockMainFrame : public CMainFrame {
    DECLARE_DYNCREATE(CDockMainFrame)
public:
    CDialogBar m_wndPlanBar;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    DECLARE_MESSAGE_MAP()
};

class CPlanChild : public CMDIChildWnd {
    DECLARE_DYNCREATE(CPlanChild)
protected:
    afx_msg void OnFrameUp() { log().push_back("C"); }
    DECLARE_MESSAGE_MAP()
};

// The template that puts documents in child frames of the main frame.
CDocTemplate* mdi_template();

class CPlanTemplate : public CMultiDocTemplate {
public:
    CPlanTemplate();

protected:
    afx_msg void OnAll() { log().push_back("T"); }
    afx_msg void OnDocUp() { log().push_back("T"); }
    afx_msg void OnTplUp() { log().push_back("T"); }
    DECLARE_MESSAGE_MAP()
};

// A command-UI item that keeps what the update handlers set, as a toolbar button would.
class CRecordingCmdUI : public CCmdUI {
public:
    void Enable(BOOL bOn) override {
        CCmdUI::Enable(bOn);
        m_enabled = bOn;
    }
    void SetCheck(int nCheck) override { m_check = nCheck; }
    void SetText(LPCTSTR lpszText) override { m_text = lpszText; }
    BOOL m_enabled = -1;
    int m_check = -1;
    CString m_text;
};

} // namespace testapp
