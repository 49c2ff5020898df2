#include "shell/instance_requests.h"

#include "vqcore/string_collate.h"
#include "win32/win32_system.h"
#include "win32/win32_user.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>

namespace shell {

using Project_request = Instance_request_handler::Project_request;
using Database_request = Instance_request_handler::Database_request;
using Drop_request = Instance_request_handler::Drop_request;

namespace {

// ---- SHA-256, for the salted digests of login texts.
struct Sha256 {
    std::array<std::uint32_t, 8> h{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                   0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::uint8_t buffer[64] = {};
    std::size_t used = 0;
    std::uint64_t bits = 0;

    static std::uint32_t rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

    void block(const std::uint8_t* p) {
        static constexpr std::uint32_t k[64] = {
            0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
            0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
            0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
            0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
            0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
            0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
            0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
            0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
        std::uint32_t w[64];
        for (int i = 0; i < 16; ++i)
            w[i] = static_cast<std::uint32_t>(p[4 * i]) << 24 |
                   static_cast<std::uint32_t>(p[4 * i + 1]) << 16 |
                   static_cast<std::uint32_t>(p[4 * i + 2]) << 8 | p[4 * i + 3];
        for (int i = 16; i < 64; ++i) {
            const std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
        for (int i = 0; i < 64; ++i) {
            const std::uint32_t t1 =
                hh + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + k[i] + w[i];
            const std::uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            hh = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e, h[5] += f, h[6] += g, h[7] += hh;
    }
    void add(const void* data, std::size_t n) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        bits += static_cast<std::uint64_t>(n) * 8;
        while (n > 0) {
            const std::size_t take = std::min(n, sizeof buffer - used);
            std::memcpy(buffer + used, p, take);
            used += take;
            p += take;
            n -= take;
            if (used == sizeof buffer) {
                block(buffer);
                used = 0;
            }
        }
    }
    std::array<std::uint8_t, 32> finish() {
        const std::uint64_t total = bits;
        const std::uint8_t one = 0x80, zero = 0;
        add(&one, 1);
        while (used != 56)
            add(&zero, 1);
        std::uint8_t length[8];
        for (int i = 0; i < 8; ++i)
            length[i] = static_cast<std::uint8_t>(total >> (56 - 8 * i));
        add(length, 8);
        std::array<std::uint8_t, 32> out{};
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 4; ++j)
                out[static_cast<std::size_t>(4 * i + j)] =
                    static_cast<std::uint8_t>(h[static_cast<std::size_t>(i)] >> (24 - 8 * j));
        return out;
    }
};

std::string hex(const std::uint8_t* p, std::size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 15];
    }
    return out;
}

constexpr const char* kDigestPrefix = "sha256:";
constexpr std::size_t kSaltBytes = 16;

std::string salted_digest(const std::string& salt_hex, const vq_string& text) {
    const vq_string upper = vq_string_to_upper(text);
    Sha256 sha;
    sha.add(salt_hex.data(), salt_hex.size());
    sha.add(":", 1);
    sha.add(upper.c_str(), static_cast<std::size_t>(upper.GetLength()));
    const auto digest = sha.finish();
    return kDigestPrefix + salt_hex + ":" + hex(digest.data(), digest.size());
}

std::string fresh_salt() {
    std::random_device random;
    std::uint8_t salt[kSaltBytes];
    for (std::uint8_t& b : salt)
        b = static_cast<std::uint8_t>(random());
    return hex(salt, sizeof salt);
}

// A text of a fixed field: up to its terminator, never past the field's end.
vq_string field_text(const std::uint8_t* field, std::size_t size) {
    const void* end = std::memchr(field, 0, size);
    const std::size_t n =
        end != nullptr ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - field) : size;
    return vq_string(std::string(reinterpret_cast<const char*>(field), n));
}

// False when the text does not fit the field with its terminator.
bool put_field(std::vector<std::uint8_t>& block, std::size_t offset, std::size_t size,
               const std::string& text) {
    if (text.size() >= size || text.find('\0') != std::string::npos)
        return false;
    std::memcpy(block.data() + offset, text.data(), text.size());
    return true;
}

std::uint32_t get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
void put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

struct Drop_targets {
    std::mutex mutex;
    std::map<std::uint32_t, HWND> windows;
    std::uint32_t next = 1;
};
Drop_targets& drop_targets() {
    static Drop_targets targets;
    return targets;
}

} // namespace

