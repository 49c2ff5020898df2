#include "win32/web_fetch.h"

#include <openssl/opensslv.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace win32 {
namespace {

using Clock = std::chrono::steady_clock;

std::string lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string trim(const std::string& s) {
    std::size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t'))
        ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r'))
        --b;
    return s.substr(a, b - a);
}

bool valid_host(const std::string& h) {
    if (h.empty() || h.size() > 253)
        return false;
    return std::all_of(h.begin(), h.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_' || c == ':';
    });
}

// The TLS library is loaded at the first https address, not at start-up: it and the crypto library it
// pulls in are among the largest the program would otherwise map and bind before its window shows,
// for a page few sessions open.
#define VQ_TLS_STR2(x) #x
#define VQ_TLS_STR(x) VQ_TLS_STR2(x)
#if OPENSSL_VERSION_MAJOR >= 3
constexpr const char* tls_library_name = "libssl.so." VQ_TLS_STR(OPENSSL_VERSION_MAJOR);
#else
constexpr const char* tls_library_name = "libssl.so.1.1";
#endif

struct Tls_library {
    decltype(&TLS_client_method) client_method = nullptr;
    decltype(&SSL_CTX_new) ctx_new = nullptr;
    decltype(&SSL_CTX_set_default_verify_paths) default_verify_paths = nullptr;
    decltype(&SSL_CTX_set_verify) set_verify = nullptr;
    decltype(&SSL_CTX_ctrl) ctx_ctrl = nullptr;
    decltype(&SSL_new) ssl_new = nullptr;
    decltype(&SSL_free) ssl_free = nullptr;
    decltype(&SSL_set_fd) set_fd = nullptr;
    decltype(&SSL_ctrl) ctrl = nullptr;
    decltype(&SSL_set1_host) set1_host = nullptr;
    decltype(&SSL_connect) connect = nullptr;
    decltype(&SSL_get_error) get_error = nullptr;
    decltype(&SSL_get_verify_result) verify_result = nullptr;
    decltype(&SSL_write) write = nullptr;
    decltype(&SSL_read) read = nullptr;
    SSL_CTX* context = nullptr; // for every connection: peers verified, TLS 1.2 at least
};

template <typename Fn> bool take(void* lib, const char* name, Fn& fn) {
    fn = reinterpret_cast<Fn>(dlsym(lib, name));
    return fn != nullptr;
}

// The library with its client context; null when it cannot be loaded or lacks a function.
const Tls_library* tls() {
    static const Tls_library* const loaded = []() -> const Tls_library* {
        void* lib = dlopen(tls_library_name, RTLD_NOW | RTLD_LOCAL);
        if (lib == nullptr)
            return nullptr;
        static Tls_library t;
        const bool all =
            take(lib, "TLS_client_method", t.client_method) && take(lib, "SSL_CTX_new", t.ctx_new) &&
            take(lib, "SSL_CTX_set_default_verify_paths", t.default_verify_paths) &&
            take(lib, "SSL_CTX_set_verify", t.set_verify) && take(lib, "SSL_CTX_ctrl", t.ctx_ctrl) &&
            take(lib, "SSL_new", t.ssl_new) && take(lib, "SSL_free", t.ssl_free) &&
            take(lib, "SSL_set_fd", t.set_fd) && take(lib, "SSL_ctrl", t.ctrl) &&
            take(lib, "SSL_set1_host", t.set1_host) && take(lib, "SSL_connect", t.connect) &&
            take(lib, "SSL_get_error", t.get_error) && take(lib, "SSL_get_verify_result", t.verify_result) &&
            take(lib, "SSL_write", t.write) && take(lib, "SSL_read", t.read);
        if (!all || (t.context = t.ctx_new(t.client_method())) == nullptr)
            return nullptr;
        t.default_verify_paths(t.context);
        t.set_verify(t.context, SSL_VERIFY_PEER, nullptr);
        t.ctx_ctrl(t.context, SSL_CTRL_SET_MIN_PROTO_VERSION, TLS1_2_VERSION, nullptr);
        return &t;
    }();
    return loaded;
}

