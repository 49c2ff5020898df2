// Fetching a web page (http or https) for the program's own browser control: one GET, redirects
// followed only to http and https, a cap on the size and a time limit on the whole exchange. Nothing of
// what comes back is run; the caller gets the bytes and their type.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>

namespace win32 {

struct Web_limits {
    std::size_t max_bytes = 4 * 1024 * 1024; // of the page's body
    int timeout_ms = 15000;                  // for the whole exchange, redirects included
    int max_redirects = 5;
};

struct Web_reply {
    enum class Status {
        ok,
        refused_scheme,
        bad_address,
        unreachable,
        timed_out,
        too_large,
        http_error,
        bad_reply,
        cancelled
    };
    Status status = Status::bad_address;
    int http_status = 0;      // of the last answer
    std::string content_type; // lower case, without parameters ("text/html")
    std::string charset;      // lower case, empty when not given
    std::string body;
    std::string address; // where the page came from after redirects
    std::string error;   // what went wrong, in the user's words; empty when status is ok
};

// The address's parts; false for anything but an http or https address with a host.
struct Web_address {
    bool https = false;
    std::string host; // without brackets for IPv6
    int port = 0;
    std::string target; // path and query, at least "/"
};
bool parse_web_address(const std::string& address, Web_address& out);

// Blocks until the page is there, the limits are hit or `cancel` becomes true (checked every 100 ms).
Web_reply fetch_web_page(const std::string& address, const Web_limits& limits = {},
                         const std::atomic<bool>* cancel = nullptr);

} // namespace win32