bool encode_project_request(const vq_string& repositories_path, const vq_string& project_path,
                            std::vector<std::uint8_t>& block) {
    block.assign(kProjectRequestSize, 0);
    block[0] = 1;
    return put_field(block, 1, kPathField, repositories_path.str()) &&
           put_field(block, 1 + kPathField, kPathField, project_path.str());
}

bool encode_database_request(const vq_string& first_login, const vq_string& second_login,
                             const vq_string& database_path, std::vector<std::uint8_t>& block) {
    block.assign(kDatabaseRequestSize, 0);
    block[0] = 2;
    return put_field(block, 1, kTextField, salted_digest(fresh_salt(), first_login)) &&
           put_field(block, 1 + kTextField, kTextField, salted_digest(fresh_salt(), second_login)) &&
           put_field(block, 1 + 2 * kTextField, kTextField, database_path.str());
}

std::vector<std::uint8_t> encode_drop_request(int kind, std::uint32_t target, const void* items,
                                              std::size_t count) {
    const bool with_items = kind == 4 && count <= 0xFFFFFFFFu && (count == 0 || items != nullptr);
    std::vector<std::uint8_t> block(kDropHeaderSize + (with_items ? count : 0), 0);
    block[0] = static_cast<std::uint8_t>(kind);
    put32(&block[4], target);
    if (with_items) {
        put32(&block[8], static_cast<std::uint32_t>(count));
        if (count > 0)
            std::memcpy(block.data() + kDropHeaderSize, items, count);
    }
    return block;
}

bool decode_project_request(const void* data, std::size_t size, Project_request& request) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    if (p == nullptr || size != kProjectRequestSize || p[0] != 1)
        return false;
    request.repositories_path = field_text(p + 1, kPathField);
    request.project_path = field_text(p + 1 + kPathField, kPathField);
    return true;
}

bool decode_database_request(const void* data, std::size_t size, Database_request& request) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    if (p == nullptr || size != kDatabaseRequestSize || p[0] != 2)
        return false;
    request.first_digest = field_text(p + 1, kTextField).str();
    request.second_digest = field_text(p + 1 + kTextField, kTextField).str();
    request.database_path = field_text(p + 1 + 2 * kTextField, kTextField);
    return true;
}

bool decode_drop_request(const void* data, std::size_t size, Drop_request& request) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    if (p == nullptr || size < kDropHeaderSize || (p[0] != 3 && p[0] != 4))
        return false;
    request.kind = p[0];
    request.target = get32(p + 4);
    request.items = nullptr;
    request.count = 0;
    if (request.kind == 4) {
        const std::uint32_t n = get32(p + 8);
        if (n > size - kDropHeaderSize)
            return false;
        request.count = n;
        request.items = p + kDropHeaderSize;
    }
    return true;
}

bool login_digest_matches(const std::string& field, const vq_string& text) {
    const std::size_t prefix = std::strlen(kDigestPrefix);
    if (field.compare(0, prefix, kDigestPrefix) != 0)
        return false;
    const std::size_t colon = field.find(':', prefix);
    if (colon == std::string::npos || colon - prefix != 2 * kSaltBytes)
        return false;
    return salted_digest(field.substr(prefix, colon - prefix), text) == field;
}

LRESULT Instance_request_handler::can_drop(HWND, const std::uint8_t*, std::size_t, POINT) {
    return 0;
}
LRESULT Instance_request_handler::drop(HWND, const std::uint8_t*, std::size_t, POINT) {
    return 0;
}

