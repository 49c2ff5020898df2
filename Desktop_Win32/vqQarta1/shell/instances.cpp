#include "shell/instances.h"

#include "document/CVQCommandLineInfo.h"
#include "mfc/afx_command_line.h"
#include "shell/CRureVevApp.h"
#include "shell/instance_requests.h"
#include "win32/win32_system.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace shell {
namespace {

// Sends the block to each other instance's main window in turn until one accepts.
bool ask_instances(const std::vector<std::uint8_t>& block, HWND own_main_window, bool bring_forward) {
    if (::GetDesktopWindow() == nullptr)
        return false;
    std::set<HWND> tried;
    for (HWND window : win32::detail::find_peer_hwnds(kMainWindowClass, nullptr)) {
        if (window == own_main_window || !tried.insert(window).second)
            continue;
        COPYDATASTRUCT data{0, static_cast<DWORD>(block.size()), const_cast<std::uint8_t*>(block.data())};
        DWORD_PTR answer = 0;
        if (::SendMessageTimeoutA(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_BLOCK,
                                  kInstanceAnswerTimeoutMs, &answer) == 0 ||
            answer == 0 || !::IsWindow(window))
            continue;
        if (bring_forward)
            ::SetForegroundWindow(window);
        return true;
    }
    return false;
}

struct Switch_rule {
    const char* name;
    int arguments; // plain arguments that belong to the switch
    bool kept;     // passed on to a restarted program
};

// Switches that run the program unattended or act once are not repeated by a restart.
constexpr Switch_rule kSwitches[] = {
    {"e", 1, false},
    {"ef", 1, false},
    {"q", 0, false},
    {"s", 0, false},
    {"sa", 1, false},
    {"r", 1, false},
    {"pre", 1, false},
    {"reg", 1, false},
    {"b", 1, false},
    {"bc", 1, false},
    {"bcd", 1, false},
    {"bui", 0, false},
    {"precompile", 1, false},
    {"changedb", 0, false},
    {"changerep", 2, false},
    {"upgrade", 0, false},
    {"revive", 0, false},
    {"rd", 1, false},
    {"storeverindb", 0, false},
    {"password", 1, false},
    {"new", 0, false},
    {"writesettings", 0, false},
    {"scan", 0, false},
    {"cfg", 1, true},
    {"user", 1, true},
};

bool names_document(const std::string& arg) {
    std::string lower = arg;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    for (const char* ext : {".qvp", ".qvr", ".qvt", ".qvpzip"}) {
        const std::size_t n = std::strlen(ext);
        if (lower.size() >= n && lower.compare(lower.size() - n, n, ext) == 0)
            return true;
    }
    return false;
}

// A path that could be read as a switch is made explicitly relative.
std::string as_document_argument(const std::string& path) {
    return !path.empty() && mfc::detail::is_switch(path.c_str()) ? "./" + path : path;
}

} // namespace

bool send_document_to_running_instance(const vq_string& repositories_path, const vq_string& document_path,
                                       bool has_no_switches, HWND own_main_window) {
    if (document_path.IsEmpty() || !has_no_switches)
        return false;
    std::vector<std::uint8_t> block;
    if (!encode_project_request(repositories_path, document_path, block))
        return false;
    return ask_instances(block, own_main_window, true);
}

bool send_request_to_running_instance(const vq_string& first_login, const vq_string& second_login,
                                      const vq_string& database_path, HWND own_main_window) {
    if (first_login.IsEmpty() || second_login.IsEmpty() || database_path.IsEmpty())
        return false;
    std::vector<std::uint8_t> block;
    if (!encode_database_request(first_login, second_login, database_path, block))
        return false;
    return ask_instances(block, own_main_window, false);
}

std::string own_executable_path() {
    char buf[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

vq_string get_application_executable_path() {
    const CRureVevApp* app = GetRureVevApp();
    return app != nullptr ? app->GetExecutablePath() : vq_string();
}

int start_new_instance(const vq_string& document_path, bool new_document) {
    const vq_string kept = get_application_executable_path();
    std::vector<std::string> argv{kept.IsEmpty() ? own_executable_path() : kept.str()};
    // No document with the new-document switch asks the other instance for a blank project.
    if (!document_path.IsEmpty())
        argv.push_back(as_document_argument(document_path.str()));
    if (new_document)
        argv.emplace_back("-new");
    if (HANDLE process = win32::detail::spawn_process(argv))
        ::CloseHandle(process);
    return 0;
}

std::vector<std::string> restart_arguments(const std::vector<std::string>& arguments) {
    std::vector<std::string> kept;
    const std::vector<std::string> args = detail::without_password(arguments);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!mfc::detail::is_switch(arg.c_str())) {
            if (!names_document(arg))
                kept.push_back(arg);
            continue;
        }
        const Switch_rule* rule = nullptr;
        for (const Switch_rule& r : kSwitches)
            if (std::strcmp(arg.c_str() + 1, r.name) == 0)
                rule = &r;
        if (rule == nullptr) {
            kept.push_back(arg);
            continue;
        }
        if (rule->kept)
            kept.push_back(arg);
        for (int n = 0;
             n < rule->arguments && i + 1 < args.size() && !mfc::detail::is_switch(args[i + 1].c_str());
             ++n) {
            ++i;
            if (rule->kept)
                kept.push_back(args[i]);
        }
    }
    return kept;
}

namespace {
std::mutex g_restart_m;
std::vector<std::string> g_restart; // program and arguments of the run to come, empty for none

// Nothing of this run may reach the next: its files, locks and sockets close on exec.
void close_all_on_exec() {
    DIR* dir = ::opendir("/proc/self/fd");
    if (dir == nullptr)
        return;
    const int own = ::dirfd(dir);
    while (const dirent* e = ::readdir(dir)) {
        char* end = nullptr;
        const long fd = std::strtol(e->d_name, &end, 10);
        if (end == e->d_name || *end != '\0' || fd <= 2 || fd == own)
            continue;
        const int flags = ::fcntl(static_cast<int>(fd), F_GETFD);
        if (flags >= 0)
            ::fcntl(static_cast<int>(fd), F_SETFD, flags | FD_CLOEXEC);
    }
    ::closedir(dir);
}
} // namespace

bool start_program_again(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{own_executable_path()};
    if (argv.front().empty())
        return false;
    for (std::string& arg : restart_arguments(arguments))
        argv.push_back(std::move(arg));
    std::lock_guard<std::mutex> lk(g_restart_m);
    g_restart = std::move(argv);
    return true;
}

std::vector<std::string> pending_restart() {
    std::lock_guard<std::mutex> lk(g_restart_m);
    return g_restart;
}

void run_pending_restart() {
    std::vector<std::string> argv;
    {
        std::lock_guard<std::mutex> lk(g_restart_m);
        argv.swap(g_restart);
    }
    if (argv.empty())
        return;
    std::vector<char*> args;
    for (std::string& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    std::fflush(nullptr);
    close_all_on_exec();
    ::execv(args.front(), args.data());
    const int error = errno;
    std::fprintf(stderr, "%s could not be started again: %s\n", args.front(), std::strerror(error));
}

} // namespace shell
