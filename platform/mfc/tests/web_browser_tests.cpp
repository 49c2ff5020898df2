// The web browser control: made through CreateControl, navigated through its interface and by clicks
// on links, with history, refused addresses, the events its container hears, and pages from the
// network under a size cap.
#include "temp_dir.h"

#include "display/html_page.h"
#include "mfc/afx_webbrowser.h"
#include "win32/input_injection.h"
#include "win32/tests/loopback_http.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace {

// A container that records the events of its controls and may cancel navigations.
class Container : public CWnd {
public:
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override {
        if (nCode == CN_EVENT && pExtra != nullptr) {
            auto* e = static_cast<AFX_EVENT*>(pExtra);
            events.push_back(e->m_dispid);
            if (e->m_dispid == DISPID_BEFORENAVIGATE2) {
                DISPPARAMS* p = e->m_pDispParams;
                const VARIANT& url = p->rgvarg[p->cArgs - 2];
                asked.push_back(
                    mfc::detail::utf16_to_utf8(std::u16string(url.bstrVal, SysStringLen(url.bstrVal))));
                if (!refuse.empty() && asked.back().find(refuse) != std::string::npos)
                    p->rgvarg[0].pvarVal->boolVal = VARIANT_TRUE;
            }
            return TRUE;
        }
        return CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    }
    std::vector<DISPID> events;
    std::vector<std::string> asked;
    std::string refuse;
};

