#include "display/native_window.h"
#include "display/surface.h"
#include "win32/gdi_detail.h"
#include "win32/win32_controls.h"
#include "win32/win32_menus.h"
#include "win32/window_detail.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace win32::detail {

namespace {
// The display belongs to the thread that loads the window system, the main one, before any worker
// thread could be first to reach it.
[[maybe_unused]] const bool g_display_ready = (display::initialize_display(), true);
} // namespace

Window::Window() = default;
Window::~Window() {
    // DCs still open on the surface must not draw into freed memory.
    if (surface)
        win32::detail::forget_surface(surface.get());
}

namespace {

struct Slot {
    std::shared_ptr<Window> window;
    std::uint32_t generation = 1;
};

std::recursive_mutex g_user;
std::vector<Slot> g_slots;
std::vector<std::uint32_t> g_free;
// By lower-case name. Built on first use, so classes may be registered from static initialisers.
std::map<std::string, std::shared_ptr<WndClass>>& classes() {
    static std::map<std::string, std::shared_ptr<WndClass>> table;
    return table;
}
ATOM g_next_atom = 0xC000;
HWND g_desktop = nullptr;

constexpr std::uint32_t index_bits = 20;
constexpr std::uint32_t index_mask = (1u << index_bits) - 1;
constexpr std::uint32_t generation_mask = 0x7FF;

std::string lower(const char* s) {
    std::string out(s ? s : "");
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Handles are (generation << 20) | (slot + 1): 32-bit positive values that survive a round trip
// through a LONG, and a reused slot gets a new generation so old handles stop matching.
HWND encode(std::uint32_t index, std::uint32_t generation) {
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>((generation << index_bits) | (index + 1)));
}

HWND add_window_locked(std::shared_ptr<Window> w) {
    std::uint32_t index;
    if (!g_free.empty()) {
        index = g_free.back();
        g_free.pop_back();
    } else {
        index = static_cast<std::uint32_t>(g_slots.size());
        g_slots.emplace_back();
    }
    Slot& s = g_slots[index];
    s.window = std::move(w);
    s.window->handle = encode(index, s.generation);
    return s.window->handle;
}

void remove_window_locked(HWND hwnd) {
    const auto v = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(hwnd));
    const std::uint32_t index = (v & index_mask) - 1;
    Slot& s = g_slots[index];
    s.window.reset();
    s.generation = (s.generation % generation_mask) + 1;
    g_free.push_back(index);
}

std::shared_ptr<WndClass> find_class_locked(LPCSTR name) {
    if (!name)
        return nullptr;
    if (IS_INTRESOURCE(name)) {
        const auto atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name));
        for (auto& [key, cls] : classes()) {
            if (cls->atom == atom)
                return cls;
        }
        return nullptr;
    }
    auto it = classes().find(lower(name));
    return it == classes().end() ? nullptr : it->second;
}

void unlink_locked(Window& w) {
    if (auto p = find_window(w.parent)) {
        auto& c = p->children;
        c.erase(std::remove(c.begin(), c.end(), w.handle), c.end());
    }
}

} // namespace

void link_locked(Window& w, HWND after) {
    auto p = find_window(w.parent);
    if (!p)
        return;
    auto& c = p->children;
    c.erase(std::remove(c.begin(), c.end(), w.handle), c.end());
    const bool topmost = (w.ex_style & WS_EX_TOPMOST) != 0;
    auto is_topmost = [](HWND h) {
        auto s = find_window(h);
        return s && (s->ex_style & WS_EX_TOPMOST);
    };
    // First index the window may take and the last (one past) it may take.
    std::size_t lo = 0, hi = c.size();
    if (!topmost) {
        while (lo < c.size() && is_topmost(c[lo]))
            ++lo;
    } else {
        hi = 0;
        while (hi < c.size() && is_topmost(c[hi]))
            ++hi;
    }
    std::size_t at = lo;
    if (after == HWND_BOTTOM) {
        at = hi;
    } else if (after != HWND_TOP && after != HWND_TOPMOST && after != HWND_NOTOPMOST && after) {
        auto it = std::find(c.begin(), c.end(), after);
        if (it != c.end())
            at = std::clamp<std::size_t>(static_cast<std::size_t>(it - c.begin()) + 1, lo, hi);
    }
    c.insert(c.begin() + static_cast<std::ptrdiff_t>(at), w.handle);
}

