// The button of run-time forms (check box, radio button, push button, spin), a data-bound control.
#pragma once

#include "controls/CFitDlgControl.h"

#include "figura/Common_wnd.h"

#include <string>

class CFormButton : public Common_wnd, public CFitDlgControl {
public:
    // The push-button kinds.
    enum : int { kind_push = 1, kind_radio = 2, kind_check = 4, kind_spin = 8 };

    CFormButton();
    ~CFormButton() override;
    BOOL Create(const char* caption, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void SetKind(int kind) noexcept { m_kind = kind; }
    int GetKind() const noexcept { return m_kind; }
    void SetDataExpression(const std::string& expression);
    void SetActionCode(const std::string& code);
    const std::string& GetActionCode() const noexcept { return m_actionCode; }
    void SetCaptionExpression(const std::string& expression) { m_captionExpression = expression; }
    void SetPreActionCode(const std::string& code) { m_preAction = code; }
    void SetPostActionCode(const std::string& code) { m_postAction = code; }
    void SetAlwaysShowCues(bool on) noexcept { m_alwaysShowCues = on; }
    // Check and radio buttons: the value of the data expression, 0 or 1.
    int GetCheck();
    // A click: a check box offers the flipped state as UserInput, a radio button 1, a push button runs its
    // action. Answers whether the statements ran.
    bool OnClicked();
    HWND GetControlHwnd() const override { return m_hWnd; }
    void OnDataChanged();

protected:
    void on_data_server_changed(CFitServer* server, long a, long b) override;
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    DECLARE_MESSAGE_MAP()

private:
    int m_kind = kind_push;
    std::string m_caption;
    std::string m_actionCode;
    std::string m_captionExpression;
    std::string m_preAction;
    std::string m_postAction;
    bool m_alwaysShowCues = false;
};
