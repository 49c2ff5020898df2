// Fetching web pages: addresses taken and refused, redirects, the size cap, the time limit and the
// answers a server can give, against a server on the loopback address.
#include "win32/tests/loopback_http.h"
#include "win32/web_fetch.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using Status = win32::Web_reply::Status;
using testing_http::Loopback_server;

TEST(WebFetch, OnlyHttpAndHttpsAddressesWithAHostAreTaken) {
    struct Case {
        const char* address;
        bool taken;
        bool https;
        const char* host;
        int port;
        const char* target;
    } const cases[] = {
        {"http://example.org", true, false, "example.org", 80, "/"},
        {"HTTPS://Example.ORG/a/b?q=1#top", true, true, "example.org", 443, "/a/b?q=1"},
        {"http://127.0.0.1:8080?x", true, false, "127.0.0.1", 8080, "/?x"},
        {"http://user:secret@host/p", true, false, "host", 80, "/p"},
        {"http://[::1]:81/", true, false, "::1", 81, "/"},
        {"file:///etc/passwd", false, false, "", 0, ""},
        {"javascript:alert(1)", false, false, "", 0, ""},
        {"ftp://example.org/", false, false, "", 0, ""},
        {"http://", false, false, "", 0, ""},
        {"http:///path", false, false, "", 0, ""},
        {"http://a b/", false, false, "", 0, ""},
        {"http://host:0/", false, false, "", 0, ""},
        {"http://host:99999/", false, false, "", 0, ""},
        {"http://host:8x/", false, false, "", 0, ""},
        {"http://ho\\st/", false, false, "", 0, ""},
    };
    for (const Case& c : cases) {
        win32::Web_address a;
        ASSERT_EQ(win32::parse_web_address(c.address, a), c.taken) << c.address;
        if (!c.taken)
            continue;
        EXPECT_EQ(a.https, c.https) << c.address;
        EXPECT_EQ(a.host, c.host) << c.address;
        EXPECT_EQ(a.port, c.port) << c.address;
        EXPECT_EQ(a.target, c.target) << c.address;
    }
    const win32::Web_reply refused = win32::fetch_web_page("file:///etc/passwd");
    EXPECT_EQ(refused.status, Status::refused_scheme);
    EXPECT_NE(refused.error.find("http:"), std::string::npos) << refused.error;
    EXPECT_TRUE(refused.body.empty());
}

TEST(WebFetch, ServerAnswersBecomeRepliesOrClearErrors) {
    Loopback_server server;
    const std::string big(3000, 'x');
    server.set("/page", {Loopback_server::page("text/html; charset=ISO-8859-1", "<p>Ciao</p>"), 0});
    server.set("/chunked",
               {"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n"
                "4\r\nWiki\r\n5\r\npedia\r\n0\r\n\r\n",
                0});
    server.set("/moved", {Loopback_server::redirect("/page"), 0});
    server.set("/away", {Loopback_server::redirect("ftp://example.org/file"), 0});
    server.set("/loop", {Loopback_server::redirect("/loop"), 0});
    server.set("/big", {Loopback_server::page("text/plain", big), 0});
    server.set("/bigchunks",
               {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nBB8\r\n" + big + "\r\n0\r\n\r\n", 0});
    server.set("/endless", {"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n" + big, 0});
    server.set("/short", {"HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nonly this", 0});
    server.set("/garbage", {"SSH-2.0-OpenSSH\r\n\r\n", 0});
    server.set("/slow", {Loopback_server::page("text/plain", "late"), 1500});

    win32::Web_limits limits;
    limits.max_bytes = 2048;
    limits.timeout_ms = 400;
    const win32::Web_reply moved = win32::fetch_web_page(server.url("/moved"), limits);
    EXPECT_EQ(moved.address, server.url("/page")) << "the reply tells where the page came from";
    EXPECT_EQ(win32::fetch_web_page(server.url("/page"), limits).charset, "iso-8859-1");
    // The slow answer comes last: the server answers one request at a time.
    struct Case {
        const char* path;
        Status status;
        const char* body;
        const char* type;
        int http_status;
    } const cases[] = {
        {"/page", Status::ok, "<p>Ciao</p>", "text/html", 200},
        {"/chunked", Status::ok, "Wikipedia", "text/plain", 200},
        {"/moved", Status::ok, "<p>Ciao</p>", "text/html", 200},
        {"/away", Status::refused_scheme, "", "", 302},
        {"/loop", Status::bad_reply, "", "", 302},
        {"/big", Status::too_large, "", "text/plain", 200},
        {"/bigchunks", Status::too_large, "", "", 200},
        {"/endless", Status::too_large, "", "text/plain", 200},
        {"/short", Status::bad_reply, "", "", 200},
        {"/garbage", Status::bad_reply, "", "", 0},
        {"/missing", Status::http_error, "not here", "text/plain", 404},
        {"/slow", Status::timed_out, "", "", 0},
    };
    for (const Case& c : cases) {
        const auto started = std::chrono::steady_clock::now();
        const win32::Web_reply r = win32::fetch_web_page(server.url(c.path), limits);
        EXPECT_EQ(r.status, c.status) << c.path << ": " << r.error;
        EXPECT_EQ(r.http_status, c.http_status) << c.path;
        EXPECT_EQ(r.content_type, c.type) << c.path;
        if (c.status == Status::ok || c.status == Status::http_error) {
            EXPECT_EQ(r.body, c.body) << c.path;
        }
        EXPECT_EQ(r.error.empty(), c.status == Status::ok) << c.path;
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1200))
            << c.path << ": the time limit holds";
    }

    std::atomic<bool> cancel{true};
    EXPECT_EQ(win32::fetch_web_page(server.url("/slow"), win32::Web_limits{}, &cancel).status,
              Status::cancelled);
}

TEST(WebFetch, AClosedPortIsUnreachable) {
    int port = 0;
    {
        Loopback_server gone;
        port = gone.port();
    }
    const win32::Web_reply r = win32::fetch_web_page("http://127.0.0.1:" + std::to_string(port) + "/");
    EXPECT_EQ(r.status, Status::unreachable) << r.error;
    EXPECT_FALSE(r.error.empty());
}

} // namespace

namespace {

// The TLS library is loaded at the first https address: the fetch gets as far as the handshake, which a
// plain server never answers, so the time limit ends it (a library that could not be loaded or bound
// ends it at once, as a secure connection that cannot be prepared).
TEST(WebFetch, AnHttpsAddressLoadsTheTlsLibraryAndStartsTheHandshake) {
    Loopback_server server;
    win32::Web_limits limits;
    limits.timeout_ms = 300;
    const win32::Web_reply r =
        win32::fetch_web_page("https://127.0.0.1:" + std::to_string(server.port()) + "/page", limits);
    EXPECT_EQ(r.status, Status::timed_out) << r.error;
    EXPECT_EQ(r.error.find("preparare"), std::string::npos) << r.error;
}

} // namespace
