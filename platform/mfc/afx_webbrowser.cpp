#include "mfc/afx_webbrowser.h"

#include "display/html_page.h"
#include "display/surface.h"
#include "mfc/afx_gdi.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

// {8856F961-340A-11D0-A96B-00C04FD705A2}
const CLSID CLSID_WebBrowser = {0x8856F961, 0x340A, 0x11D0, {0xA9, 0x6B, 0x00, 0xC0, 0x4F, 0xD7, 0x05, 0xA2}};
// {D30C1661-CDAF-11D0-8A3E-00C04FC9E26E}
const IID IID_IWebBrowser2 = {0xD30C1661, 0xCDAF, 0x11D0, {0x8A, 0x3E, 0x00, 0xC0, 0x4F, 0xC9, 0xE2, 0x6E}};

namespace {

constexpr UINT wm_page_fetched = WM_USER + 0x5B0;
constexpr long access_denied = static_cast<long>(0x80070005L);
constexpr const char* blank_address = "about:blank";
constexpr int status_height = 20;

std::string lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string escape_html(const std::string& s) {
    std::string out;
    for (char c : s)
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    return out;
}

std::string latin1_to_utf8(const std::string& s) {
    std::string out;
    for (unsigned char c : s)
        if (c < 0x80)
            out += static_cast<char>(c);
        else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    return out;
}

BSTR to_bstr(const std::string& s) {
    const std::u16string w = mfc::detail::utf8_to_utf16(s);
    return SysAllocStringLen(w.c_str(), static_cast<UINT>(w.size()));
}

std::string from_variant(const VARIANT* v) {
    if (v == nullptr || v->vt != VT_BSTR || v->bstrVal == nullptr)
        return std::string();
    return mfc::detail::utf16_to_utf8(std::u16string(v->bstrVal, SysStringLen(v->bstrVal)));
}

// What a page's bytes are.
enum class Kind { html, text, image, other };

Kind kind_of_file(const std::string& path, const std::string& head) {
    const std::string ext = lower(std::filesystem::path(path).extension().string());
    if (ext == ".html" || ext == ".htm" || ext == ".xhtml")
        return Kind::html;
    if (ext == ".txt" || ext == ".text" || ext == ".log" || ext == ".csv" || ext == ".md")
        return Kind::text;
    if (ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".gif" || ext == ".bmp" || ext == ".svg")
        return Kind::image;
    if (head.find('\0') != std::string::npos)
        return Kind::other;
    const std::string start = lower(head.substr(0, 512));
    return start.find("<html") != std::string::npos || start.find("<!doctype html") != std::string::npos
               ? Kind::html
               : Kind::text;
}

Kind kind_of_type(const std::string& type, const std::string& body) {
    if (type == "text/html" || type == "application/xhtml+xml")
        return Kind::html;
    if (type.rfind("text/", 0) == 0)
        return Kind::text;
    if (type.empty())
        return kind_of_file(std::string(), body.substr(0, 512));
    return Kind::other;
}

// The result of a fetch, handed from the worker to the window's thread.
struct Fetch_slot {
    std::mutex lock;
    unsigned serial = 0;
    bool done = false;
    win32::Web_reply reply;
};

class Web_browser : public CWnd, public IWebBrowser2 {
public:
    Web_browser() = default;
    ~Web_browser() override { finish_fetch(); }

