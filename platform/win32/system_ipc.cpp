// Transport of messages between running instances over per-user Unix sockets.
#include "win32/system_ipc.h"
#include "win32/system_util.h"
#include "win32/win32_system.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace win32::detail {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRequestReadMs = 2000; // a peer must send its whole request within this
constexpr std::uint32_t kNoText = 0xFFFFFFFFu;

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put64(std::vector<std::uint8_t>& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Reads little-endian fields without ever passing the end.
class Reader {
public:
    Reader(const std::uint8_t* p, std::size_t n) : p_(p), n_(n) {}
    bool u32(std::uint32_t& v) {
        if (n_ - pos_ < 4)
            return false;
        v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t>(p_[pos_ + i]) << (8 * i);
        pos_ += 4;
        return true;
    }
    bool u64(std::uint64_t& v) {
        if (n_ - pos_ < 8)
            return false;
        v = 0;
        for (int i = 0; i < 8; ++i)
            v |= static_cast<std::uint64_t>(p_[pos_ + i]) << (8 * i);
        pos_ += 8;
        return true;
    }
    bool bytes(std::size_t count, const std::uint8_t*& at) {
        if (n_ - pos_ < count)
            return false;
        at = p_ + pos_;
        pos_ += count;
        return true;
    }
    bool done() const { return pos_ == n_; }

private:
    const std::uint8_t* p_;
    std::size_t n_;
    std::size_t pos_ = 0;
};

void put_text(std::vector<std::uint8_t>& out, const char* s) {
    if (!s) {
        put32(out, kNoText);
        return;
    }
    std::size_t n = std::strlen(s);
    put32(out, static_cast<std::uint32_t>(n));
    out.insert(out.end(), s, s + n);
}

// A text field: absent, or at most kIpcMaxName bytes without a zero byte.
bool read_text(Reader& r, std::string& out, bool& present) {
    std::uint32_t n = 0;
    if (!r.u32(n))
        return false;
    present = n != kNoText;
    if (!present)
        return true;
    const std::uint8_t* at = nullptr;
    if (n > kIpcMaxName || !r.bytes(n, at))
        return false;
    out.assign(reinterpret_cast<const char*>(at), n);
    return out.find('\0') == std::string::npos;
}

std::vector<std::uint8_t> frame(IpcKind kind, const std::vector<std::uint8_t>& body) {
    std::vector<std::uint8_t> out;
    out.reserve(kIpcHeaderSize + body.size());
    put32(out, kIpcMagic);
    put32(out, static_cast<std::uint32_t>(kind));
    put32(out, static_cast<std::uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

int remaining_ms(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

bool wait_fd(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        int rc = ::poll(&p, 1, remaining_ms(deadline));
        if (rc > 0)
            return true;
        if (rc == 0) {
            errno = ETIMEDOUT;
            return false;
        }
        if (errno != EINTR)
            return false;
    }
}

bool send_all(int fd, const std::uint8_t* p, std::size_t n, Clock::time_point deadline) {
    while (n > 0) {
        ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (w > 0) {
            p += w;
            n -= static_cast<std::size_t>(w);
        } else if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!wait_fd(fd, POLLOUT, deadline))
                return false;
        } else if (!(w < 0 && errno == EINTR)) {
            return false;
        }
    }
    return true;
}

bool recv_all(int fd, std::uint8_t* p, std::size_t n, Clock::time_point deadline) {
    while (n > 0) {
        ssize_t r = ::recv(fd, p, n, MSG_DONTWAIT);
        if (r > 0) {
            p += r;
            n -= static_cast<std::size_t>(r);
        } else if (r == 0) {
            errno = ECONNRESET;
            return false;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!wait_fd(fd, POLLIN, deadline))
                return false;
        } else if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

bool peer_uid(int fd, uid_t& uid) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)
        return false;
    uid = cred.uid;
    return true;
}

bool make_address(const std::string& path, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Connects to a peer's socket and checks that it runs as this user. -1 with errno on failure.
int connect_peer(const std::string& path) {
    sockaddr_un addr;
    if (!make_address(path, addr)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 && errno != EINPROGRESS &&
        errno != EAGAIN) {
        int err = errno;
        ::close(fd);
        errno = err;
        return -1;
    }
    uid_t uid = 0;
    if (!peer_uid(fd, uid) || uid != ::getuid()) {
        ::close(fd);
        errno = EPERM;
        return -1;
    }
    return fd;
}

// Removes a socket left by an instance that ended without cleaning up.
void remove_if_stale(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == ::getuid())
        ::unlink(path.c_str());
}

std::string own_socket_name() {
    return std::to_string(::getpid()) + ".sock";
}

} // namespace

std::vector<std::uint8_t> encode_find(const char* cls, const char* title, bool exact_class) {
    std::vector<std::uint8_t> body;
    put_text(body, cls);
    put_text(body, title);
    return frame(exact_class ? IpcKind::find_exact_class : IpcKind::find, body);
}

