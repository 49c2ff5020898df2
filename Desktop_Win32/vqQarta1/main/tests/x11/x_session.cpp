#include "x_session.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace x11test {
namespace {

// Windows come and go while the tests look at them: an error on a vanished window is expected and must not
// end the test program, as Xlib's default handler would.
int ignore_x_error(Display*, XErrorEvent*) {
    return 0;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (std::string& s : strings)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

std::vector<std::string> base_environment(const std::filesystem::path& scratch) {
    std::vector<std::string> env{"HOME=" + scratch.string(),
                                 "XDG_CONFIG_HOME=" + (scratch / "config").string(),
                                 "XDG_RUNTIME_DIR=" + (scratch / "run").string()};
    if (const char* path = std::getenv("PATH"))
        env.push_back(std::string("PATH=") + path);
    return env;
}

} // namespace

std::string find_on_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string dir = dirs.substr(start, end - start);
        if (!dir.empty()) {
            const std::string full = dir + "/" + name;
            if (::access(full.c_str(), X_OK) == 0)
                return full;
        }
        start = end + 1;
    }
    return {};
}

// ---- Child processes

bool Child_process::start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                          const std::filesystem::path& log, int keep_fd, const std::filesystem::path& cwd) {
    stop();
    m_exit.reset();
    // Everything the child needs is made before the fork: after it only async-signal-safe calls.
    std::vector<std::string> argv_s = argv, env_s = env;
    std::vector<char*> argv_p = pointers(argv_s), env_p = pointers(env_s);
    const std::string folder = cwd.string();
    const int log_fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    const int null_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        // A test program that crashes or is killed by CTest's time-out takes its children with it.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
        if (null_fd >= 0)
            ::dup2(null_fd, 0);
        if (log_fd >= 0) {
            ::dup2(log_fd, 1);
            ::dup2(log_fd, 2);
        }
        if (keep_fd >= 0)
            ::fcntl(keep_fd, F_SETFD, 0);
        if (!folder.empty() && ::chdir(folder.c_str()) != 0)
            ::_exit(127);
        ::execve(argv_p[0], argv_p.data(), env_p.data());
        ::_exit(127);
    }
    if (log_fd >= 0)
        ::close(log_fd);
    if (null_fd >= 0)
        ::close(null_fd);
    if (pid < 0)
        return false;
    ::setpgid(pid, pid); // either side may win the race; both set the same group
    m_pid = pid;
    m_reaped = false;
    return true;
}