class WebBrowser : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        ASSERT_TRUE(container.CreateEx(0, nullptr, "container", WS_POPUP | WS_VISIBLE, 0, 0, 500, 400,
                                       nullptr, nullptr));
        ASSERT_TRUE(control.CreateControl(CLSID_WebBrowser, nullptr, WS_CHILD | WS_VISIBLE,
                                          RECT{0, 0, 500, 400}, &container, 0xE900));
        void* p = nullptr;
        ASSERT_EQ(control.GetControlUnknown()->QueryInterface(IID_IWebBrowser2, &p), S_OK);
        browser = static_cast<IWebBrowser2*>(p);
        write("index.html", "<html><head><title>Indice</title></head><body><h1>Indice</h1>"
                            "<p><a href=\"second.html\">Seconda</a></p>"
                            "<p><a href=\"javascript:alert(1)\">Script</a></p>"
                            "<p><a href=\"#fondo\">Fondo</a></p>" +
                                std::string(60, '\n') + std::string(40 * 1, ' ') + filler() +
                                "<h2 id=\"fondo\">Fondo</h2><p>fine</p></body></html>");
        write("second.html", "<html><head><title>Seconda</title></head><body><p>Seconda pagina</p>"
                             "<p><a href=\"index.html\">Indietro</a></p></body></html>");
        write("notes.txt", "<b>not bold</b>");
    }
    void TearDown() override {
        if (browser != nullptr)
            browser->Release();
        container.DestroyWindow();
        TempDirTest::TearDown();
    }
    static std::string filler() {
        std::string s;
        for (int i = 0; i < 60; ++i)
            s += "<p>riga " + std::to_string(i) + "</p>";
        return s;
    }
    void write(const std::string& name, const std::string& text) { std::ofstream(path(name)) << text; }
    std::string url(const std::string& name) const { return display::address_of_file(path(name)); }
    void go(const std::string& address) {
        COleVariant v(address.c_str());
        ASSERT_EQ(browser->Navigate2(&v, nullptr, nullptr, nullptr, nullptr), S_OK);
        wait_idle();
    }
    void wait_idle() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;) {
            win32::pump_messages();
            if (!state().busy || std::chrono::steady_clock::now() > until)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    mfc::Web_browser_state state() const {
        mfc::Web_browser_state s;
        EXPECT_TRUE(mfc::web_browser_state(control.m_hWnd, s));
        return s;
    }
    void click(const std::string& href) {
        for (const auto& l : state().links)
            if (l.href == href) {
                const LPARAM at = MAKELPARAM((l.box.left + l.box.right) / 2, (l.box.top + l.box.bottom) / 2);
                ::SendMessageA(control.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
                ::SendMessageA(control.m_hWnd, WM_LBUTTONUP, 0, at);
                wait_idle();
                return;
            }
        ADD_FAILURE() << "no link " << href;
    }
    std::string location() {
        BSTR b = nullptr;
        browser->get_LocationURL(&b);
        std::string s = mfc::detail::utf16_to_utf8(std::u16string(b, SysStringLen(b)));
        SysFreeString(b);
        return s;
    }

    Container container;
    CWnd control;
    IWebBrowser2* browser = nullptr;
};

TEST_F(WebBrowser, OnlyTheBrowserClassIsAControlAndItOffersItsInterface) {
    CWnd other;
    const GUID unknown_class = {0x12345678, 1, 2, {1, 2, 3, 4, 5, 6, 7, 8}};
    EXPECT_FALSE(other.CreateControl(unknown_class, nullptr, WS_CHILD, RECT{0, 0, 10, 10}, &container, 1));
    EXPECT_EQ(other.GetControlUnknown(), nullptr);
    EXPECT_EQ(::GetDlgCtrlID(control.m_hWnd), 0xE900);
    void* none = nullptr;
    EXPECT_EQ(control.GetControlUnknown()->QueryInterface(IID_IDispatch, &none), E_NOINTERFACE);
    EXPECT_EQ(location(), "about:blank");
    VARIANT_BOOL visible = VARIANT_FALSE;
    browser->put_Visible(VARIANT_FALSE);
    browser->get_Visible(&visible);
    EXPECT_EQ(visible, VARIANT_FALSE);
    EXPECT_FALSE(::IsWindowVisible(control.m_hWnd));
    browser->put_Visible(VARIANT_TRUE);
    EXPECT_TRUE(::IsWindowVisible(control.m_hWnd));
}

TEST_F(WebBrowser, LinksAndHistoryMoveBetweenLocalPages) {
    go(url("index.html"));
    EXPECT_EQ(state().title, "Indice");
    EXPECT_EQ(::GetWindowTextLengthA(control.m_hWnd), 6) << "the window's text is the page's title";
    click("second.html");
    EXPECT_EQ(location(), url("second.html"));
    EXPECT_NE(state().text.find("Seconda pagina"), std::string::npos);
    ASSERT_EQ(browser->GoBack(), S_OK);
    EXPECT_EQ(location(), url("index.html"));
    EXPECT_EQ(browser->GoBack(), E_FAIL) << "nothing before the first page";
    ASSERT_EQ(browser->GoForward(), S_OK);
    EXPECT_EQ(location(), url("second.html"));
    EXPECT_EQ(browser->GoForward(), E_FAIL);
    // Backspace and Alt+Left are back, Alt+Right forward; a new page from there drops what lay ahead.
    ::SendMessageA(control.m_hWnd, WM_KEYDOWN, VK_BACK, 0);
    wait_idle();
    EXPECT_EQ(location(), url("index.html"));
    ::SendMessageA(control.m_hWnd, WM_SYSKEYDOWN, VK_RIGHT, 0);
    wait_idle();
    EXPECT_EQ(location(), url("second.html"));
    ::SendMessageA(control.m_hWnd, WM_SYSKEYDOWN, VK_LEFT, 0);
    wait_idle();
    EXPECT_EQ(location(), url("index.html"));
    go(url("notes.txt"));
    EXPECT_EQ(state().text, "<b>not bold</b>") << "a text file shows as it reads";
    EXPECT_EQ(state().history, (std::vector<std::string>{url("index.html"), url("notes.txt")}));

    // Tab goes from link to link, Shift+Tab back, Enter follows the one reached.
    go(url("index.html"));
    EXPECT_EQ(::SendMessageA(control.m_hWnd, WM_GETDLGCODE, 0, 0) & DLGC_WANTTAB, DLGC_WANTTAB);
    ::SendMessageA(control.m_hWnd, WM_KEYDOWN, VK_TAB, 0);
    ::SendMessageA(control.m_hWnd, WM_KEYDOWN, VK_TAB, 0);
    EXPECT_EQ(state().focused_link, 1);
    ::SendMessageA(control.m_hWnd, WM_KEYDOWN, VK_TAB, 0);
    ::SendMessageA(control.m_hWnd, WM_KEYDOWN, VK_TAB, 0);
    EXPECT_EQ(state().focused_link, 0) << "after the last link the first";
    ::SendMessageA(control.m_hWnd, WM_KEYDOWN, VK_RETURN, 0);
    wait_idle();
    EXPECT_EQ(location(), url("second.html"));
    EXPECT_EQ(state().focused_link, -1) << "a new page has no link reached";

    // A jump within the page scrolls to its anchor and is a step of the history.
    go(url("index.html"));
    ASSERT_EQ(state().scroll, 0);
    click("#fondo");
    EXPECT_GT(state().scroll, 200);
    EXPECT_EQ(location(), url("index.html") + "#fondo");
    browser->GoBack();
    EXPECT_EQ(location(), url("index.html"));
}

TEST_F(WebBrowser, RefusedAddressesLeaveAClearStatusAndTheEventsSayWhatHappened) {
    go(url("index.html"));
    container.events.clear();
    click("javascript:alert(1)");
    EXPECT_EQ(location(), url("index.html")) << "the page stays";
    EXPECT_NE(state().status.find("rifiutato"), std::string::npos) << state().status;
    EXPECT_EQ(container.events, (std::vector<DISPID>{DISPID_STATUSTEXTCHANGE, DISPID_NAVIGATEERROR}));

    struct Case {
        std::string address;
        const char* why;
    } const cases[] = {
        {"javascript:alert(1)", "rifiutato"},
        {"ftp://example.org/", "rifiutato"},
        {"about:config", "rifiutato"},
        {url("missing.html"), "non esiste"},
        {display::address_of_file(m_dir.string()), "cartella"},
    };
    for (const Case& c : cases) {
        container.events.clear();
        go(c.address);
        EXPECT_EQ(state().title, "Pagina non disponibile") << c.address;
        EXPECT_NE(state().status.find(c.why), std::string::npos) << c.address << ": " << state().status;
        EXPECT_EQ(container.events.front(), DISPID_BEFORENAVIGATE2) << c.address;
        EXPECT_NE(std::find(container.events.begin(), container.events.end(), DISPID_NAVIGATEERROR),
                  container.events.end())
            << c.address;
    }

    // A good page: asked first, then the title, then complete.
    container.events.clear();
    go("");
    EXPECT_EQ(container.asked.back(), "about:blank") << "an empty address is the blank page";
    EXPECT_EQ(container.events.front(), DISPID_BEFORENAVIGATE2);
    EXPECT_EQ(container.events.back(), DISPID_DOCUMENTCOMPLETE);
    EXPECT_TRUE(state().status.empty());

    // The container may stop a navigation before anything changes.
    go(url("index.html"));
    container.refuse = "second.html";
    click("second.html");
    EXPECT_EQ(location(), url("index.html"));
}

TEST_F(WebBrowser, NetworkPagesComeUnderLimitsAndNeverOpenLocalFiles) {
    testing_http::Loopback_server server;
    server.set("/plan.html", {testing_http::Loopback_server::page(
                                  "text/html; charset=iso-8859-1",
                                  "<title>Piano</title><p>Citt\xE0</p><a href=\"" + url("index.html") +
                                      "\">locale</a><a href=\"next.html\">avanti</a><img src=\"" +
                                      url("index.html") + "\">"),
                              0});
    server.set("/next.html", {testing_http::Loopback_server::page("text/html", "<p>Avanti</p>"), 0});
    server.set("/big.html", {testing_http::Loopback_server::page("text/html", std::string(5000, 'x')), 0});
    server.set("/app.bin", {testing_http::Loopback_server::page("application/octet-stream", "MZ"), 0});
    win32::Web_limits limits;
    limits.max_bytes = 4096;
    limits.timeout_ms = 3000;
    ASSERT_TRUE(mfc::set_web_browser_limits(control.m_hWnd, limits));

    COleVariant v(server.url("/plan.html").c_str());
    browser->Navigate2(&v, nullptr, nullptr, nullptr, nullptr);
    VARIANT_BOOL busy = VARIANT_FALSE;
    browser->get_Busy(&busy);
    EXPECT_EQ(busy, VARIANT_TRUE) << "the page comes on a worker thread";
    wait_idle();
    EXPECT_EQ(state().title, "Piano");
    EXPECT_NE(state().text.find("Citt\xC3\xA0"), std::string::npos) << "Latin-1 read as such";

    click(url("index.html"));
    EXPECT_EQ(location(), server.url("/plan.html")) << "a network page never opens a local file";
    EXPECT_NE(state().status.find("file locali"), std::string::npos) << state().status;
    click("next.html");
    EXPECT_EQ(location(), server.url("/next.html")) << "relative links resolve against the page";

    for (const char* path : {"/big.html", "/app.bin", "/nothing"}) {
        go(server.url(path));
        EXPECT_EQ(state().title, "Pagina non disponibile") << path;
        EXPECT_FALSE(state().status.empty()) << path;
    }
    EXPECT_NE(state().status.find("404"), std::string::npos) << state().status;
}

TEST_F(WebBrowser, ThePageIsDrawnInTheWindowWithItsStatusLine) {
    write("red.html", "<html><body style=\"background-color:#ff0000\"><p>rosso</p></body></html>");
    go(url("red.html"));
    ::UpdateWindow(control.m_hWnd);
    HDC dc = ::GetDC(control.m_hWnd);
    EXPECT_EQ(::GetPixel(dc, 100, 100) & 0xFFFFFF, RGB(255, 0, 0));
    go("ftp://x/");
    ::UpdateWindow(control.m_hWnd);
    RECT r{};
    ::GetClientRect(control.m_hWnd, &r);
    EXPECT_EQ(::GetPixel(dc, 1, r.bottom - 2) & 0xFFFFFF, ::GetSysColor(COLOR_BTNFACE)) << "the status line";
    ::ReleaseDC(control.m_hWnd, dc);
}

} // namespace