namespace {

void copy_class(const WndClass& c, WNDCLASSEXA* wc) {
    wc->style = c.style;
    wc->lpfnWndProc = c.proc;
    wc->cbClsExtra = static_cast<int>(c.extra.size());
    wc->cbWndExtra = c.wnd_extra;
    wc->hInstance = c.instance;
    wc->hIcon = c.icon;
    wc->hIconSm = c.icon_small;
    wc->hCursor = c.cursor;
    wc->hbrBackground = c.background;
    wc->lpszMenuName = c.menu_name.empty() ? nullptr : c.menu_name.c_str();
    wc->lpszClassName = c.name.c_str();
}

ATOM register_class(const WNDCLASSEXA& wc) {
    if (!wc.lpszClassName || !wc.lpfnWndProc || wc.cbWndExtra < 0 || wc.cbClsExtra < 0 ||
        wc.cbWndExtra > 4096 || wc.cbClsExtra > 4096) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard<std::recursive_mutex> lk(g_user);
    if (find_class_locked(wc.lpszClassName)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    auto c = std::make_shared<WndClass>();
    c->name = IS_INTRESOURCE(wc.lpszClassName) ? std::string() : wc.lpszClassName;
    c->atom = g_next_atom++;
    c->style = wc.style;
    c->proc = wc.lpfnWndProc;
    c->wnd_extra = wc.cbWndExtra;
    c->instance = wc.hInstance;
    c->icon = wc.hIcon;
    c->icon_small = wc.hIconSm;
    c->cursor = wc.hCursor;
    c->background = wc.hbrBackground;
    if (wc.lpszMenuName && !IS_INTRESOURCE(wc.lpszMenuName))
        c->menu_name = wc.lpszMenuName;
    c->extra.assign(static_cast<std::size_t>(wc.cbClsExtra), 0);
    classes()[lower(c->name.c_str())] = c;
    return c->atom;
}

int next_default_position() {
    static int n = 0;
    return 40 + 24 * (n++ % 8);
}

void destroy_pass_one(HWND hwnd) {
    send(hwnd, WM_DESTROY);
    std::vector<HWND> kids;
    {
        std::lock_guard<std::recursive_mutex> lk(g_user);
        if (auto w = find_window(hwnd))
            kids = w->children;
    }
    for (HWND k : kids) {
        std::shared_ptr<Window> kw;
        {
            std::lock_guard<std::recursive_mutex> lk(g_user);
            kw = find_window(k);
            if (!kw || kw->destroying)
                continue;
            kw->destroying = true;
        }
        destroy_pass_one(k);
    }
}

void free_window(HWND hwnd) {
    std::shared_ptr<Window> w;
    {
        std::lock_guard<std::recursive_mutex> lk(g_user);
        w = find_window(hwnd);
        if (!w)
            return;
        unlink_locked(*w);
        remove_window_locked(hwnd);
        for (auto& s : g_slots) {
            if (s.window && s.window->owner == hwnd)
                s.window->owner = nullptr;
        }
    }
    if (w->queue) {
        remove_window_messages(w->queue, hwnd);
        kill_window_timers(w->queue, hwnd);
    }
    forget_window_input(hwnd, w->queue.get());
    // Surface and native window go with the last reference, outside the lock.
}

void destroy_pass_two(HWND hwnd) {
    std::vector<HWND> kids;
    {
        std::lock_guard<std::recursive_mutex> lk(g_user);
        if (auto w = find_window(hwnd))
            kids = w->children;
    }
    for (HWND k : kids)
        destroy_pass_two(k);
    if (find_window(hwnd)) {
        send(hwnd, WM_NCDESTROY);
        free_window(hwnd);
    }
}

} // namespace

RECT rect_intersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    if (rect_empty(r))
        return RECT{0, 0, 0, 0};
    return r;
}

std::recursive_mutex& user_lock() {
    return g_user;
}

std::shared_ptr<Window> find_window(HWND hwnd) {
    const auto raw = reinterpret_cast<std::uintptr_t>(hwnd);
    if (raw == 0 || raw > 0xFFFFFFFFu)
        return nullptr;
    const auto v = static_cast<std::uint32_t>(raw);
    const std::uint32_t low = v & index_mask;
    const std::uint32_t generation = v >> index_bits;
    std::lock_guard<std::recursive_mutex> lk(g_user);
    if (low == 0 || low > g_slots.size())
        return nullptr;
    const Slot& s = g_slots[low - 1];
    if (!s.window || s.generation != generation)
        return nullptr;
    return s.window;
}

std::shared_ptr<Window> get_window(HWND hwnd) {
    auto w = find_window(hwnd);
    if (!w)
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return w;
}

HWND desktop_handle() {
    std::lock_guard<std::recursive_mutex> lk(g_user);
    if (!g_desktop) {
        auto d = std::make_shared<Window>();
        d->style = WS_VISIBLE | WS_CLIPCHILDREN;
        d->window_rect = RECT{0, 0, display::screen_width(), display::screen_height()};
        d->client_rect = d->window_rect;
        d->text = "";
        g_desktop = add_window_locked(std::move(d));
    }
    return g_desktop;
}

std::shared_ptr<Window> desktop_window() {
    return find_window(desktop_handle());
}

