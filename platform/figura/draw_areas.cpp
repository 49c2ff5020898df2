#include "figura/draw_areas.h"

#include "figura/CDrawArea.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <vector>

namespace figura::detail {
namespace {

struct Area_list {
    std::vector<CDrawArea*> areas;
    Draw_area_idle_hook hook = nullptr;
};

Area_list& area_list() {
    static Area_list list;
    return list;
}

} // namespace
} // namespace figura::detail

void RegisterDrawArea(CDrawArea* pArea) {
    auto& areas = figura::detail::area_list().areas;
    if (pArea && std::find(areas.begin(), areas.end(), pArea) == areas.end())
        areas.push_back(pArea);
}

void UnregisterDrawArea(CDrawArea* pArea) {
    auto& areas = figura::detail::area_list().areas;
    areas.erase(std::remove(areas.begin(), areas.end(), pArea), areas.end());
}

void FlushHeldDrawAreaUpdates() {
    const std::vector<CDrawArea*> areas = figura::detail::area_list().areas;
    for (CDrawArea* area : areas) {
        const auto& live = figura::detail::area_list().areas;
        if (std::find(live.begin(), live.end(), area) != live.end())
            area->UpdatesReleased();
    }
}

int GetDrawAreaCount() {
    return static_cast<int>(figura::detail::area_list().areas.size());
}

CDrawArea* GetFocusedArea() {
    const auto& areas = figura::detail::area_list().areas;
    if (HWND focus = ::GetFocus()) {
        for (CDrawArea* area : areas) {
            const HWND window = area->GetWindowHandle();
            if (window != nullptr && (window == focus || ::IsChild(window, focus)))
                return area;
        }
    }
    for (auto it = areas.rbegin(); it != areas.rend(); ++it)
        if ((*it)->IsFocused())
            return *it;
    return nullptr;
}

void SetDrawAreaIdleHook(Draw_area_idle_hook pHook) {
    figura::detail::area_list().hook = pHook;
}

int DispatchOnIdle2DrawAreas() {
    auto& list = figura::detail::area_list();
    // A snapshot, checked against the live list before each turn.
    const std::vector<CDrawArea*> snapshot = list.areas;
    int turns = 0;
    for (CDrawArea* area : snapshot) {
        if (std::find(list.areas.begin(), list.areas.end(), area) == list.areas.end())
            continue;
        if (list.hook)
            list.hook(area);
        ++turns;
    }
    return turns;
}
