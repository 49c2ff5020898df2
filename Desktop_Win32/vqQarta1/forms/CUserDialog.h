// The dialog that repository scripts, the project document and the informer open at run time: a frame
// whose size, codes and controls come from a dialog definition of the repository, run modal or modeless.
// It is the data server of its controls and shows one bound item.
#pragma once

#include "entity_grids/Fit_controls_host.h"
#include "forms/CDynControlsBuilder.h"

#include "vqframe/CVQDialog.h"
#include "vqkernel/fit_binding.h"
#include "vqkernel/script_value.h"

#include <cstdint>
#include <string>
#include <vector>

class CVQSuperDoc;
class qItem;

class CUserDialog : public CVQDialog, public CFitServer, public Fit_controls_host {
    DECLARE_DYNAMIC(CUserDialog)
public:
    // The dialog frame every user dialog is made from.
    static constexpr UINT template_id = 275;
    // Button flags: a Close button, OK, Cancel; the buttons stand in a column at the right edge.
    enum : std::uint32_t { button_close = 1, button_ok = 2, button_cancel = 4, buttons_in_column = 8 };
    // Placement flags relative to the owner: top, bottom, left, right edge on the owner's.
    enum : std::uint32_t { place_top = 1, place_bottom = 2, place_left = 4, place_right = 8 };
    // The command the entity sheets use to open the active page's definition.
    static constexpr UINT open_definition_command = 9899;

    explicit CUserDialog(CWnd* owner = nullptr);
    ~CUserDialog() override;

    void SetDocument(CVQSuperDoc* document) noexcept { m_document = document; }
    CVQSuperDoc* GetDocument() const noexcept { return m_document; }
    void SetResizable(bool on) noexcept { m_resizable = on; }
    void SetShowMaximized(bool on) noexcept { m_showMaximized = on; }
    void SetDefaultFocus(bool on) noexcept { m_defaultFocus = on; }
    void SetShowOnInit(bool on) noexcept { m_showOnInit = on; }
    bool GetShowOnInit() const noexcept { return m_showOnInit; }
    void SetAllowNoItem(bool on) noexcept { m_allowNoItem = on; }
    bool GetAllowNoItem() const noexcept { return m_allowNoItem; }
    bool IsModal() const noexcept { return m_modal; }
    bool IsModeless() const noexcept { return m_modeless; }
    void SetPlacement(std::uint32_t flags) noexcept;

    // Keeps the definition's name, the caption and the item; refuses (with a message) a missing item
    // unless allowed, and an empty name.
    bool SetDefinition(const std::string& name, const std::string& caption, qItem* item);
    // Shows the dialog modal; its result (IDOK, IDCANCEL, the closing code, -1 when it could not be
    // shown), or the previous result when the dialog was refused.
    int RunModal(const std::string& name, const std::string& caption, qItem* item, bool resizable,
                 bool maximized, std::uint32_t buttonFlags);
    // Opens the dialog (made with new) modeless over the owner (null: the main window). It deletes
    // itself when closed; one that is refused or cannot be made is deleted at once, so the caller must
    // not use the pointer after a false answer.
    bool CreateModeless(const std::string& name, const std::string& caption, qItem* item, CWnd* owner);
    // Ends the dialog: a modeless one is asked to close, a modal one runs its kill-active code and ends
    // with the result. Always ends it (true).
    bool CloseWithResult(int result) override;

    // The controls its builder made; the dialog-wide operations and the state updater reach them so.
    void GetFitControls(std::vector<CFitDlgControl*>& controls) override;
    bool IsHostDisabled() override { return IsDisabled() != FALSE; }
    // A form arranged by itself lays its controls out again when one of them is shown or hidden.
    bool ArrangesControls() const override;
    void ArrangeControls() override { m_builder.Relayout(); }

