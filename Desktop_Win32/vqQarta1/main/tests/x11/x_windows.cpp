#include "x_windows.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>

#include <png.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <fstream>
#include <sstream>

namespace x11test {
namespace {

Atom atom(Display* d, const char* name) {
    return XInternAtom(d, name, False);
}

// The 32-bit items of a property (as Xlib hands them: one long each); empty when absent.
std::vector<unsigned long> long_property(Display* d, Window w, const char* name,
                                         Atom type = AnyPropertyType) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> out;
    if (XGetWindowProperty(d, w, atom(d, name), 0, 64, False, type, &actual, &format, &count, &after,
                           &data) == Success &&
        data != nullptr && format == 32) {
        const auto* items = reinterpret_cast<unsigned long*>(data);
        out.assign(items, items + count);
    }
    if (data != nullptr)
        XFree(data);
    return out;
}

bool has_property(Display* d, Window w, const char* name) {
    int count = 0;
    Atom* props = XListProperties(d, w, &count);
    const Atom wanted = atom(d, name);
    bool found = false;
    for (int i = 0; i < count && !found; ++i)
        found = props[i] == wanted;
    if (props != nullptr)
        XFree(props);
    return found;
}

std::string window_title(Display* d, Window w) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(d, w, atom(d, "_NET_WM_NAME"), 0, 1024, False, atom(d, "UTF8_STRING"), &actual,
                           &format, &count, &after, &data) == Success &&
        data != nullptr && format == 8)
        title.assign(reinterpret_cast<char*>(data), count);
    if (data != nullptr)
        XFree(data);
    if (title.empty()) {
        char* name = nullptr;
        if (XFetchName(d, w, &name) && name != nullptr) {
            title = name;
            XFree(name);
        }
    }
    return title;
}

std::vector<Window> children_of(Display* d, Window w) {
    Window root = 0, parent = 0;
    Window* kids = nullptr;
    unsigned int count = 0;
    std::vector<Window> out;
    if (XQueryTree(d, w, &root, &parent, &kids, &count) && kids != nullptr)
        out.assign(kids, kids + count);
    if (kids != nullptr)
        XFree(kids);
    return out;
}

// The client inside a root child: the child itself when it names a process, otherwise the first window
// below it that does (a manager's frame holds the client a level or two down).
Window client_in(Display* d, Window top) {
    std::deque<std::pair<Window, int>> queue{{top, 0}};
    while (!queue.empty()) {
        const auto [w, depth] = queue.front();
        queue.pop_front();
        if (has_property(d, w, "_NET_WM_PID"))
            return w;
        if (depth < 3)
            for (Window c : children_of(d, w))
                queue.emplace_back(c, depth + 1);
    }
    return 0;
}

std::optional<Top_window> read_window(Display* d, Window frame, Window client, int stack) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, client, &a) || a.map_state != IsViewable)
        return std::nullopt;
    Top_window t;
    t.id = client;
    t.frame = frame;
    t.stack = stack;
    t.override_redirect = a.override_redirect != 0;
    const Window root = DefaultRootWindow(d);
    int rx = 0, ry = 0;
    Window child = 0;
    if (!XTranslateCoordinates(d, client, root, 0, 0, &rx, &ry, &child))
        return std::nullopt;
    t.client = Box{rx, ry, a.width, a.height};
    const std::vector<unsigned long> pid = long_property(d, client, "_NET_WM_PID", XA_CARDINAL);
    t.pid = pid.empty() ? 0 : static_cast<long>(pid.front());
    t.title = window_title(d, client);
    XClassHint hint{};
    if (XGetClassHint(d, client, &hint)) {
        t.res_class = hint.res_class != nullptr ? hint.res_class : "";
        if (hint.res_name != nullptr)
            XFree(hint.res_name);
        if (hint.res_class != nullptr)
            XFree(hint.res_class);
    }
    const std::vector<unsigned long> extents = long_property(d, client, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    if (extents.size() == 4) {
        t.has_frame_extents = true;
        for (int i = 0; i < 4; ++i)
            t.extents[i] = static_cast<long>(extents[static_cast<std::size_t>(i)]);
    }
    t.outer = t.client;
    if (t.reparented() || t.has_frame_extents) {
        t.outer.x -= static_cast<int>(t.extents[0]);
        t.outer.y -= static_cast<int>(t.extents[2]);
        t.outer.w += static_cast<int>(t.extents[0] + t.extents[1]);
        t.outer.h += static_cast<int>(t.extents[2] + t.extents[3]);
    }
    Window owner = 0;
    if (XGetTransientForHint(d, client, &owner))
        t.transient_for = owner;
    const std::string prefix = "_NET_WM_WINDOW_TYPE_";
    for (unsigned long type : long_property(d, client, "_NET_WM_WINDOW_TYPE", XA_ATOM)) {
        char* name = XGetAtomName(d, static_cast<Atom>(type));
        if (name != nullptr) {
            std::string n = name;
            XFree(name);
            t.types.push_back(n.rfind(prefix, 0) == 0 ? n.substr(prefix.size()) : n);
        }
    }
    // flags, functions, decorations, input mode, status: decorations count when flag bit 2 is set.
    const std::vector<unsigned long> motif = long_property(d, client, "_MOTIF_WM_HINTS");
    if (motif.size() >= 3) {
        t.motif_hints = true;
        t.motif_no_decorations = (motif[0] & 2) != 0 && motif[2] == 0;
    }
    return t;
}