namespace detail {

bool same_file(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty())
        return false;
    std::error_code ec;
    if (std::filesystem::equivalent(win32::detail::native_path(a), win32::detail::native_path(b), ec))
        return true;
    return std::filesystem::weakly_canonical(win32::detail::native_path(a), ec) ==
           std::filesystem::weakly_canonical(win32::detail::native_path(b), ec);
}

} // namespace detail

LRESULT answer_instance_request(const COPYDATASTRUCT* data, Instance_request_handler& handler) {
    if (data == nullptr || data->lpData == nullptr || data->cbData == 0)
        return 0;
    const auto* bytes = static_cast<const std::uint8_t*>(data->lpData);
    const std::size_t size = data->cbData;
    switch (bytes[0]) {
    case 1: {
        Project_request request;
        vq_string repositories, project;
        bool no_switches = false;
        if (!decode_project_request(bytes, size, request) ||
            !handler.current_project(repositories, project, no_switches))
            return 0;
        if (!no_switches ||
            vq_string_to_upper(repositories).str() != vq_string_to_upper(request.repositories_path).str() ||
            (vq_string_to_upper(project).str() != vq_string_to_upper(request.project_path).str() &&
             !detail::same_file(project.str(), request.project_path.str())))
            return 0;
        // The sender cannot raise another process's window; this instance comes forward itself.
        if (HWND main = handler.main_window())
            bring_window_to_front(main);
        return 1;
    }
    case 2: {
        Database_request request;
        vq_string first, second, path;
        if (!decode_database_request(bytes, size, request) || !handler.current_database(first, second, path))
            return 0;
        return login_digest_matches(request.first_digest, first) &&
                       login_digest_matches(request.second_digest, second) &&
                       vq_string_eq_vq_string(vq_string_to_upper(path),
                                              vq_string_to_upper(request.database_path))
                   ? 1
                   : 0;
    }
    case 3:
    case 4: {
        Drop_request request;
        if (!decode_drop_request(bytes, size, request))
            return 0;
        HWND target = drop_target_window(request.target);
        if (target == nullptr)
            return 0;
        POINT at{0, 0};
        ::GetCursorPos(&at);
        ::ScreenToClient(target, &at);
        if (request.kind == 3)
            return handler.can_drop(target, bytes, size, at) != 0 ? 1 : 0;
        if (handler.drop(target, request.items, request.count, at) == 0)
            return 0;
        bring_window_to_front(::GetAncestor(target, GA_ROOT));
        return 1;
    }
    default:
        return 0;
    }
}

std::uint32_t register_drop_target(HWND window) {
    Drop_targets& t = drop_targets();
    std::lock_guard lock(t.mutex);
    for (const auto& [token, w] : t.windows)
        if (w == window)
            return token;
    const std::uint32_t token = t.next++;
    t.windows[token] = window;
    return token;
}

void unregister_drop_target(HWND window) {
    Drop_targets& t = drop_targets();
    std::lock_guard lock(t.mutex);
    std::erase_if(t.windows, [window](const auto& entry) { return entry.second == window; });
}

HWND drop_target_window(std::uint32_t token) {
    Drop_targets& t = drop_targets();
    std::lock_guard lock(t.mutex);
    const auto it = t.windows.find(token);
    if (it == t.windows.end())
        return nullptr;
    if (!::IsWindow(it->second)) {
        t.windows.erase(it);
        return nullptr;
    }
    return it->second;
}

void bring_window_to_front(HWND window) {
    if (window == nullptr || !::IsWindow(window))
        return;
    HWND foreground = ::GetForegroundWindow();
    if (foreground == window) {
        ::SetForegroundWindow(window);
        return;
    }
    const DWORD own = ::GetWindowThreadProcessId(window, nullptr);
    const DWORD other = foreground != nullptr ? ::GetWindowThreadProcessId(foreground, nullptr) : 0;
    const bool attach = other != 0 && other != own;
    if (attach)
        ::AttachThreadInput(other, own, TRUE);
    ::SetForegroundWindow(window);
    ::SetFocus(window);
    if (attach)
        ::AttachThreadInput(other, own, FALSE);
}

} // namespace shell
