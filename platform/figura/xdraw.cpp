#include "figura/xdraw.h"

#include "win32/win32_gdi.h"

#include <algorithm>

namespace xdraw {

COLORREF get_darker_color(COLORREF colour, int amount) noexcept {
    const int a = std::clamp(amount, 0, 255);
    const auto lower = [a](int part) { return static_cast<BYTE>(std::max(0, part - a)); };
    return RGB(lower(GetRValue(colour)), lower(GetGValue(colour)), lower(GetBValue(colour)));
}

} // namespace xdraw
