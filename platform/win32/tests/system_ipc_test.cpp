// Messages between running instances: the request checks, the socket folder, and a round trip between
// two processes.
#include "win32/system_ipc.h"
#include "win32/win32_system.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <string>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace win32::detail;

namespace {

constexpr const char* kRoleVar = "VQ_SYSTEM_IPC_CHILD";
constexpr std::uint32_t kToken = 7;
constexpr std::uint64_t kQuit = 0xDEAD;
constexpr std::uint64_t kSlow = 0x5105;

// Answers for one window of class "VqTestPeer": the result of a message is its data word plus the sum of
// its bytes; data word kSlow takes two seconds to answer, kQuit asks the helper process to end.
class TestEndpoint : public InstanceEndpoint {
public:
    std::uint32_t find(const std::string* cls, const std::string* title, bool exact_class) override {
        ++finds;
        const bool class_matches =
            !cls || (exact_class ? *cls == "VqTestPeer" : ::strcasecmp(cls->c_str(), "VqTestPeer") == 0);
        return class_matches && (!title || *title == "Peer") ? kToken : 0;
    }
    bool deliver(std::uint32_t token, std::uint64_t word, const std::vector<std::uint8_t>& bytes,
                 LRESULT& result) override {
        ++deliveries;
        if (token != kToken)
            return false;
        result = static_cast<LRESULT>(word + std::accumulate(bytes.begin(), bytes.end(), std::uint64_t{0}));
        if (word == kSlow)
            std::this_thread::sleep_for(std::chrono::seconds(2));
        if (word == kQuit)
            quit = true;
        return true;
    }
    std::atomic<int> finds{0};
    std::atomic<int> deliveries{0};
    std::atomic<bool> quit{false};
};

std::uint64_t checksum(std::uint64_t word, const void* bytes, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(bytes);
    return word + std::accumulate(b, b + n, std::uint64_t{0});
}

DWORD g_window_thread = 0;

// The main window of the helper instance: it answers copy data on its own thread only.
LRESULT CALLBACK peer_frame_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_COPYDATA)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    if (GetCurrentThreadId() != g_window_thread)
        return -1;
    const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (cds->dwData == kQuit)
        PostQuitMessage(0);
    return static_cast<LRESULT>(checksum(cds->dwData, cds->lpData, cds->cbData));
}

// The test program started again as another instance: "peer" listens with a plain endpoint, "window"
// publishes a real window and runs its message loop; both end when asked to quit.
[[maybe_unused]] const bool g_child_role = [] {
    const char* role = std::getenv(kRoleVar);
    if (!role)
        return false;
    if (std::strcmp(role, "peer") == 0) {
        auto endpoint = std::make_shared<TestEndpoint>();
        InstanceListener listener;
        std::string error;
        if (!listener.start(endpoint, error))
            std::_Exit(3);
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!endpoint->quit && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        listener.stop();
        std::_Exit(endpoint->quit ? 0 : 4);
    }
    if (std::strcmp(role, "window") == 0) {
        std::thread([] {
            std::this_thread::sleep_for(std::chrono::seconds(20));
            std::_Exit(5); // the test gave up on us
        }).detach();
        g_window_thread = GetCurrentThreadId();
        WNDCLASSA wc{};
        wc.lpfnWndProc = peer_frame_proc;
        wc.lpszClassName = "VqPeerFrame";
        if (!RegisterClassA(&wc))
            std::_Exit(6);
        HWND frame = CreateWindowExA(0, "VqPeerFrame", "Peer frame", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                                     nullptr, nullptr, nullptr, nullptr);
        if (!frame || !win32::publish_window(frame))
            std::_Exit(7);
        MSG m;
        while (GetMessageA(&m, nullptr, 0, 0) > 0)
            DispatchMessageA(&m);
        std::exit(0); // a normal exit, which lets the answer to the last message go out first
    }
    std::_Exit(99);
}();

std::string self() {
    char buf[4096] = {};
    return ::readlink("/proc/self/exe", buf, sizeof buf - 1) > 0 ? buf : "";
}

std::vector<std::uint8_t> copy_data_request(std::uint32_t token, std::uint32_t claimed, std::size_t actual) {
    std::vector<std::uint8_t> r =
        encode_copy_data(token, 1, std::vector<std::uint8_t>(actual, 1).data(), actual);
    // Overwrite the byte count (after magic, kind, size, token and data word).
    for (int i = 0; i < 4; ++i)
        r[24 + static_cast<size_t>(i)] = static_cast<std::uint8_t>(claimed >> (8 * i));
    return r;
}