    // ---- IUnknown: one reference is the window's, dropped when the window goes.
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr)
            return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IWebBrowser2)) {
            *ppv = static_cast<IWebBrowser2*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        const ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }

    // ---- IWebBrowser2
    HRESULT Navigate2(VARIANT* URL, VARIANT*, VARIANT*, VARIANT*, VARIANT*) override {
        if (m_hWnd == nullptr)
            return E_FAIL;
        navigate(from_variant(URL), Origin::container);
        return S_OK;
    }
    HRESULT GoBack() override { return go_to_entry(index_ - 1) ? S_OK : E_FAIL; }
    HRESULT GoForward() override { return go_to_entry(index_ + 1) ? S_OK : E_FAIL; }
    HRESULT Refresh() override {
        if (m_hWnd == nullptr)
            return E_FAIL;
        navigate(address_, Origin::history);
        return S_OK;
    }
    HRESULT Stop() override {
        if (!busy_)
            return S_OK;
        finish_fetch();
        busy_ = false;
        set_status("Caricamento interrotto");
        fire_simple(DISPID_DOWNLOADCOMPLETE);
        return S_OK;
    }
    HRESULT get_LocationURL(BSTR* out) override { return give(out, address_); }
    HRESULT get_LocationName(BSTR* out) override { return give(out, title_.empty() ? address_ : title_); }
    HRESULT get_StatusText(BSTR* out) override { return give(out, status_); }
    HRESULT get_Busy(VARIANT_BOOL* out) override { return give(out, busy_); }
    HRESULT get_Visible(VARIANT_BOOL* out) override {
        return give(out, m_hWnd != nullptr && ::IsWindowVisible(m_hWnd));
    }
    HRESULT put_Visible(VARIANT_BOOL value) override {
        if (m_hWnd == nullptr)
            return E_FAIL;
        ::ShowWindow(m_hWnd, value != VARIANT_FALSE ? SW_SHOWNA : SW_HIDE);
        return S_OK;
    }
    HRESULT get_FullScreen(VARIANT_BOOL* out) override { return give(out, full_screen_); }
    // A control inside another window keeps its place: the setting is kept and reported.
    HRESULT put_FullScreen(VARIANT_BOOL value) override {
        full_screen_ = value != VARIANT_FALSE;
        return S_OK;
    }

    void state(mfc::Web_browser_state& s) const {
        s.address = address_;
        s.title = title_;
        s.text = page_.text();
        s.status = status_;
        s.busy = busy_;
        s.scroll = scroll_;
        s.page_height = page_.height();
        s.history = history_;
        s.history_index = index_;
        s.focused_link = focused_;
        s.links.clear();
        for (const auto& l : page_.links())
            s.links.push_back(
                {l.href, RECT{l.box.left, l.box.top - scroll_, l.box.right, l.box.bottom - scroll_}});
    }
    void set_limits(const win32::Web_limits& limits) { limits_ = limits; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
        case WM_CREATE:
            page_.set_plain_text("", blank_address);
            break;
        case WM_PAINT:
            paint();
            return 0;
        case WM_ERASEBKGND:
            return TRUE;
        case WM_SIZE:
            lay_out();
            return 0;
        case WM_GETDLGCODE:
            // Tab goes from link to link while the page has any.
            return DLGC_WANTARROWS | (page_.links().empty() ? 0 : DLGC_WANTTAB);
        case WM_LBUTTONDOWN:
            ::SetFocus(m_hWnd);
            pressed_ = page_.link_at(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) + scroll_);
            return 0;
        case WM_LBUTTONUP: {
            const std::string href = page_.link_at(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) + scroll_);
            if (!href.empty() && href == pressed_)
                follow_link(href);
            pressed_.clear();
            return 0;
        }
        case WM_SETCURSOR:
            if (LOWORD(lParam) == HTCLIENT) {
                POINT p{};
                ::GetCursorPos(&p);
                ::ScreenToClient(m_hWnd, &p);
                const bool link = !page_.link_at(p.x, p.y + scroll_).empty();
                // NOLINTNEXTLINE(performance-no-int-to-ptr): the system cursors are named by number
                ::SetCursor(::LoadCursorA(nullptr, link ? IDC_HAND : IDC_ARROW));
                return TRUE;
            }
            break;
        case WM_MOUSEWHEEL:
            scroll_to(scroll_ - static_cast<short>(HIWORD(wParam)) / WHEEL_DELTA * 3 * line());
            return 0;
        case WM_VSCROLL:
            on_vscroll(LOWORD(wParam));
            return 0;
        case WM_KEYDOWN:
            if (on_key(static_cast<UINT>(wParam), false))
                return 0;
            break;
        case WM_SYSKEYDOWN:
            if (on_key(static_cast<UINT>(wParam), true))
                return 0;
            break;
        case wm_page_fetched:
            on_fetched(static_cast<unsigned>(wParam));
            return 0;
        case WM_DESTROY:
            finish_fetch();
            break;
        default:
            break;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    void PostNcDestroy() override { Release(); }

