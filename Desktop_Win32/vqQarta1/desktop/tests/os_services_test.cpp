// The program's services for the platform: the binding callback, the download of a URL into a file
// (only web addresses, the target replaced only by a whole resource) and the run of a program.
#include "desktop/Desk_os_win32.h"

#include "qvm_os/conditional_variable.h"
#include "vqcore/vq_string.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

namespace os_services_test {

namespace fs = std::filesystem;

// A web server on the loopback that answers each path with a response of its table.
class Local_server {
public:
    explicit Local_server(std::map<std::string, std::string> answers) : m_answers(std::move(answers)) {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int on = 1;
        ::setsockopt(m_socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            ADD_FAILURE() << "no port on the loopback";
        ::listen(m_socket, 8);
        socklen_t length = sizeof address;
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_nPort = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~Local_server() {
        m_bStop = true;
        ::shutdown(m_socket, SHUT_RDWR);
        ::close(m_socket);
        m_thread.join();
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_nPort) + path;
    }

private:
    void serve() {
        while (!m_bStop) {
            const int client = ::accept(m_socket, nullptr, nullptr);
            if (client < 0)
                return;
            std::string request;
            char buffer[1024];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                request.append(buffer, static_cast<std::size_t>(n));
            }
            const std::size_t start = request.find(' ') + 1;
            const std::string path = request.substr(start, request.find(' ', start) - start);
            const auto it = m_answers.find(path);
            const std::string answer =
                it != m_answers.end() ? it->second : "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
            ::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
            ::shutdown(client, SHUT_WR);
            ::close(client);
        }
    }
    std::map<std::string, std::string> m_answers;
    int m_socket = -1;
    int m_nPort = 0;
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
};

std::string ok(const std::string& body, const std::string& extra = "") {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extra +
           "Connection: close\r\n\r\n" + body;
}

std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class Os_services : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("os_services_" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }
    fs::path m_dir;
    Desk_os_win32 m_os;
};

TEST(Bind_status_callback, HandsOutItsTwoInterfacesOnlyAndNeverDeletesItself) {
    Bind_status_callback callback(nullptr);
    const IID other = {0x12345678, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};
    const struct {
        const IID* iid;
        HRESULT answer;
        ULONG count;
    } cases[] = {{&IID_IUnknown, S_OK, 2}, {&IID_IBindStatusCallback, S_OK, 3}, {&other, E_NOINTERFACE, 3}};
    for (const auto& c : cases) {
        void* out = reinterpret_cast<void*>(1);
        EXPECT_EQ(callback.QueryInterface(*c.iid, &out), c.answer);
        EXPECT_EQ(out, c.answer == S_OK ? static_cast<void*>(static_cast<IBindStatusCallback*>(&callback))
                                        : nullptr);
        EXPECT_EQ(callback.reference_count(), c.count);
    }
    EXPECT_EQ(callback.Release(), 2u);
    EXPECT_EQ(callback.Release(), 1u);
    EXPECT_EQ(callback.Release(), 0u) << "counted down, still alive on its stack";
    EXPECT_EQ(callback.AddRef(), 1u);
    LONG priority = 0;
    EXPECT_EQ(callback.GetPriority(&priority), E_NOTIMPL);
    EXPECT_EQ(callback.OnProgress(1, 2, 3, nullptr), S_OK);
    EXPECT_EQ(callback.GetBindInfo(nullptr, nullptr), S_OK);
}