bool Child_process::ended_unreaped() {
    if (m_pid <= 0 || m_reaped)
        return true;
    siginfo_t info{};
    // WNOWAIT keeps the ended leader as a zombie, so its group id cannot be reused before the group is swept.
    if (::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return errno == ECHILD;
    return info.si_pid == m_pid;
}

void Child_process::reap() {
    if (m_pid <= 0 || m_reaped)
        return;
    ::kill(-m_pid, SIGKILL); // whatever the process left running in its group
    int status = 0;
    if (::waitpid(m_pid, &status, 0) == m_pid)
        m_exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    m_reaped = true;
}

bool Child_process::running() {
    return m_pid > 0 && !m_reaped && !ended_unreaped();
}

std::optional<int> Child_process::wait_for_exit(std::chrono::milliseconds limit) {
    if (m_pid <= 0)
        return std::nullopt;
    if (!m_reaped && !wait_until([&] { return ended_unreaped(); }, limit))
        return std::nullopt;
    reap();
    return m_exit;
}

void Child_process::stop() {
    if (m_pid <= 0 || m_reaped)
        return;
    if (!ended_unreaped()) {
        ::kill(-m_pid, SIGTERM);
        wait_until([&] { return ended_unreaped(); }, 3s);
    }
    reap();
}

// ---- The X session

X_session::X_session(const std::filesystem::path& scratch, bool with_window_manager) {
    static const bool handler_set = [] {
        XSetErrorHandler(ignore_x_error);
        return true;
    }();
    (void)handler_set;
    std::error_code ec;
    std::filesystem::create_directories(scratch / "run", ec);
    std::filesystem::permissions(scratch / "run", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, ec);
    if (!start_server(scratch))
        return;
    if (with_window_manager)
        start_window_manager(scratch);
}

X_session::~X_session() {
    if (m_display != nullptr)
        XCloseDisplay(m_display);
    m_wm.stop();
    m_server.stop();
}

int X_session::width() const noexcept {
    return m_display != nullptr ? DisplayWidth(m_display, DefaultScreen(m_display)) : 0;
}

int X_session::height() const noexcept {
    return m_display != nullptr ? DisplayHeight(m_display, DefaultScreen(m_display)) : 0;
}

void X_session::fail(std::string why, bool missing) {
    if (m_error.empty()) {
        m_error = std::move(why);
        m_missing = missing;
    }
}

bool X_session::start_server(const std::filesystem::path& scratch) {
    const std::string xvfb = find_on_path("Xvfb");
    if (xvfb.empty()) {
        fail("Xvfb is not installed (Debian package xvfb): the on-display tests cannot run", true);
        return false;
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        fail(std::string("pipe: ") + std::strerror(errno));
        return false;
    }
    // -displayfd: the server takes the first free display number itself and writes it when it is ready, so
    // tests running side by side never collide.
    const std::vector<std::string> argv{
        xvfb,        "-displayfd", std::to_string(fds[1]),
        "-screen",   "0",          std::to_string(screen_width) + "x" + std::to_string(screen_height) + "x24",
        "-nolisten", "tcp",        "-noreset"};
    const bool started = m_server.start(argv, base_environment(scratch), scratch / "xvfb.log", fds[1]);
    ::close(fds[1]);
    if (!started) {
        ::close(fds[0]);
        fail("Xvfb could not be started");
        return false;
    }
    std::string number;
    const auto end = Clock::now() + wait_limit;
    while (number.find('\n') == std::string::npos && Clock::now() < end) {
        pollfd p{fds[0], POLLIN, 0};
        if (::poll(&p, 1, 200) <= 0)
            continue;
        char buf[32];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0)
            break;
        number.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    if (number.find('\n') == std::string::npos) {
        fail("Xvfb did not report its display number (see " + (scratch / "xvfb.log").string() + ")");
        return false;
    }
    number.erase(number.find('\n'));
    m_name = ":" + number;
    wait_until([&] { return (m_display = XOpenDisplay(m_name.c_str())) != nullptr; });
    if (m_display == nullptr) {
        fail("cannot connect to the test's X server " + m_name);
        return false;
    }
    return true;
}

bool X_session::start_window_manager(const std::filesystem::path& scratch) {
    const std::string openbox = find_on_path("openbox");
    if (openbox.empty()) {
        fail("openbox is not installed (Debian package openbox): the window-manager tests cannot run", true);
        return false;
    }
    std::vector<std::string> env = base_environment(scratch);
    env.push_back("DISPLAY=" + m_name);
    if (!m_wm.start({openbox, "--sm-disable"}, env, scratch / "openbox.log")) {
        fail("openbox could not be started");
        return false;
    }
    // The manager is ready once its check window names itself.
    const Atom check = XInternAtom(m_display, "_NET_SUPPORTING_WM_CHECK", False);
    const Window root = DefaultRootWindow(m_display);
    auto check_window = [&](Window w) -> Window {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        Window found = 0;
        if (XGetWindowProperty(m_display, w, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                               &data) == Success &&
            data != nullptr && count == 1 && format == 32)
            found = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
        if (data != nullptr)
            XFree(data);
        return found;
    };
    const bool ready = wait_until([&] {
        const Window w = check_window(root);
        return w != 0 && check_window(w) == w;
    });
    if (!ready) {
        fail("openbox did not come up (see " + (scratch / "openbox.log").string() + ")");
        return false;
    }
    return true;
}

std::string child_environment_entry(const std::string& entry) {
    return entry.rfind("ASAN_OPTIONS=", 0) == 0 ? entry + ":strict_string_checks=0" : entry;
}

} // namespace x11test