private:
    enum class Origin { container, link, history };

    template <class T> static HRESULT give(BSTR* out, const T& text) {
        if (out == nullptr)
            return E_POINTER;
        *out = to_bstr(text);
        return S_OK;
    }
    static HRESULT give(VARIANT_BOOL* out, bool value) {
        if (out == nullptr)
            return E_POINTER;
        *out = value ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

    // ---- Events to the container.
    bool fire(DISPID id, std::vector<VARIANT>& args) {
        CWnd* parent = GetParent();
        VARIANT cancel;
        VariantInit(&cancel);
        cancel.vt = VT_BOOL;
        cancel.boolVal = VARIANT_FALSE;
        const bool cancellable = id == DISPID_BEFORENAVIGATE2 || id == DISPID_NAVIGATEERROR;
        if (cancellable) {
            VARIANT ref;
            VariantInit(&ref);
            ref.vt = VT_BYREF | VT_VARIANT;
            ref.pvarVal = &cancel;
            args.push_back(ref);
        }
        std::reverse(args.begin(), args.end()); // the last argument first
        DISPPARAMS params{args.data(), nullptr, static_cast<UINT>(args.size()), 0};
        AFX_EVENT event(AFX_EVENT::event, id, &params);
        if (parent != nullptr)
            parent->OnCmdMsg(static_cast<UINT>(GetDlgCtrlID()), CN_EVENT, &event, nullptr);
        for (VARIANT& v : args)
            if (v.vt != (VT_BYREF | VT_VARIANT))
                VariantClear(&v);
        return cancellable && cancel.boolVal != VARIANT_FALSE;
    }
    static VARIANT bstr_arg(const std::string& s) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = to_bstr(s);
        return v;
    }
    static VARIANT long_arg(long value) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_I4;
        v.lVal = value;
        return v;
    }
    VARIANT self_arg() {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_UNKNOWN;
        v.punkVal = nullptr; // not counted: the browser outlives its events
        return v;
    }
    void fire_simple(DISPID id) {
        std::vector<VARIANT> none;
        fire(id, none);
    }
    bool fire_before_navigate(const std::string& address) {
        std::vector<VARIANT> a{self_arg(),   bstr_arg(address), long_arg(0),
                               bstr_arg(""), bstr_arg(""),      bstr_arg("")};
        return fire(DISPID_BEFORENAVIGATE2, a);
    }
    void fire_navigate_error(const std::string& address, long code) {
        std::vector<VARIANT> a{self_arg(), bstr_arg(address), bstr_arg(""), long_arg(code)};
        fire(DISPID_NAVIGATEERROR, a);
    }
    void fire_completed() {
        std::vector<VARIANT> a{self_arg(), bstr_arg(address_)};
        fire(DISPID_NAVIGATECOMPLETE2, a);
        std::vector<VARIANT> b{self_arg(), bstr_arg(address_)};
        fire(DISPID_DOCUMENTCOMPLETE, b);
    }
    void fire_command_states() {
        for (const auto& [command, enabled] :
             {std::pair{CSC_NAVIGATEBACK, index_ > 0},
              std::pair{CSC_NAVIGATEFORWARD, index_ + 1 < static_cast<int>(history_.size())}}) {
            VARIANT on;
            VariantInit(&on);
            on.vt = VT_BOOL;
            on.boolVal = enabled ? VARIANT_TRUE : VARIANT_FALSE;
            std::vector<VARIANT> a{long_arg(command), on};
            fire(DISPID_COMMANDSTATECHANGE, a);
        }
    }
    void set_status(const std::string& text) {
        if (text == status_)
            return;
        status_ = text;
        std::vector<VARIANT> a{bstr_arg(text)};
        fire(DISPID_STATUSTEXTCHANGE, a);
        lay_out();
    }

    // ---- Navigation.
    bool go_to_entry(int index) {
        if (m_hWnd == nullptr || index < 0 || index >= static_cast<int>(history_.size()))
            return false;
        const int was = index_;
        index_ = index;
        if (!navigate(history_[static_cast<std::size_t>(index)], Origin::history))
            index_ = was;
        fire_command_states();
        return true;
    }

    void follow_link(const std::string& href) {
        const std::string target = href[0] == '#' ? display::address_without_fragment(address_) + href
                                                  : display::resolve_address(address_, href);
        const std::string scheme = display::address_scheme(target);
        const bool allowed = scheme == "http" || scheme == "https" ||
                             (scheme == "file" && display::address_scheme(address_) == "file");
        if (target.empty() || !allowed) {
            // The page stays; the status line says why the link went nowhere.
            set_status(scheme == "file"
                           ? "Collegamento rifiutato: una pagina della rete non apre file locali"
                           : "Collegamento rifiutato: si aprono solo indirizzi file:, http: e https:");
            fire_navigate_error(target.empty() ? href : target, access_denied);
            return;
        }
        navigate(target, Origin::link);
    }

    // False when the navigation was cancelled before anything changed.
    bool navigate(std::string address, Origin origin) {
        if (address.empty())
            address = blank_address;
        if (fire_before_navigate(address))
            return false;
        finish_fetch();
        busy_ = false;
        origin_ = origin;
        const std::string scheme = display::address_scheme(address);
        // A jump within the shown page keeps the page.
        if (!display::address_fragment(address).empty() &&
            display::address_without_fragment(address) == display::address_without_fragment(address_) &&
            page_loaded_) {
            address_ = address;
            record(origin);
            scroll_to_fragment();
            set_status(std::string());
            fire_completed();
            return true;
        }
        if (address == blank_address) {
            show(Kind::text, std::string(), address);
            return true;
        }
        if (scheme == "file") {
            show_file(address);
            return true;
        }
        if (scheme == "http" || scheme == "https") {
            start_fetch(address);
            return true;
        }
        show_error(address,
                   "Indirizzo rifiutato: si aprono solo indirizzi file:, http: e https:", access_denied);
        return true;
    }

    void record(Origin origin) {
        if (origin == Origin::history) {
            if (index_ >= 0 && index_ < static_cast<int>(history_.size()))
                history_[static_cast<std::size_t>(index_)] = address_;
            return;
        }
        if (index_ >= 0 && index_ < static_cast<int>(history_.size()) &&
            history_[static_cast<std::size_t>(index_)] == address_)
            return;
        history_.resize(static_cast<std::size_t>(index_) + 1);
        history_.push_back(address_);
        index_ = static_cast<int>(history_.size()) - 1;
        fire_command_states();
    }

    void show_file(const std::string& address) {
        const std::string path = display::local_file_of(address);
        std::error_code ec;
        if (path.empty() || !std::filesystem::exists(path, ec)) {
            show_error(address, "Il file non esiste: " + path, static_cast<long>(E_FAIL));
            return;
        }
        if (std::filesystem::is_directory(path, ec)) {
            show_error(address, "L'indirizzo è una cartella, non una pagina: " + path,
                       static_cast<long>(E_FAIL));
            return;
        }
        const auto size = std::filesystem::file_size(path, ec);
        if (ec || size > limits_.max_bytes) {
            show_error(address,
                       ec ? "Il file non si può leggere: " + path
                          : "Il file è troppo grande per essere mostrato",
                       static_cast<long>(E_FAIL));
            return;
        }
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof()) {
            show_error(address, "Il file non si può leggere: " + path, static_cast<long>(E_FAIL));
            return;
        }
        const Kind kind = kind_of_file(path, bytes.substr(0, 512));
        if (kind == Kind::image)
            bytes = "<html><body><img src=\"" + escape_html(address) + "\"></body></html>";
        if (kind == Kind::other) {
            show_error(address, "Il file non è una pagina che si possa mostrare: " + path,
                       static_cast<long>(E_FAIL));
            return;
        }
        show(kind == Kind::text ? Kind::text : Kind::html, bytes, address);
    }

    void show(Kind kind, const std::string& content, const std::string& address) {
        address_ = address;
        if (kind == Kind::html)
            page_.set_html(content, address);
        else
            page_.set_plain_text(content, address);
        page_loaded_ = true;
        focused_ = -1;
        title_ = page_.title();
        ::SetWindowTextA(m_hWnd, title_.c_str());
        std::vector<VARIANT> t{bstr_arg(title_.empty() ? address_ : title_)};
        fire(DISPID_TITLECHANGE, t);
        record(origin_);
        scroll_ = 0;
        lay_out();
        scroll_to_fragment();
        set_status(std::string());
        fire_completed();
    }

    void show_error(const std::string& address, const std::string& why, long code) {
        fire_navigate_error(address, code);
        const std::string html = "<html><head><title>Pagina non disponibile</title></head><body>"
                                 "<h2>Pagina non disponibile</h2><p>" +
                                 escape_html(why) + "</p><p><small>" + escape_html(address) +
                                 "</small></p></body></html>";
        // The error page is not a local page: it reads no file.
        show(Kind::html, html, address);
        page_.set_html(html, blank_address);
        set_status(why);
    }

    void start_fetch(const std::string& address) {
        busy_ = true;
        auto slot = std::make_shared<Fetch_slot>();
        slot->serial = ++serial_;
        slot_ = slot;
        cancel_ = std::make_shared<std::atomic<bool>>(false);
        fetch_address_ = address;
        set_status("Caricamento di " + address + " ...");
        fire_simple(DISPID_DOWNLOADBEGIN);
        HWND target = m_hWnd;
        worker_ = std::thread([slot, cancel = cancel_, address, limits = limits_, target] {
            win32::Web_reply reply = win32::fetch_web_page(address, limits, cancel.get());
            unsigned serial = 0;
            {
                std::lock_guard<std::mutex> hold(slot->lock);
                slot->reply = std::move(reply);
                slot->done = true;
                serial = slot->serial;
            }
            if (!cancel->load())
                ::PostMessageA(target, wm_page_fetched, serial, 0);
        });
    }

    void finish_fetch() {
        if (cancel_)
            cancel_->store(true);
        if (worker_.joinable())
            worker_.join();
        slot_.reset();
    }

    void on_fetched(unsigned serial) {
        if (!slot_ || slot_->serial != serial)
            return; // a fetch since replaced or stopped
        win32::Web_reply reply;
        {
            std::lock_guard<std::mutex> hold(slot_->lock);
            if (!slot_->done)
                return;
            reply = std::move(slot_->reply);
        }
        finish_fetch();
        busy_ = false;
        fire_simple(DISPID_DOWNLOADCOMPLETE);
        if (reply.status != win32::Web_reply::Status::ok) {
            show_error(reply.address.empty() ? fetch_address_ : reply.address,
                       "La pagina non si può aprire: " + reply.error,
                       reply.http_status != 0 ? reply.http_status : static_cast<long>(E_FAIL));
            return;
        }
        const Kind kind = kind_of_type(reply.content_type, reply.body);
        if (kind == Kind::other) {
            show_error(reply.address, "Il contenuto di tipo \"" + reply.content_type + "\" non si mostra",
                       static_cast<long>(E_FAIL));
            return;
        }
        if (reply.charset == "iso-8859-1" || reply.charset == "latin1" || reply.charset == "windows-1252")
            reply.body = latin1_to_utf8(reply.body);
        // Keep the fragment the address asked for.
        std::string address = reply.address;
        if (const std::string f = display::address_fragment(fetch_address_); !f.empty())
            address = display::address_without_fragment(address) + "#" + f;
        show(kind, reply.body, address);
    }

    // ---- The focused link, which Tab moves and Enter follows.
    void focus_next_link(bool backwards) {
        const auto links = page_.links();
        if (links.empty())
            return;
        const int n = static_cast<int>(links.size());
        focused_ = focused_ < 0 ? (backwards ? n - 1 : 0) : (focused_ + (backwards ? n - 1 : 1)) % n;
        const display::Rect& box = links[static_cast<std::size_t>(focused_)].box;
        if (box.top < scroll_ || box.bottom > scroll_ + page_area_height())
            scroll_to(box.top - line());
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
    }

    // ---- Layout, scrolling and painting.
    int page_area_height() const {
        RECT r{};
        ::GetClientRect(m_hWnd, &r);
        return std::max(0, static_cast<int>(r.bottom - r.top) - (status_.empty() ? 0 : status_height));
    }
    int line() const { return 20; }
    void lay_out() {
        if (m_hWnd == nullptr)
            return;
        RECT r{};
        ::GetClientRect(m_hWnd, &r);
        page_.set_width(std::max(50, static_cast<int>(r.right - r.left)));
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
        si.nMin = 0;
        si.nMax = std::max(0, page_.height() - 1);
        si.nPage = static_cast<UINT>(page_area_height());
        si.nPos = scroll_;
        ::SetScrollInfo(m_hWnd, SB_VERT, &si, TRUE);
        scroll_to(scroll_, true);
    }
    void scroll_to(int y, bool force = false) {
        const int last = std::max(0, page_.height() - page_area_height());
        const int now = std::clamp(y, 0, last);
        if (now == scroll_ && !force)
            return;
        scroll_ = now;
        ::SetScrollPos(m_hWnd, SB_VERT, scroll_, TRUE);
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
    }
    void scroll_to_fragment() {
        const std::string f = display::address_fragment(address_);
        if (f.empty())
            return;
        if (const int top = page_.anchor_top(f); top >= 0)
            scroll_to(top);
    }
    void on_vscroll(UINT code) {
        const int page = std::max(line(), page_area_height() - line());
        switch (code) {
        case SB_LINEUP:
            scroll_to(scroll_ - line());
            break;
        case SB_LINEDOWN:
            scroll_to(scroll_ + line());
            break;
        case SB_PAGEUP:
            scroll_to(scroll_ - page);
            break;
        case SB_PAGEDOWN:
            scroll_to(scroll_ + page);
            break;
        case SB_TOP:
            scroll_to(0);
            break;
        case SB_BOTTOM:
            scroll_to(page_.height());
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
            SCROLLINFO si{};
            si.cbSize = sizeof si;
            si.fMask = SIF_TRACKPOS;
            ::GetScrollInfo(m_hWnd, SB_VERT, &si);
            scroll_to(si.nTrackPos);
            break;
        }
        default:
            break;
        }
    }
    bool on_key(UINT key, bool alt) {
        if (alt) {
            if (key == VK_LEFT)
                GoBack();
            else if (key == VK_RIGHT)
                GoForward();
            else
                return false;
            return true;
        }
        switch (key) {
        case VK_UP:
            on_vscroll(SB_LINEUP);
            return true;
        case VK_DOWN:
            on_vscroll(SB_LINEDOWN);
            return true;
        case VK_PRIOR:
            on_vscroll(SB_PAGEUP);
            return true;
        case VK_NEXT:
        case VK_SPACE:
            on_vscroll(SB_PAGEDOWN);
            return true;
        case VK_HOME:
            on_vscroll(SB_TOP);
            return true;
        case VK_END:
            on_vscroll(SB_BOTTOM);
            return true;
        case VK_BACK:
            // Backspace goes back, with Shift forward.
            if ((::GetKeyState(VK_SHIFT) & 0x8000) != 0)
                GoForward();
            else
                GoBack();
            return true;
        case VK_TAB:
            focus_next_link((::GetKeyState(VK_SHIFT) & 0x8000) != 0);
            return true;
        case VK_RETURN:
            if (focused_ >= 0) {
                const auto links = page_.links();
                if (focused_ < static_cast<int>(links.size()))
                    follow_link(links[static_cast<std::size_t>(focused_)].href);
                return true;
            }
            return false;
        case VK_F5:
            Refresh();
            return true;
        case VK_ESCAPE:
            Stop();
            return true;
        default:
            return false;
        }
    }
    void paint() {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(m_hWnd, &ps);
        RECT r{};
        ::GetClientRect(m_hWnd, &r);
        const int w = r.right - r.left, h = page_area_height();
        if (w > 0 && h > 0) {
            display::Surface surface(w, h);
            page_.draw(surface, scroll_);
            std::vector<std::uint32_t> packed(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
            for (int y = 0; y < h; ++y)
                std::copy_n(surface.bits() + static_cast<std::ptrdiff_t>(y) * surface.stride_words(), w,
                            packed.begin() + static_cast<std::ptrdiff_t>(y) * w);
            if (const win32::Bitmap bitmap{::CreateBitmap(w, h, 1, 32, packed.data())}) {
                const win32::Memory_dc memory(dc);
                const win32::Selection selected(memory.get(), bitmap.get());
                ::BitBlt(dc, 0, 0, w, h, memory.get(), 0, 0, SRCCOPY);
            }
        }
        if (const auto links = page_.links(); focused_ >= 0 && focused_ < static_cast<int>(links.size())) {
            const display::Rect& b = links[static_cast<std::size_t>(focused_)].box;
            RECT focus{b.left - 1, b.top - scroll_, b.right + 1, b.bottom - scroll_};
            ::DrawFocusRect(dc, &focus);
        }
        if (!status_.empty()) {
            RECT bar{r.left, r.bottom - status_height, r.right, r.bottom};
            ::FillRect(dc, &bar, ::GetSysColorBrush(COLOR_BTNFACE));
            HGDIOBJ font = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
            const int mode = ::SetBkMode(dc, TRANSPARENT);
            ::SetTextColor(dc, ::GetSysColor(COLOR_BTNTEXT));
            RECT text = bar;
            text.left += 4;
            ::DrawText(dc, status_.c_str(), -1, &text,
                       DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
            ::SetBkMode(dc, mode);
            ::SelectObject(dc, font);
        }
        ::EndPaint(m_hWnd, &ps);
    }

    std::atomic<ULONG> refs_{1};
    display::Html_page page_;
    bool page_loaded_ = false;
    std::string address_ = blank_address;
    std::string title_;
    std::string status_;
    std::string pressed_;
    int focused_ = -1; // the link Tab reached, -1 for none
    std::vector<std::string> history_;
    int index_ = -1;
    int scroll_ = 0;
    bool busy_ = false;
    bool full_screen_ = false;
    Origin origin_ = Origin::container;
    win32::Web_limits limits_;
    unsigned serial_ = 0;
    std::shared_ptr<Fetch_slot> slot_;
    std::shared_ptr<std::atomic<bool>> cancel_;
    std::string fetch_address_;
    std::thread worker_;
};

Web_browser* browser_of(HWND hwnd) {
    return dynamic_cast<Web_browser*>(CWnd::FromHandlePermanent(hwnd));
}

} // namespace

