// The owner-drawn button: a push button, check box, radio button or two-arrow spin button with an
// optional icon, a caption, its own style word, up to three check states and arrow strips that can act
// as a drop-down part. On its own it reports clicks to its parent (WM_COMMAND, or an up-down
// notification for the spin kind).
#pragma once

#include "controls/CCalendarComponent.h"

#include "win32/win32_controls.h"

#include <string>
#include <vector>

class CPushButton : public CCalendarComponent {
public:
    enum : WORD { kind_push = 1, kind_radio = 2, kind_check = 4, kind_spin = 8 };
    enum : DWORD {
        style_layout_mask = 0x3F,
        style_icon = 0x100,
        style_caption_shown = 0x200,
        style_tab_stop = 0x10000,
        style_three_actions = 0x40000,
    };

    CPushButton();
    ~CPushButton() override;

    // Registers "VQPushButton" (again harmlessly); the program does it at start-up.
    static void RegisterWindowClass();

    virtual bool HasToolTip() const { return (m_style & style_caption_shown) == 0; }
    virtual std::string GetToolTipText() const { return HasToolTip() ? GetCaptionText() : std::string(); }
    virtual std::string GetCaptionText() const { return m_caption; }
    // The icon by resource name or number (MAKEINTRESOURCE) of the program's resources; naming one
    // drops the handle loaded for the earlier name.
    virtual void SetIconName(LPCSTR name);
    virtual void SetHotIconName(LPCSTR name);
    virtual std::string GetIconName() const { return m_iconName; }
    virtual std::string GetHotIconName() const { return m_hotIconName; }
    // The icon, loaded on first use, and the size of the icon answered (0, 0 without one).
    virtual HICON LoadIcon(SIZE& size);
    virtual HICON LoadHotIcon(SIZE& size);
    virtual bool IsInactive() const;
    virtual void SetInactive(bool inactive);
    virtual void SetDrawingSuppressed(bool on) { m_bSuppressDrawing = on; }
    // The button was used (Enter, the default-button command, a click of the data-bound layer).
    virtual void OnClicked() {}
    virtual BOOL Create(const std::string& caption, DWORD style, const RECT& rect, CWnd* parent, UINT id);

    void SetCaption(const std::string& caption);
    void SetButtonStyle(DWORD bits, bool set);
    DWORD GetButtonStyle() const { return m_style; }
    void SetCheck(int check);
    int GetCheck() const { return m_checkState; }
    void SetKind(WORD kind) { m_kind = kind; }
    WORD GetKind() const { return m_kind; }
    WORD GetUserWord() const { return m_userWord; }
    void SetUserWord(WORD word) { m_userWord = word; }
    // An icon the caller keeps alive; it is shown until another is named or given.
    void SetIconHandle(HICON icon) { m_hIcon = icon; }
    // The number the icon was named by (0 for a name or none).
    long GetIconId() const { return m_iconId; }
    void SetFaceOption(int option) { m_faceOption = option; }
    bool IsDefault() const { return m_bDefault; }
    void SetNotifyParent(bool on) { m_bNotifyParent = on; }
    bool GetNotifyParent() const { return m_bNotifyParent; }
    void SetDefault(bool on) { m_bDefault = on; }
    void SetHorizontalArrows(bool on) { m_bHorizontalArrows = on; }
    void SetHorizontalSpin(bool on) { m_bHorizontalSpin = on; }
    // Draws the keyboard cues even while the system hides them.
    void SetAlwaysShowCues(bool on) { m_bAlwaysShowCues = on; }
    void SetFaceColor(COLORREF c) { m_faceColor = c; }
    const NMUPDOWN& GetSpinNotify() const { return m_spinNotify; }
    void ResetHotParts();
    WORD HitTestParts(POINT screen) const;
    WORD UpdateHotParts(POINT screen);
    WORD GetHotParts() const { return m_hotParts; }
    WORD GetHighlightedParts() const { return m_highlightedParts; }
    bool IsFocusedTabStop() const;

    // Overrides of the component.
    bool IsDrawingSuppressed() const override { return m_bSuppressDrawing; }
    bool QueryDefaultFalse(int, int) const override { return false; }
    WORD PartToArrow(WORD part) const override;
    void DrawPart(CDC* dc, WORD part, bool pressed) override;
    void DrawContent(CDC* dc, int left, int top, int right, int bottom, int, int) override;
    void SetDefaultFont() override;
    void OnTabKey(bool backwards) override;
    bool IsPartPressed(WORD part) const override { return (m_highlightedParts & part) != 0; }
    bool UpdateHotState(const POINT* client_point, int reserved) override;
    void OnClick(int x, int y) override;
    int OnLButtonDown(UINT flags, int x, int y) override;
    void OnLButtonUp(UINT flags, int x, int y) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void PreSubclassWindow() override;

    // The caption of check boxes and radio buttons, broken at spaces into at most `max_lines` lines
    // of `width` (a single word wider than the line stays whole).
    static std::vector<std::string> WrapCaption(HDC dc, const std::string& text, int width, int max_lines);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void ApplyTabStop();
    int HalfAt(int x, int y) const;
    // The frame library's questions to a dialog's controls: whether the button claims the key
    // (VQN_CLAIMS_KEY), and the default button's command (VQN_DEFAULT_BUTTON); 1 for yes.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    static HICON LoadNamedIcon(const std::string& name, long id, SIZE& size);

    WORD m_userWord = 1;
    bool m_bInactive = false;
    bool m_bSuppressDrawing = false;
    bool m_bDefault = false;
    int m_checkState = 0;
    DWORD m_style = 0;
    std::string m_caption;
    bool m_bFocusTakenByClick = false;
    bool m_bHorizontalArrows = true;
    bool m_bDropDownOpen = false;
    WORD m_kind = kind_push;
    WORD m_hotParts = 0;
    WORD m_highlightedParts = 0;
    bool m_bAlwaysShowCues = false;
    bool m_bNotifyParent = false;
    int m_pressedHalf = 0;
    int m_hotHalf = 0;
    bool m_bHorizontalSpin = true;
    NMUPDOWN m_spinNotify{};
    COLORREF m_faceColor;
    // The icon's resource name, or its number when it was named by one.
    std::string m_iconName;
    long m_iconId = 0;
    HICON m_hIcon = nullptr;
    std::string m_hotIconName;
    long m_hotIconId = 0;
    HICON m_hHotIcon = nullptr;
    int m_faceOption = 0;
};
