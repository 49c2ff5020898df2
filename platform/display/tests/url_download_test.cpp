// The fetching of a web resource: a resource over the size limit, or one that does not answer in
// time, leaves the target as it was and no part of itself behind.
#include "display/url_download.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace url_download_test {

namespace fs = std::filesystem;

// Answers one request with `answer`, then holds the connection for `hold_ms`.
class One_answer_server {
public:
    One_answer_server(const std::string& answer, int hold_ms) {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            ADD_FAILURE() << "no port on the loopback";
        ::listen(m_socket, 1);
        socklen_t length = sizeof address;
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_nPort = ntohs(address.sin_port);
        m_thread = std::thread([this, answer, hold_ms] {
            const int client = ::accept(m_socket, nullptr, nullptr);
            if (client < 0)
                return;
            char buffer[2048];
            (void)::recv(client, buffer, sizeof buffer, 0);
            ::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
            std::this_thread::sleep_for(std::chrono::milliseconds(hold_ms));
            ::close(client);
        });
    }
    ~One_answer_server() {
        ::shutdown(m_socket, SHUT_RDWR);
        ::close(m_socket);
        m_thread.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_nPort) + "/r"; }

private:
    int m_socket = -1;
    int m_nPort = 0;
    std::thread m_thread;
};

TEST(Url_download, ALimitBrokenLeavesTheTargetAsItWas) {
    const fs::path dir = fs::temp_directory_path() / ("url_download_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path target = dir / "target";
    const std::string big(4000, 'x');
    const struct {
        const char* what;
        std::string answer;
        int hold_ms;
        display::Download_limits limits;
        display::Download_result result;
    } cases[] = {
        {"over the size",
         "HTTP/1.1 200 OK\r\nContent-Length: 4000\r\n\r\n" + big,
         0,
         {1000, 5000, 5},
         display::Download_result::too_large},
        {"no answer in time",
         "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nab",
         3000,
         {1000, 300, 5},
         display::Download_result::timed_out},
        {"within the limits",
         "HTTP/1.1 200 OK\r\nContent-Length: 4000\r\n\r\n" + big,
         0,
         {8000, 5000, 5},
         display::Download_result::done},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(target) << "kept";
        One_answer_server server(c.answer, c.hold_ms);
        std::string error;
        EXPECT_EQ(display::download_url(server.url(), target.string(), error, c.limits), c.result) << error;
        std::ifstream in(target);
        const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(content, c.result == display::Download_result::done ? big : "kept");
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    }
    fs::remove_all(dir);
}

} // namespace url_download_test