void sleep_ms(int ms) {
    struct timespec ts {
        ms / 1000, (ms % 1000) * 1'000'000L
    };
    nanosleep(&ts, nullptr);
}

// The key code giving the keysym, and whether Shift is needed for it.
std::pair<KeyCode, bool> key_for(Display* d, KeySym sym) {
    const KeyCode code = XKeysymToKeycode(d, sym);
    if (code == 0)
        return {0, false};
    int per_code = 0;
    KeySym* syms = XGetKeyboardMapping(d, code, 1, &per_code);
    bool shifted = false;
    if (syms != nullptr) {
        shifted = per_code > 1 && syms[0] != sym && syms[1] == sym;
        // Letters are listed lower case only on some layouts: upper case needs Shift.
        if (per_code > 0 && syms[0] != sym && sym >= XK_A && sym <= XK_Z)
            shifted = true;
        XFree(syms);
    }
    return {code, shifted};
}

KeySym keysym_of_char(char c) {
    switch (c) {
    case ' ':
        return XK_space;
    case '/':
        return XK_slash;
    case '.':
        return XK_period;
    case '-':
        return XK_minus;
    case '_':
        return XK_underscore;
    default:
        return static_cast<KeySym>(static_cast<unsigned char>(c)); // Latin-1 keysyms equal the character
    }
}

// libpng reports errors by longjmp: kept apart, with nothing changed after setjmp that is read after it.
bool write_png(std::FILE* f, png_uint_32 width, png_uint_32 height, const std::vector<png_byte>& rgb) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, f);
    png_set_compression_level(png, 3);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (png_uint_32 y = 0; y < height; ++y)
        png_write_row(png, &rgb[static_cast<std::size_t>(y) * width * 3]);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// A picture of part of the screen, read through memory shared with the X server where it offers that