TEST(InstanceRequests, OnlyWellFormedRequestsOfThisUserReachTheWindow) {
    std::vector<std::uint8_t> oversized_header = encode_find("VqTestPeer", nullptr);
    oversized_header[8] = oversized_header[9] = oversized_header[10] = oversized_header[11] = 0xFF;
    std::vector<std::uint8_t> bad_magic = encode_find("VqTestPeer", nullptr);
    bad_magic[0] ^= 1;
    std::vector<std::uint8_t> unknown_kind = encode_find("VqTestPeer", nullptr);
    unknown_kind[4] = 9;
    std::vector<std::uint8_t> long_name = encode_find(std::string(kIpcMaxName + 1, 'a').c_str(), nullptr);
    std::vector<std::uint8_t> name_with_zero = encode_find("Vq", nullptr);
    name_with_zero.back() = 0;
    std::vector<std::uint8_t> truncated = encode_copy_data(kToken, 5, "abc", 3);
    truncated.pop_back();
    std::vector<std::uint8_t> trailing = encode_find("VqTestPeer", nullptr);
    trailing.push_back(0);
    trailing[8] = static_cast<std::uint8_t>(trailing[8] + 1);

    const uid_t me = ::getuid();
    struct Case {
        const char* name;
        uid_t uid;
        std::vector<std::uint8_t> request;
        IpcStatus status;
        std::int64_t value;
        bool reaches_endpoint;
    };
    const std::vector<Case> cases = {
        {"copy data", me, encode_copy_data(kToken, 5, "abc", 3), IpcStatus::ok, 5 + 'a' + 'b' + 'c', true},
        {"empty copy data", me, encode_copy_data(kToken, 5, nullptr, 0), IpcStatus::ok, 5, true},
        {"find", me, encode_find("VqTestPeer", "Peer"), IpcStatus::ok, kToken, true},
        {"find by class only", me, encode_find("VqTestPeer", nullptr), IpcStatus::ok, kToken, true},
        {"find another class", me, encode_find("Other", nullptr), IpcStatus::not_found, 0, true},
        {"find in other letter case", me, encode_find("vqtestpeer", nullptr), IpcStatus::ok, kToken, true},
        {"find the exact class", me, encode_find("VqTestPeer", nullptr, true), IpcStatus::ok, kToken, true},
        {"find the exact class in other letter case", me, encode_find("vqtestpeer", nullptr, true),
         IpcStatus::not_found, 0, true},
        {"gone window", me, encode_copy_data(99, 5, "abc", 3), IpcStatus::not_found, 0, true},
        {"another user's copy data", me + 1, encode_copy_data(kToken, 5, "abc", 3), IpcStatus::refused, 0,
         false},
        {"another user's find", me + 1, encode_find("VqTestPeer", nullptr), IpcStatus::refused, 0, false},
        {"count above the bound", me, copy_data_request(kToken, kIpcMaxPayload + 1, 3), IpcStatus::refused, 0,
         false},
        {"count beyond the data", me, copy_data_request(kToken, 4, 3), IpcStatus::refused, 0, false},
        {"count short of the data", me, copy_data_request(kToken, 2, 3), IpcStatus::refused, 0, false},
        {"count wrapping around", me, copy_data_request(kToken, 0xFFFFFFFFu, 3), IpcStatus::refused, 0,
         false},
        {"zero token", me, encode_copy_data(0, 5, "abc", 3), IpcStatus::refused, 0, false},
        {"body size beyond the request", me, oversized_header, IpcStatus::refused, 0, false},
        {"bad magic", me, bad_magic, IpcStatus::refused, 0, false},
        {"unknown kind", me, unknown_kind, IpcStatus::refused, 0, false},
        {"name above the bound", me, long_name, IpcStatus::refused, 0, false},
        {"name with a zero byte", me, name_with_zero, IpcStatus::refused, 0, false},
        {"truncated", me, truncated, IpcStatus::refused, 0, false},
        {"trailing bytes", me, trailing, IpcStatus::refused, 0, false},
        {"empty", me, {}, IpcStatus::refused, 0, false},
    };
    for (const Case& c : cases) {
        TestEndpoint endpoint;
        IpcReply reply = handle_request(c.uid, c.request, endpoint);
        EXPECT_EQ(reply.status, c.status) << c.name;
        EXPECT_EQ(reply.value, c.value) << c.name;
        EXPECT_EQ(endpoint.finds + endpoint.deliveries > 0, c.reaches_endpoint) << c.name;
    }
    EXPECT_TRUE(encode_copy_data(kToken, 0, "x", kIpcMaxPayload + 1).empty()) << "the sender refuses too";
}

