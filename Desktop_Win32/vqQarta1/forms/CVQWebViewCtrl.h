// The web view of run-time forms. No browser engine is embedded: the control shows the address its
// expression yields and opens it in the desktop's browser when the user asks and confirms. Only http
// and https addresses are ever opened; file, script and other addresses are refused.
#pragma once

#include "controls/CFitDlgControl.h"
#include "figura/Common_wnd.h"

#include <functional>
#include <string>

class CVQSuperDoc;

class CVQWebViewCtrl : public Common_wnd, public CFitDlgControl {
public:
    static constexpr const char* class_name = "WebControl";
    static constexpr const char* blank = "about:blank";
    enum class Opened { blank, refused, declined, failed, opened };
    // Asks the user whether to open the address; the desktop's opener opens it.
    using Confirm = std::function<bool(HWND owner, const std::string& address)>;
    using Opener = std::function<bool(const std::string& address)>;

    explicit CVQWebViewCtrl(iSensor_class* derived = nullptr);
    ~CVQWebViewCtrl() override;
    static iSensor_class& sensor_class();

    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void SetOwnerDocument(CVQSuperDoc* document) { m_pOwnerDocument = document; }
    CVQSuperDoc* GetOwnerDocument() const { return m_pOwnerDocument; }
    void SetUrlExpression(const std::string& expression);
    const std::string& GetUrlExpression() const { return m_urlExpression; }
    // The expression's value ("about:blank" when it is empty) becomes the shown address.
    void Navigate();
    void Navigate(const std::string& address);
    const std::string& GetAddress() const { return m_address; }
    // Opens the shown address in the desktop's browser after the user confirmed.
    Opened OpenInBrowser();
    void SetConfirm(Confirm confirm) { m_confirm = std::move(confirm); }
    void SetOpener(Opener opener) { m_opener = std::move(opener); }

    // An http or https address with a host and no blanks or control characters.
    static bool IsOpenableAddress(const std::string& address);

    HWND GetControlHwnd() const override { return m_hWnd; }
    void RefreshContent() override { Navigate(); }
    void Activate() override;
    void Deactivate(bool keep_updating) override { CFitDlgControl::Deactivate(keep_updating); }
    void ReleaseMouseCapture() override {}
    void OnStateChanged(int) override {}
    // The sensor of the address changed.
    void OnAddressChanged();

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    DECLARE_MESSAGE_MAP()

private:
    CVQSuperDoc* m_pOwnerDocument = nullptr;
    std::string m_urlExpression;
    std::string m_address = blank;
    Confirm m_confirm;
    Opener m_opener;
};
