// Messages between running instances of the program: a per-user folder of Unix sockets, one per
// instance. A request names a window by class and title, or carries a copy-data message (a data word and
// a bounded byte payload) for a window found before; nothing else crosses, least of all a handle or a
// pointer that the receiver would trust.
#pragma once

#include "win32/win32_types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace win32::detail {

constexpr std::uint32_t kIpcMagic = 0x31495156;  // "VQI1"
constexpr std::size_t kIpcMaxPayload = 4u << 20; // bytes of one copy-data message
constexpr std::size_t kIpcMaxName = 256;         // bytes of a class name or title
constexpr std::size_t kIpcHeaderSize = 12;       // magic, kind, body size
constexpr std::size_t kIpcMaxBody = kIpcMaxPayload + 16;

// find_exact_class: a find whose class name must match in letter case too.
enum class IpcKind : std::uint32_t { find = 1, copy_data = 2, find_exact_class = 3 };
enum class IpcStatus : std::uint32_t { ok = 0, not_found = 1, refused = 2 };

struct IpcReply {
    IpcStatus status = IpcStatus::refused;
    std::int64_t value = 0; // find: the window's token; copy data: the message result
};

// What an instance offers its peers.
class InstanceEndpoint {
public:
    virtual ~InstanceEndpoint() = default;
    // The token (never 0) of a published window of class `cls` (any when null) and title `title` (any
    // when null), or 0 when there is none. Class names compare as window class names do, regardless of
    // letter case, unless `exact_class` asks for the very same letters.
    virtual std::uint32_t find(const std::string* cls, const std::string* title, bool exact_class) = 0;
    // Hands a copy-data message to the window behind `token`; false when that window is gone.
    virtual bool deliver(std::uint32_t token, std::uint64_t data_word, const std::vector<std::uint8_t>& bytes,
                         LRESULT& result) = 0;
};

std::vector<std::uint8_t> encode_find(const char* cls, const char* title, bool exact_class = false);
// Empty when the payload is larger than kIpcMaxPayload.
std::vector<std::uint8_t> encode_copy_data(std::uint32_t token, std::uint64_t data_word, const void* bytes,
                                           std::size_t count);
std::vector<std::uint8_t> encode_reply(const IpcReply& reply);
bool decode_reply(const std::vector<std::uint8_t>& bytes, IpcReply& reply);

// Answers one request of a peer running as `peer_uid`. Requests from another user, and requests whose
// sizes or fields do not add up, are refused without reaching the endpoint.
IpcReply handle_request(uid_t peer_uid, const std::vector<std::uint8_t>& request, InstanceEndpoint& endpoint);

// The folder of the instance sockets: $XDG_RUNTIME_DIR/vq-instances, or /tmp/vq-instances-<uid>. It is
// made with mode 0700; an existing one must be a real folder of ours, and is narrowed to 0700.
bool instance_folder(std::string& path, std::string& error);

// Serves requests on this instance's socket from a thread of its own until stopped or destroyed.
class InstanceListener {
public:
    InstanceListener();
    ~InstanceListener();
    InstanceListener(const InstanceListener&) = delete;
    InstanceListener& operator=(const InstanceListener&) = delete;

    bool start(std::shared_ptr<InstanceEndpoint> endpoint, std::string& error);
    void stop();
    std::string socket_path() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// A window of another instance, as found there.
struct PeerWindow {
    std::string socket;
    std::uint32_t token = 0;
};

// Windows of the other instances of this user matching class and title (null: any), at most one per
// instance, in the order of the instances' sockets. Each peer gets at most `timeout_ms` to answer.
// With `exact_class` the class name matches only in the same letter case.
std::vector<PeerWindow> find_peer_windows(const char* cls, const char* title, DWORD timeout_ms,
                                          bool exact_class = false);

// Sends a copy-data message and waits up to `timeout_ms` for the peer's result. False when the payload is
// too large, the peer is gone or refuses, or the time ran out (last error ERROR_TIMEOUT).
bool send_peer_copy_data(const PeerWindow& peer, std::uint64_t data_word, const void* bytes,
                         std::size_t count, DWORD timeout_ms, LRESULT& result);

// Sends raw request bytes and reads the reply (for checking how a peer treats malformed input).
bool exchange_raw(const std::string& socket, const std::vector<std::uint8_t>& request, DWORD timeout_ms,
                  IpcReply& reply);

} // namespace win32::detail