// (the same pixels, without the server writing megabytes into the socket while the program it serves
// waits), else as a plain reply.
class Screen_picture {
public:
    Screen_picture(Display* d, int x, int y, int w, int h) : m_display(d) {
        XSync(d, False);
        if (read_shared(x, y, w, h))
            return;
        m_image = XGetImage(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(w), static_cast<unsigned>(h),
                            AllPlanes, ZPixmap);
    }
    ~Screen_picture() {
        if (m_shared) {
            XShmDetach(m_display, &m_segment);
            XSync(m_display, False);
            shmdt(m_segment.shmaddr);
            m_image->data = nullptr;
        }
        if (m_image != nullptr)
            XDestroyImage(m_image);
    }
    Screen_picture(const Screen_picture&) = delete;
    Screen_picture& operator=(const Screen_picture&) = delete;
    XImage* image() const { return m_image; }

private:
    static int& trapped_errors() {
        static int count = 0;
        return count;
    }
    static int trap(Display*, XErrorEvent*) {
        ++trapped_errors();
        return 0;
    }
    // False (and nothing left behind) where the server shares no memory with this process.
    bool read_shared(int x, int y, int w, int h) {
        static Display* refused = nullptr;
        if (refused == m_display || !XShmQueryExtension(m_display))
            return false;
        const int screen = DefaultScreen(m_display);
        XImage* image =
            XShmCreateImage(m_display, DefaultVisual(m_display, screen),
                            static_cast<unsigned>(DefaultDepth(m_display, screen)), ZPixmap, nullptr,
                            &m_segment, static_cast<unsigned>(w), static_cast<unsigned>(h));
        if (image == nullptr)
            return false;
        m_segment.shmid =
            shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(h),
                   IPC_CREAT | 0600);
        if (m_segment.shmid < 0) {
            XDestroyImage(image);
            return false;
        }
        void* const at = shmat(m_segment.shmid, nullptr, 0);
        if (reinterpret_cast<std::intptr_t>(at) == -1) { // shmat's failure
            shmctl(m_segment.shmid, IPC_RMID, nullptr);
            XDestroyImage(image);
            return false;
        }
        m_segment.shmaddr = image->data = static_cast<char*>(at);
        m_segment.readOnly = False;
        trapped_errors() = 0;
        XErrorHandler earlier = XSetErrorHandler(trap);
        const bool attached =
            XShmAttach(m_display, &m_segment) != 0 && (XSync(m_display, False), trapped_errors() == 0);
        // Gone once both sides let go of it.
        shmctl(m_segment.shmid, IPC_RMID, nullptr);
        const bool read =
            attached && XShmGetImage(m_display, DefaultRootWindow(m_display), image, x, y, AllPlanes) != 0 &&
            (XSync(m_display, False), trapped_errors() == 0);
        if (attached && !read) {
            XShmDetach(m_display, &m_segment);
            XSync(m_display, False);
        }
        XSetErrorHandler(earlier);
        if (!read) {
            if (!attached)
                refused = m_display;
            shmdt(m_segment.shmaddr);
            image->data = nullptr;
            XDestroyImage(image);
            return false;
        }
        m_image = image;
        m_shared = true;
        return true;
    }

    Display* m_display;
    XImage* m_image = nullptr;
    XShmSegmentInfo m_segment{};
    bool m_shared = false;
};

} // namespace

std::string to_string(const Box& b) {
    std::ostringstream s;
    s << b.w << "x" << b.h << "+" << b.x << "+" << b.y;
    return s.str();
}

bool Top_window::decorated_by_manager() const noexcept {
    return reparented() && has_frame_extents && (extents[0] + extents[1] + extents[2] + extents[3]) > 0;
}

bool Top_window::has_type(const std::string& type) const {
    return std::find(types.begin(), types.end(), type) != types.end();
}

std::string describe(const Top_window& w) {
    std::ostringstream s;
    s << "0x" << std::hex << w.id << std::dec << " \"" << w.title << "\" client " << to_string(w.client)
      << " outer " << to_string(w.outer) << (w.override_redirect ? " override-redirect" : "")
      << (w.reparented() ? " reparented" : "") << " extents " << w.extents[0] << "," << w.extents[1] << ","
      << w.extents[2] << "," << w.extents[3] << " transient-for 0x" << std::hex << w.transient_for << std::dec
      << " stack " << w.stack << " types";
    for (const std::string& t : w.types)
        s << " " << t;
    if (w.motif_hints)
        s << (w.motif_no_decorations ? " motif:undecorated" : " motif:decorated");
    return s.str();
}

std::vector<Top_window> shown_windows(Display* d, long pid) {
    XSync(d, False);
    std::vector<Top_window> out;
    const std::vector<Window> tops = children_of(d, DefaultRootWindow(d));
    for (std::size_t i = 0; i < tops.size(); ++i) {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(d, tops[i], &a) || a.map_state != IsViewable)
            continue;
        const Window client = client_in(d, tops[i]);
        if (client == 0)
            continue;
        std::optional<Top_window> t = read_window(d, tops[i], client, static_cast<int>(i));
        if (t && t->pid == pid)
            out.push_back(std::move(*t));
    }
    return out;
}