// One connection to one host, plain or with TLS, every wait bounded by the deadline and the cancel flag.
class Connection {
public:
    Connection(Clock::time_point deadline, const std::atomic<bool>* cancel)
        : deadline_(deadline), cancel_(cancel) {}
    ~Connection() {
        if (ssl_ != nullptr)
            tls_->ssl_free(ssl_);
        if (fd_ >= 0)
            ::close(fd_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Web_reply::Status failure = Web_reply::Status::unreachable;
    std::string error;

    bool open(const Web_address& a) {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        const std::string port = std::to_string(a.port);
        if (::getaddrinfo(a.host.c_str(), port.c_str(), &hints, &found) != 0 || found == nullptr)
            return fail(Web_reply::Status::unreachable, "il server \"" + a.host + "\" non si trova");
        bool connected = false;
        for (addrinfo* ai = found; ai != nullptr && !connected; ai = ai->ai_next) {
            fd_ = ::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
            if (fd_ < 0)
                continue;
            if (::connect(fd_, ai->ai_addr, ai->ai_addrlen) == 0 ||
                (errno == EINPROGRESS && wait(POLLOUT) && socket_error() == 0))
                connected = true;
            else {
                ::close(fd_);
                fd_ = -1;
                if (failure == Web_reply::Status::timed_out || failure == Web_reply::Status::cancelled)
                    break;
            }
        }
        ::freeaddrinfo(found);
        if (!connected)
            return error.empty()
                       ? fail(Web_reply::Status::unreachable, "il server \"" + a.host + "\" non risponde")
                       : false;
        if (!a.https)
            return true;
        tls_ = tls();
        if (tls_ == nullptr || (ssl_ = tls_->ssl_new(tls_->context)) == nullptr)
            return fail(Web_reply::Status::unreachable, "la connessione sicura non si può preparare");
        tls_->set_fd(ssl_, fd_);
        // The server's name for its certificate choice (SNI), and the name the certificate must carry.
        tls_->ctrl(ssl_, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name,
                   const_cast<char*>(a.host.c_str()));
        tls_->set1_host(ssl_, a.host.c_str());
        for (;;) {
            const int r = tls_->connect(ssl_);
            if (r == 1)
                return true;
            const int e = tls_->get_error(ssl_, r);
            if (e == SSL_ERROR_WANT_READ ? wait(POLLIN) : e == SSL_ERROR_WANT_WRITE ? wait(POLLOUT) : false)
                continue;
            if (!error.empty())
                return false;
            return fail(Web_reply::Status::unreachable,
                        tls_->verify_result(ssl_) != X509_V_OK
                            ? "il certificato del server \"" + a.host + "\" non è valido"
                            : "la connessione sicura con \"" + a.host + "\" non riesce");
        }
    }

    bool send_all(const std::string& data) {
        std::size_t sent = 0;
        while (sent < data.size()) {
            long n = 0;
            if (ssl_ != nullptr) {
                const int r = tls_->write(ssl_, data.data() + sent, static_cast<int>(data.size() - sent));
                if (r <= 0) {
                    const int e = tls_->get_error(ssl_, r);
                    if (e == SSL_ERROR_WANT_READ    ? wait(POLLIN)
                        : e == SSL_ERROR_WANT_WRITE ? wait(POLLOUT)
                                                    : false)
                        continue;
                    return error.empty()
                               ? fail(Web_reply::Status::unreachable, "la richiesta non si può inviare")
                               : false;
                }
                n = r;
            } else {
                n = ::send(fd_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
                if (n < 0) {
                    if ((errno == EAGAIN || errno == EINTR) && wait(POLLOUT))
                        continue;
                    return error.empty()
                               ? fail(Web_reply::Status::unreachable, "la richiesta non si può inviare")
                               : false;
                }
            }
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    // Appends what arrives to `out`; 0 at the end of the stream, -1 on failure.
    long receive(std::string& out) {
        char buffer[16384];
        for (;;) {
            long n = 0;
            if (ssl_ != nullptr) {
                const int r = tls_->read(ssl_, buffer, sizeof buffer);
                if (r <= 0) {
                    const int e = tls_->get_error(ssl_, r);
                    if (e == SSL_ERROR_ZERO_RETURN)
                        return 0;
                    if (e == SSL_ERROR_WANT_READ    ? wait(POLLIN)
                        : e == SSL_ERROR_WANT_WRITE ? wait(POLLOUT)
                                                    : false)
                        continue;
                    if (!error.empty())
                        return -1;
                    // A server that closes without the closing notice has still sent its page.
                    return e == SSL_ERROR_SYSCALL
                               ? 0
                               : (fail(Web_reply::Status::bad_reply, "la risposta si è interrotta"), -1);
                }
                n = r;
            } else {
                n = ::recv(fd_, buffer, sizeof buffer, 0);
                if (n < 0) {
                    if ((errno == EAGAIN || errno == EINTR) && wait(POLLIN))
                        continue;
                    return error.empty()
                               ? (fail(Web_reply::Status::bad_reply, "la risposta si è interrotta"), -1)
                               : -1;
                }
            }
            out.append(buffer, static_cast<std::size_t>(n));
            return n;
        }
    }

private:
    bool fail(Web_reply::Status s, std::string text) {
        failure = s;
        error = std::move(text);
        return false;
    }
    int socket_error() const {
        int e = 0;
        socklen_t len = sizeof e;
        ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &e, &len);
        return e;
    }
    // Waits in slices of 100 ms for the socket, the deadline or the cancel flag.
    bool wait(short events) {
        for (;;) {
            if (cancel_ != nullptr && cancel_->load())
                return fail(Web_reply::Status::cancelled, "caricamento interrotto");
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
            if (left <= 0)
                return fail(Web_reply::Status::timed_out, "il server non ha risposto in tempo");
            pollfd p{fd_, events, 0};
            const int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 100)));
            if (r > 0)
                return true;
            if (r < 0 && errno != EINTR)
                return false;
        }
    }

    Clock::time_point deadline_;
    const std::atomic<bool>* cancel_;
    int fd_ = -1;
    const Tls_library* tls_ = nullptr;
    SSL* ssl_ = nullptr;
};

// Decodes a chunked body; false when it is malformed or larger than `cap`.
bool dechunk(const std::string& in, std::string& out, std::size_t cap, bool& too_large) {
    std::size_t at = 0;
    for (;;) {
        const std::size_t eol = in.find("\r\n", at);
        if (eol == std::string::npos)
            return false;
        const std::string size_text = in.substr(at, eol - at);
        char* end = nullptr;
        const unsigned long long size = std::strtoull(size_text.c_str(), &end, 16);
        if (end == size_text.c_str())
            return false;
        at = eol + 2;
        if (size == 0)
            return true;
        if (size > cap || out.size() + size > cap) {
            too_large = true;
            return false;
        }
        if (in.size() < at + size)
            return false;
        out.append(in, at, size);
        at += size + 2;
    }
}

std::string resolve_location(const Web_address& from, const std::string& location) {
    const std::size_t colon = location.find(':');
    const std::size_t slash = location.find('/');
    if (colon != std::string::npos && (slash == std::string::npos || colon < slash))
        return location; // has its own scheme
    std::string origin = std::string(from.https ? "https://" : "http://") +
                         (from.host.find(':') != std::string::npos ? "[" + from.host + "]" : from.host) +
                         ":" + std::to_string(from.port);
    if (location.rfind("//", 0) == 0)
        return std::string(from.https ? "https:" : "http:") + location;
    if (!location.empty() && location[0] == '/')
        return origin + location;
    std::string dir = from.target.substr(0, from.target.find('?'));
    dir = dir.substr(0, dir.rfind('/') + 1);
    return origin + dir + location;
}

struct Sigpipe_block {
    sigset_t old{};
    Sigpipe_block() {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &set, &old);
    }
    ~Sigpipe_block() {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGPIPE);
        timespec zero{0, 0};
        while (sigtimedwait(&set, nullptr, &zero) > 0) {
        }
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
    }
};

} // namespace

