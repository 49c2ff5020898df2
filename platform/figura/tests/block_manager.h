// A drawing's manager for tests: it draws one 10 x 10 blue block at the drawing's logical (0, 0) and
// keeps the margins it is given around the drawing.
#pragma once

#include "figura/CGraphicsManager.h"
#include "figura/CShape.h"

#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"

namespace figura_test {

class Block_manager : public CShapeManager {
public:
    Block_manager(CGraphicsManager* graphics, RECT margins) : CShapeManager(graphics), margins_(margins) {}
    RECT GetAreaMargins() const override { return margins_; }
    void OnAreaDrawing(HDC dc, const CGraphItemArea& area, const RECT& clip) override {
        const POINT a = area.AreaLP2Medium(POINT{0, 0});
        const POINT b = area.AreaLP2Medium(POINT{10, 10});
        RECT block{a.x, a.y, b.x, b.y};
        ::IntersectRect(&block, &block, &clip);
        win32::fill_solid(dc, block, RGB(0, 0, 200));
    }

private:
    RECT margins_;
};

} // namespace figura_test