std::optional<Top_window> look_again(Display* d, long pid, Window id) {
    for (Top_window& t : shown_windows(d, pid))
        if (t.id == id)
            return t;
    return std::nullopt;
}

std::vector<Window> manager_stacking(Display* d) {
    std::vector<Window> out;
    for (unsigned long w : long_property(d, DefaultRootWindow(d), "_NET_CLIENT_LIST_STACKING", XA_WINDOW))
        out.push_back(static_cast<Window>(w));
    return out;
}

Window manager_active_window(Display* d) {
    const std::vector<unsigned long> w =
        long_property(d, DefaultRootWindow(d), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    return w.empty() ? 0 : static_cast<Window>(w.front());
}

bool ask_ready(Display* d, Window w, std::chrono::milliseconds limit) {
    static unsigned long asked = 0;
    const unsigned long number = ++asked & 0xffffffffUL;
    const long value = static_cast<long>(number);
    XChangeProperty(d, w, atom(d, "_VQ_READY_ASK"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&value), 1);
    XSync(d, False);
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const std::vector<unsigned long> answer = long_property(d, w, "_VQ_READY", XA_CARDINAL);
        if (!answer.empty() && answer.front() == number)
            return true;
        XWindowAttributes a{};
        if (!XGetWindowAttributes(d, w, &a) || std::chrono::steady_clock::now() >= end)
            return false;
        sleep_ms(5);
    }
}

std::optional<std::vector<std::string>> ask_program_lines(Display* d, Window w, const char* ask_name,
                                                          const char* answer_name,
                                                          std::chrono::milliseconds limit) {
    const Atom ask = atom(d, ask_name);
    const Atom answer = atom(d, answer_name);
    const Atom utf8 = atom(d, "UTF8_STRING");
    XDeleteProperty(d, w, answer);
    static long asked = 0;
    const long number = ++asked;
    XChangeProperty(d, w, ask, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&number), 1);
    XFlush(d);
    for (const auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;
         sleep_ms(10)) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const int got =
            XGetWindowProperty(d, w, answer, 0, 1L << 22, False, utf8, &type, &format, &count, &after, &data);
        if (got != Success || type != utf8 || data == nullptr) {
            if (data != nullptr)
                XFree(data);
            continue;
        }
        const std::string all(reinterpret_cast<const char*>(data), count);
        XFree(data);
        std::vector<std::string> lines;
        for (std::size_t at = 0, next = 0; (next = all.find('\n', at)) != std::string::npos; at = next + 1)
            lines.push_back(all.substr(at, next - at));
        return lines;
    }
    return std::nullopt;
}

std::vector<Reported_window> reported_windows(Display* d, Window w, std::chrono::milliseconds limit) {
    const std::optional<std::vector<std::string>> lines =
        ask_program_lines(d, w, "_VQ_CONTROLS_ASK", "_VQ_CONTROLS", limit);
    if (!lines)
        return {};
    std::vector<Reported_window> found;
    for (const std::string& line : *lines) {
        std::vector<std::string> fields;
        for (std::size_t f = 0, tab = 0; fields.size() < 5 && (tab = line.find('\t', f)) != std::string::npos;
             f = tab + 1) {
            fields.push_back(line.substr(f, tab - f));
            if (fields.size() == 5)
                fields.push_back(line.substr(tab + 1));
        }
        if (fields.size() < 6)
            continue;
        Reported_window r;
        r.handle = std::stoul(fields[0], nullptr, 16);
        r.parent = std::stoul(fields[1], nullptr, 16);
        r.cls = fields[2];
        r.id = std::stoi(fields[3]);
        int left = 0, top = 0, right = 0, bottom = 0;
        if (std::sscanf(fields[4].c_str(), "%d %d %d %d", &left, &top, &right, &bottom) != 4)
            continue;
        r.box = Box{left, top, right - left, bottom - top};
        r.text = fields[5];
        found.push_back(std::move(r));
    }
    return found;
}

