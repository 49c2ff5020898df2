// Starting processes with argument arrays, waiting, ending them, and shell opening.
#include "win32/win32_system.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using win32::detail::spawn_process;
using win32::detail::split_command_line;

namespace {

constexpr const char* kRoleVar = "VQ_SYSTEM_PROCESS_CHILD";

std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The test program started again as a helper: "args:<file>" writes its arguments (NUL-separated, the
// program name left out) to <file> and exits with 7; "sleep" waits to be ended.
[[maybe_unused]] const bool g_child_role = [] {
    const char* role = std::getenv(kRoleVar);
    if (!role)
        return false;
    if (std::strncmp(role, "args:", 5) == 0) {
        std::string cmdline = read("/proc/self/cmdline");
        std::string args = cmdline.substr(cmdline.find('\0') + 1);
        int fd = ::open(role + 5, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            [[maybe_unused]] ssize_t w = ::write(fd, args.data(), args.size());
            ::close(fd);
        }
        std::_Exit(7);
    }
    if (std::strcmp(role, "sleep") == 0) {
        ::sleep(30);
        std::_Exit(0);
    }
    std::_Exit(99);
}();

std::string self() {
    char buf[4096] = {};
    return ::readlink("/proc/self/exe", buf, sizeof buf - 1) > 0 ? buf : "";
}

// The arguments a helper received, as it wrote them.
std::vector<std::string> received(const std::string& file) {
    std::vector<std::string> out;
    std::string data = read(file);
    size_t pos = 0;
    while (pos < data.size()) {
        size_t end = data.find('\0', pos);
        out.push_back(data.substr(pos, end - pos));
        pos = end + 1;
    }
    return out;
}

class Processes : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vq_sysproc_XXXXXX";
        dir_ = ::mkdtemp(tmpl);
        out_ = dir_ + "/args.bin";
    }
    void TearDown() override {
        ::unsetenv(kRoleVar);
        std::system(("rm -rf '" + dir_ + "'").c_str());
    }
    void role(const std::string& r) { ::setenv(kRoleVar, r.c_str(), 1); }

    // Waits for the process, checks its exit code and closes its handle.
    static void finish(HANDLE process, DWORD code) {
        ASSERT_EQ(WaitForSingleObject(process, 10000), WAIT_OBJECT_0);
        DWORD got = 0;
        EXPECT_TRUE(GetExitCodeProcess(process, &got));
        EXPECT_EQ(got, code);
        EXPECT_TRUE(CloseHandle(process));
    }

    std::string dir_;
    std::string out_;
};

const std::vector<std::string> kAwkward = {
    "two words", "\"quoted\"", "semi;colon", "$HOME",    "`id`",  "back\\slash\\",
    "",          "*",          "tab\there",  "'single'", "a|b>c",
};

TEST_F(Processes, ArgumentsArriveUnchanged) {
    role("args:" + out_);
    std::vector<std::string> argv = {self()};
    argv.insert(argv.end(), kAwkward.begin(), kAwkward.end());
    HANDLE p = spawn_process(argv);
    ASSERT_NE(p, nullptr);
    DWORD pid = GetProcessId(p);
    EXPECT_GT(pid, 0u);
    finish(p, 7);
    EXPECT_EQ(received(out_), kAwkward);
}