// Points the instance folder at a fresh temporary folder.
class Instances : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vq_sysipc_XXXXXX";
        runtime_ = ::mkdtemp(tmpl);
        ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv(kRoleVar);
        ::unsetenv("XDG_RUNTIME_DIR");
        std::system(("rm -rf '" + runtime_ + "'").c_str());
    }
    std::string runtime_;
};

TEST_F(Instances, TheSocketFolderIsPrivate) {
    const std::string folder = runtime_ + "/vq-instances";
    std::string path, error;
    ASSERT_TRUE(instance_folder(path, error)) << error;
    EXPECT_EQ(path, folder);
    struct stat st;
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    ASSERT_TRUE(instance_folder(path, error)) << error;
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "opened to others, narrowed again";

    // A link planted in its place is not followed.
    ASSERT_EQ(::rmdir(folder.c_str()), 0);
    ASSERT_EQ(::symlink("/tmp", folder.c_str()), 0);
    EXPECT_FALSE(instance_folder(path, error));
    EXPECT_NE(error.find("not a folder of this user"), std::string::npos) << error;
    InstanceListener listener;
    EXPECT_FALSE(listener.start(std::make_shared<TestEndpoint>(), error));
}

TEST_F(Instances, CopyDataTravelsToAnotherProcessAndBack) {
    ::setenv(kRoleVar, "peer", 1);
    HANDLE child = spawn_process({self()});
    ::unsetenv(kRoleVar);
    ASSERT_NE(child, nullptr);

    std::vector<PeerWindow> peers;
    for (const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(25);
         peers.empty() && std::chrono::steady_clock::now() < give_up;) {
        peers = find_peer_windows("VqTestPeer", nullptr, 2000);
        if (peers.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(peers.size(), 1u);
    EXPECT_EQ(peers[0].token, kToken);
    EXPECT_TRUE(find_peer_windows("OtherClass", nullptr, 2000).empty());
    EXPECT_TRUE(find_peer_windows("VqTestPeer", "Other title", 2000).empty());

    // A "same database" request: 766 bytes of three text fields.
    std::vector<std::uint8_t> block(766, 0);
    block[0] = 2;
    std::memcpy(&block[1], "USER", 4);
    std::memcpy(&block[256], "SECOND", 6);
    std::memcpy(&block[511], "/data/db.qvp", 12);
    LRESULT result = 0;
    ASSERT_TRUE(send_peer_copy_data(peers[0], 3, block.data(), block.size(), 5000, result));
    EXPECT_EQ(result,
              static_cast<LRESULT>(3 + std::accumulate(block.begin(), block.end(), std::uint64_t{0})));

    // Oversized: the sender refuses; a forged header is refused by the peer, which keeps serving.
    std::vector<std::uint8_t> big(kIpcMaxPayload + 1, 1);
    EXPECT_FALSE(send_peer_copy_data(peers[0], 3, big.data(), big.size(), 5000, result));
    IpcReply reply;
    ASSERT_TRUE(exchange_raw(peers[0].socket, copy_data_request(kToken, 0xFFFFFFF0u, 3), 5000, reply));
    EXPECT_EQ(reply.status, IpcStatus::refused);
    std::vector<std::uint8_t> huge_body = encode_find("x", nullptr);
    huge_body[8] = huge_body[9] = huge_body[10] = huge_body[11] = 0xFF;
    ASSERT_TRUE(exchange_raw(peers[0].socket, huge_body, 5000, reply));
    EXPECT_EQ(reply.status, IpcStatus::refused);
    ASSERT_TRUE(send_peer_copy_data(peers[0], 1, "\x02", 1, 5000, result));
    EXPECT_EQ(result, 3);

    // A send with a time-out gives up on a slow peer; the next send waits as long as it takes again.
    std::vector<HWND> stand_ins = find_peer_hwnds("VqTestPeer", nullptr);
    ASSERT_EQ(stand_ins.size(), 1u);
    COPYDATASTRUCT slow{kSlow, 0, nullptr};
    set_foreign_send_timeout(200);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(SendMessageA(stand_ins[0], WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&slow)), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    COPYDATASTRUCT ping{5, 0, nullptr};
    EXPECT_EQ(SendMessageA(stand_ins[0], WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&ping)), 5);

    ASSERT_TRUE(send_peer_copy_data(peers[0], kQuit, nullptr, 0, 5000, result));
    ASSERT_EQ(WaitForSingleObject(child, 10000), WAIT_OBJECT_0);
    DWORD code = 99;
    GetExitCodeProcess(child, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(child);
    // Gone: its socket is no longer found, and a send fails rather than hangs.
    EXPECT_TRUE(find_peer_windows("VqTestPeer", nullptr, 2000).empty());
    EXPECT_FALSE(send_peer_copy_data(peers[0], 1, "x", 1, 2000, result));
}

TEST_F(Instances, SilentOrVanishedPeersCostNoMoreThanTheTimeOut) {
    std::string folder, error;
    ASSERT_TRUE(instance_folder(folder, error)) << error;
    // Listening, never accepting: connections succeed and then nothing comes back.
    const std::string path = folder + "/1.sock";
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, path.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(fd, 4), 0);

    auto start = std::chrono::steady_clock::now();
    LRESULT result = 1;
    EXPECT_FALSE(send_peer_copy_data({path, kToken}, 1, "x", 1, 200, result));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(find_peer_windows("VqTestPeer", nullptr, 200).empty());
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(380));
    EXPECT_LT(took, std::chrono::milliseconds(2500));
    ::close(fd);

    // The socket of an instance that ended without cleaning up is removed by the next search.
    ASSERT_EQ(::access(path.c_str(), F_OK), 0);
    EXPECT_TRUE(find_peer_windows("VqTestPeer", nullptr, 200).empty());
    EXPECT_EQ(::access(path.c_str(), F_OK), -1);
}

