// FindWindow across instances and delivery of WM_COPYDATA from other instances to published windows.
#include "win32/system_ipc.h"
#include "win32/win32_system.h"
#include "win32/win32_user.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <strings.h>

using namespace win32::detail;

namespace {

constexpr UINT kDefaultPeerTimeout = 20000;
constexpr DWORD kFindTimeout = 2000;
constexpr UINT kDeliveryTimeout = 60000;

thread_local UINT t_send_timeout = kDefaultPeerTimeout;

// The published windows of this instance, reached by peers through tokens.
class WindowEndpoint : public InstanceEndpoint {
public:
    std::uint32_t add(HWND hwnd) {
        std::lock_guard lock(mutex_);
        for (const auto& [token, h] : windows_)
            if (h == hwnd)
                return token;
        std::uint32_t token = next_++;
        windows_[token] = hwnd;
        return token;
    }

    void remove(HWND hwnd) {
        std::lock_guard lock(mutex_);
        for (auto it = windows_.begin(); it != windows_.end(); ++it) {
            if (it->second == hwnd) {
                windows_.erase(it);
                return;
            }
        }
    }

    std::uint32_t find(const std::string* cls, const std::string* title, bool exact_class) override {
        std::lock_guard lock(mutex_);
        for (auto it = windows_.begin(); it != windows_.end();) {
            HWND h = it->second;
            if (!IsWindow(h)) {
                it = windows_.erase(it);
                continue;
            }
            char buf[kIpcMaxName + 2];
            bool match = true;
            if (cls) {
                int n = GetClassNameA(h, buf, sizeof buf);
                match = n > 0 &&
                        (exact_class ? std::strcmp(buf, cls->c_str()) : ::strcasecmp(buf, cls->c_str())) == 0;
            }
            if (match && title) {
                GetWindowTextA(h, buf, sizeof buf);
                match = *title == buf;
            }
            if (match)
                return it->first;
            ++it;
        }
        return 0;
    }

    bool deliver(std::uint32_t token, std::uint64_t data_word, const std::vector<std::uint8_t>& bytes,
                 LRESULT& result) override {
        HWND h = nullptr;
        {
            std::lock_guard lock(mutex_);
            auto it = windows_.find(token);
            if (it == windows_.end())
                return false;
            h = it->second;
        }
        if (!IsWindow(h))
            return false;
        // The receiver gets its own copy: a pointer into our buffer, valid while it handles the message.
        COPYDATASTRUCT cds{static_cast<ULONG_PTR>(data_word), static_cast<DWORD>(bytes.size()),
                           bytes.empty() ? nullptr : const_cast<std::uint8_t*>(bytes.data())};
        DWORD_PTR answer = 0;
        if (!SendMessageTimeoutA(h, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL,
                                 kDeliveryTimeout, &answer))
            return false;
        result = static_cast<LRESULT>(answer);
        return true;
    }

private:
    std::mutex mutex_;
    std::map<std::uint32_t, HWND> windows_;
    std::uint32_t next_ = 1;
};

struct Instances {
    std::mutex mutex;
    std::shared_ptr<WindowEndpoint> endpoint = std::make_shared<WindowEndpoint>();
    std::unique_ptr<InstanceListener> listener;
    // Stand-in windows already made for windows of other instances.
    std::map<std::pair<std::string, std::uint32_t>, HWND> stand_ins;
};

Instances& instances() {
    static Instances s;
    return s;
}

LRESULT forward(const PeerWindow& peer, UINT msg, LPARAM lParam) {
    UINT timeout = t_send_timeout;
    t_send_timeout = kDefaultPeerTimeout;
    if (msg != WM_COPYDATA || !lParam)
        return 0;
    const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (cds->cbData && !cds->lpData)
        return 0;
    LRESULT result = 0;
    if (!send_peer_copy_data(peer, cds->dwData, cds->lpData, cds->cbData, timeout, result))
        return 0;
    return result;
}

HWND stand_in_for(const PeerWindow& peer) {
    Instances& in = instances();
    std::lock_guard lock(in.mutex);
    auto key = std::make_pair(peer.socket, peer.token);
    auto it = in.stand_ins.find(key);
    if (it != in.stand_ins.end() && IsWindow(it->second))
        return it->second;
    HWND h =
        create_foreign_window([peer](UINT msg, WPARAM, LPARAM lParam) { return forward(peer, msg, lParam); });
    if (h)
        in.stand_ins[key] = h;
    return h;
}

} // namespace

namespace win32 {

bool publish_window(HWND hwnd) {
    if (!IsWindow(hwnd))
        return false;
    Instances& in = instances();
    std::lock_guard lock(in.mutex);
    in.endpoint->add(hwnd);
    if (in.listener)
        return true;
    auto listener = std::make_unique<InstanceListener>();
    std::string error;
    if (!listener->start(in.endpoint, error)) {
        std::fprintf(stderr, "other instances cannot reach this one: %s\n", error.c_str());
        in.endpoint->remove(hwnd);
        return false;
    }
    in.listener = std::move(listener);
    return true;
}

void unpublish_window(HWND hwnd) {
    instances().endpoint->remove(hwnd);
}

} // namespace win32

namespace win32::detail {

std::vector<HWND> find_peer_hwnds(const char* cls, const char* title) {
    std::vector<HWND> out;
    for (const PeerWindow& p : find_peer_windows(cls, title, kFindTimeout)) {
        if (HWND h = stand_in_for(p))
            out.push_back(h);
    }
    return out;
}

void set_foreign_send_timeout(UINT milliseconds) {
    t_send_timeout = milliseconds;
}

} // namespace win32::detail

HWND FindWindowA(LPCSTR lpClassName, LPCSTR lpWindowName) {
    if (HWND local = find_local_window(lpClassName, lpWindowName))
        return local;
    for (const PeerWindow& p : find_peer_windows(lpClassName, lpWindowName, kFindTimeout)) {
        if (HWND h = stand_in_for(p))
            return h;
    }
    return nullptr;
}
