// The frame library's dialog: controls asked before the dialog acts on a key, idle work during its modal
// loop, child creation for pages and bars, and the page and help settings the program keeps on it.
#pragma once

#include "mfc/afx_dialog.h"
#include "mfc/afx_gdi.h"
#include "vqcore/vq_string.h"

#include <vector>

class CMenu;

// WM_COMMAND notifications between a frame-library dialog and its controls: whether the focused control
// claims the key being pressed (non-zero: it does), and the default button's command (non-zero: done).
#define VQN_CLAIMS_KEY 0x2512
#define VQN_DEFAULT_BUTTON 0x811A

namespace vqframe::detail {
// What the key protocol decided about a key message.
enum class KeyVerdict { not_mine, claimed_by_control, handled };
// The child of `dialog` that holds the focus (the focus window itself or its ancestor under the dialog).
HWND focused_control(HWND dialog);
// Enter, Escape, Tab and the arrows first go to the focused control with VQN_CLAIMS_KEY; an unclaimed
// Enter then goes to the default button `hDefault` with VQN_DEFAULT_BUTTON.
KeyVerdict run_key_protocol(HWND dialog, HWND hDefault, const MSG* pMsg);
bool is_dialog_key(const MSG* pMsg);
} // namespace vqframe::detail

// The key message a control is asked about while it answers VQN_CLAIMS_KEY (a grid claims Enter, which
// ends its cell's edit, and leaves Escape to the dialog); null at any other time.
const MSG* VQGetKeyInQuestion() noexcept;

// A rule of a dialog's dynamic layout: as the dialog's client area grows by (dx, dy) from the size it
// had when the rule first applied, the control's left and right edges move by `left` and `right`
// percent of dx and its top and bottom edges by `top` and `bottom` percent of dy. (0, 100, 0, 100)
// keeps the control's corner and makes it follow the dialog's size in both directions.
struct Dynamic_control_info {
    UINT id = 0;
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
    BOOL repaint = TRUE; // the control is redrawn as it moves
};

class CVQDialog : public CDialog {
    DECLARE_DYNAMIC(CVQDialog)
public:
    explicit CVQDialog(UINT nIDTemplate = 0, CWnd* pParentWnd = nullptr);
    ~CVQDialog() override;

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // Creates the dialog without a frame as a child of pParent (a page or a bar's content), its
    // controls from the template; OnInitDialog runs before it answers.
    virtual BOOL CreateAsChild(CWnd* pParent, UINT nID = 0);
    // The template's client size in pixels; (0, 0) when the template is missing. A dialog whose content
    // is built at run time answers the size of that content.
    virtual CSize GetTemplateSize() const;
    UINT GetTemplateID() const noexcept { return m_nIDTemplate; }
    BOOL IsModal() const noexcept { return m_bModal ? TRUE : FALSE; }
    // The default button of the dialog, or null.
    virtual HWND GetDefaultButton() const;
    // The key protocol for Enter and Escape of a dialog without its own dialog manager (a page in a
    // bar): TRUE when the key was dealt with.
    virtual BOOL ProcessKeyWithoutManager(MSG* pMsg);

    void SetDialogMargin(int nMargin) noexcept { m_nMargin = nMargin; }
    int GetDialogMargin() const noexcept { return m_nMargin; }
    void SetPageSignature(long nSignature) noexcept { m_nPageSignature = nSignature; }
    long GetPageSignature() const noexcept { return m_nPageSignature; }
    void setHelpTopicIdExpr(const vq_string& expr) { m_strHelpTopicExpr = expr; }
    const vq_string& getHelpTopicIdExpr() const noexcept { return m_strHelpTopicExpr; }
    void SetPopupTopicTextFile(const CString& file) { m_strPopupFile = file; }
    const CString& GetPopupTopicTextFile() const noexcept { return m_strPopupFile; }
    void SetDisabled(BOOL bDisabled) noexcept { m_bDisabled = bDisabled; }
    virtual BOOL IsDisabled() { return m_bDisabled; }
    // Registers the control's rule of the dynamic layout (replacing an earlier rule of the same control).
    // The control need not exist yet: the rule takes the control's place and the dialog's size when it
    // first applies, at the first change of the dialog's size after the control was made.
    void SetDynCtrl(const Dynamic_control_info& info);
    void SetDynCtrl(UINT nID, int left, int right, int top, int bottom, BOOL repaint) {
        SetDynCtrl(Dynamic_control_info{nID, left, right, top, bottom, repaint});
    }
    std::vector<Dynamic_control_info> GetDynCtrls() const;
    // The controls manager lays the controls out by their rules; a dialog that places its controls
    // itself switches it off. On by default.
    void EnableControlMan(BOOL bEnable) noexcept { m_bControlManEnabled = bEnable; }
    BOOL IsControlManEnable() const noexcept { return m_bControlManEnabled; }

    // Asked by the application for the text of a window under the dialog that no control of its own
    // gave: non-zero when the dialog answers (the help topic of its content), with the popup text file
    // in `text`. The plain dialog has none and answers 0.
    virtual int ProvideFocusedText(CString& text) {
        (void)text;
        return 0;
    }

    // A context menu opened on one of the dialog's controls: the dialog may add its own entries after
    // forgetting those of the menu before. The plain dialog adds none.
    virtual void resetContextMenu() {}
    virtual void makeContextMenu(CWnd* pSource, CPoint point, CMenu* pMenu) {
        (void)pSource;
        (void)point;
        (void)pMenu;
    }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    // Moves the controls of the dynamic layout.
    afx_msg void OnSize(UINT nType, int cx, int cy);
    // Idle work of the application while the modal loop waits, so queued refreshes are carried out.
    afx_msg LRESULT OnKickIdle(WPARAM wParam, LPARAM lParam);

    int m_nMargin = 0;
    long m_nPageSignature = 0;
    vq_string m_strHelpTopicExpr;
    CString m_strPopupFile;
    BOOL m_bDisabled = FALSE;

    DECLARE_MESSAGE_MAP()

private:
    struct Dynamic_rule {
        Dynamic_control_info info;
        bool based = false; // the control's place and the dialog's size were taken
        CSize base_client{0, 0};
        CRect base_rect{0, 0, 0, 0};
    };
    void ApplyDynamicLayout(CSize client);

    std::vector<Dynamic_rule> m_dynamicRules;
    BOOL m_bControlManEnabled = TRUE;
    // The client size the dialog had before the size change being handled.
    CSize m_sizeClient{0, 0};
    // Set once the dialog is initialised with its template's size.
    bool m_bLayoutStarted = false;
};

// Moves the focus to the next (bForward) or previous tab stop of the dialog pParent, wrapping round;
// nothing while CVQMDIFrame::s_bLockFocusPropagating holds the focus where it is. FALSE when no control
// took it.
BOOL FocusNextActiveWnd(CWnd* pParent, BOOL bForward);
// The first visible, enabled tab stop of the window, or null.
CWnd* GetFirstActiveCtrl(CWnd* pParent);
// Whether the window is enabled; with bit 2 of nFlags every window above it must be enabled too.
BOOL IsWndEnabled(CWnd* pWnd, int nFlags);

// The font of the frame library's dialogs and pages (owned by the library, never null).
CFont* vqGetDefaultDialogFont();
// Runs the application's idle work for one kick of a modal loop; TRUE asks for more.
BOOL vqRunModalIdle(LONG lCount);