bool sync_window_manager(Display* d, std::chrono::milliseconds limit) {
    const Window root = DefaultRootWindow(d);
    const Atom request = atom(d, "_NET_REQUEST_FRAME_EXTENTS");
    const std::vector<unsigned long> supported = long_property(d, root, "_NET_SUPPORTED", XA_ATOM);
    if (std::find(supported.begin(), supported.end(), request) == supported.end())
        return true;
    // A window never shown: the manager answers the request by setting its frame extents.
    const Window probe = XCreateSimpleWindow(d, root, -10, -10, 1, 1, 0, 0, 0);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = probe;
    e.xclient.message_type = request;
    e.xclient.format = 32;
    XSendEvent(d, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XSync(d, False);
    const auto end = std::chrono::steady_clock::now() + limit;
    bool answered = false;
    while (!(answered = has_property(d, probe, "_NET_FRAME_EXTENTS")) &&
           std::chrono::steady_clock::now() < end)
        sleep_ms(5);
    XDestroyWindow(d, probe);
    XSync(d, False);
    return answered;
}

// ---- Input

void Input::wait_ready() {
    XSync(m_display, False);
    if (!m_ready_wait || m_waiting)
        return;
    m_waiting = true;
    m_ready_wait();
    m_waiting = false;
}

void Input::pause(int ms) {
    XSync(m_display, False);
    sleep_ms(ms);
}

void Input::key_code(unsigned code, bool press) {
    XTestFakeKeyEvent(m_display, code, press ? True : False, CurrentTime);
    pause(15);
}

void Input::key(const std::string& chord) {
    wait_ready();
    std::vector<unsigned> held;
    std::string rest = chord;
    for (;;) {
        const std::size_t plus = rest.find('+');
        if (plus == std::string::npos || plus + 1 == rest.size())
            break;
        const std::string mod = rest.substr(0, plus);
        rest = rest.substr(plus + 1);
        const KeySym sym = mod == "ctrl" ? XK_Control_L : mod == "alt" ? XK_Alt_L : XK_Shift_L;
        held.push_back(XKeysymToKeycode(m_display, sym));
    }
    KeySym sym = XStringToKeysym(rest.c_str());
    if (sym == NoSymbol && rest.size() == 1)
        sym = keysym_of_char(rest[0]);
    const auto [code, shifted] = key_for(m_display, sym);
    if (code == 0)
        return;
    if (shifted)
        held.push_back(XKeysymToKeycode(m_display, XK_Shift_L));
    for (unsigned m : held)
        key_code(m, true);
    key_code(code, true);
    key_code(code, false);
    for (auto it = held.rbegin(); it != held.rend(); ++it)
        key_code(*it, false);
    pause(30);
}

void Input::type(const std::string& text) {
    wait_ready();
    for (char c : text) {
        const auto [code, shifted] = key_for(m_display, keysym_of_char(c));
        if (code == 0)
            continue;
        const unsigned shift = XKeysymToKeycode(m_display, XK_Shift_L);
        if (shifted)
            key_code(shift, true);
        key_code(code, true);
        key_code(code, false);
        if (shifted)
            key_code(shift, false);
        pause(20);
    }
}

void Input::move(int x, int y) {
    XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
    pause(30);
}

void Input::click(int x, int y, unsigned button) {
    wait_ready();
    move(x, y);
    XTestFakeButtonEvent(m_display, button, True, CurrentTime);
    pause(20);
    XTestFakeButtonEvent(m_display, button, False, CurrentTime);
    pause(50);
}

void Input::click_with(const std::string& modifiers, int x, int y) {
    wait_ready();
    std::vector<unsigned> held;
    std::string rest = modifiers + "+";
    for (std::size_t plus = rest.find('+'); plus != std::string::npos; plus = rest.find('+')) {
        const std::string mod = rest.substr(0, plus);
        rest = rest.substr(plus + 1);
        if (mod.empty())
            continue;
        const KeySym sym = mod == "ctrl" ? XK_Control_L : mod == "alt" ? XK_Alt_L : XK_Shift_L;
        held.push_back(XKeysymToKeycode(m_display, sym));
    }
    move(x, y);
    for (unsigned m : held)
        key_code(m, true);
    pause(30);
    XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
    pause(20);
    XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
    pause(30);
    for (auto it = held.rbegin(); it != held.rend(); ++it)
        key_code(*it, false);
    pause(50);
}

void Input::press(int x, int y, unsigned button) {
    wait_ready();
    move(x, y);
    XTestFakeButtonEvent(m_display, button, True, CurrentTime);
    pause(50);
}

void Input::release(unsigned button) {
    XTestFakeButtonEvent(m_display, button, False, CurrentTime);
    pause(50);
}

void Input::shift_wheel(int x, int y, bool towards_user) {
    wait_ready();
    const unsigned shift = XKeysymToKeycode(m_display, XK_Shift_L);
    key_code(shift, true);
    click(x, y, towards_user ? 5 : 4);
    key_code(shift, false);
    pause(50);
}

void Input::wheel(int x, int y, bool towards_user) {
    wait_ready();
    click(x, y, towards_user ? 5 : 4);
}

void Input::double_click(int x, int y) {
    wait_ready();
    move(x, y);
    for (int i = 0; i < 2; ++i) {
        XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
        pause(15);
        XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
        pause(40);
    }
    pause(50);
}

void Input::drag(int from_x, int from_y, int to_x, int to_y) {
    wait_ready();
    move(from_x, from_y);
    XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
    // The press, then one pixel of movement, which makes it a drag that the program hands to a window
    // manager; the manager measures from where the pointer is then. A hand sets off as slowly, and the
    // program has taken each step before the next.
    pause(300);
    wait_ready();
    const int span = std::max(std::abs(to_x - from_x), std::abs(to_y - from_y));
    if (span > 0) {
        XTestFakeMotionEvent(m_display, -1, from_x + (to_x - from_x) / span, from_y + (to_y - from_y) / span,
                             CurrentTime);
        pause(700);
        wait_ready();
    }
    constexpr int steps = 12;
    for (int i = 1; i <= steps; ++i) {
        XTestFakeMotionEvent(m_display, -1, from_x + (to_x - from_x) * i / steps,
                             from_y + (to_y - from_y) * i / steps, CurrentTime);
        pause(25);
    }
    pause(60);
    XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
    pause(60);
}

// ---- Pictures

bool save_screen_png(Display* d, const std::filesystem::path& file) {
    XSync(d, False);
    const Window root = DefaultRootWindow(d);
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, root, &a))
        return false;
    XImage* image = XGetImage(d, root, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                              AllPlanes, ZPixmap);
    if (image == nullptr)
        return false;
    auto shift_of = [](unsigned long mask) {
        int s = 0;
        while (mask != 0 && (mask & 1) == 0) {
            mask >>= 1;
            ++s;
        }
        return s;
    };
    const int rs = shift_of(image->red_mask), gs = shift_of(image->green_mask),
              bs = shift_of(image->blue_mask);
    std::vector<png_byte> rows(static_cast<std::size_t>(a.width) * static_cast<std::size_t>(a.height) * 3);
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            png_byte* out = &rows[(static_cast<std::size_t>(y) * static_cast<std::size_t>(a.width) +
                                   static_cast<std::size_t>(x)) *
                                  3];
            out[0] = static_cast<png_byte>((p & image->red_mask) >> rs);
            out[1] = static_cast<png_byte>((p & image->green_mask) >> gs);
            out[2] = static_cast<png_byte>((p & image->blue_mask) >> bs);
        }
    XDestroyImage(image);

    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    const std::filesystem::path part = file.string() + ".part";
    std::FILE* f = std::fopen(part.c_str(), "wb");
    if (f == nullptr)
        return false;
    bool ok = write_png(f, static_cast<png_uint_32>(a.width), static_cast<png_uint_32>(a.height), rows);
    ok = std::fclose(f) == 0 && ok;
    if (ok)
        std::filesystem::rename(part, file, ec);
    if (!ok || ec)
        std::filesystem::remove(part, ec);
    return ok && !ec;
}