bool parse_web_address(const std::string& address, Web_address& out) {
    out = Web_address{};
    const std::size_t sep = address.find("://");
    if (sep == std::string::npos)
        return false;
    const std::string scheme = lower(address.substr(0, sep));
    if (scheme == "https")
        out.https = true;
    else if (scheme != "http")
        return false;
    if (std::any_of(address.begin(), address.end(),
                    [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F || c == '\\'; }))
        return false;
    std::string rest = address.substr(sep + 3);
    rest = rest.substr(0, rest.find('#'));
    const std::size_t path = rest.find_first_of("/?");
    std::string authority = rest.substr(0, path);
    out.target = path == std::string::npos ? "/" : rest.substr(path);
    if (out.target[0] == '?')
        out.target = "/" + out.target;
    if (const std::size_t at = authority.rfind('@'); at != std::string::npos)
        authority = authority.substr(at + 1); // credentials in an address are never sent
    std::string port;
    if (!authority.empty() && authority[0] == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string::npos)
            return false;
        out.host = authority.substr(1, close - 1);
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':')
                return false;
            port = authority.substr(close + 2);
        }
    } else {
        const std::size_t colon = authority.find(':');
        out.host = lower(authority.substr(0, colon));
        if (colon != std::string::npos)
            port = authority.substr(colon + 1);
        if (out.host.find(':') != std::string::npos)
            return false;
    }
    if (!valid_host(out.host))
        return false;
    out.port = out.https ? 443 : 80;
    if (!port.empty()) {
        if (port.size() > 5 ||
            !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        out.port = std::stoi(port);
        if (out.port < 1 || out.port > 65535)
            return false;
    }
    return true;
}

