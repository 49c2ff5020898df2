#include "vqgrid/cursor_focus.h"

#include "win32/win32_user.h"

#include <map>

namespace {

std::map<const CDocument*, Cursor_focus_info>& infos() {
    static auto* map = new std::map<const CDocument*, Cursor_focus_info>;
    return *map;
}

} // namespace

const Cursor_focus_info* Doc2CursorInfo(const CDocument* document, bool live_window) {
    if (document == nullptr)
        return nullptr;
    const auto it = infos().find(document);
    if (it == infos().end())
        return nullptr;
    if (live_window && (it->second.window == nullptr || !::IsWindow(it->second.window)))
        return nullptr;
    return &it->second;
}

h_target* GetCursorFocus(const CDocument* document) {
    const Cursor_focus_info* info = Doc2CursorInfo(document, false);
    return info != nullptr ? info->object.get() : nullptr;
}

void set_cursor_focus_info(const CDocument* document, HWND window, h_target* object) {
    if (document == nullptr)
        return;
    Cursor_focus_info& info = infos()[document];
    info.window = window;
    info.object = object;
}

void forget_cursor_focus_info(const CDocument* document) {
    infos().erase(document);
}

void forget_cursor_focus_window(HWND window) {
    for (auto it = infos().begin(); it != infos().end();)
        it = it->second.window == window ? infos().erase(it) : std::next(it);
}
