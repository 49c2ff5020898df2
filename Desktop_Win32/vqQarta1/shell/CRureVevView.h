// The view of a project window. Beside the property explorer of the child frame it shows the project's
// activities as a spreadsheet the user browses and edits. The view ties the frame, the explorer and the
// project document together,
// tells pages and the focus when its frame comes to the top or leaves it, and offers methods that
// repository scripts call on it by name.
#pragma once

#include "shell/CVQView.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CArchive;
class CHistory;
class CRureVevChildFrame;
class CVQPropertyExplorer;
class Spreadsheet_frame;
class class_description;
class h_target;
struct Script_method_call;

class uiFocus_activator;
namespace vqdoc {
using ::uiFocus_activator;
}

// The command that shows or hides the explorer's document tree.
#define ID_VIEW_TREE 33076
// Test commands: take a block of 10 MiB more, give all of them back.
#define ID_TEST_ALLOC_MEMORY 33164
#define ID_TEST_FREE_MEMORY 33165

class CRureVevView : public CVQView {
    DECLARE_DYNCREATE(CRureVevView)
public:
    CRureVevView();
    ~CRureVevView() override;

    void Serialize(CArchive& ar) override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void OnInitialUpdate() override;
    void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;
    void OnActivateFrame(UINT nState, CFrameWnd* pFrameWnd) override;
    void OnDraw(CDC* pDC) override;
    // Forwarded unchanged to the explorer.
    int GetLongData(long& out, long id) override;

    CRureVevChildFrame* GetChildFrame() const;
    CVQPropertyExplorer* GetExplorer() const;
    // Tells the pages and the focus when the frame came to the top of the MDI client or left it.
    void UpdateTopmostState();
    BOOL IsFrameOnTop() const noexcept { return m_bFrameOnTop; }
    // The activities spreadsheet, null when the project has none to show or before the view first
    // takes its messages: the sheet is built then, so a run that ends before that builds none.
    Spreadsheet_frame* GetActivitiesSheet() const noexcept { return m_pSheet.get(); }
    // The object whose item becomes the script's "Target".
    static void set_focus_target(vqdoc::uiFocus_activator& activator, h_target* object);
    void RebuildExplorer(BOOL bFlag);

    // The class description the view's methods are registered in.
    static const class_description* GetClassDescription();

    // ---- The script methods.
    int GetExplorerTree(Script_method_call& call);
    int SetActive(Script_method_call& call);
    int GetActivePage(Script_method_call& call);
    int GetPage(Script_method_call& call);
    int GetRootPath(Script_method_call& call);
    int SetRootPath(Script_method_call& call);

    // The blocks the test commands hold.
    static std::size_t GetTestMemoryBlockCount() noexcept;

    // The focus words the view keeps beside the activator: the page server last focused and the object
    // last made the target.
    static h_target* GetFocusedPageServer();
    static h_target* GetFocusTarget();
    static void ResetFocusWords();

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnDestroy();
    afx_msg void OnPaint();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
    afx_msg void OnUpdateViewTree(CCmdUI* pCmdUI);
    afx_msg void OnFilePrint();
    afx_msg void OnFileExportText();
    afx_msg void OnUpdateFileExportText(CCmdUI* pCmdUI);
    afx_msg void OnFilePrintPreview();
    afx_msg void OnTestAllocMemory();
    afx_msg void OnTestFreeMemory();
    afx_msg LRESULT OnOpenActivitiesSheet(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    void ReleaseFrameLink();
    // Prints or previews the activities sheet, or tells the user that the project shows none.
    void PrintSheet(
        const std::function<void(Spreadsheet_frame&, HWND page, HWND owner, const std::string& proposal)>& print);
    void OpenActivitiesSheet();

    BOOL m_bFrameOnTop = FALSE;
    std::unique_ptr<Spreadsheet_frame> m_pSheet;
    bool m_bSheetRequested = false;
};

// The property explorer of the window's parent frame when that frame is a project window; else null.
CVQPropertyExplorer* property_explorer_of_window(CWnd* pWnd);
// The navigation history the planner moves through: that of the explorer of the calling project's
// active window; null without project, active window or explorer.
CHistory* get_navigation_history();
