// The local print service's queues, through its command-line clients (lpstat, lp): a printout goes to a
// queue as the PDF file the engine writes. The clients run with an argument array, never through a
// shell, and are given a few seconds to answer.
#include "print/Report_engine.h"

#include "win32/win32_dialogs.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace print {

namespace {

constexpr auto client_time_limit = std::chrono::seconds(10);

struct Client_result {
    bool ran = false; // started and ended in time with exit status 0
    std::string output;
};

// Runs a client of the print service found on PATH and collects what it writes (its errors included).
Client_result run_client(const std::vector<std::string>& argv) {
    Client_result result;
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    if (spawned != 0) {
        ::close(pipe_fds[0]);
        return result;
    }
    const auto deadline = std::chrono::steady_clock::now() + client_time_limit;
    char buffer[4096];
    bool timed_out = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timed_out = true;
            break;
        }
        pollfd p{pipe_fds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            timed_out = ready == 0;
            break;
        }
        const ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        if (result.output.size() < (1u << 20))
            result.output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipe_fds[0]);
    if (timed_out)
        ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.ran = !timed_out && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return result;
}

} // namespace

std::vector<std::string> printer_queues() {
    std::vector<std::string> queues;
    const Client_result listed = run_client({"lpstat", "-e"});
    if (!listed.ran)
        return queues;
    std::istringstream lines(listed.output);
    for (std::string name; std::getline(lines, name);) {
        // Instances ("queue/instance") are the same queue with other options.
        if (!name.empty() && name.find('/') == std::string::npos &&
            std::find(queues.begin(), queues.end(), name) == queues.end())
            queues.push_back(name);
    }
    // The default queue comes first: "system default destination: <name>".
    const Client_result chosen = run_client({"lpstat", "-d"});
    const auto colon = chosen.output.rfind(": ");
    if (chosen.ran && colon != std::string::npos) {
        std::string name = chosen.output.substr(colon + 2);
        name.erase(name.find_last_not_of("\r\n ") + 1);
        if (const auto at = std::find(queues.begin(), queues.end(), name); at != queues.end())
            std::rotate(queues.begin(), at, at + 1);
    }
    return queues;
}

bool send_to_queue(const std::string& queue, const std::string& pdf_path, const std::string& title,
                   int copies, std::string& error) {
    if (queue.empty()) {
        error = "no printer queue given";
        return false;
    }
    // The file is the engine's own; a name starting with a dash would read as an option.
    const std::string file = !pdf_path.empty() && pdf_path[0] == '-' ? "./" + pdf_path : pdf_path;
    const Client_result sent =
        run_client({"lp", "-d", queue, "-n", std::to_string(std::clamp(copies, 1, 999)), "-t",
                    title.empty() ? std::string("Report") : title, file});
    if (!sent.ran) {
        std::string why = sent.output;
        why.erase(why.find_last_not_of("\r\n ") + 1);
        error = "the printer \"" + queue + "\" did not take the job" + (why.empty() ? "" : ": " + why);
        return false;
    }
    return true;
}

namespace {

// The print dialog offers the queues as soon as the engine is loaded.
struct Queues_offered {
    Queues_offered() { win32::set_printer_queues(&printer_queues); }
} g_queues_offered;

} // namespace

} // namespace print
