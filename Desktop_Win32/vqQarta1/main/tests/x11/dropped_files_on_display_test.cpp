// Files dragged from another program onto a sheet on a real X server: the test plays the other program's
// side of the drag-and-drop protocol; the file dropped on an activity of the project's activities page
// reaches the page's drop handler, which notes it in the activity's name.
#include "walk_support.h"
#include "x_fixture.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace x11test {

namespace {

// The other program of the drag: a window of its own owns the drag's data and talks to the window under
// the drop point through client messages, as a file manager would.
class Xdnd_source {
public:
    explicit Xdnd_source(Display* dpy) : m_dpy(dpy) {
        m_window = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
        m_aware = atom("XdndAware");
        m_selection = atom("XdndSelection");
        m_uri_list = atom("text/uri-list");
        m_copy = atom("XdndActionCopy");
    }
    ~Xdnd_source() { XDestroyWindow(m_dpy, m_window); }
    Xdnd_source(const Xdnd_source&) = delete;
    Xdnd_source& operator=(const Xdnd_source&) = delete;

    // Drops the file at the screen point; true when the window there accepted and finished the drop.
    bool drop(const std::filesystem::path& file, int x, int y, std::string& why) {
        m_data = "file://" + file.string() + "\r\n";
        XSetSelectionOwner(m_dpy, m_selection, m_window, CurrentTime);
        const Window target = aware_window_at(x, y);
        if (target == None) {
            why = "no window at the point takes part in drag and drop";
            return false;
        }
        send(target, "XdndEnter",
             {static_cast<long>(m_window), 5L << 24, static_cast<long>(m_uri_list), 0, 0});
        send(target, "XdndPosition",
             {static_cast<long>(m_window), 0, (static_cast<long>(x) << 16) | y, CurrentTime,
              static_cast<long>(m_copy)});
        XEvent status{};
        if (!wait_for("XdndStatus", status)) {
            why = "the window did not answer the drag's position";
            return false;
        }
        if ((status.xclient.data.l[1] & 1) == 0) {
            send(target, "XdndLeave", {static_cast<long>(m_window), 0, 0, 0, 0});
            why = "the window refused the file";
            return false;
        }
        send(target, "XdndDrop", {static_cast<long>(m_window), 0, CurrentTime, 0, 0});
        XEvent finished{};
        if (!wait_for("XdndFinished", finished)) {
            why = "the window did not finish the drop";
            return false;
        }
        return true;
    }

private:
    Atom atom(const char* name) const { return XInternAtom(m_dpy, name, False); }

    bool is_aware(Window w) const {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, left = 0;
        unsigned char* data = nullptr;
        const bool found = XGetWindowProperty(m_dpy, w, m_aware, 0, 1, False, AnyPropertyType, &type, &format,
                                              &count, &left, &data) == Success &&
                           type != None;
        if (data != nullptr)
            XFree(data);
        return found;
    }

    // The deepest window at the point that announces drag and drop (a window manager's frame does not).
    Window aware_window_at(int x, int y) const {
        Window at = DefaultRootWindow(m_dpy), found = None;
        for (;;) {
            if (at != DefaultRootWindow(m_dpy) && is_aware(at))
                found = at;
            Window child = None;
            int cx = 0, cy = 0;
            if (!XTranslateCoordinates(m_dpy, DefaultRootWindow(m_dpy), at, x, y, &cx, &cy, &child) ||
                child == None)
                return found;
            at = child;
        }
    }

    void send(Window target, const char* type, std::initializer_list<long> data) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.display = m_dpy;
        e.xclient.window = target;
        e.xclient.message_type = atom(type);
        e.xclient.format = 32;
        int i = 0;
        for (long v : data)
            e.xclient.data.l[i++] = v;
        XSendEvent(m_dpy, target, False, NoEventMask, &e);
        XFlush(m_dpy);
    }