BOOL CWnd::CreateControl(const GUID& clsid, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                         CWnd* pParentWnd, UINT nID) {
    if (!IsEqualCLSID(clsid, CLSID_WebBrowser) || m_hWnd != nullptr)
        return FALSE;
    auto* browser = new Web_browser;
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the system cursors are named by number
    LPCTSTR cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW));
    if (!browser->Create(cls, lpszWindowName, dwStyle | WS_VSCROLL, rect, pParentWnd, nID)) {
        browser->Release();
        return FALSE;
    }
    // This object names the control's window; the control's own object answers its messages.
    m_hWnd = browser->m_hWnd;
    return TRUE;
}

IUnknown* CWnd::GetControlUnknown() {
    Web_browser* browser = m_hWnd != nullptr ? browser_of(m_hWnd) : nullptr;
    return browser != nullptr ? static_cast<IWebBrowser2*>(browser) : nullptr;
}

namespace mfc {

bool web_browser_state(HWND hwnd, Web_browser_state& out) {
    Web_browser* browser = browser_of(hwnd);
    if (browser == nullptr)
        return false;
    browser->state(out);
    return true;
}

bool set_web_browser_limits(HWND hwnd, const win32::Web_limits& limits) {
    Web_browser* browser = browser_of(hwnd);
    if (browser == nullptr)
        return false;
    browser->set_limits(limits);
    return true;
}

} // namespace mfc
