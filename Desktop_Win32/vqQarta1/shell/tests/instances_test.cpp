// Other running instances: the restart arguments, the request blocks, the receiving side, and a second
// instance handing a project to the first over the real instance sockets.
#include "services_test_support.h"
#include "shell/instance_requests.h"
#include "shell/instances.h"
#include "shell_test_support.h"

#include "win32/system_ipc.h"
#include "win32/win32_system.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr const char* kRoleVar = "VQ_SERVICES_INSTANCE_ROLE";
constexpr const char* kOutputVar = "VQ_SERVICES_INSTANCE_OUTPUT";
constexpr ULONG_PTR kQuit = 0xDEAD;

// The instance a test talks to: one project, one database.
class Test_instance : public shell::Instance_request_handler {
public:
    bool current_project(vq_string& repositories, vq_string& project, bool& no_switches) override {
        if (project_path.IsEmpty())
            return false;
        repositories = "/Repos/";
        project = project_path;
        no_switches = started_without_switches;
        return true;
    }
    bool current_database(vq_string& first, vq_string& second, vq_string& path) override {
        first = "anna";
        second = "Segreto-42";
        path = "/data/cantiere.sqlite";
        return !project_path.IsEmpty();
    }
    HWND main_window() override { return window; }
    LRESULT can_drop(HWND target, const std::uint8_t*, std::size_t size, POINT) override {
        dropped_on = target;
        block_size = size;
        return 1;
    }
    LRESULT drop(HWND target, const std::uint8_t* items, std::size_t count, POINT) override {
        dropped_on = target;
        dropped.assign(items, items + count);
        return 1;
    }

    vq_string project_path = "/Progetti/Nord/Lotto 7.qvp";
    bool started_without_switches = true;
    HWND window = nullptr;
    HWND dropped_on = nullptr;
    std::size_t block_size = 0;
    std::vector<std::uint8_t> dropped;
};

Test_instance* g_instance = nullptr;

LRESULT CALLBACK instance_frame_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_COPYDATA)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (data->dwData == kQuit) {
        PostQuitMessage(0);
        return 1;
    }
    return shell::answer_instance_request(data, *g_instance);
}

// The test program started again: "first" is a running instance with a project open; "record" writes
// the arguments it was started with and ends.
[[maybe_unused]] const bool g_child_role = [] {
    const char* role = std::getenv(kRoleVar);
    if (role == nullptr)
        return false;
    if (std::strcmp(role, "record") == 0) {
        std::ofstream out(std::getenv(kOutputVar));
        std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
        std::string arg;
        out << ::getpid() << "\n";
        std::getline(cmdline, arg, '\0'); // the program
        while (std::getline(cmdline, arg, '\0'))
            out << arg << "\n";
        out.close();
        std::_Exit(0);
    }
    if (std::strcmp(role, "first") == 0) {
        std::thread([] {
            std::this_thread::sleep_for(std::chrono::seconds(60));
            std::_Exit(5); // the test gave up on us
        }).detach();
        static Test_instance instance;
        g_instance = &instance;
        WNDCLASSA wc{};
        wc.lpfnWndProc = instance_frame_proc;
        wc.lpszClassName = shell::kMainWindowClass;
        if (!RegisterClassA(&wc))
            std::_Exit(6);
        instance.window = CreateWindowExA(0, shell::kMainWindowClass, "Vorel 11.1 MR2", WS_OVERLAPPEDWINDOW,
                                          0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
        if (!instance.window || !win32::publish_window(instance.window))
            std::_Exit(7);
        MSG m;
        while (GetMessageA(&m, nullptr, 0, 0) > 0)
            DispatchMessageA(&m);
        std::exit(0);
    }
    std::_Exit(99);
}();

std::string self() {
    return shell::own_executable_path();
}

TEST(RestartArguments, ProjectFilesAndOneShotSwitchesAreNotRepeated) {
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"project, switch and repository", {"/p/a.qvp", "-debug", "/r/Vorel20.qvr"}, {"-debug"}},
        {"any letter case, zipped projects and templates",
         {"/p/A.QVT", "b.QvpZip", "-nosplash"},
         {"-nosplash"}},
        {"one-shot switches", {"-upgrade", "-changedb", "-storeverindb", "-revive", "-new", "-scan"}, {}},
        {"switches take their arguments along", {"-e", "Run()", "-b", "/p/x.qvp", "-nolog"}, {"-nolog"}},
        {"two repository names",
         {"-changerep", "old.qvr", "new.qvr", "-cfg", "Collaudo"},
         {"-cfg", "Collaudo"}},
        {"the password never", {"-user", "anna", "-password", "Segreto-42"}, {"-user", "anna"}},
        {"an argument is only a plain word", {"-sa", "-debug", "/d/lista.txt"}, {"-debug", "/d/lista.txt"}},
        {"unknown switches stay", {"-ltp", "/x"}, {"-ltp", "/x"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shell::restart_arguments(c.arguments), c.expected) << c.what;
}

TEST(InstanceRequests, BlocksHaveFixedFieldsAndKeepLoginsToThemselves) {
    std::vector<std::uint8_t> block;
    ASSERT_TRUE(shell::encode_project_request("/Repos/", "/Progetti/a.qvp", block));
    ASSERT_EQ(block.size(), 521u);
    EXPECT_EQ(block[0], 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&block[1])), "/Repos/");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&block[261])), "/Progetti/a.qvp");
    EXPECT_TRUE(shell::encode_project_request("/r/", vq_string(std::string(259, 'p')), block));
    EXPECT_FALSE(shell::encode_project_request("/r/", vq_string(std::string(260, 'p')), block)) << "no room";

    std::vector<std::uint8_t> a, b;
    ASSERT_TRUE(shell::encode_database_request("anna", "Segreto-42", "/data/db.sqlite", a));
    ASSERT_TRUE(shell::encode_database_request("anna", "Segreto-42", "/data/db.sqlite", b));
    ASSERT_EQ(a.size(), 766u);
    const std::string bytes(a.begin(), a.end());
    EXPECT_EQ(bytes.find("Segreto"), std::string::npos);
    EXPECT_EQ(bytes.find("anna"), std::string::npos);
    EXPECT_EQ(bytes.find("SEGRETO"), std::string::npos);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&a[511])), "/data/db.sqlite");
    EXPECT_NE(a, b) << "a fresh salt each time";
    shell::Instance_request_handler::Database_request request;
    ASSERT_TRUE(shell::decode_database_request(a.data(), a.size(), request));
    EXPECT_TRUE(shell::login_digest_matches(request.second_digest, "SEGRETO-42"));
    EXPECT_FALSE(shell::login_digest_matches(request.second_digest, "Segreto-43"));
    EXPECT_FALSE(shell::login_digest_matches("Segreto-42", "Segreto-42")) << "plain text is never compared";
}