    // Serves requests for the drag's data meanwhile.
    bool wait_for(const char* type, XEvent& out) {
        const Atom wanted = atom(type);
        const auto until = std::chrono::steady_clock::now() + wait_limit;
        while (std::chrono::steady_clock::now() < until) {
            while (XPending(m_dpy) > 0) {
                XEvent e{};
                XNextEvent(m_dpy, &e);
                if (e.type == SelectionRequest)
                    answer(e.xselectionrequest);
                else if (e.type == ClientMessage && e.xclient.window == m_window &&
                         e.xclient.message_type == wanted) {
                    out = e;
                    return true;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    void answer(const XSelectionRequestEvent& r) {
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.display = r.display;
        reply.xselection.requestor = r.requestor;
        reply.xselection.selection = r.selection;
        reply.xselection.target = r.target;
        reply.xselection.time = r.time;
        reply.xselection.property = None;
        const Atom targets = atom("TARGETS");
        const Atom property = r.property != None ? r.property : r.target;
        if (r.target == m_uri_list) {
            XChangeProperty(m_dpy, r.requestor, property, m_uri_list, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(m_data.data()),
                            static_cast<int>(m_data.size()));
            reply.xselection.property = property;
        } else if (r.target == targets) {
            const Atom offered[] = {targets, m_uri_list};
            XChangeProperty(m_dpy, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(offered), 2);
            reply.xselection.property = property;
        }
        XSendEvent(m_dpy, r.requestor, False, NoEventMask, &reply);
        XFlush(m_dpy);
    }

    Display* m_dpy;
    Window m_window = None;
    Atom m_aware = None, m_selection = None, m_uri_list = None, m_copy = None;
    std::string m_data;
};

} // namespace

TEST_P(OnDisplay, AFileDroppedOnAnActivityReachesTheSheetsDropHandler) {
    const std::filesystem::path project = make_project("drops.qvp", "self.Name = \"Site D\"\n"
                                                                    "dim a\n"
                                                                    "a = self.Activities.CreateNewElement()\n"
                                                                    "a.Name = \"Dig\"");
    const std::filesystem::path file = m_scratch / "survey plan.pdf";
    std::ofstream(file) << "%PDF-1.4\n";
    // The project's activities are written out every second, so the test sees what the program holds.
    const std::filesystem::path listing = m_scratch / "activities.txt";
    const std::string script = "system.RegisterItemEventHandler(\"list\", self, "
                               "\"system.ExportPresentationToText(self.Activities, \"\"Activities\"\", \"\"" +
                               listing.string() + "\"\")\", -1, 1)";
    start_program({project.string(), "-e", script});
    const std::optional<Top_window> main = wait_main_window();
    ASSERT_TRUE(main);
    // The explorer's list of pages, where the program reports it, with the project's entry chosen.
    const std::optional<Page_tree> pages = page_tree(*main);
    ASSERT_TRUE(pages) << "the explorer's list of pages shows no chosen entry";
    ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(listing); }))
        << "the activities are not listed";
    EXPECT_EQ(file_bytes(listing).find(file.string()), std::string::npos);

    // Down from the project's entry shows the activities page beside the list.
    input().click(pages->box.x + 20, pages->box.y + pages->top + pages->entry_h / 2);
    input().key("Down");
    ASSERT_TRUE(wait_ready());
    shot("activities-page");

    // Dropped on the activity's row of the page's sheet, its only row: its first column, below the bars
    // of the page and the sheet's title row.
    const std::optional<Page_tree> tree = page_tree(*main);
    ASSERT_TRUE(tree);
    const std::vector<int> rows = last_text_lines_in(page_sheet_band(*tree), 1);
    ASSERT_EQ(rows.size(), 1u) << "the page's sheet shows no activity";
    Xdnd_source source(dpy());
    std::string why;
    const int drop_x = tree->box.right() + 40;
    const int drop_y = rows.front();
    ASSERT_TRUE(source.drop(file, drop_x, drop_y, why)) << why;
    ASSERT_TRUE(wait_ready());
    const std::string noted = "Dig [" + file.string() + "]";
    EXPECT_TRUE(wait_until([&] { return file_bytes(listing).find(noted) != std::string::npos; }))
        << "the dropped file did not reach the activity:\n"
        << file_bytes(listing);
    shot("file-dropped");
    EXPECT_TRUE(program_running());
}

} // namespace x11test