RECT screen_window_rect(const Window& w) {
    RECT r = w.window_rect;
    std::lock_guard<std::recursive_mutex> lk(g_user);
    for (auto p = find_window(w.parent); p && p->handle != g_desktop; p = find_window(p->parent)) {
        r = rect_offset(r, p->client_rect.left, p->client_rect.top);
    }
    return r;
}

RECT screen_client_rect(const Window& w) {
    const RECT wr = screen_window_rect(w);
    return rect_offset(w.client_rect, wr.left - w.window_rect.left, wr.top - w.window_rect.top);
}

bool visible_chain(const Window& w) {
    std::lock_guard<std::recursive_mutex> lk(g_user);
    if (!(w.style & WS_VISIBLE))
        return false;
    for (auto p = find_window(w.parent); p && p->handle != g_desktop; p = find_window(p->parent)) {
        if (!(p->style & WS_VISIBLE))
            return false;
    }
    return true;
}

std::shared_ptr<Window> top_level_of(const std::shared_ptr<Window>& w) {
    std::lock_guard<std::recursive_mutex> lk(g_user);
    auto cur = w;
    while (cur && (cur->style & WS_CHILD)) {
        auto p = find_window(cur->parent);
        if (!p || p->handle == g_desktop)
            break;
        cur = p;
    }
    return cur;
}

// A thread that ends leaves its windows behind: they are removed without messages, since no
// thread is left to run their procedures.
void drop_thread_windows(DWORD thread_id) {
    std::vector<std::shared_ptr<Window>> dropped;
    {
        std::lock_guard<std::recursive_mutex> lk(g_user);
        for (auto& s : g_slots) {
            if (s.window && s.window->thread_id == thread_id && s.window->queue)
                dropped.push_back(s.window);
        }
        for (auto& w : dropped) {
            unlink_locked(*w);
            remove_window_locked(w->handle);
        }
    }
    for (auto& w : dropped)
        forget_window_input(w->handle, w->queue.get());
}

HWND find_local_window(const char* className, const char* title) {
    std::lock_guard<std::recursive_mutex> lk(g_user);
    auto d = desktop_window();
    const std::string want = lower(className);
    for (HWND h : d->children) {
        auto w = find_window(h);
        if (!w)
            continue;
        if (className && (!w->cls || lower(w->cls->name.c_str()) != want))
            continue;
        if (title && w->text != title)
            continue;
        return h;
    }
    return nullptr;
}

HWND create_foreign_window(std::function<LRESULT(UINT, WPARAM, LPARAM)> handler) {
    if (!handler) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto w = std::make_shared<Window>();
    w->foreign = std::move(handler);
    std::lock_guard<std::recursive_mutex> lk(g_user);
    return add_window_locked(std::move(w));
}

} // namespace win32::detail

using namespace win32::detail;

// ---- Classes ----------------------------------------------------------------------------------------------

