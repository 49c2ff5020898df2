// The dialog that drops down under a push button whose definition names a dialog: modeless, closed by
// a press anywhere outside it (the mouse hook reports presses), by Enter or Escape, or by its scripts.
// A drop-down asked to close is hidden at once and finished later through the close queue.
#pragma once

#include "controls/CBasicButton.h"
#include "forms/CUserDialog.h"
#include "forms/mouse_hook.h"

#include "vqcore/h_ptr.h"

#include <memory>

class CFocusState;

class CButtonCmbDlg : public CDevUserDialog {
    DECLARE_DYNAMIC(CButtonCmbDlg)
public:
    // What the mouse hook sends the drop-down on top.
    static constexpr UINT hook_message = 0x478;

    // The parent (null for none) goes to the user dialog, which keeps no parent of its own.
    explicit CButtonCmbDlg(CWnd* parent = nullptr);
    ~CButtonCmbDlg() override;

    // Opens a drop-down of the named definition under the button window, over the item.
    static CButtonCmbDlg* Open(CVQSuperDoc* document, HWND button, const std::string& name, qItem* item);
    // What a data-bound button asks for: its drop-down dialog under it, over the item of its target.
    static bool OpenForButton(Button_drop_down_request& request);
    // Makes the data-bound buttons open their drop-down dialogs through OpenForButton.
    static void InstallButtonOpener();

    void SetOwnerRect(const RECT& r) noexcept { m_ownerRect = r; }
    const RECT& GetOwnerRect() const noexcept { return m_ownerRect; }
    void SetOrigin(int x, int y) noexcept { m_origin = POINT{x, y}; }
    POINT GetOrigin() const noexcept { return m_origin; }
    // The button that opened the drop-down; a data-bound one is held weakly, so that a button that has
    // gone is never touched.
    void SetOwnerButton(HWND button);
    HWND GetOwnerButton() const noexcept { return m_ownerButton; }
    bool IsQueued() const noexcept { return m_queued; }

    // Asks the drop-down to close: it is hidden, unhooked and queued for closing.
    void AfterShow(bool ok);
    // Ending the drop-down queues it for closing, accepted unless the code cancels: it is never
    // destroyed at once, under a script of it that may still run.
    bool CloseWithResult(int result) override {
        AfterShow(result != IDCANCEL);
        return true;
    }
    bool IsDropDownHost() const override { return true; }
    // The last step of closing: a modal drop-down ends with IDOK or IDCANCEL, a modeless one is deleted
    // when asked.
    bool Finish(bool ok, bool deleteIfModeless);
    // Where the drop-down goes for a dialog of the size under the owner, inside the main window's client
    // area `main` whose screen origin is `mainOrigin`.
    static POINT ComputeDropPosition(POINT origin, const RECT& ownerRect, SIZE dialog, const RECT& main,
                                     POINT mainOrigin);

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL DestroyWindow() override;

    // The drop-down on top of the stack of open ones (null when none).
    static CButtonCmbDlg* GetTop() noexcept;

protected:
    afx_msg LRESULT OnMouseHook(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void Unhook();
    void Queue(bool ok);
    // The button that opened the drop-down drops its highlighted parts (nothing when it is gone).
    void ResetOwnerHotParts() const;
    CBasicButton* OwnerButton() const;
    bool BelongsToMe(HWND hwnd) const;

    RECT m_ownerRect{};
    POINT m_origin{};
    CButtonCmbDlg* m_previous = nullptr;
    SHookInfo m_savedHook;
    HWND m_ownerButton = nullptr;
    h_ptr m_ownerTarget;
    std::unique_ptr<CFocusState> m_focusState;
    bool m_queued = false;
    bool m_stacked = false;
};