std::vector<std::uint8_t> encode_copy_data(std::uint32_t token, std::uint64_t data_word, const void* bytes,
                                           std::size_t count) {
    if (count > kIpcMaxPayload || (count && !bytes))
        return {};
    std::vector<std::uint8_t> body;
    body.reserve(16 + count);
    put32(body, token);
    put64(body, data_word);
    put32(body, static_cast<std::uint32_t>(count));
    const auto* b = static_cast<const std::uint8_t*>(bytes);
    body.insert(body.end(), b, b + count);
    return frame(IpcKind::copy_data, body);
}

std::vector<std::uint8_t> encode_reply(const IpcReply& reply) {
    std::vector<std::uint8_t> out;
    put32(out, kIpcMagic);
    put32(out, static_cast<std::uint32_t>(reply.status));
    put64(out, static_cast<std::uint64_t>(reply.value));
    return out;
}

bool decode_reply(const std::vector<std::uint8_t>& bytes, IpcReply& reply) {
    Reader r(bytes.data(), bytes.size());
    std::uint32_t magic = 0, status = 0;
    std::uint64_t value = 0;
    if (!r.u32(magic) || !r.u32(status) || !r.u64(value) || !r.done() || magic != kIpcMagic || status > 2)
        return false;
    reply.status = static_cast<IpcStatus>(status);
    reply.value = static_cast<std::int64_t>(value);
    return true;
}

IpcReply handle_request(uid_t peer, const std::vector<std::uint8_t>& request, InstanceEndpoint& endpoint) {
    IpcReply refused;
    if (peer != ::getuid())
        return refused;
    Reader r(request.data(), request.size());
    std::uint32_t magic = 0, kind = 0, size = 0;
    if (!r.u32(magic) || !r.u32(kind) || !r.u32(size) || magic != kIpcMagic || size > kIpcMaxBody ||
        size != request.size() - kIpcHeaderSize)
        return refused;
    if (kind == static_cast<std::uint32_t>(IpcKind::find) ||
        kind == static_cast<std::uint32_t>(IpcKind::find_exact_class)) {
        std::string cls, title;
        bool has_cls = false, has_title = false;
        if (!read_text(r, cls, has_cls) || !read_text(r, title, has_title) || !r.done())
            return refused;
        std::uint32_t token = endpoint.find(has_cls ? &cls : nullptr, has_title ? &title : nullptr,
                                            kind == static_cast<std::uint32_t>(IpcKind::find_exact_class));
        return token ? IpcReply{IpcStatus::ok, token} : IpcReply{IpcStatus::not_found, 0};
    }
    if (kind == static_cast<std::uint32_t>(IpcKind::copy_data)) {
        std::uint32_t token = 0, count = 0;
        std::uint64_t data_word = 0;
        const std::uint8_t* at = nullptr;
        if (!r.u32(token) || !r.u64(data_word) || !r.u32(count) || token == 0 || count > kIpcMaxPayload ||
            !r.bytes(count, at) || !r.done())
            return refused;
        std::vector<std::uint8_t> bytes(at, at + count);
        LRESULT result = 0;
        if (!endpoint.deliver(token, data_word, bytes, result))
            return {IpcStatus::not_found, 0};
        return {IpcStatus::ok, static_cast<std::int64_t>(result)};
    }
    return refused;
}

bool instance_folder(std::string& path, std::string& error) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    path = runtime && runtime[0] == '/' ? std::string(runtime) + "/vq-instances"
                                        : "/tmp/vq-instances-" + std::to_string(::getuid());
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
        error = path + ": not a folder of this user";
        return false;
    }
    if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0) {
        error = path + ": open to other users and cannot be narrowed";
        return false;
    }
    return true;
}

bool exchange_raw(const std::string& socket, const std::vector<std::uint8_t>& request, DWORD timeout_ms,
                  IpcReply& reply) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    int fd = connect_peer(socket);
    if (fd < 0) {
        if (errno == ECONNREFUSED)
            remove_if_stale(socket);
        return false;
    }
    std::vector<std::uint8_t> answer(16);
    bool ok = send_all(fd, request.data(), request.size(), deadline) &&
              recv_all(fd, answer.data(), answer.size(), deadline);
    int err = errno;
    ::close(fd);
    if (!ok) {
        SetLastError(err == ETIMEDOUT ? ERROR_TIMEOUT : error_from_errno(err));
        return false;
    }
    return decode_reply(answer, reply);
}

