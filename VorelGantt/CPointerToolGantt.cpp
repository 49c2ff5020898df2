#include "VorelGantt/CPointerToolGantt.h"

#include "figura/CDrawArea.h"
#include "figura/CShape.h"

CPointerToolGantt::~CPointerToolGantt() = default;

int CPointerToolGantt::OnLButtonDown(int x, int y, int convert) {
    CTool::OnLButtonDown(x, y, convert);
    const POINT p = Convert(x, y, convert);
    const bool key = TestKeyState(tool_key::ctrl) < 0;
    // With Alt the press selects but never starts a drag.
    const bool alt = TestKeyState(tool_key::alt) < 0;
    const int mode = key ? 0 : 1;
    if (CDrawArea* area = GetContext().area)
        area->UpdateArea(1, 4, nullptr);
    if (!alt && press_selection(p, false))
        return 1;
    if (select_at(p, mode)) {
        if (!alt)
            press_selection(p, true);
        return 1;
    }
    hit_nothing(p, key, mode);
    return 1;
}

int CPointerToolGantt::BuildContextMenu(int, int, CMenu*, long) {
    return 0;
}

namespace {

RECT rect_of(const void* element) {
    const CShape* shape = *static_cast<const CShape* const*>(element);
    return shape ? shape->GetRect() : RECT{0, 0, 0, 0};
}

} // namespace

int compare_shapes_by_top(const void* first, const void* second) {
    return rect_of(first).top >= rect_of(second).top ? 1 : -1;
}

int compare_shapes_by_left(const void* first, const void* second) {
    return rect_of(first).left >= rect_of(second).left ? 1 : -1;
}
