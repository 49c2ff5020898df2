// The web browser control that windows host through CWnd::CreateControl: pages from local files and
// from http and https addresses, laid out and drawn by the display layer, with links, history back and
// forward, and the browser's events sent to the container as control events (CN_EVENT). Nothing a page
// carries is run. Addresses of other schemes are refused with a status text and a NavigateError event;
// a page from the network never opens a local file.
#pragma once

#include "mfc/afx_olebase.h"
#include "mfc/afx_wnd.h"
#include "win32/web_fetch.h"

#include <string>
#include <vector>

extern const CLSID CLSID_WebBrowser;
extern const IID IID_IWebBrowser2;

// The browser's events, by dispatch id.
#define DISPID_STATUSTEXTCHANGE 102
#define DISPID_DOWNLOADCOMPLETE 104
#define DISPID_COMMANDSTATECHANGE 105
#define DISPID_DOWNLOADBEGIN 106
#define DISPID_TITLECHANGE 113
#define DISPID_BEFORENAVIGATE2 250
#define DISPID_NAVIGATECOMPLETE2 252
#define DISPID_DOCUMENTCOMPLETE 259
#define DISPID_NAVIGATEERROR 271
// The commands a CommandStateChange event is about.
#define CSC_NAVIGATEFORWARD 1
#define CSC_NAVIGATEBACK 2

// A control's event as the container's OnCmdMsg receives it (nCode CN_EVENT).
struct AFX_EVENT {
    enum { event, propRequest, propChanged, propDSCNotify };
    AFX_EVENT(int eventKind, DISPID dispid, DISPPARAMS* pDispParams = nullptr)
        : m_eventKind(eventKind), m_dispid(dispid), m_pDispParams(pDispParams) {}
    int m_eventKind;
    DISPID m_dispid;
    DISPPARAMS* m_pDispParams;
    EXCEPINFO* m_pExcepInfo = nullptr;
    UINT* m_puArgError = nullptr;
    BOOL m_bPropChanged = FALSE;
    HRESULT m_hResult = S_OK;
};

// The browser's interface. BeforeNavigate2's arguments, first to last: the browser (VT_UNKNOWN), the
// address, the flags, the target frame, the post data, the headers (VT_BSTR but the flags, VT_I4) and
// Cancel (VT_BYREF | VT_VARIANT over a VT_BOOL: set it to VARIANT_TRUE to stop the navigation).
// NavigateError's are the browser, the address, the frame, the status code (VT_I4) and Cancel.
struct IWebBrowser2 : public IUnknown {
    virtual HRESULT Navigate2(VARIANT* URL, VARIANT* Flags, VARIANT* TargetFrameName, VARIANT* PostData,
                              VARIANT* Headers) = 0;
    virtual HRESULT GoBack() = 0;
    virtual HRESULT GoForward() = 0;
    virtual HRESULT Refresh() = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT get_LocationURL(BSTR* LocationURL) = 0;
    virtual HRESULT get_LocationName(BSTR* LocationName) = 0;
    virtual HRESULT get_StatusText(BSTR* StatusText) = 0;
    virtual HRESULT get_Busy(VARIANT_BOOL* pBool) = 0;
    virtual HRESULT get_Visible(VARIANT_BOOL* pBool) = 0;
    virtual HRESULT put_Visible(VARIANT_BOOL Value) = 0;
    virtual HRESULT get_FullScreen(VARIANT_BOOL* pbFullScreen) = 0;
    virtual HRESULT put_FullScreen(VARIANT_BOOL bFullScreen) = 0;

protected:
    ~IWebBrowser2() = default;
};

namespace mfc {

// What a browser window shows, for the program's own checks and tests; false for any other window.
struct Web_browser_state {
    std::string address; // the shown page's, "about:blank" before the first page
    std::string title;
    std::string text;   // the page as plain text
    std::string status; // the status line, empty when none shows
    bool busy = false;
    int scroll = 0;      // pixels scrolled down
    int page_height = 0; // of the laid-out page
    std::vector<std::string> history;
    int history_index = -1;
    struct Link {
        std::string href; // as the page wrote it
        RECT box;         // in the window's client coordinates, scrolling counted
    };
    std::vector<Link> links;
    int focused_link = -1; // the one Tab reached and Enter follows
};
bool web_browser_state(HWND browser, Web_browser_state& out);
// The limits on pages from the network for this browser window (size, time, redirects).
bool set_web_browser_limits(HWND browser, const win32::Web_limits& limits);

} // namespace mfc