std::vector<PeerWindow> find_peer_windows(const char* cls, const char* title, DWORD timeout_ms,
                                          bool exact_class) {
    std::vector<PeerWindow> found;
    std::string folder, error;
    if (!instance_folder(folder, error))
        return found;
    std::vector<std::string> sockets;
    if (DIR* d = ::opendir(folder.c_str())) {
        const std::string own = own_socket_name();
        while (const dirent* e = ::readdir(d)) {
            std::string name = e->d_name;
            if (name.size() > 5 && name.compare(name.size() - 5, 5, ".sock") == 0 && name != own)
                sockets.push_back(folder + "/" + name);
        }
        ::closedir(d);
    }
    std::sort(sockets.begin(), sockets.end());
    const auto request = encode_find(cls, title, exact_class);
    for (const std::string& s : sockets) {
        IpcReply reply;
        if (exchange_raw(s, request, timeout_ms, reply) && reply.status == IpcStatus::ok && reply.value > 0 &&
            reply.value <= 0xFFFFFFFF)
            found.push_back({s, static_cast<std::uint32_t>(reply.value)});
    }
    return found;
}

bool send_peer_copy_data(const PeerWindow& peer, std::uint64_t data_word, const void* bytes,
                         std::size_t count, DWORD timeout_ms, LRESULT& result) {
    result = 0;
    auto request = encode_copy_data(peer.token, data_word, bytes, count);
    if (request.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    IpcReply reply;
    if (!exchange_raw(peer.socket, request, timeout_ms, reply) || reply.status != IpcStatus::ok)
        return false;
    result = static_cast<LRESULT>(reply.value);
    return true;
}

struct InstanceListener::State {
    std::shared_ptr<InstanceEndpoint> endpoint;
    std::string path;
    int listen_fd = -1;
    int wake_fd = -1;
    std::atomic<bool> stopping{false};
    std::thread thread;

    void serve_one(int fd) {
        uid_t uid = 0;
        auto deadline = Clock::now() + std::chrono::milliseconds(kRequestReadMs);
        if (!peer_uid(fd, uid))
            return;
        std::vector<std::uint8_t> request(kIpcHeaderSize);
        if (!recv_all(fd, request.data(), request.size(), deadline))
            return;
        IpcReply reply;
        Reader head(request.data(), request.size());
        std::uint32_t magic = 0, kind = 0, size = 0;
        head.u32(magic);
        head.u32(kind);
        head.u32(size);
        // The size is checked before anything is allocated for the body.
        if (uid == ::getuid() && magic == kIpcMagic && size <= kIpcMaxBody) {
            request.resize(kIpcHeaderSize + size);
            if (!recv_all(fd, request.data() + kIpcHeaderSize, size, deadline))
                return;
            reply = handle_request(uid, request, *endpoint);
        }
        auto out = encode_reply(reply);
        send_all(fd, out.data(), out.size(), Clock::now() + std::chrono::milliseconds(kRequestReadMs));
    }

    void run() {
        while (!stopping.load()) {
            pollfd fds[2] = {{listen_fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
            int rc = ::poll(fds, 2, -1);
            if (rc < 0 && errno != EINTR)
                break;
            if (stopping.load() || (fds[1].revents & POLLIN))
                break;
            if (!(fds[0].revents & POLLIN))
                continue;
            int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0)
                continue;
            serve_one(fd);
            ::close(fd);
        }
    }
};

InstanceListener::InstanceListener() : state_(std::make_unique<State>()) {}

InstanceListener::~InstanceListener() {
    stop();
}

bool InstanceListener::start(std::shared_ptr<InstanceEndpoint> endpoint, std::string& error) {
    if (state_->thread.joinable()) {
        error = "already listening";
        return false;
    }
    std::string folder;
    if (!instance_folder(folder, error))
        return false;
    std::string path = folder + "/" + own_socket_name();
    sockaddr_un addr;
    if (!make_address(path, addr)) {
        error = path + ": name too long for a socket";
        return false;
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    remove_if_stale(path); // a former process with our id
    mode_t old = ::umask(077);
    int rc = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::umask(old);
    if (rc != 0 || ::listen(fd, 16) != 0) {
        error = path + ": " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) {
        error = std::string("eventfd: ") + std::strerror(errno);
        ::close(fd);
        ::unlink(path.c_str());
        return false;
    }
    state_->endpoint = std::move(endpoint);
    state_->path = path;
    state_->listen_fd = fd;
    state_->wake_fd = wake;
    state_->stopping = false;
    State* s = state_.get();
    state_->thread = std::thread([s] { s->run(); });
    return true;
}

void InstanceListener::stop() {
    if (!state_ || !state_->thread.joinable())
        return;
    state_->stopping = true;
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t w = ::write(state_->wake_fd, &one, sizeof one);
    state_->thread.join();
    ::close(state_->listen_fd);
    ::close(state_->wake_fd);
    ::unlink(state_->path.c_str());
    state_->listen_fd = state_->wake_fd = -1;
    state_->endpoint.reset();
}

std::string InstanceListener::socket_path() const {
    return state_->path;
}

} // namespace win32::detail
