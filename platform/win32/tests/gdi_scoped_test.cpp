// Scoped drawing objects: owners delete, selections and saved states restore, also on an early return.
#include "gdi_fixture.h"
#include "win32/gdi_scoped.h"

using gdi_test::Canvas;

TEST(GdiScoped, OwnersDeleteWhatTheyHoldOnceAndMovesHandOver) {
    HPEN kept = nullptr;
    HPEN moved = nullptr;
    {
        win32::Pen pen{CreatePen(PS_SOLID, 1, RGB(9, 9, 9))};
        moved = pen.get();
        ASSERT_EQ(GetObjectType(moved), static_cast<DWORD>(OBJ_PEN));
        win32::Pen other = std::move(pen);
        // NOLINTNEXTLINE(bugprone-use-after-move): what a moved-from owner holds is what is checked
        EXPECT_FALSE(pen) << "a moved-from owner holds nothing";
        EXPECT_EQ(other.get(), moved);

        win32::Pen released{CreatePen(PS_SOLID, 1, RGB(1, 1, 1))};
        kept = released.release();
    }
    EXPECT_EQ(GetObjectType(moved), 0u) << "deleted once, at the end of the scope";
    EXPECT_EQ(GetObjectType(kept), static_cast<DWORD>(OBJ_PEN)) << "a released handle is the caller's";
    EXPECT_TRUE(DeleteObject(kept));

    win32::Brush brush{CreateSolidBrush(RGB(1, 2, 3))};
    HBRUSH first = brush.get();
    brush.reset(CreateSolidBrush(RGB(4, 5, 6)));
    EXPECT_EQ(GetObjectType(first), 0u) << "reset deletes the brush it replaces";
    EXPECT_EQ(GetObjectType(brush.get()), static_cast<DWORD>(OBJ_BRUSH));
}

TEST(GdiScoped, SelectionPutsBackTheFirstObjectItReplaced) {
    Canvas c(8, 8);
    const HGDIOBJ stock = GetCurrentObject(c.dc, OBJ_PEN);
    win32::Pen red{CreatePen(PS_SOLID, 1, RGB(255, 0, 0))};
    win32::Pen blue{CreatePen(PS_SOLID, 1, RGB(0, 0, 255))};
    {
        win32::Selection selected(c.dc, red.get());
        EXPECT_EQ(GetCurrentObject(c.dc, OBJ_PEN), red.get());
        selected.select(blue.get());
        EXPECT_EQ(GetCurrentObject(c.dc, OBJ_PEN), blue.get());
    }
    EXPECT_EQ(GetCurrentObject(c.dc, OBJ_PEN), stock);
}

TEST(GdiScoped, SavedStateAndMemoryDcEndWithTheirScope) {
    Canvas c(8, 8);
    SetTextColor(c.dc, RGB(1, 1, 1));
    HDC memory = nullptr;
    {
        win32::Saved_dc saved(c.dc);
        SetTextColor(c.dc, RGB(2, 2, 2));
        SetMapMode(c.dc, MM_HIMETRIC);
        win32::Memory_dc scratch(c.dc);
        ASSERT_TRUE(scratch);
        memory = scratch.get();
        EXPECT_EQ(GetObjectType(memory), static_cast<DWORD>(OBJ_MEMDC));
    }
    EXPECT_EQ(GetTextColor(c.dc), RGB(1, 1, 1));
    EXPECT_EQ(GetMapMode(c.dc), MM_TEXT);
    EXPECT_EQ(GetObjectType(memory), 0u) << "the memory DC was deleted";
}