TEST_F(Instances, FindWindowReachesTheWindowOfAnotherInstance) {
    ::setenv(kRoleVar, "window", 1);
    HANDLE child = spawn_process({self()});
    ::unsetenv(kRoleVar);
    ASSERT_NE(child, nullptr);

    HWND peer = nullptr;
    for (const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(25);
         !peer && std::chrono::steady_clock::now() < give_up;) {
        peer = FindWindowA("VqPeerFrame", nullptr);
        if (!peer)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_NE(peer, nullptr);
    EXPECT_TRUE(IsWindow(peer));
    EXPECT_EQ(FindWindowA("vqpeerframe", "Peer frame"), peer) << "class names compare without case";
    EXPECT_EQ(find_peer_windows("VqPeerFrame", nullptr, 2000, true).size(), 1u);
    EXPECT_TRUE(find_peer_windows("vqpeerframe", nullptr, 2000, true).empty()) << "unless asked for exactly";
    EXPECT_EQ(FindWindowA("VqPeerFrame", "Another title"), nullptr);

    // "Is this project open there?": 521 bytes, answered by the window's own thread.
    std::vector<std::uint8_t> block(521, 0);
    block[0] = 1;
    std::memcpy(&block[1], "/REPOS/", 7);
    std::memcpy(&block[261], "/PROJECTS/A B.QVP", 17);
    COPYDATASTRUCT cds{0, static_cast<DWORD>(block.size()), block.data()};
    DWORD_PTR result = 0;
    ASSERT_TRUE(
        SendMessageTimeoutA(peer, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_BLOCK, 5000, &result));
    EXPECT_EQ(result, checksum(0, block.data(), block.size()));

    COPYDATASTRUCT quit{kQuit, 0, nullptr};
    EXPECT_EQ(SendMessageA(peer, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&quit)),
              static_cast<LRESULT>(kQuit));
    ASSERT_EQ(WaitForSingleObject(child, 10000), WAIT_OBJECT_0);
    DWORD code = 99;
    GetExitCodeProcess(child, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(child);
    // The instance is gone: a message to its stand-in answers 0, and it is found no more.
    EXPECT_EQ(SendMessageA(peer, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), 0);
    EXPECT_EQ(FindWindowA("VqPeerFrame", nullptr), nullptr);
}

} // namespace