int distinct_colours(Display* d, const Box& box, int limit) {
    XSync(d, False);
    const Window root = DefaultRootWindow(d);
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, root, &a))
        return 0;
    // Only the part on the screen can be read.
    const int x0 = std::max(box.x, 0), y0 = std::max(box.y, 0);
    const int x1 = std::min(box.right(), a.width), y1 = std::min(box.bottom(), a.height);
    if (x1 <= x0 || y1 <= y0)
        return 0;
    const Screen_picture picture(d, x0, y0, x1 - x0, y1 - y0);
    XImage* image = picture.image();
    if (image == nullptr)
        return 0;
    std::vector<unsigned long> seen;
    for (int y = 0; y < y1 - y0 && static_cast<int>(seen.size()) < limit; ++y)
        for (int x = 0; x < x1 - x0 && static_cast<int>(seen.size()) < limit; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            if (std::find(seen.begin(), seen.end(), p) == seen.end())
                seen.push_back(p);
        }
    return static_cast<int>(seen.size());
}

std::vector<unsigned long> screen_pixels(Display* d, const Box& box) {
    const Screen_picture picture(d, box.x, box.y, box.w, box.h);
    XImage* image = picture.image();
    if (!image)
        return {};
    std::vector<unsigned long> out(static_cast<std::size_t>(box.w) * static_cast<std::size_t>(box.h));
    // The usual 24/32-bit picture in the machine's byte order is read straight from its bytes: a pixel
    // at a time through XGetPixel takes milliseconds for a whole window, longer than a repaint polled.
    const std::uint32_t one = 1;
    const bool host_lsb = *reinterpret_cast<const unsigned char*>(&one) == 1;
    const bool plain = image->bits_per_pixel == 32 && image->red_mask == 0xFF0000 &&
                       image->green_mask == 0x00FF00 && image->blue_mask == 0x0000FF &&
                       (image->byte_order == LSBFirst) == host_lsb;
    for (int y = 0; y < box.h; ++y) {
        unsigned long* row = out.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(box.w);
        if (plain) {
            const char* bytes = image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line;
            for (int x = 0; x < box.w; ++x) {
                std::uint32_t pixel;
                std::memcpy(&pixel, bytes + static_cast<std::ptrdiff_t>(x) * 4, sizeof pixel);
                row[x] = pixel & 0xFFFFFF;
            }
        } else {
            for (int x = 0; x < box.w; ++x)
                row[x] = XGetPixel(image, x, y) & 0xFFFFFF;
        }
    }
    return out;
}

