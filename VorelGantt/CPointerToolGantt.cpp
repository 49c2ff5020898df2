#include "VorelGantt/CPointerToolGantt.h"

CPointerToolGantt::~CPointerToolGantt() = default;

int CPointerToolGantt::OnLButtonDown(int x, int y, int convert) {
    CTool::OnLButtonDown(x, y, convert);
    const POINT p = Convert(x, y, convert);
    const bool key = TestKeyState(tool_key::ctrl) < 0;
    // With Alt the press selects but never starts a drag.
    const bool alt = TestKeyState(tool_key::alt) < 0;
    const int mode = key ? 0 : 1;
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
