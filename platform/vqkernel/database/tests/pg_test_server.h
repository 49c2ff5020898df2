// A private PostgreSQL server for tests and benchmarks: initdb into a temporary folder, listening only
// on a Unix socket inside it, run as an unprivileged user when the caller is root, stopped at exit.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace vqtest {

class Pg_test_server {
public:
    // The server's binaries, newest version first; empty when PostgreSQL is not installed.
    static std::string find_bin_dir() {
        std::vector<std::string> found;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
            const auto bin = e.path() / "bin";
            if (std::filesystem::exists(bin / "initdb") && std::filesystem::exists(bin / "pg_ctl"))
                found.push_back(bin.string());
        }
        std::sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) {
            return std::atoi(a.c_str() + 19) > std::atoi(b.c_str() + 19);
        });
        return found.empty() ? std::string() : found.front();
    }

    // Starts the server; false with `error` set when it could not.
    bool start(std::string& error) {
        m_bin = find_bin_dir();
        if (m_bin.empty()) {
            error = "PostgreSQL server binaries are not installed";
            return false;
        }
        char tmpl[] = "/tmp/vq-pg-XXXXXX";
        if (!mkdtemp(tmpl)) {
            error = "cannot make a temporary folder";
            return false;
        }
        m_dir = tmpl;
        m_data = m_dir + "/data";
        if (geteuid() == 0) {
            // The server refuses to run as root.
            const passwd* pw = getpwnam("nobody");
            if (!pw) {
                error = "no unprivileged user to run the server";
                return false;
            }
            m_runas = "nobody";
            if (chown(m_dir.c_str(), pw->pw_uid, pw->pw_gid) != 0) {
                error = "cannot hand the folder to the server's user";
                return false;
            }
        }
        if (!run({m_bin + "/initdb", "-D", m_data, "-A", "trust", "-U", "vq", "-E", "UTF8", "--no-sync",
                  "-N"})) {
            error = "initdb failed";
            return false;
        }
        {
            std::ofstream conf(m_data + "/postgresql.conf", std::ios::app);
            conf << "\nlisten_addresses = ''\nunix_socket_directories = '" << m_dir << "'\nport = 5432\n"
                 << "max_connections = 40\nshared_buffers = 16MB\n";
        }
        if (!run({m_bin + "/pg_ctl", "-D", m_data, "-l", m_dir + "/server.log", "-w", "-t", "60", "start"})) {
            error = "the server did not start (see " + m_dir + "/server.log)";
            return false;
        }
        m_running = true;
        return true;
    }

    void stop() {
        if (m_running)
            run({m_bin + "/pg_ctl", "-D", m_data, "-m", "immediate", "-w", "stop"});
        m_running = false;
        if (!m_dir.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(m_dir, ec);
            m_dir.clear();
        }
    }

    ~Pg_test_server() { stop(); }

    // Connection keywords for a database of the server.
    std::string conninfo(const std::string& dbname) const {
        return "host=" + m_dir + " port=5432 user=vq dbname=" + dbname;
    }

private:
    bool run(std::vector<std::string> args) const {
        if (!m_runas.empty())
            args.insert(args.begin(), {"/usr/sbin/runuser", "-u", m_runas, "--"});
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        if (rc != 0)
            return false;
        int status = 0;
        if (waitpid(pid, &status, 0) != pid)
            return false;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    std::string m_bin, m_dir, m_data, m_runas;
    bool m_running = false;
};

} // namespace vqtest
