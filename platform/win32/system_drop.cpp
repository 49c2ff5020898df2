// Files dropped on the program's windows from other programs. The display reports a drop on a top-level
// window; the window under the point, or the nearest window above it that accepts files, gets
// WM_DROPFILES with a drop record that only this module hands out and checks.
#include "win32/win32_user.h"
#include "win32/window_detail.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

struct Drop_record {
    std::vector<std::string> files;
    POINT point{}; // client coordinates of the receiving window
    BOOL outside_client = FALSE;
};

// Live drops by their handle: a handle that is not here (finished, or never made) is refused.
std::mutex g_drops_lock;
std::unordered_map<HDROP, std::unique_ptr<Drop_record>>& drops() {
    static std::unordered_map<HDROP, std::unique_ptr<Drop_record>> map;
    return map;
}

} // namespace

void DragAcceptFiles(HWND hwnd, BOOL accept) {
    if (!IsWindow(hwnd))
        return;
    const LONG ex = GetWindowLongA(hwnd, GWL_EXSTYLE);
    SetWindowLongA(hwnd, GWL_EXSTYLE, accept ? (ex | WS_EX_ACCEPTFILES) : (ex & ~LONG{WS_EX_ACCEPTFILES}));
}

UINT DragQueryFileA(HDROP drop, UINT index, LPSTR buffer, UINT size) {
    const std::lock_guard<std::mutex> lock(g_drops_lock);
    const auto it = drops().find(drop);
    if (it == drops().end())
        return 0;
    const std::vector<std::string>& files = it->second->files;
    if (index == 0xFFFFFFFFu)
        return static_cast<UINT>(files.size());
    if (index >= files.size())
        return 0;
    const std::string& path = files[index];
    if (buffer == nullptr)
        return static_cast<UINT>(path.size());
    if (size == 0)
        return 0;
    const std::size_t n = std::min<std::size_t>(path.size(), size - 1);
    std::memcpy(buffer, path.data(), n);
    buffer[n] = '\0';
    return static_cast<UINT>(n);
}

BOOL DragQueryPoint(HDROP drop, LPPOINT point) {
    const std::lock_guard<std::mutex> lock(g_drops_lock);
    const auto it = drops().find(drop);
    if (it == drops().end() || point == nullptr)
        return FALSE;
    *point = it->second->point;
    return it->second->outside_client;
}

void DragFinish(HDROP drop) {
    const std::lock_guard<std::mutex> lock(g_drops_lock);
    drops().erase(drop);
}

namespace win32::detail {

bool deliver_dropped_files(POINT screen, const std::vector<std::string>& files) {
    if (files.empty())
        return false;
    HWND target = WindowFromPoint(screen);
    while (target != nullptr && (GetWindowLongA(target, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) == 0)
        target = (GetWindowLongA(target, GWL_STYLE) & WS_CHILD) != 0 ? GetParent(target) : nullptr;
    if (target == nullptr || !IsWindowEnabled(target))
        return false;
    auto record = std::make_unique<Drop_record>();
    record->files = files;
    POINT client = screen;
    ScreenToClient(target, &client);
    RECT r{};
    GetClientRect(target, &r);
    record->point = client;
    record->outside_client =
        (client.x < r.left || client.y < r.top || client.x >= r.right || client.y >= r.bottom) ? TRUE : FALSE;
    HDROP handle = reinterpret_cast<HDROP>(record.get());
    {
        const std::lock_guard<std::mutex> lock(g_drops_lock);
        drops().emplace(handle, std::move(record));
    }
    if (!PostMessageA(target, WM_DROPFILES, reinterpret_cast<WPARAM>(handle), 0)) {
        DragFinish(handle);
        return false;
    }
    return true;
}

} // namespace win32::detail