Web_reply fetch_web_page(const std::string& address, const Web_limits& limits,
                         const std::atomic<bool>* cancel) {
    const Sigpipe_block no_sigpipe;
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(std::max(limits.timeout_ms, 1));
    Web_reply reply;
    reply.address = address;
    for (int hop = 0;; ++hop) {
        Web_address a;
        if (!parse_web_address(reply.address, a)) {
            const std::size_t colon = reply.address.find(':');
            const std::string scheme = lower(reply.address.substr(0, colon == std::string::npos ? 0 : colon));
            if (scheme != "http" && scheme != "https") {
                reply.status = Web_reply::Status::refused_scheme;
                reply.error = "indirizzo rifiutato: si aprono solo indirizzi file:, http: e https:";
            } else {
                reply.status = Web_reply::Status::bad_address;
                reply.error = "l'indirizzo non è valido";
            }
            return reply;
        }
        Connection c(deadline, cancel);
        const std::string host_header =
            (a.host.find(':') != std::string::npos ? "[" + a.host + "]" : a.host) +
            ((a.port == (a.https ? 443 : 80)) ? std::string() : ":" + std::to_string(a.port));
        const std::string request = "GET " + a.target + " HTTP/1.1\r\nHost: " + host_header +
                                    "\r\nAccept: text/html, text/plain;q=0.9, */*;q=0.1\r\n"
                                    "Accept-Encoding: identity\r\nConnection: close\r\n"
                                    "User-Agent: vqQARTA1\r\n\r\n";
        if (!c.open(a) || !c.send_all(request)) {
            reply.status = c.failure;
            reply.error = c.error;
            return reply;
        }
        constexpr std::size_t max_header = 64 * 1024;
        std::string raw;
        std::size_t header_end = std::string::npos;
        long long content_length = -1;
        bool chunked = false;
        bool complete = false;
        std::string location;
        for (;;) {
            const long n = c.receive(raw);
            if (n < 0) {
                reply.status = c.failure;
                reply.error = c.error;
                return reply;
            }
            if (header_end == std::string::npos) {
                header_end = raw.find("\r\n\r\n");
                if (header_end == std::string::npos) {
                    if (n == 0 || raw.size() > max_header) {
                        reply.status = Web_reply::Status::bad_reply;
                        reply.error = "il server ha dato una risposta non valida";
                        return reply;
                    }
                    continue;
                }
                // The status line and the headers.
                std::size_t at = raw.find("\r\n");
                const std::string status_line = raw.substr(0, at);
                if (status_line.rfind("HTTP/", 0) != 0 || status_line.size() < 12) {
                    reply.status = Web_reply::Status::bad_reply;
                    reply.error = "il server ha dato una risposta non valida";
                    return reply;
                }
                reply.http_status = std::atoi(status_line.c_str() + status_line.find(' ') + 1);
                reply.content_type.clear();
                reply.charset.clear();
                while (at < header_end) {
                    const std::size_t next = raw.find("\r\n", at + 2);
                    const std::string line = raw.substr(at + 2, next - at - 2);
                    at = next;
                    const std::size_t colon = line.find(':');
                    if (colon == std::string::npos)
                        continue;
                    const std::string name = lower(trim(line.substr(0, colon)));
                    const std::string value = trim(line.substr(colon + 1));
                    if (name == "content-length") {
                        char* end = nullptr;
                        content_length = std::strtoll(value.c_str(), &end, 10);
                        if (end == value.c_str() || content_length < 0)
                            content_length = -1;
                    } else if (name == "transfer-encoding") {
                        chunked = lower(value).find("chunked") != std::string::npos;
                    } else if (name == "location") {
                        location = value;
                    } else if (name == "content-type") {
                        const std::string v = lower(value);
                        reply.content_type = trim(v.substr(0, v.find(';')));
                        if (const std::size_t cs = v.find("charset="); cs != std::string::npos)
                            reply.charset = trim(v.substr(cs + 8, v.find(';', cs) - cs - 8));
                        reply.charset.erase(std::remove(reply.charset.begin(), reply.charset.end(), '"'),
                                            reply.charset.end());
                    }
                }
                header_end += 4;
                if (!chunked && content_length > static_cast<long long>(limits.max_bytes)) {
                    reply.status = Web_reply::Status::too_large;
                    reply.error = "la pagina è troppo grande";
                    return reply;
                }
            }
            const std::size_t have = raw.size() - header_end;
            if (!chunked && content_length >= 0 && have >= static_cast<std::size_t>(content_length)) {
                complete = true;
                break;
            }
            // Chunks carry a few bytes of their own beside the page's.
            if (have > limits.max_bytes + (chunked ? limits.max_bytes / 8 + 1024 : 0)) {
                reply.status = Web_reply::Status::too_large;
                reply.error = "la pagina è troppo grande";
                return reply;
            }
            if (n == 0) {
                complete = content_length < 0;
                break;
            }
        }
        const bool redirect = reply.http_status == 301 || reply.http_status == 302 ||
                              reply.http_status == 303 || reply.http_status == 307 ||
                              reply.http_status == 308;
        if (redirect && !location.empty()) {
            if (hop >= limits.max_redirects) {
                reply.status = Web_reply::Status::bad_reply;
                reply.error = "troppi rinvii da un indirizzo all'altro";
                return reply;
            }
            reply.address = resolve_location(a, location);
            continue;
        }
        reply.body.clear();
        if (chunked) {
            bool too_large = false;
            if (!dechunk(raw.substr(header_end), reply.body, limits.max_bytes, too_large)) {
                reply.status = too_large ? Web_reply::Status::too_large : Web_reply::Status::bad_reply;
                reply.error = too_large ? "la pagina è troppo grande" : "la risposta si è interrotta";
                return reply;
            }
        } else if (!complete) {
            reply.status = Web_reply::Status::bad_reply;
            reply.error = "la risposta si è interrotta";
            return reply;
        } else {
            reply.body = raw.substr(header_end, content_length >= 0 ? static_cast<std::size_t>(content_length)
                                                                    : std::string::npos);
        }
        if (reply.http_status < 200 || reply.http_status >= 300) {
            reply.status = Web_reply::Status::http_error;
            reply.error = "il server ha risposto con l'errore " + std::to_string(reply.http_status);
            return reply;
        }
        reply.status = Web_reply::Status::ok;
        return reply;
    }
}

} // namespace win32
