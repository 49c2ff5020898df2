// The web view of run-time forms: the program's web browser control as a child window, navigated to
// the address the control's data expression yields, again whenever that value changes. The browser
// takes only file, http and https addresses and runs nothing a page carries.
#pragma once

#include "entity_grids/CFitDlgControl.h"
#include "figura/Common_wnd.h"
#include "mfc/afx_webbrowser.h"

#include <string>

class CVQMenu;
class CVQSuperDoc;

class CVQWebViewCtrl : public Common_wnd, public CFitDlgControl {
public:
    static constexpr const char* class_name = "WebControl";
    static constexpr const char* blank = "about:blank";
    static constexpr UINT browser_id = 0xE900;

    explicit CVQWebViewCtrl(iSensor_class* derived = nullptr);
    ~CVQWebViewCtrl() override;
    static iSensor_class& sensor_class();

    // The form's document; only kept.
    void SetOwnerValue(CVQSuperDoc* document) { m_ownerValue = document; }
    CVQSuperDoc* GetOwnerValue() const { return m_ownerValue; }
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void SetUrlExpression(const std::string& expression);
    // Navigates the browser to the value of the address sensor ("about:blank" when it is empty).
    void Navigate();
    IWebBrowser2* GetBrowser() const { return m_browser; }
    HWND GetBrowserHwnd() const { return m_browserWnd.m_hWnd; }

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    HWND GetControlHwnd() const override { return m_hWnd; }
    void RefreshContent() override;
    void ReleaseMouseCapture() override {}
    void OnStateChanged(int) override {}
    void Deactivate(bool keep_updating) override { CFitDlgControl::Deactivate(keep_updating); }
    void Activate() override;
    // The sensor of the address changed.
    void OnAddressChanged();
    // The context menu as the data server fills it, a separator after a closing command; false when
    // it stays empty.
    bool FillContextMenu(CVQMenu& menu);

protected:
    afx_msg void OnDestroy();
    afx_msg void OnWindowPosChanged(WINDOWPOS* lpwndpos);
    afx_msg void OnContextMenu(CWnd* pWnd, CPoint pos);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    DECLARE_MESSAGE_MAP()

private:
    void ReleaseBrowser();

    CVQSuperDoc* m_ownerValue = nullptr;
    IWebBrowser2* m_browser = nullptr;
    CWnd m_browserWnd;
};