ATOM RegisterClassA(const WNDCLASSA* wc) {
    if (!wc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    WNDCLASSEXA ex{};
    ex.cbSize = sizeof(ex);
    ex.style = wc->style;
    ex.lpfnWndProc = wc->lpfnWndProc;
    ex.cbClsExtra = wc->cbClsExtra;
    ex.cbWndExtra = wc->cbWndExtra;
    ex.hInstance = wc->hInstance;
    ex.hIcon = wc->hIcon;
    ex.hCursor = wc->hCursor;
    ex.hbrBackground = wc->hbrBackground;
    ex.lpszMenuName = wc->lpszMenuName;
    ex.lpszClassName = wc->lpszClassName;
    return register_class(ex);
}

ATOM RegisterClassExA(const WNDCLASSEXA* wc) {
    if (!wc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return register_class(*wc);
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
    std::lock_guard<std::recursive_mutex> lk(g_user);
    auto c = find_class_locked(className);
    if (!c) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    for (auto& s : g_slots) {
        if (s.window && s.window->cls == c) {
            SetLastError(1412); // ERROR_CLASS_HAS_WINDOWS
            return FALSE;
        }
    }
    classes().erase(lower(c->name.c_str()));
    return TRUE;
}

BOOL GetClassInfoExA(HINSTANCE, LPCSTR className, WNDCLASSEXA* wc) {
    std::lock_guard<std::recursive_mutex> lk(g_user);
    auto c = find_class_locked(className);
    if (!c || !wc) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    copy_class(*c, wc);
    return TRUE;
}

BOOL GetClassInfoA(HINSTANCE instance, LPCSTR className, WNDCLASSA* wc) {
    WNDCLASSEXA ex{};
    if (!wc || !GetClassInfoExA(instance, className, &ex))
        return FALSE;
    *wc = WNDCLASSA{ex.style, ex.lpfnWndProc, ex.cbClsExtra,    ex.cbWndExtra,   ex.hInstance,
                    ex.hIcon, ex.hCursor,     ex.hbrBackground, ex.lpszMenuName, ex.lpszClassName};
    return TRUE;
}

int GetClassNameA(HWND hwnd, LPSTR name, int maxCount) {
    auto w = get_window(hwnd);
    if (!w || !name || maxCount <= 0)
        return 0;
    std::lock_guard<std::recursive_mutex> lk(g_user);
    const std::string n = w->cls ? w->cls->name : std::string();
    const int len = std::min<int>(static_cast<int>(n.size()), maxCount - 1);
    std::memcpy(name, n.data(), static_cast<std::size_t>(len));
    name[len] = 0;
    return len;
}

ULONG_PTR GetClassLongPtrA(HWND hwnd, int index) {
    auto w = get_window(hwnd);
    if (!w || !w->cls)
        return 0;
    std::lock_guard<std::recursive_mutex> lk(g_user);
    const WndClass& c = *w->cls;
    switch (index) {
    case GCLP_HBRBACKGROUND:
        return reinterpret_cast<ULONG_PTR>(c.background);
    case GCLP_HCURSOR:
        return reinterpret_cast<ULONG_PTR>(c.cursor);
    case GCLP_HICON:
        return reinterpret_cast<ULONG_PTR>(c.icon);
    case GCLP_HICONSM:
        return reinterpret_cast<ULONG_PTR>(c.icon_small);
    case GCLP_HMODULE:
        return reinterpret_cast<ULONG_PTR>(c.instance);
    case GCL_CBWNDEXTRA:
        return static_cast<ULONG_PTR>(c.wnd_extra);
    case GCL_CBCLSEXTRA:
        return c.extra.size();
    case GCLP_WNDPROC:
        return reinterpret_cast<ULONG_PTR>(c.proc);
    case GCL_STYLE:
        return c.style;
    default:
        if (index >= 0 && static_cast<std::size_t>(index) + sizeof(ULONG_PTR) <= c.extra.size()) {
            ULONG_PTR v;
            std::memcpy(&v, c.extra.data() + index, sizeof v);
            return v;
        }
    }
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
}

ULONG_PTR SetClassLongPtrA(HWND hwnd, int index, LONG_PTR value) {
    auto w = get_window(hwnd);
    if (!w || !w->cls)
        return 0;
    std::lock_guard<std::recursive_mutex> lk(g_user);
    WndClass& c = *w->cls;
    const ULONG_PTR old = GetClassLongPtrA(hwnd, index);
    switch (index) {
    case GCLP_HBRBACKGROUND:
        c.background = reinterpret_cast<HBRUSH>(value);
        break;
    case GCLP_HCURSOR:
        c.cursor = reinterpret_cast<HCURSOR>(value);
        break;
    case GCLP_HICON:
        c.icon = reinterpret_cast<HICON>(value);
        break;
    case GCLP_HICONSM:
        c.icon_small = reinterpret_cast<HICON>(value);
        break;
    case GCLP_WNDPROC:
        c.proc = reinterpret_cast<WNDPROC>(value);
        break;
    case GCL_STYLE:
        c.style = static_cast<UINT>(value);
        break;
    default:
        if (index >= 0 && static_cast<std::size_t>(index) + sizeof(LONG_PTR) <= c.extra.size()) {
            std::memcpy(c.extra.data() + index, &value, sizeof value);
            break;
        }
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    return old;
}

DWORD GetClassLongA(HWND hwnd, int index) {
    return static_cast<DWORD>(GetClassLongPtrA(hwnd, index));
}
DWORD SetClassLongA(HWND hwnd, int index, LONG value) {
    return static_cast<DWORD>(SetClassLongPtrA(hwnd, index, value));
}

// ---- Creation and destruction ---------------------------------------------------------------------------

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parentHwnd, HMENU menu, HINSTANCE instance, LPVOID param) {
    const HWND desktop = desktop_handle();
    auto w = std::make_shared<Window>();
    bool known;
    {
        std::lock_guard<std::recursive_mutex> lk(g_user);
        known = find_class_locked(className) != nullptr;
    }
    // Programs may create controls before anything registered them; outside the lock, as the
    // registration takes it itself.
    if (!known)
        win32::register_standard_classes();
    const bool menu_bar = !(style & WS_CHILD) && menu && IsMenu(menu);
    {
        std::lock_guard<std::recursive_mutex> lk(g_user);
        w->cls = find_class_locked(className);
        if (!w->cls) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        std::shared_ptr<Window> parent;
        if (parentHwnd && parentHwnd != HWND_MESSAGE) {
            parent = get_window(parentHwnd);
            if (!parent || parent->foreign)
                return nullptr;
        }
        if (style & WS_CHILD) {
            if (!parent) {
                SetLastError(1406); // ERROR_TLW_WITH_WSCHILD
                return nullptr;
            }
            w->parent = parent->handle;
            w->id = reinterpret_cast<LONG_PTR>(menu);
        } else {
            w->parent = desktop;
            if (parent && parent->handle != desktop)
                w->owner = top_level_of(parent)->handle;
            if (menu_bar)
                w->id = reinterpret_cast<LONG_PTR>(menu); // GetMenu answers from WM_CREATE on
        }
        w->proc = w->cls->proc;
        w->queue = current_queue();
        w->thread_id = GetCurrentThreadId();
        w->style = style & ~static_cast<DWORD>(WS_VISIBLE);
        w->ex_style = exStyle;
        if ((style & (WS_CHILD | WS_POPUP)) == 0)
            w->style |= WS_CLIPSIBLINGS | WS_CAPTION; // overlapped windows always have a caption
        w->text = windowName && !IS_INTRESOURCE(windowName) ? windowName : "";
        w->instance = instance;
        w->extra.assign(static_cast<std::size_t>(w->cls->wnd_extra), 0);
        if (!(style & WS_CHILD)) {
            if (x == CW_USEDEFAULT) {
                x = next_default_position();
                y = x;
            }
            if (width == CW_USEDEFAULT) {
                width = 800;
                height = 600;
            }
        } else {
            if (x == CW_USEDEFAULT)
                x = y = 0;
            if (width == CW_USEDEFAULT)
                width = height = 0;
        }
        w->window_rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
        w->client_rect = w->window_rect;
        w->normal_rect = w->window_rect;
        add_window_locked(w);
        // Children go below their elder siblings, so creation order is tab order.
        link_locked(*w, (style & WS_CHILD) ? HWND_BOTTOM : HWND_TOP);
        if (!(style & WS_CHILD))
            place_surface(*w);
    }
    const HWND hwnd = w->handle;

    CREATESTRUCTA cs{param,      instance,  menu,   parentHwnd, height, width, x, y, static_cast<LONG>(style),
                     windowName, className, exStyle};
    if (!(style & WS_CHILD)) {
        MINMAXINFO mmi{};
        mmi.ptMaxSize = POINT{display::screen_width(), display::screen_height()};
        mmi.ptMaxTrackSize = mmi.ptMaxSize;
        mmi.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
        send(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    }
    if (!IsWindow(hwnd) || !send(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        if (IsWindow(hwnd)) {
            w->destroying = true;
            destroy_pass_two(hwnd);
        }
        return nullptr;
    }
    {
        RECT r;
        {
            std::lock_guard<std::recursive_mutex> lk(g_user);
            r = w->window_rect;
        }
        send(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&r));
        std::lock_guard<std::recursive_mutex> lk(g_user);
        w->client_rect = r;
    }
    if (!IsWindow(hwnd) || send(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        if (IsWindow(hwnd))
            DestroyWindow(hwnd);
        return nullptr;
    }
    if (!IsWindow(hwnd))
        return nullptr;
    if (menu_bar)
        SetMenu(hwnd, menu);
    RECT cr;
    {
        std::lock_guard<std::recursive_mutex> lk(g_user);
        cr = w->client_rect;
    }
    send(hwnd, WM_SIZE, SIZE_RESTORED,
         MAKELPARAM(static_cast<WORD>(cr.right - cr.left), static_cast<WORD>(cr.bottom - cr.top)));
    send(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(cr.left), static_cast<WORD>(cr.top)));
    if ((style & WS_CHILD) && !(exStyle & WS_EX_NOPARENTNOTIFY)) {
        for (HWND p = w->parent; p && p != desktop;) {
            send(p, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, static_cast<WORD>(w->id)),
                 reinterpret_cast<LPARAM>(hwnd));
            auto pw = find_window(p);
            if (!pw || !(pw->style & WS_CHILD) || (pw->ex_style & WS_EX_NOPARENTNOTIFY))
                break;
            p = pw->parent;
        }
    }
    if (!IsWindow(hwnd))
        return nullptr;
    if ((style & WS_MAXIMIZE) && (style & WS_VISIBLE))
        ShowWindow(hwnd, SW_SHOWMAXIMIZED);
    else if (style & WS_MAXIMIZE)
        win32::detail::maximize_hidden(hwnd);
    else if (style & WS_VISIBLE)
        ShowWindow(hwnd, (style & WS_CHILD) ? SW_SHOWNA : SW_SHOW); // a child keeps its place below
    return IsWindow(hwnd) ? hwnd : nullptr;
}

BOOL DestroyWindow(HWND hwnd) {
    auto w = get_window(hwnd);
    if (!w || hwnd == desktop_handle())
        return FALSE;
    if (w->foreign) {
        std::lock_guard<std::recursive_mutex> lk(g_user);
        remove_window_locked(hwnd);
        return TRUE;
    }
    if (w->thread_id != GetCurrentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    {
        std::lock_guard<std::recursive_mutex> lk(g_user);
        if (w->destroying)
            return TRUE;
        w->destroying = true;
    }
    if (IsWindowVisible(hwnd))
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    forget_window_input(hwnd, w->queue.get());

    // Owned windows go first.
    std::vector<HWND> owned;
    {
        std::lock_guard<std::recursive_mutex> lk(g_user);
        for (auto& s : g_slots) {
            if (s.window && s.window->owner == hwnd)
                owned.push_back(s.window->handle);
        }
    }
    for (HWND o : owned)
        DestroyWindow(o);

    if ((w->style & WS_CHILD) && !(w->ex_style & WS_EX_NOPARENTNOTIFY))
        send(w->parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, static_cast<WORD>(w->id)),
             reinterpret_cast<LPARAM>(hwnd));
    destroy_pass_one(hwnd);
    destroy_pass_two(hwnd);
    return TRUE;
}

BOOL IsWindow(HWND hwnd) {
    return find_window(hwnd) ? TRUE : FALSE;
}

HWND GetDesktopWindow() {
    return desktop_handle();
}

BOOL IsChild(HWND parent, HWND hwnd) {
    std::lock_guard<std::recursive_mutex> lk(g_user);
    auto w = find_window(hwnd);
    while (w && (w->style & WS_CHILD)) {
        if (w->parent == parent)
            return TRUE;
        w = find_window(w->parent);
    }
    return FALSE;
}

HWND GetParent(HWND hwnd) {
    auto w = get_window(hwnd);
    if (!w)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lk(g_user);
    if (w->style & WS_CHILD)
        return w->parent;
    if (w->style & WS_POPUP)
        return w->owner;
    return nullptr;
}

HWND SetParent(HWND child, HWND newParent) {
    auto w = get_window(child);
    if (!w || w->foreign)
        return nullptr;
    const HWND desktop = desktop_handle();
    if (!newParent)
        newParent = desktop;
    auto p = get_window(newParent);
    if (!p || p->foreign)
        return nullptr;
    HWND old;
    {
        std::lock_guard<std::recursive_mutex> lk(g_user);
        // A window cannot become its own descendant's child.
        for (auto a = p; a; a = find_window(a->parent)) {
            if (a->handle == child) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return nullptr;
            }
        }
        old = w->parent;
        const bool was_visible = visible_chain(*w);
        if (was_visible) {
            Region r(w->window_rect);
            if (auto op = find_window(old); op && old != desktop) {
                r.offset(-op->client_rect.left, -op->client_rect.top);
                invalidate_window(op, &r, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
            }
        }
        unlink_locked(*w);
        w->parent = newParent;
        link_locked(*w, HWND_TOP);
        if (newParent == desktop)
            place_surface(*w);
        else {
            if (w->surface) {
                win32::detail::forget_surface(w->surface.get());
                w->surface.reset();
            }
            w->native.reset(); // a child is drawn inside its new parent's window
        }
        invalidate_window(w, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    }
    return old == desktop ? nullptr : old;
}

HWND GetTopWindow(HWND hwnd) {
    auto w = hwnd ? get_window(hwnd) : desktop_window();
    if (!w)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lk(g_user);
    return w->children.empty() ? nullptr : w->children.front();
}

HWND GetWindow(HWND hwnd, UINT cmd) {
    auto w = get_window(hwnd);
    if (!w)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lk(g_user);
    if (cmd == GW_CHILD)
        return w->children.empty() ? nullptr : w->children.front();
    if (cmd == GW_OWNER)
        return w->owner;
    auto p = find_window(w->parent);
    if (!p)
        return nullptr;
    const auto& s = p->children;
    auto it = std::find(s.begin(), s.end(), hwnd);
    if (it == s.end())
        return nullptr;
    switch (cmd) {
    case GW_HWNDFIRST:
        return s.front();
    case GW_HWNDLAST:
        return s.back();
    case GW_HWNDNEXT:
        return it + 1 == s.end() ? nullptr : *(it + 1);
    case GW_HWNDPREV:
        return it == s.begin() ? nullptr : *(it - 1);
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
}

HWND GetAncestor(HWND hwnd, UINT flags) {
    auto w = get_window(hwnd);
    if (!w)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lk(g_user);
    switch (flags) {
    case GA_PARENT:
        return w->parent;
    case GA_ROOT:
        return top_level_of(w)->handle;
    case GA_ROOTOWNER: {
        auto r = top_level_of(w);
        while (r->owner) {
            auto o = find_window(r->owner);
            if (!o)
                break;
            r = top_level_of(o);
        }
        return r->handle;
    }
    default:
        return nullptr;
    }
}

HWND GetLastActivePopup(HWND hwnd) {
    auto w = get_window(hwnd);
    if (!w)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lk(g_user);
    if (w->last_active_popup && find_window(w->last_active_popup))
        return w->last_active_popup;
    return hwnd;
}

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
    auto w = get_window(hwnd);
    if (!w)
        return 0;
    if (processId)
        *processId = GetCurrentProcessId();
    return w->thread_id;
}

namespace {
BOOL enum_list(const std::vector<HWND>& list, WNDENUMPROC proc, LPARAM param) {
    for (HWND h : list) {
        if (IsWindow(h) && !proc(h, param))
            return FALSE;
    }
    return TRUE;
}

void collect_descendants(HWND hwnd, std::vector<HWND>& out) {
    auto w = find_window(hwnd);
    if (!w)
        return;
    for (HWND k : w->children) {
        out.push_back(k);
        collect_descendants(k, out);
    }
}
} // namespace

BOOL EnumWindows(WNDENUMPROC proc, LPARAM param) {
    if (!proc)
        return FALSE;
    std::vector<HWND> list;
    {
        std::lock_guard<std::recursive_mutex> lk(g_user);
        list = desktop_window()->children;
    }
    return enum_list(list, proc, param);
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM param) {
    if (!proc)
        return FALSE;
    std::vector<HWND> list;
    {
        std::lock_guard<std::recursive_mutex> lk(g_user);
        collect_descendants(parent ? parent : desktop_handle(), list);
    }
    return enum_list(list, proc, param);
}

BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM param) {
    if (!proc)
        return FALSE;
    std::vector<HWND> list;
    {
        std::lock_guard<std::recursive_mutex> lk(g_user);
        for (HWND h : desktop_window()->children) {
            auto w = find_window(h);
            if (w && w->thread_id == threadId)
                list.push_back(h);
        }
    }
    return enum_list(list, proc, param);
}

// ---- Window data
// ---------------------------------------------------------------------------------------------

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) {
    auto w = get_window(hwnd);
    if (!w)
        return 0;
    std::lock_guard<std::recursive_mutex> lk(g_user);
    switch (index) {
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT:
        return reinterpret_cast<LONG_PTR>((w->style & WS_CHILD) ? w->parent : w->owner);
    case GWLP_ID:
        return w->id;
    case GWL_STYLE:
        return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE:
        return static_cast<LONG_PTR>(w->ex_style);
    case GWLP_USERDATA:
        return w->user_data;
    default:
        if (index >= 0 && static_cast<std::size_t>(index) + sizeof(LONG_PTR) <= w->extra.size()) {
            LONG_PTR v;
            std::memcpy(&v, w->extra.data() + index, sizeof v);
            return v;
        }
    }
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
}

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
    auto w = get_window(hwnd);
    if (!w)
        return 0;
    if (index == GWL_STYLE || index == GWL_EXSTYLE) {
        STYLESTRUCT ss{};
        {
            std::lock_guard<std::recursive_mutex> lk(g_user);
            ss.styleOld = index == GWL_STYLE ? w->style : w->ex_style;
        }
        ss.styleNew = static_cast<DWORD>(value);
        send(hwnd, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
        {
            std::lock_guard<std::recursive_mutex> lk(g_user);
            if (!find_window(hwnd))
                return 0;
            DWORD& field = index == GWL_STYLE ? w->style : w->ex_style;
            field = ss.styleNew;
            // Layered or not decides whether the display draws the window see-through.
            if (index == GWL_EXSTYLE && !(w->style & WS_CHILD))
                sync_native_look(*w);
        }
        send(hwnd, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
        return static_cast<LONG_PTR>(ss.styleOld);
    }
    std::lock_guard<std::recursive_mutex> lk(g_user);
    LONG_PTR old = 0;
    switch (index) {
    case GWLP_WNDPROC:
        if (!value) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        old = reinterpret_cast<LONG_PTR>(w->proc);
        w->proc = reinterpret_cast<WNDPROC>(value);
        return old;
    case GWLP_HINSTANCE:
        old = reinterpret_cast<LONG_PTR>(w->instance);
        w->instance = reinterpret_cast<HINSTANCE>(value);
        return old;
    case GWLP_HWNDPARENT:
        if (w->style & WS_CHILD)
            return reinterpret_cast<LONG_PTR>(SetParent(hwnd, reinterpret_cast<HWND>(value)));
        old = reinterpret_cast<LONG_PTR>(w->owner);
        w->owner = reinterpret_cast<HWND>(value);
        if (w->native)
            sync_native(*w);
        return old;
    case GWLP_ID:
        old = w->id;
        w->id = value;
        return old;
    case GWLP_USERDATA:
        old = w->user_data;
        w->user_data = value;
        return old;
    default:
        if (index >= 0 && static_cast<std::size_t>(index) + sizeof(LONG_PTR) <= w->extra.size()) {
            std::memcpy(&old, w->extra.data() + index, sizeof old);
            std::memcpy(w->extra.data() + index, &value, sizeof value);
            return old;
        }
    }
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
}

namespace {
// The LONG at a byte offset of the window's extra bytes, or nullptr (ERROR_INVALID_INDEX) where it
// does not fit. The caller holds g_user.
BYTE* extra_long_slot(Window& w, int index) {
    if (static_cast<std::size_t>(index) + sizeof(LONG) > w.extra.size()) {
        SetLastError(ERROR_INVALID_INDEX);
        return nullptr;
    }
    return w.extra.data() + index;
}
} // namespace

LONG GetWindowLongA(HWND hwnd, int index) {
    auto w = get_window(hwnd);
    if (!w)
        return 0;
    if (index >= 0) {
        std::lock_guard<std::recursive_mutex> lk(g_user);
        LONG v = 0;
        if (BYTE* slot = extra_long_slot(*w, index))
            std::memcpy(&v, slot, sizeof v);
        return v;
    }
    return static_cast<LONG>(GetWindowLongPtrA(hwnd, index));
}

LONG SetWindowLongA(HWND hwnd, int index, LONG value) {
    auto w = get_window(hwnd);
    if (!w)
        return 0;
    if (index >= 0) {
        std::lock_guard<std::recursive_mutex> lk(g_user);
        LONG old = 0;
        if (BYTE* slot = extra_long_slot(*w, index)) {
            std::memcpy(&old, slot, sizeof old);
            std::memcpy(slot, &value, sizeof value);
        }
        return old;
    }
    if (index == GWL_STYLE || index == GWL_EXSTYLE)
        return static_cast<LONG>(
            SetWindowLongPtrA(hwnd, index, static_cast<LONG_PTR>(static_cast<DWORD>(value))));
    return static_cast<LONG>(SetWindowLongPtrA(hwnd, index, value));
}

WORD GetWindowWord(HWND hwnd, int index) {
    auto w = get_window(hwnd);
    if (!w)
        return 0;
    std::lock_guard<std::recursive_mutex> lk(g_user);
    if (index >= 0 && static_cast<std::size_t>(index) + sizeof(WORD) <= w->extra.size()) {
        WORD v;
        std::memcpy(&v, w->extra.data() + index, sizeof v);
        return v;
    }
    return static_cast<WORD>(GetWindowLongPtrA(hwnd, index));
}

int GetDlgCtrlID(HWND hwnd) {
    auto w = get_window(hwnd);
    if (!w)
        return 0;
    std::lock_guard<std::recursive_mutex> lk(g_user);
    return (w->style & WS_CHILD) ? static_cast<int>(w->id) : 0;
}

HWND GetDlgItem(HWND dialog, int id) {
    auto w = get_window(dialog);
    if (!w)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lk(g_user);
    for (HWND k : w->children) {
        auto c = find_window(k);
        if (c && static_cast<int>(c->id) == id)
            return k;
    }
    SetLastError(1421); // ERROR_CONTROL_ID_NOT_FOUND
    return nullptr;
}

namespace {
// A property's name as the table keys it: an atom stands as "#<atom>".
std::string prop_key(LPCSTR name) {
    return IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<ULONG_PTR>(name)) : name;
}
} // namespace

BOOL SetPropA(HWND hwnd, LPCSTR name, HANDLE data) {
    auto w = get_window(hwnd);
    if (!w || !name)
        return FALSE;
    std::lock_guard<std::recursive_mutex> lk(g_user);
    w->props[prop_key(name)] = data;
    return TRUE;
}

HANDLE GetPropA(HWND hwnd, LPCSTR name) {
    auto w = get_window(hwnd);
    if (!w || !name)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lk(g_user);
    auto it = w->props.find(prop_key(name));
    return it == w->props.end() ? nullptr : it->second;
}

HANDLE RemovePropA(HWND hwnd, LPCSTR name) {
    auto w = get_window(hwnd);
    if (!w || !name)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lk(g_user);
    auto it = w->props.find(prop_key(name));
    if (it == w->props.end())
        return nullptr;
    HANDLE h = it->second;
    w->props.erase(it);
    return h;
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
    if (!get_window(hwnd))
        return FALSE;
    return send(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE : FALSE;
}

int GetWindowTextA(HWND hwnd, LPSTR text, int maxCount) {
    if (!text || maxCount <= 0)
        return 0;
    text[0] = 0;
    if (!get_window(hwnd))
        return 0;
    return static_cast<int>(
        send(hwnd, WM_GETTEXT, static_cast<WPARAM>(maxCount), reinterpret_cast<LPARAM>(text)));
}

int GetWindowTextLengthA(HWND hwnd) {
    if (!get_window(hwnd))
        return 0;
    return static_cast<int>(send(hwnd, WM_GETTEXTLENGTH));
}