    // The id of the dialog's definition, 0 when the name finds none.
    long GetDefinitionId() const;
    const std::string& GetDefinitionName() const noexcept { return m_definitionName; }
    int GetModalResult() const noexcept { return m_modalResult; }
    qItem* GetBoundItem() const noexcept { return GetServerItem(); }
    const std::string& GetKillActiveCode() const noexcept { return m_killActiveCode; }
    int GetDisabledValue() const noexcept { return m_disabled; }
    virtual CDynControlsBuilder& GetControlsBuilder() { return m_builder; }
    // The button of the bar that closes with the code (IDOK, IDCANCEL, IDCLOSE); null when the bar has
    // none.
    CWnd* GetBarButton(int code) const;

    // The room the button bar takes, added to a definition's size.
    void AddButtonBarSize(int* width, int* height) const;
    // Sizes the dialog round its children and centres it.
    void FitToChildren();
    // The window size OnInitDialog gives a definition of this size (96-dpi pixels), buttons included.
    SIZE ComputeWindowSize(int width, int height) const;

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // The button its definition marks as the default one (Enter presses it), else the dialog's own.
    HWND GetDefaultButton() const override;
    INT_PTR DoModal() override;
    BOOL IsDisabled() override { return m_disabled != 0 ? TRUE : FALSE; }
    // The help topic the help-topic expression gives for the bound item; 0 without one.
    long getHelpTopicId();
    // The form's help topic, with the popup text file in `text`.
    int ProvideFocusedText(CString& text) override;

    // Runs a code of the dialog on the bound item; nothing without an item or code. False when the code
    // failed (the error is kept in the builder's errors).
    bool RunCodeOnItem(const std::string& code, const char* what, kernel::script::Value* result = nullptr);

protected:
    void OnCancel() override;
    void PostNcDestroy() override;
    afx_msg void OnClose();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg LRESULT OnKickIdle(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnWindowPosChanging(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnHelpInfo(WPARAM wParam, LPARAM lParam);
    void CreateButtonBar();
    void RunKillActiveCode();
    // Destroys the window; the object goes with it.
    void CloseAndDelete();
    DECLARE_MESSAGE_MAP()

protected:
    bool m_centerOnInit = true;

private:
    void PlaceWindow(int width, int height);
    void PlaceBarButtons(int clientWidth, int clientHeight);

    std::string m_definitionName;
    std::string m_caption;
    std::string m_killActiveCode;
    CDynControlsBuilder m_builder;
    CVQSuperDoc* m_document = nullptr;
    int m_modalResult = 0;
    bool m_ownTabNavigation = true;
    bool m_modal = false;
    bool m_resizable = true;
    bool m_showMaximized = false;
    bool m_modeless = false;
    bool m_showOnInit = true;
    bool m_defaultFocus = true;
    bool m_placeRelativeToOwner = false;
    std::uint32_t m_placement = 0;
    std::uint32_t m_buttonFlags = 0;
    int m_buttonWidth = 70;
    int m_buttonHeight = 21;
    bool m_allowNoItem = false;
    int m_disabled = 0;
    // The bar's buttons: their closing code and control id (ids after the definition's own, so a
    // button is never taken for one of the definition's controls).
    std::vector<std::pair<int, int>> m_barButtons;
    bool m_deleteWhenDestroyed = false;
};

// The user dialog that scripts open: no dialog context menu, and the definition command swallowed.
class CDevUserDialog : public CUserDialog {
    DECLARE_DYNAMIC(CDevUserDialog)
public:
    explicit CDevUserDialog(CWnd* owner = nullptr) : CUserDialog(owner) {}

protected:
    afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
    afx_msg void OnOpenDefinition();
    DECLARE_MESSAGE_MAP()
};

// The modeless user dialogs that are open, in the order they were opened.
const std::vector<CUserDialog*>& modeless_user_dialogs();
// Destroys and deletes every modeless user dialog of the document, taking it out of the list (the
// document is going).
void close_modeless_user_dialogs(CVQSuperDoc* document);
// Takes one dialog out of the list; false when it was not in it.
bool remove_modeless_user_dialog(CUserDialog* dialog);

// Makes "system.CloseModalDialog(code)" and the codes IDOK, IDCANCEL and IDCLOSE known to the scripts
// of the calling thread's machine.
void register_user_dialog_script_members();