std::optional<std::pair<int, int>> highlighted_run(Display* d, const Box& box, int x) {
    constexpr unsigned long chosen = 0x0078D7;
    const std::vector<unsigned long> px = screen_pixels(d, box);
    const auto at = [&](int y) { return px[static_cast<std::size_t>(y * box.w + x)]; };
    for (int y = 0; y < box.h && !px.empty(); ++y) {
        if (at(y) != chosen)
            continue;
        int h = 0;
        while (y + h < box.h && at(y + h) == chosen)
            ++h;
        return std::pair{y, h};
    }
    return std::nullopt;
}

std::vector<int> grey_levels(Display* d, const Box& box) {
    const std::vector<unsigned long> pixels = screen_pixels(d, box);
    std::vector<int> grey(pixels.size());
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const unsigned long p = pixels[i];
        grey[i] = static_cast<int>(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3;
    }
    return grey;
}

std::vector<int> sheet_column_edges(const std::vector<int>& grey, int width, int y, int x) {
    std::vector<int> edges;
    if (width <= 0 || y < 0 || x < 0 || x >= width || static_cast<std::size_t>((y + 1) * width) > grey.size())
        return edges;
    const auto level = [&](int e) { return grey[static_cast<std::size_t>(y * width + e)]; };
    // White cells and the grid's grey lines; the page around the sheet is a lighter grey.
    const auto grid = [](int v) { return v >= 150 && v <= 170; };
    const auto in_sheet = [&](int e) { return level(e) > 250 || grid(level(e)); };
    if (!in_sheet(x))
        return edges;
    int left = x, right = x;
    while (left > 0 && in_sheet(left - 1))
        --left;
    while (right + 1 < width && in_sheet(right + 1))
        ++right;
    for (int e = left; e <= right; ++e)
        if (grid(level(e)))
            edges.push_back(e);
    return edges;
}

