// Fetching one resource of the web into a file the caller names: only http and https are fetched, the
// bytes go to a file beside the target and take its place only when the whole resource has come, and
// nothing the server sends (a file name, a redirect to another kind of address) reaches the file
// system. The calling thread waits; the work runs on a thread of its own.
#pragma once

#include <cstdint>
#include <string>

namespace display {

enum class Download_result {
    done,
    refused_address, // not an http or https address, or a redirect to one
    target_unwritable,
    failed, // no connection, an error status, a broken transfer
    too_large,
    timed_out,
};

struct Download_limits {
    std::uint64_t max_bytes = 512ull << 20;
    int timeout_ms = 120000;
    int max_redirects = 5;
};

// Fetches `url` into `file`. `error` tells why it failed.
Download_result download_url(const std::string& url, const std::string& file, std::string& error,
                             const Download_limits& limits = {});

} // namespace display
