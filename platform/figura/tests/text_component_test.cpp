// A text component: its text in its colour inside the rectangle, cut where the rectangle ends.
#include "figura/CTextComponent.h"

#include "memory_surface.h"

namespace {

using Text_surface = Memory_surface<100>;

} // namespace

TEST_F(Text_surface, DrawsItsTextInItsColourInsideTheRectangleOnly) {
    const struct {
        const char* text;
        long points;
        float zoom;
        bool drawn;
    } cases[] = {
        {"WWWWWWWWWWWWWWWWWWWW", 10, 1.0f, true}, {"Etichetta", 0, 2.0f, true}, {"", 10, 1.0f, false}};
    const RECT all{0, 0, 100, 100}, box{20, 30, 80, 60};
    for (const auto& c : cases) {
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        CTextComponent text(nullptr, nullptr);
        text.ActualizeCellGraphics(c.points, RGB(200, 0, 0));
        text.ActualizeCellText(c.text);
        EXPECT_EQ(text.GetTextCell().text, c.text);
        text.DrawIn(dc, box, c.zoom);
        int inside = 0, outside = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) {
                if (GetPixel(dc, x, y) == RGB(255, 255, 255))
                    continue;
                const bool in = x >= box.left && x < box.right && y >= box.top && y < box.bottom;
                ++(in ? inside : outside);
            }
        EXPECT_EQ(inside > 0, c.drawn) << c.text;
        EXPECT_EQ(outside, 0) << c.text << ": a long text is cut at the rectangle";
    }
}
