// The child frame of a project window: holds the project view, docks the project's property explorer at
// its left side, keeps its placement in the project's workspace, and lets the document hold back its
// activation while a project opens. Closing the last window of a project restarts the program.
#pragma once

#include "vqframe/CVQDockingChildFrame.h"
#include "vqkernel/fit_binding.h"
#include "vqkernel/script_value.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CArchive;
class CRureVevView;
class CVQPropertyExplorer;
class CVQSuperDoc;

// The main window's message that closes every project and starts the program again.
constexpr UINT WM_VQ_RESTART = 0x8066;

class CRureVevChildFrame : public CVQDockingChildFrame, public CFitServer {
    DECLARE_DYNCREATE(CRureVevChildFrame)
public:
    // The workspace record of the placement: eleven 32-bit little-endian words.
    static constexpr std::size_t placement_record_size = 44;
    using Placement_record = std::array<std::uint8_t, placement_record_size>;

    CRureVevChildFrame();
    ~CRureVevChildFrame() override;
    CRureVevChildFrame(const CRureVevChildFrame&) = delete;
    CRureVevChildFrame& operator=(const CRureVevChildFrame&) = delete;

    // While deferred, activation only records the show command.
    void DeferActivation(BOOL bDefer);
    BOOL IsActivationDeferred() const noexcept { return m_bDeferActivation; }
    int GetDeferredShowCmd() const noexcept { return m_nDeferredShowCmd; }
    void ApplyDeferredActivation();
    // Set when the desktops hid the frame (no item of it left to show); cleared when it shows again.
    void SetHiddenByDesktops(BOOL bHidden) noexcept { m_bHiddenByDesktops = bHidden; }
    BOOL IsHiddenByDesktops() const noexcept { return m_bHiddenByDesktops; }
    // Gives the window the placement read from the workspace, unless the desktops place it.
    void ApplySavedPlacement();
    void SetPlacedByDesktops(BOOL bPlaced) noexcept { m_bPlacedByDesktops = bPlaced; }
    BOOL IsPlacementLoaded() const noexcept { return m_bPlacementLoaded; }
    const WINDOWPLACEMENT& GetSavedPlacement() const noexcept { return m_savedPlacement; }

    CRureVevView* FindRureVevView() const;
    CVQPropertyExplorer* GetExplorer() const noexcept { return m_pExplorer.get(); }
    CFitServer* GetExplorerDataServer() const;
    void DestroyExplorer();
    CVQSuperDoc* GetFrameDocument() const noexcept { return m_pFrameDocument; }

    // The document's title, followed by " - " and the explorer's caption when it has one.
    CString GetTitle() const;

    // The placement, 44 bytes.
    void Serialize(CArchive& ar) override;
    static Placement_record EncodePlacement(const WINDOWPLACEMENT& wp) noexcept;
    // False when the record's length word is not 44.
    static bool DecodePlacement(const Placement_record& record, WINDOWPLACEMENT& wp) noexcept;

    // Evaluates a script text in the document's context; 0 without a document.
    int Evaluate(kernel::script::Value& result, const std::string& text);

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    // F6 and Shift+F6 move the keyboard to the next or previous pane of the window.
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // The panes the keyboard steps through, in order: the activities sheet, then the explorer's shown
    // parts from left to right (the item tree, then the document tree, or the pages' tree and the page
    // shown).
    std::vector<HWND> GetPanes() const;
    // Gives the focus to the pane after (before) the one holding it; false when there is none to go to.
    bool FocusNextPane(bool bBackwards);
    void ActivateFrame(int nCmdShow = -1) override;
    void OnUpdateFrameTitle(BOOL bAddToTitle) override;
    void OnUpdateFrameMenu(BOOL bActive, CWnd* pActivateWnd, HMENU hMenuAlt) override;

    // Closes the frame, or, when it holds the last views of its document, asks the main window to
    // restart the program instead.
    void CloseFrame();

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnClose();
    afx_msg void OnDestroy();
    // Under the desktops a maximised frame always covers the whole MDI client area.
    afx_msg LRESULT OnWindowPosChanging(WPARAM wParam, LPARAM lParam);
    afx_msg void OnWindowPosChanged(WINDOWPOS* lpwndpos);
    // The tree toggle goes to the explorer; it is offered while the explorer has its item tree.
    afx_msg void OnToggleItemTree();
    afx_msg void OnUpdateToggleItemTree(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()

private:
    std::unique_ptr<CVQPropertyExplorer> m_pExplorer;
    CVQSuperDoc* m_pFrameDocument = nullptr;
    BOOL m_bDeferActivation = FALSE;
    int m_nDeferredShowCmd = 0;
    BOOL m_bHiddenByDesktops = FALSE;
    WINDOWPLACEMENT m_savedPlacement{};
    BOOL m_bPlacementLoaded = FALSE;
    BOOL m_bPlacedByDesktops = FALSE;
    BOOL m_bTitleShown = FALSE;
    // The MDI client keeps only the window styles: the frame remembers that it adds to the title.
    BOOL m_bAddToTitle = FALSE;
    BOOL m_bActivatedOnce = FALSE;
};
