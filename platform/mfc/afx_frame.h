// Frame windows and views: a frame holds a view of a document in its client area and routes commands
// view -> document -> template -> frame -> application.
#pragma once

#include "mfc/afx_coll.h"
#include "mfc/afx_dock_styles.h"
#include "mfc/afx_menu.h"
#include "mfc/afx_wnd.h"

class CControlBar;
class CDockBar;
class CDocTemplate;
class CDocument;
class CFrameWnd;
class CView;

// What a frame needs to make its view: the view class, the document it shows and the template.
struct CCreateContext {
    CRuntimeClass* m_pNewViewClass = nullptr;
    CDocument* m_pCurrentDoc = nullptr;
    CDocTemplate* m_pNewDocTemplate = nullptr;
    CView* m_pLastView = nullptr;
    CFrameWnd* m_pCurrentFrame = nullptr;
};

// What WM_SIZEPARENT carries to each bar: the client area still free, which the bar shrinks.
struct AFX_SIZEPARENTPARAMS {
    HDWP hDWP;
    RECT rect;
    SIZE sizeTotal;
    BOOL bStretch;
};

#define FWS_ADDTOTITLE 0x00008000L
#define FWS_PREFIXTITLE 0x00004000L
#define FWS_SNAPTOBARS 0x00002000L

class CFrameWnd : public CWnd {
    DECLARE_DYNCREATE(CFrameWnd)
public:
    CFrameWnd() = default;
    ~CFrameWnd() override;

    static const CRect rectDefault;

    BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle = WS_OVERLAPPEDWINDOW,
                const RECT& rect = rectDefault, CWnd* pParentWnd = nullptr, LPCTSTR lpszMenuName = nullptr,
                DWORD dwExStyle = 0, CCreateContext* pContext = nullptr);
    // Title from string nIDResource (up to its first '\n'); the menu and accelerators of that id when
    // the resources have them.
    virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr);

    virtual CView* GetActiveView() const { return m_pViewActive; }
    void SetActiveView(CView* pViewNew, BOOL bNotify = TRUE);
    virtual CDocument* GetActiveDocument();
    virtual CFrameWnd* GetActiveFrame() { return this; }
    virtual void ActivateFrame(int nCmdShow = -1);
    void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible);
    virtual void OnUpdateFrameTitle(BOOL bAddToTitle);
    void UpdateFrameTitleForDocument(LPCTSTR lpszDocName);
    // Lays out the client area: the status bar along the bottom, other bars in their z-order, then the
    // dock bars (top, bottom, left, right), the view pane in what remains.
    virtual void RecalcLayout(BOOL bNotify = TRUE);

    // ---- Control bars and docking
    // Makes a dock bar for each edge named by the CBRS_ALIGN_* bits (CreateDockBar makes them).
    void EnableDocking(DWORD dwDockStyle);
    // Docks pBar in the dock bar of that id; id 0 takes the first edge, of top, bottom, left and right,
    // that both the bar and the frame allow. lpRect (screen) places the bar on the edge.
    void DockControlBar(CControlBar* pBar, UINT nDockBarID = 0, LPCRECT lpRect = nullptr);
    void DockControlBar(CControlBar* pBar, CDockBar* pDockBar, LPCRECT lpRect = nullptr);
    // Puts pBar in a mini frame of its own whose top left corner is at point (screen); the
    // CBRS_ALIGN_* bits of dwStyle orient the bar (top or bottom: horizontal).
    void FloatControlBar(CControlBar* pBar, CPoint point, DWORD dwStyle = CBRS_ALIGN_TOP);
    // Shows or hides pBar and lays the frame out again, at once or, with bDelay, when the thread idles.
    void ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay);
    // The bar of this frame (docked, floating or plain) with that control id.
    CControlBar* GetControlBar(UINT nID);
    // The mini frames floating bars of this frame live in.
    CRuntimeClass* m_pFloatingFrameClass = nullptr;
    // Status-bar text (id 0 or AFX_IDS_IDLEMESSAGE: the idle message).
    void SetMessageText(LPCTSTR lpszText);
    void SetMessageText(UINT nID);
    virtual CWnd* GetMessageBar();
    void SetTitle(LPCTSTR lpszTitle) { m_strTitle = lpszTitle; }
    CString GetTitle() const { return m_strTitle; }
    virtual BOOL IsFrameWnd() const { return TRUE; }
    // Sends WM_IDLEUPDATECMDUI to the frame's bars and views.
    void OnIdleUpdateCmdUI();
    // Help (ID_HELP, F1): offered as WM_COMMANDHELP to the window holding the mouse, then to the focus
    // and its parents up to the frame; when none takes it, the application's help on the menu command
    // being chosen, else on the frame itself.
    afx_msg void OnHelp();
    // The status bar follows the menu: the prompt of the item chosen, nothing for a popup or a
    // separator, the idle message once the menu closes.
    afx_msg LRESULT OnMenuSelect(WPARAM wParam, LPARAM lParam);
    // CAP, NUM and SCRL panes of the status bar: shown while their lock is on.
    afx_msg void OnUpdateKeyIndicator(CCmdUI* pCmdUI);

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void PostNcDestroy() override;

    HMENU m_hMenuDefault = nullptr;
    HACCEL m_hAccelTable = nullptr;
    CString m_strTitle;
    UINT m_nIDHelp = 0;
    BOOL m_bAutoMenuEnable = TRUE;
    // Work left for the next idle pass (idleLayout, idleNotify...).
    UINT m_nIdleFlags = 0;
    enum IdleFlags { idleMenu = 1, idleTitle = 2, idleNotify = 4, idleLayout = 8 };
    CPtrList m_listControlBars;