TEST(InstanceRequests, TheReceiverAnswersOnlyWellFormedRequestsAboutItsOwnWork) {
    Test_instance me;
    auto ask = [&](const std::vector<std::uint8_t>& block) {
        COPYDATASTRUCT data{0, static_cast<DWORD>(block.size()), const_cast<std::uint8_t*>(block.data())};
        return shell::answer_instance_request(&data, me);
    };
    std::vector<std::uint8_t> block;
    ASSERT_TRUE(shell::encode_project_request("/REPOS/", "/progetti/nord/LOTTO 7.qvp", block));
    EXPECT_EQ(ask(block), 1) << "letter case does not matter";
    me.started_without_switches = false;
    EXPECT_EQ(ask(block), 0) << "an instance started with switches keeps to itself";
    me.started_without_switches = true;
    ASSERT_TRUE(shell::encode_project_request("/Other/", "/Progetti/Nord/Lotto 7.qvp", block));
    EXPECT_EQ(ask(block), 0);

    ASSERT_TRUE(shell::encode_database_request("ANNA", "Segreto-42", "/DATA/cantiere.sqlite", block));
    EXPECT_EQ(ask(block), 1);
    ASSERT_TRUE(shell::encode_database_request("anna", "segreto-41", "/data/cantiere.sqlite", block));
    EXPECT_EQ(ask(block), 0);
    me.project_path.Empty();
    ASSERT_TRUE(shell::encode_database_request("anna", "Segreto-42", "/data/cantiere.sqlite", block));
    EXPECT_EQ(ask(block), 0) << "no project, no database";
    me.project_path = "/Progetti/Nord/Lotto 7.qvp";

    // Malformed blocks: wrong sizes, fields without terminators, counts past the end, unknown kinds.
    struct Case {
        const char* what;
        std::vector<std::uint8_t> block;
    };
    std::vector<std::uint8_t> unterminated(521, 'A');
    unterminated[0] = 1;
    std::vector<std::uint8_t> long_count = shell::encode_drop_request(4, 1, "abc", 3);
    long_count[8] = 200;
    const Case bad[] = {
        {"kind 1 too short", std::vector<std::uint8_t>(100, 1)},
        {"kind 2 too long", std::vector<std::uint8_t>(767, 2)},
        {"texts without terminators", unterminated},
        {"item count past the end", long_count},
        {"drop head cut short", {4, 0, 0, 0, 1, 0, 0}},
        {"unknown kind", {9, 0, 0, 0}},
        {"drop on a window never handed out", shell::encode_drop_request(3, 777, nullptr, 0)},
    };
    for (const Case& c : bad)
        EXPECT_EQ(ask(c.block), 0) << c.what;
    shell::Instance_request_handler::Project_request decoded;
    ASSERT_TRUE(shell::decode_project_request(unterminated.data(), unterminated.size(), decoded));
    EXPECT_EQ(decoded.project_path.GetLength(), 260) << "read up to the field's end, no further";
    COPYDATASTRUCT empty{0, 0, nullptr};
    EXPECT_EQ(shell::answer_instance_request(&empty, me), 0);
    EXPECT_EQ(shell::answer_instance_request(nullptr, me), 0);
}