TEST(Bind_status_callback, TheStopClearsTheFlagAndWakesTheWaiter) {
    qConditional_variable condition;
    condition.flag = 1;
    Bind_status_callback callback(&condition);
    std::atomic<bool> woken{false};
    std::thread waiter([&] {
        condition.acquire();
        while (condition.flag != 0)
            condition.wait(5000);
        condition.release();
        woken = true;
    });
    for (int i = 0; i < 500 && condition.waiter_count() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(callback.OnStopBinding(S_OK, nullptr), S_OK);
    waiter.join();
    EXPECT_TRUE(woken);
    EXPECT_EQ(condition.flag, 0);
}

TEST_F(Os_services, ADownloadFetchesWebAddressesOnlyAndKeepsTheTargetUntilItIsWhole) {
    Local_server server({
        {"/plan.txt", ok("activities: 3\n")},
        {"/named", ok("body", "Content-Disposition: attachment; filename=\"../../escaped.txt\"\r\n")},
        {"/to-file", "HTTP/1.1 302 Found\r\nLocation: file:///etc/hostname\r\nContent-Length: 0\r\n\r\n"},
        {"/moved", "HTTP/1.1 301 Moved\r\nLocation: /plan.txt\r\nContent-Length: 0\r\n\r\n"},
        {"/cut", "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nonly part"},
    });
    const struct {
        const char* what;
        std::string url;
        HRESULT answer;
        const char* content; // of the target afterwards
    } cases[] = {
        {"fetched", server.url("/plan.txt"), S_OK, "activities: 3\n"},
        {"a redirect on the web", server.url("/moved"), S_OK, "activities: 3\n"},
        {"the server's file name is not taken", server.url("/named"), S_OK, "body"},
        {"not found", server.url("/missing"), INET_E_DOWNLOAD_FAILURE, "before"},
        {"broken off", server.url("/cut"), INET_E_DOWNLOAD_FAILURE, "before"},
        {"a file address", "file:///etc/hostname", INET_E_UNKNOWN_PROTOCOL, "before"},
        {"a redirect to a file", server.url("/to-file"), INET_E_UNKNOWN_PROTOCOL, "before"},
        {"another protocol", "ftp://127.0.0.1/plan.txt", INET_E_UNKNOWN_PROTOCOL, "before"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path target = m_dir / "plan.txt";
        std::ofstream(target) << "before";
        EXPECT_EQ(m_os.url_download_to_file(vq_string(c.url), vq_string(target.string())), c.answer);
        EXPECT_EQ(read(target), c.content);
        // Nothing but the target is left in its folder.
        EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1);
    }
    EXPECT_FALSE(fs::exists(m_dir.parent_path().parent_path() / "escaped.txt"));
    EXPECT_EQ(m_os.url_download_to_file(vq_string(server.url("/plan.txt")),
                                        vq_string((m_dir / "missing" / "plan.txt").string())),
              E_ACCESSDENIED);
}

TEST_F(Os_services, AProgramRunsToItsEndInTheFolderAsked) {
    const fs::path script = m_dir / "where.sh";
    std::ofstream(script) << "#!/bin/sh\npwd > \"" << (m_dir / "ran_in").string() << "\"\n";
    fs::permissions(script, fs::perms::owner_all);
    const fs::path other = m_dir / "other";
    fs::create_directories(other);
    const struct {
        const char* what;
        std::string program, directory;
        std::uint32_t flags;
        std::uint32_t answer;
        fs::path ran_in;
    } cases[] = {
        {"no folder: the program's own", "  " + script.string() + " ", "", 0, 0, m_dir},
        {"the folder given", script.string(), other.string(), 0, 0, other},
        {"hidden, other bits ignored", script.string(), "", 0xFFu, 0, m_dir},
        {"no such program", (m_dir / "absent").string(), "", 0, 2, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(m_dir / "ran_in");
        EXPECT_EQ(m_os.start_process(vq_string(c.program), vq_string(c.directory), c.flags), c.answer);
        // Waited for: what it did is there when the call returns.
        if (c.answer == 0) {
            EXPECT_EQ(read(m_dir / "ran_in"), fs::canonical(c.ran_in).string() + "\n");
        } else {
            EXPECT_FALSE(fs::exists(m_dir / "ran_in"));
        }
    }
}

TEST(Os_services_install, TheInstanceIsThePlatformsServices) {
    Desk_os_win32& os = Desk_os_win32::install();
    EXPECT_EQ(qarta_os, &os);
}

} // namespace os_services_test