protected:
    // A dock bar for the edge of dwAlign (one CBRS_ALIGN_* bit) with id nID; frames with their own
    // kind of dock bar make it here. The dock bar deletes itself with its window.
    virtual CDockBar* CreateDockBar(UINT nID, DWORD dwAlign);
    // The mini frame a bar floats in; created hidden, owned by this frame.
    virtual CFrameWnd* CreateFloatingFrame(DWORD dwStyle);
    // Sends WM_SIZEPARENT to one bar window.
    static void SizeParentBar(HWND hBar, AFX_SIZEPARENTPARAMS& layout);
    // Mini frames of this frame's floating bars.
    void GetFloatingFrames(CPtrList& frames);
    // Makes this frame pBar's dock site: its list holds the bar, and the bar commands this frame.
    void AdoptBar(CControlBar* pBar);

    // The table LoadFrame built, freed with the frame (one the program sets itself stays its own).
    HACCEL m_hAccelLoaded = nullptr;
    virtual BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext);
    CWnd* CreateView(CCreateContext* pContext, UINT nID = AFX_IDW_PANE_FIRST);

    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnClose();
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg LRESULT OnSetMessageString(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnIdleUpdateCmdUIMsg(WPARAM wParam, LPARAM lParam);
    afx_msg void OnFileClose();
    afx_msg void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
    // View / Toolbar and View / Status Bar: the bar of that id shown or hidden, the item checked.
    afx_msg BOOL OnBarCheck(UINT nID);
    afx_msg void OnUpdateControlBarMenu(CCmdUI* pCmdUI);

    friend class CMDIFrameWnd;
    bool m_bInRecalcLayout = false;
    // The active view, then the frame's own map; the application is left to the caller.
    BOOL RouteToViewAndSelf(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

    CView* m_pViewActive = nullptr;
    UINT m_nIDTracking = 0;
    CString m_strIdleText;

    DECLARE_MESSAGE_MAP()
};

class CView : public CWnd {
    DECLARE_DYNAMIC(CView)
public:
    CView() = default;
    ~CView() override;

    CDocument* GetDocument() const { return m_pDocument; }
    virtual void OnDraw(CDC* pDC) = 0;
    virtual void OnPrepareDC(CDC* pDC, void* pInfo = nullptr);
    virtual void OnInitialUpdate();
    virtual void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint);
    virtual void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView);
    virtual void OnActivateFrame(UINT nState, CFrameWnd* pFrameWnd);
    virtual BOOL IsSelected(const CObject* pDocItem) const;

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void PostNcDestroy() override;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnDestroy();
    afx_msg void OnPaint();
    afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
    afx_msg LRESULT OnInitialUpdateMsg(WPARAM, LPARAM);
    afx_msg void OnFilePrint() {}
    afx_msg void OnFilePrintPreview() {}

    CDocument* m_pDocument = nullptr;
    friend class CDocument;

    DECLARE_MESSAGE_MAP()
};

class CMDIChildWnd;

#define AFX_IDM_FIRST_MDICHILD 0xFF00

// A frame whose client area is an MDI client holding child frames; commands go to the active child's
// view, document, template and child frame first.
class CMDIFrameWnd : public CFrameWnd {
    DECLARE_DYNCREATE(CMDIFrameWnd)
public:
    CMDIChildWnd* MDIGetActive(BOOL* pbMaximized = nullptr) const;
    void MDIActivate(CWnd* pWndActivate);
    void MDICascade();
    void MDITile(int nType = MDITILE_VERTICAL);
    CFrameWnd* GetActiveFrame() override;
    virtual BOOL CreateClient(LPCREATESTRUCT lpCreateStruct, CMenu* pWindowMenu);
    // The popup of hMenuBar that holds the window commands (ID_WINDOW_NEW..0xE13F): the MDI client lists
    // its children there.
    virtual HMENU GetWindowMenuPopup(HMENU hMenuBar);
    // Shows the active child's menu, else hMenuAlt or the frame's default menu.
    virtual void OnUpdateFrameMenu(HMENU hMenuAlt);
    // Puts the menu bar (and the popup listing the children) in place; answers the previous bar.
    HMENU MDISetMenu(HMENU hFrameMenu, HMENU hWindowMenu);
    void OnUpdateFrameTitle(BOOL bAddToTitle) override;

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    HWND m_hWndMDIClient = nullptr;

protected:
    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
    afx_msg void OnWindowNew();
    // Window / Arrange, Cascade, Tile: the MDI client lays its children out; enabled while one exists.
    afx_msg BOOL OnMDIWindowCmd(UINT nID);
    afx_msg void OnUpdateMDIWindowCmd(CCmdUI* pCmdUI);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()
};

// A frame inside the MDI client of its main frame.
class CMDIChildWnd : public CFrameWnd {
    DECLARE_DYNCREATE(CMDIChildWnd)
public:
    BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName,
                DWORD dwStyle = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, const RECT& rect = rectDefault,
                CMDIFrameWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr);
    // The main frame is pParentWnd or else the application's main window.
    BOOL LoadFrame(UINT nIDResource,
                   DWORD dwDefaultStyle = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                   CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr) override;
    CMDIFrameWnd* GetMDIFrame() const;
    void MDIActivate();
    void MDIDestroy();
    void MDIMaximize();
    void MDIRestore();
    void ActivateFrame(int nCmdShow = -1) override;
    BOOL DestroyWindow() override;
    void OnUpdateFrameTitle(BOOL bAddToTitle) override;
    // The menu the main frame shows while this child is active: its document's own, else the template's.
    virtual void OnUpdateFrameMenu(BOOL bActive, CWnd* pActivateWnd, HMENU hMenuAlt);

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The template's shared menu (not owned).
    HMENU m_hMenuShared = nullptr;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg LRESULT OnMDIActivateMsg(WPARAM wParam, LPARAM lParam);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()
};