TEST_F(Processes, CommandLinesSplitByThePlatformRules) {
    struct Case {
        const char* line;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"prog a b", {"prog", "a", "b"}},
        {"\"C:\\Program Files\\x.exe\" -mapid 5 \"C:\\Help\\a b.chm\"",
         {"C:\\Program Files\\x.exe", "-mapid", "5", "C:\\Help\\a b.chm"}},
        {"p \"C:\\T\\a.qvt\" -new", {"p", "C:\\T\\a.qvt", "-new"}},
        {"p a\\\\\\\"b", {"p", "a\\\"b"}},
        {"p \"a\\\\\" b", {"p", "a\\", "b"}},
        {"p a\\b\\c", {"p", "a\\b\\c"}},
        {"p \"say \"\"hi\"\"\"", {"p", "say \"hi\""}},
        {"p \"\" x", {"p", "", "x"}},
        {"  p   semi;colon  ", {"p", "semi;colon"}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(split_command_line(c.line), c.args) << c.line;

    // A started program receives exactly the split arguments.
    role("args:" + out_);
    std::string line = "\"" + self() + "\" \"two words\" \"\\\"quoted\\\"\" semi;colon back\\slash \"\"";
    PROCESS_INFORMATION pi{};
    STARTUPINFOA si{};
    si.cb = sizeof si;
    ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    EXPECT_TRUE(CloseHandle(pi.hThread));
    finish(pi.hProcess, 7);
    EXPECT_EQ(received(out_),
              (std::vector<std::string>{"two words", "\"quoted\"", "semi;colon", "back\\slash", ""}));

    const std::string exe = self();
    const char* argv[] = {exe.c_str(), "x y", "\"z\"", nullptr};
    EXPECT_EQ(_spawnv(_P_WAIT, exe.c_str(), argv), 7);
    EXPECT_EQ(received(out_), (std::vector<std::string>{"x y", "\"z\""}));
}

TEST_F(Processes, TerminateEndsTheProcessWithTheGivenCode) {
    role("sleep");
    HANDLE p = spawn_process({self()});
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(WaitForSingleObject(p, 0), WAIT_TIMEOUT);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(p, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForInputIdle(p, 10000), 0u);
    ASSERT_TRUE(TerminateProcess(p, 1));
    finish(p, 1);

    SetLastError(0);
    EXPECT_EQ(spawn_process({"/no/such/program"}), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(TerminateProcess(reinterpret_cast<HANDLE>(0x4444), 1));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// A stand-in for the desktop's opener that records what it was given.
class ShellOpen : public Processes {
protected:
    void SetUp() override {
        Processes::SetUp();
        const std::string bin = dir_ + "/bin";
        ::mkdir(bin.c_str(), 0700);
        const std::string opener = bin + "/xdg-open";
        std::ofstream(opener) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" << out_
                              << "'\n";
        ::chmod(opener.c_str(), 0700);
        old_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
        ::setenv("PATH", (bin + ":" + old_path_).c_str(), 1);
    }
    void TearDown() override {
        ::setenv("PATH", old_path_.c_str(), 1);
        Processes::TearDown();
    }
    std::string old_path_;
};

TEST_F(ShellOpen, HandsFilesAndAddressesToTheOpenerAsOneArgument) {
    const std::string doc = dir_ + "/credits; rm -rf ~ \"x\".txt";
    std::ofstream(doc) << "text";
    const std::string win_doc = "C:" + doc;
    struct Case {
        const char* name;
        std::string file;
        std::string arg;
    };
    const Case cases[] = {
        {"file with shell characters", win_doc, doc},
        {"address", "https://example.com/a?b=c;d&e='f'", "https://example.com/a?b=c;d&e='f'"},
        {"mail address", "mailto:someone@example.com", "mailto:someone@example.com"},
    };
    for (const Case& c : cases) {
        ::unlink(out_.c_str());
        SHELLEXECUTEINFOA info{};
        info.cbSize = sizeof info;
        info.fMask = SEE_MASK_NOCLOSEPROCESS;
        info.lpVerb = "open";
        info.lpFile = c.file.c_str();
        info.nShow = 1;
        ASSERT_TRUE(ShellExecuteExA(&info)) << c.name;
        EXPECT_GT(reinterpret_cast<INT_PTR>(info.hInstApp), 32) << c.name;
        ASSERT_NE(info.hProcess, nullptr) << c.name;
        finish(info.hProcess, 0);
        EXPECT_EQ(received(out_), std::vector<std::string>{c.arg}) << c.name;
    }

    ::unlink(out_.c_str());
    EXPECT_EQ(reinterpret_cast<INT_PTR>(
                  ShellExecuteA(nullptr, "open", (dir_ + "/missing.txt").c_str(), nullptr, nullptr, 1)),
              SE_ERR_FNF);
    EXPECT_EQ(
        reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "print", win_doc.c_str(), nullptr, nullptr, 1)),
        SE_ERR_NOASSOC);
    EXPECT_EQ(::access(out_.c_str(), F_OK), -1) << "the opener must not have run";
}

TEST_F(ShellOpen, RunsAnExecutableWithItsParameters) {
    role("args:" + out_);
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    const std::string exe = self();
    info.lpFile = exe.c_str();
    info.lpParameters = "\"C:\\T\\a b.qvt\" -new";
    ASSERT_TRUE(ShellExecuteExA(&info));
    finish(info.hProcess, 7);
    EXPECT_EQ(received(out_), (std::vector<std::string>{"C:\\T\\a b.qvt", "-new"}));
}

} // namespace