int dark_bands(Display* d, const Box& strip) {
    const std::vector<int> grey = grey_levels(d, strip);
    int bands = 0;
    bool inside = false;
    for (int y = 0; y < strip.h && !grey.empty(); ++y) {
        bool dark = false;
        for (int x = 0; x < strip.w && !dark; ++x)
            dark = grey[static_cast<std::size_t>(y) * static_cast<std::size_t>(strip.w) +
                        static_cast<std::size_t>(x)] < 120;
        if (dark && !inside)
            ++bands;
        inside = dark;
    }
    return bands;
}

int text_lines(const std::vector<int>& grey, int width, int height) {
    return static_cast<int>(text_line_middles(grey, width, height).size());
}

std::vector<int> text_line_middles(const std::vector<int>& grey, int width, int height) {
    std::vector<int> middles;
    if (static_cast<std::size_t>(width) * static_cast<std::size_t>(std::max(height, 0)) > grey.size())
        return middles;
    const auto dark = [&](int x, int y) { return grey[static_cast<std::size_t>(y * width + x)] < 150; };
    std::vector<bool> grid(static_cast<std::size_t>(width), false);
    for (int x = 0; x < width; ++x) {
        int n = 0;
        for (int y = 0; y < height; ++y)
            n += dark(x, y) ? 1 : 0;
        grid[static_cast<std::size_t>(x)] = n > height / 2;
    }
    // A line of text is a run of at least four pixel rows; its descenders join it.
    int run = 0;
    for (int y = 0; y <= height; ++y) {
        int n = 0;
        for (int x = 0; y < height && x < width; ++x)
            n += !grid[static_cast<std::size_t>(x)] && dark(x, y) ? 1 : 0;
        // A row's grid line runs across the whole band; text does not.
        const bool text = n >= 1 && n < width * 3 / 5;
        if (text) {
            ++run;
            continue;
        }
        if (run >= 4)
            middles.push_back(y - (run + 1) / 2);
        run = 0;
    }
    return middles;
}

int sheet_rows_top(const std::vector<int>& grey, int width, int height, int x) {
    if (x < 30 || x + 30 > width ||
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) > grey.size())
        return -1;
    for (int y = 0; y + 4 < height; ++y) {
        bool white = true;
        for (int dy = 0; dy < 4 && white; ++dy) {
            int n = 0;
            for (int dx = -30; dx < 30; ++dx)
                n += grey[static_cast<std::size_t>((y + dy) * width + x + dx)] > 250 ? 1 : 0;
            white = n > 40;
        }
        if (white)
            return y;
    }
    return -1;
}

// ---- Processes

std::optional<long long> cpu_ticks(long pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line))
        return std::nullopt;
    // The command name may hold blanks and parentheses: the fields start after the last ')'.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    std::istringstream fields(line.substr(close + 1));
    std::string field;
    long long utime = 0, stime = 0;
    // state is field 3; utime and stime are 14 and 15.
    for (int n = 3; n <= 15 && fields >> field; ++n) {
        if (n == 14)
            utime = std::stoll(field);
        if (n == 15)
            stime = std::stoll(field);
    }
    return utime + stime;
}

void ask_to_close(Display* d, Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = atom(d, "WM_PROTOCOLS");
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(atom(d, "WM_DELETE_WINDOW"));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
    XSync(d, False);
}

Extent colour_extent(Display* d, const Box& box, unsigned long colour) {
    const std::vector<unsigned long> px = screen_pixels(d, box);
    Extent e;
    for (int y = 0; y < box.h && !px.empty(); ++y)
        for (int x = 0; x < box.w; ++x) {
            if (px[static_cast<std::size_t>(y * box.w + x)] != colour)
                continue;
            if (e.count++ == 0) {
                e.left = e.right = box.x + x;
                e.top = e.bottom = box.y + y;
            }
            e.left = std::min(e.left, box.x + x);
            e.right = std::max(e.right, box.x + x);
            e.top = std::min(e.top, box.y + y);
            e.bottom = std::max(e.bottom, box.y + y);
        }
    return e;
}

} // namespace x11test
