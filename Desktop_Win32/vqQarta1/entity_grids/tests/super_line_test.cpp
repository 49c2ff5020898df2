// Super-line samples in list cells: the parts a value chooses, by display type, and what is drawn.
#include "entity_fixture.h"

#include "entity_grids/CSuperLine.h"

#include "figura/CZadIvoruDoc.h"
#include "mfc/afx_gdi.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"

namespace {

using namespace entitytest;

TEST(SuperLine, TextOfThreePartIds) {
    struct Case {
        const char* text;
        bool ok;
        long start, line, end;
    } cases[] = {
        {"3, -2, 5", true, 3, -2, 5}, {"3;4;5", true, 3, 4, 5},  {"-1 , -1 , 0", true, -1, -1, 0},
        {"3, 2", false, 0, 0, 0},     {"3,, 5", false, 0, 0, 0}, {"3, 2, 5, 6", false, 0, 0, 0},
        {"a, 2, 3", false, 0, 0, 0},  {"", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        long ids[3] = {0, 0, 0};
        EXPECT_EQ(CSuperLine::ParseParts(c.text, ids), c.ok) << c.text;
        EXPECT_EQ(ids[0], c.start) << c.text;
        EXPECT_EQ(ids[1], c.line) << c.text;
        EXPECT_EQ(ids[2], c.end) << c.text;
    }
}

class Super_line_cell : public Planning_grid {};

TEST_F(Super_line_cell, DisplayTypesChooseTheGroupsAndTheMask) {
    make_grid();
    CZadIvoruDoc doc;
    // The part of id 7 is drawn at 1500 and 800 per mille, that of id 5 at the plain scales; ids 3 and
    // -2 name no part.
    doc.get_superline_manager()->SetSuperLineParts(
        {FigPartDef(7, 1500, 800, 2, "Rail"), FigPartDef(5, 1000, 1000, 1, "")});
    const FigPartDef* rail = doc.GetSuperLinePartById(7);
    const FigPartDef* part5 = doc.GetSuperLinePartById(5);
    control->GetFactory()->SetDocument(&doc);
    auto* list = dynamic_cast<CEntityListGridItem*>(cell(col_calendar, 0));
    ASSERT_NE(list, nullptr);
    struct Case {
        int displayType;
        variant value;
        long start, line, end;
        CSuperLine::Group startGroup, lineGroup;
        int mask;
        bool plain;
    } cases[] = {
        // clang-format off
        {9,  variant(7L),         7, 0,  0, {rail, 1500, 800, 7},      {nullptr, 1000, 1000, 0},  CSuperLine::part_start, false},
        {5,  variant(7L),         0, 7,  0, {nullptr, 1000, 10000, 0}, {rail, 1500, 800, 7},      CSuperLine::part_line,  false},
        {9,  variant(3L),         3, 0,  0, {nullptr, 1000, 1000, 3},  {nullptr, 1000, 1000, 0},  CSuperLine::part_start, false},
        {20, variant("3, -2, 5"), 3, -2, 5, {nullptr, 1000, 1000, 3},  {nullptr, 1000, 1000, -2}, CSuperLine::part_end,   false},
        // The parts a text names are drawn at 1000 and 1000 whatever their own scales.
        {20, variant("7, 5, 3"),  7, 5,  3, {rail, 1000, 1000, 7},     {part5, 1000, 1000, 5},    CSuperLine::part_start | CSuperLine::part_line, false},
        {20, variant(""),         0, 0,  0, {nullptr, 1000, 1000, 0},  {nullptr, 1000, 1000, 0},  CSuperLine::part_line,  true},
        // clang-format on
    };
    auto same = [](const CSuperLine::Group& a, const CSuperLine::Group& b) {
        return a.pattern == b.pattern && a.scale1 == b.scale1 && a.scale2 == b.scale2 && a.id == b.id;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.displayType);
        list->SetDisplayType(c.displayType);
        auto* line = dynamic_cast<CSuperLine*>(list->GetValueObject());
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->IsTextMode(), c.displayType == 20);
        line->SetDataValue(c.value);
        EXPECT_EQ(line->GetStart().id, c.start);
        EXPECT_EQ(line->GetLine().id, c.line);
        EXPECT_EQ(line->GetEnd().id, c.end);
        EXPECT_TRUE(same(line->GetStart(), c.startGroup));
        EXPECT_TRUE(same(line->GetLine(), c.lineGroup));
        bool plain = false;
        EXPECT_EQ(line->GetPartMask(plain), c.mask);
        EXPECT_EQ(plain, c.plain);
    }
    control->GetFactory()->SetDocument(nullptr);
}

TEST_F(Super_line_cell, WithoutADocumentNothingChangesAndAnEmptyTextDrawsAPlainLine) {
    make_grid();
    CSuperLine line(cell(col_calendar, 0), 0, 0, 0, 20, 16, 1);
    line.SetTextMode(true);
    line.SetDataValue(variant("3, 4, 5"));
    EXPECT_EQ(line.GetStart().id, 0) << "no document";

    CZadIvoruDoc doc;
    const win32::Memory_bitmap page{win32::Window_dc{grid->m_hWnd}.get(), 20, 16};
    CDC dc;
    dc.Attach(page.dc());
    auto drawn = [&](const char* text) {
        RECT all{0, 0, 20, 16};
        win32::fill_solid(dc.GetSafeHdc(), all, RGB(255, 255, 255));
        SetTextColor(dc.GetSafeHdc(), RGB(0, 0, 0));
        line.SetDataValue(variant(text), &doc);
        line.Draw(&dc, all);
        return GetPixel(dc.GetSafeHdc(), 10, 8) == RGB(0, 0, 0);
    };
    EXPECT_TRUE(drawn("")) << "an empty text shows a plain line";
    EXPECT_FALSE(drawn("3, 4, 5")) << "parts the document does not know draw nothing";

    // A clone shares the parts: what one reads, the other draws.
    auto copy = line.Clone();
    auto& cloned = dynamic_cast<CSuperLine&>(*copy);
    EXPECT_EQ(cloned.GetLineInfo(), line.GetLineInfo());
    EXPECT_TRUE(cloned.IsTextMode());
    line.SetDataValue(variant("7, 8, 9"), &doc);
    EXPECT_EQ(cloned.GetEnd().id, 9);
}

} // namespace
