// The procedure's step: how a drag by each part changes its offset and size (never its pin), and the
// save script its template's three parts make.
#include "CWorkFlowStatementDo.h"

#include <gtest/gtest.h>

namespace {

TEST(WorkFlowStatement, EachHitCodeChangesOffsetAndSizeButNeverThePin) {
    using G = CWorkFlowStatementDo::Geometry;
    const G start{1000, 2000, 100, 200, 3000, 800};
    struct Case {
        long code;
        G expected;
    };
    const long dx = 50, dy = -30;
    const Case cases[] = {
        {1, {1000, 2000, 150, 170, 3000, 800}},
        {2, {1000, 2000, 150, 170, 3000, 800}},
        {16, {1000, 2000, 100, 170, 3000, 830}},
        {17, {1000, 2000, 150, 200, 2950, 800}},
        {18, {1000, 2000, 100, 200, 3000, 770}},
        {19, {1000, 2000, 100, 200, 3050, 800}},
        {20, {1000, 2000, 150, 170, 2950, 830}},
        {21, {1000, 2000, 100, 170, 3050, 830}},
        {22, {1000, 2000, 100, 200, 3050, 770}},
        {23, {1000, 2000, 150, 200, 2950, 770}},
        // 37 moves the top edge alone and 38 the left edge alone: the opposite edge stays.
        {37, {1000, 2000, 100, 170, 3000, 830}},
        {38, {1000, 2000, 150, 200, 2950, 800}},
        {99, start},
    };
    for (const Case& c : cases) {
        const G g = CWorkFlowStatementDo::ApplyDrag(start, dx, dy, c.code);
        EXPECT_EQ(g.pin_x, 1000) << c.code;
        EXPECT_EQ(g.pin_y, 2000) << c.code;
        EXPECT_EQ(g.offset_x, c.expected.offset_x) << c.code;
        EXPECT_EQ(g.offset_y, c.expected.offset_y) << c.code;
        EXPECT_EQ(g.width, c.expected.width) << c.code;
        EXPECT_EQ(g.height, c.expected.height) << c.code;
    }
}

TEST(WorkFlowStatement, TheSaveScriptJoinsTheThreePartsAndTheBoxStandsAtPinPlusOffset) {
    CWorkFlowStatementDo statement(nullptr, nullptr);
    statement.SensorSetExpression(CWorkFlowStatementDo::WS_SAVE_1, "self.OffsetX = g_nDeltaStartPinX");
    statement.SensorSetExpression(CWorkFlowStatementDo::WS_SAVE_2, "self.OffsetY = g_nDeltaStartPinY");
    statement.SensorSetExpression(CWorkFlowStatementDo::WS_SAVE_3, "self.CX = g_nWidth");
    EXPECT_EQ(statement.SaveScript(),
              "self.OffsetX = g_nDeltaStartPinX; self.OffsetY = g_nDeltaStartPinY; self.CX = g_nWidth");
    statement.SetGeometry({1000, 2000, 100, -200, 3000, 800});
    const RECT r = statement.GetHimetricRect();
    EXPECT_EQ(r.left, 1100);
    EXPECT_EQ(r.top, 1800);
    EXPECT_EQ(r.right, 4100);
    EXPECT_EQ(r.bottom, 2600);
    // Without an item nothing is saved, and without a blocking expression the box may be deleted.
    EXPECT_FALSE(statement.SaveData(CWorkFlowStatementDo::final_save));
    EXPECT_TRUE(statement.CanUserDelete());
    EXPECT_FALSE(statement.RunDeleteExpression());
}

} // namespace