TEST(InstanceRequests, DropsReachOnlyWindowsThisInstanceNamed) {
    Test_instance me;
    HWND target = CreateWindowExA(0, "Static", "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(target, nullptr);
    const std::uint32_t token = shell::register_drop_target(target);
    EXPECT_EQ(shell::register_drop_target(target), token);
    auto ask = [&](const std::vector<std::uint8_t>& block) {
        COPYDATASTRUCT data{0, static_cast<DWORD>(block.size()), const_cast<std::uint8_t*>(block.data())};
        return shell::answer_instance_request(&data, me);
    };
    EXPECT_EQ(ask(shell::encode_drop_request(3, token, nullptr, 0)), 1);
    EXPECT_EQ(me.dropped_on, target);
    EXPECT_EQ(me.block_size, shell::kDropHeaderSize);
    EXPECT_EQ(ask(shell::encode_drop_request(4, token, "items", 5)), 1);
    EXPECT_EQ(std::string(me.dropped.begin(), me.dropped.end()), "items");
    DestroyWindow(target);
    EXPECT_EQ(ask(shell::encode_drop_request(4, token, "items", 5)), 0) << "the window is gone";
    EXPECT_EQ(shell::drop_target_window(token), nullptr);
}

class TwoInstances : public Shell_temp_dir {
protected:
    void SetUp() override {
        Shell_temp_dir::SetUp();
        // Instances meet in a socket folder of their own, away from any real program.
        m_runtime.emplace("XDG_RUNTIME_DIR", m_dir.string());
    }
    void TearDown() override {
        ::unsetenv(kRoleVar);
        ::unsetenv(kOutputVar);
        m_runtime.reset();
        Shell_temp_dir::TearDown();
    }
    std::optional<Scoped_env> m_runtime;
};

TEST_F(TwoInstances, ASecondInstanceHandsItsProjectToTheFirst) {
    ::setenv(kRoleVar, "first", 1);
    HANDLE first = win32::detail::spawn_process({self()});
    ::unsetenv(kRoleVar);
    ASSERT_NE(first, nullptr);
    // Whatever happens below, the first instance does not outlive the test.
    struct Reaper {
        HANDLE process;
        ~Reaper() {
            if (process) {
                TerminateProcess(process, 9);
                WaitForSingleObject(process, 10000);
                CloseHandle(process);
            }
        }
    } reaper{first};
    // A loaded machine (or a sanitizer build) can take many seconds to start a program.
    std::vector<HWND> peers;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(25);
    while (peers.empty() && std::chrono::steady_clock::now() < give_up) {
        peers = win32::detail::find_peer_hwnds(shell::kMainWindowClass, nullptr);
        if (peers.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(peers.size(), 1u);

    EXPECT_TRUE(
        shell::send_document_to_running_instance("/repos/", "/progetti/nord/lotto 7.QVP", true, nullptr));
    EXPECT_FALSE(
        shell::send_document_to_running_instance("/repos/", "/progetti/sud/lotto 1.qvp", true, nullptr));
    EXPECT_FALSE(
        shell::send_document_to_running_instance("/repos/", "/progetti/nord/lotto 7.qvp", false, nullptr))
        << "started with switches: nobody is asked";
    EXPECT_FALSE(shell::send_document_to_running_instance("/repos/", vq_string("/" + std::string(300, 'p')),
                                                          true, nullptr));
    EXPECT_TRUE(
        shell::send_request_to_running_instance("anna", "Segreto-42", "/data/cantiere.sqlite", nullptr));
    EXPECT_FALSE(
        shell::send_request_to_running_instance("anna", "Segreto-41", "/data/cantiere.sqlite", nullptr));

    // A malformed block sent straight to the window answers 0, and the instance keeps serving.
    std::vector<std::uint8_t> bad(100, 1);
    COPYDATASTRUCT data{0, static_cast<DWORD>(bad.size()), bad.data()};
    EXPECT_EQ(SendMessageA(peers[0], WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), 0);
    // A request from another user never reaches the window.
    std::vector<std::uint8_t> block;
    ASSERT_TRUE(shell::encode_project_request("/repos/", "/progetti/nord/lotto 7.qvp", block));
    struct Counting : win32::detail::InstanceEndpoint {
        std::uint32_t find(const std::string*, const std::string*, bool) override { return 1; }
        bool deliver(std::uint32_t, std::uint64_t, const std::vector<std::uint8_t>&, LRESULT& r) override {
            ++deliveries;
            r = 1;
            return true;
        }
        int deliveries = 0;
    } endpoint;
    const auto foreign = win32::detail::handle_request(
        ::getuid() + 1, win32::detail::encode_copy_data(1, 0, block.data(), block.size()), endpoint);
    EXPECT_EQ(foreign.status, win32::detail::IpcStatus::refused);
    EXPECT_EQ(endpoint.deliveries, 0);
    EXPECT_TRUE(
        shell::send_document_to_running_instance("/repos/", "/progetti/nord/lotto 7.qvp", true, nullptr));

    COPYDATASTRUCT quit{kQuit, 0, nullptr};
    SendMessageA(peers[0], WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&quit));
    ASSERT_EQ(WaitForSingleObject(first, 10000), WAIT_OBJECT_0);
    wait_until_collected(GetProcessId(first));
    CloseHandle(first);
    reaper.process = nullptr;
    EXPECT_FALSE(
        shell::send_document_to_running_instance("/repos/", "/progetti/nord/lotto 7.qvp", true, nullptr))
        << "no other instance is left";
}

TEST_F(TwoInstances, NewInstancesGetArgumentArrays) {
    struct Case {
        const char* what;
        std::function<void()> start;
        std::vector<std::string> expected;
    };
    const std::string odd = "/progetti/a \"b\" c.qvt";
    const Case cases[] = {
        {"a template as a new document",
         [&] { shell::start_new_instance(vq_string(odd), true); },
         {odd, "-new"}},
        {"a project", [&] { shell::start_new_instance("/p/x y.qvp", false); }, {"/p/x y.qvp"}},
        {"a blank project", [&] { shell::start_new_instance(vq_string(), true); }, {"-new"}},
        {"a name that looks like a switch",
         [&] { shell::start_new_instance("-q.qvp", false); },
         {"./-q.qvp"}},
    };
    for (const Case& c : cases) {
        const std::string out = path("args.txt");
        std::remove(out.c_str());
        ::setenv(kRoleVar, "record", 1);
        ::setenv(kOutputVar, out.c_str(), 1);
        c.start();
        ::unsetenv(kRoleVar);
        std::vector<std::string> got;
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(25);
        while (std::chrono::steady_clock::now() < give_up) {
            std::ifstream in(out);
            std::string line;
            got.clear();
            while (std::getline(in, line))
                got.push_back(line);
            if (got.size() >= c.expected.size() + 1)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_FALSE(got.empty()) << c.what;
        wait_until_collected(std::stoul(got.front()));
        got.erase(got.begin());
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

TEST_F(TwoInstances, RestartReplacesTheProcessInPlace) {
    const std::string out = path("restart.txt");
    std::remove(out.c_str());
    EXPECT_TRUE(shell::pending_restart().empty());
    ::setenv(kRoleVar, "record", 1);
    ::setenv(kOutputVar, out.c_str(), 1);
    const pid_t run = ::fork();
    if (run == 0) {
        // A run that asks for a restart and ends becomes the next run: same process, no new one.
        shell::start_program_again({"/p/x.qvp", "-debug", "-password", "pw", "-cfg", "a b"});
        shell::run_pending_restart();
        std::_Exit(3);
    }
    ::unsetenv(kRoleVar);
    ASSERT_GT(run, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(run, &status, 0), run);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the run was replaced, not ended";
    std::ifstream in(out);
    std::vector<std::string> got;
    for (std::string line; std::getline(in, line);)
        got.push_back(line);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front(), std::to_string(run)) << "the same process";
    got.erase(got.begin());
    EXPECT_EQ(got, (std::vector<std::string>{"-debug", "-cfg", "a b"}));
    EXPECT_TRUE(shell::pending_restart().empty()) << "asked for in the child only";
}

} // namespace
