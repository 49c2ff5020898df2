// The report objects: registration at plug-in activation, the frame's drag geometry, and the
// ruler's ticks, labels and captions.
#include "CCodeBarCellDo.h"
#include "CProcedureBoxes.h"
#include "CReportCells.h"
#include "CReportDrawManager.h"
#include "CWorkFlowLinkDo.h"

#include "figura/CGraphicsManager.h"
#include "vqcore/qvm_plugin.h"

#include <gtest/gtest.h>

namespace {

TEST(ReportRegistration, KindsAndManagerAreKnownOnlyAfterActivation) {
    const long ids[] = {9000, 9001, 9002, 9003, 9004, 9010, 300, 305, 306, 309, 310, 311, 312, 313, 314, 315};
    for (const long id : ids)
        EXPECT_FALSE(IsDrawObjectCreatorRegistered(id)) << id;
    EXPECT_FALSE(IsDOManagerCreatorRegistered("ReportEditorDrawManager"));
    EXPECT_FALSE(IsDOManagerCreatorRegistered("ProcedureDiagramDrwaManager"));
    qvm_service.activate_plugins(0);
    for (const long id : ids)
        EXPECT_TRUE(IsDrawObjectCreatorRegistered(id)) << id;
    CReportDrawManager manager(nullptr);
    std::unique_ptr<CShape> text1 = CreateRegisteredDrawObject(9001, &manager);
    std::unique_ptr<CShape> text2 = CreateRegisteredDrawObject(9010, &manager);
    ASSERT_NE(dynamic_cast<CTextCellDo*>(text1.get()), nullptr);
    ASSERT_NE(dynamic_cast<CTextCellDo*>(text2.get()), nullptr);
    EXPECT_EQ(text1->GetDrawerKind(), 123);
    EXPECT_EQ(text2->GetDrawerKind(), 123);
    EXPECT_NE(dynamic_cast<CCodeBarCellDo*>(CreateRegisteredDrawObject(9003, &manager).get()), nullptr);
    std::unique_ptr<CShape> picture = CreateRegisteredDrawObject(9002, &manager);
    auto* cell = dynamic_cast<CPictureCellDo*>(picture.get());
    ASSERT_NE(cell, nullptr);
    EXPECT_NE(cell->GetComponent(), nullptr);
    EXPECT_EQ(cell->GetShapeKind(), 9002);
    EXPECT_NE(dynamic_cast<CReportRulerDo*>(CreateRegisteredDrawObject(9004, &manager).get()), nullptr);
    std::unique_ptr<CShapeManager> made = CreateRegisteredDOManeger("ReportEditorDrawManager", nullptr);
    EXPECT_NE(dynamic_cast<IEntity_drawing_manager*>(made.get()), nullptr);

    // The procedure diagram: its boxes, a number that never gives an object, and its manager by the
    // exact name its templates use.
    std::unique_ptr<CShape> document = CreateRegisteredDrawObject(312, &manager);
    std::unique_ptr<CShape> responsible = CreateRegisteredDrawObject(311, &manager);
    ASSERT_NE(dynamic_cast<CProcedureDocumentBoxDo*>(document.get()), nullptr);
    ASSERT_NE(dynamic_cast<CProcedureResponsibleBoxDo*>(responsible.get()), nullptr);
    EXPECT_EQ(document->GetDrawerKind(), 106);
    EXPECT_EQ(document->GetTemplateKey(), 312u)
        << "the box takes its sensors from the template of its number";
    EXPECT_EQ(CreateRegisteredDrawObject(315, &manager), nullptr);
    EXPECT_NE(dynamic_cast<CWorkFlowSequenceDo*>(CreateRegisteredDrawObject(300, &manager).get()), nullptr);
    EXPECT_NE(dynamic_cast<CWorkFlowTextCellDo*>(CreateRegisteredDrawObject(313, &manager).get()), nullptr);
    // Every number of a link gives a link of its own class, taking its sensors from its number.
    EXPECT_NE(dynamic_cast<CWorkFlowLink305Do*>(CreateRegisteredDrawObject(305, &manager).get()), nullptr);
    EXPECT_NE(dynamic_cast<CWorkFlowLink306Do*>(CreateRegisteredDrawObject(306, &manager).get()), nullptr);
    EXPECT_NE(dynamic_cast<CWorkFlowLink309Do*>(CreateRegisteredDrawObject(309, &manager).get()), nullptr);
    EXPECT_NE(dynamic_cast<CWorkFlowLink310Do*>(CreateRegisteredDrawObject(310, &manager).get()), nullptr);
    for (const long link : {305L, 306L, 309L, 310L, 314L}) {
        std::unique_ptr<CShape> shape = CreateRegisteredDrawObject(link, &manager);
        ASSERT_NE(dynamic_cast<CWorkFlowLinkDo*>(shape.get()), nullptr) << link;
        EXPECT_EQ(shape->GetTemplateKey(), static_cast<std::uint32_t>(link));
        EXPECT_EQ(shape->GetTrackerKind(), CWorkFlowLinkDo::tracker_kind);
    }
    EXPECT_NE(dynamic_cast<CReportDrawManager*>(
                  CreateRegisteredDOManeger("ProcedureDiagramDrwaManager", nullptr).get()),
              nullptr);
    EXPECT_EQ(CreateRegisteredDOManeger("ProcedureDiagramDrawManager", nullptr), nullptr);
    // Lighter shades of the border: the line half way to white, the ground more.
    auto* box = static_cast<CProcedureBoxDo*>(document.get());
    EXPECT_EQ(box->GetPenColor(), RGB(127, 172, 207));
    EXPECT_EQ(box->GetBGColor(), RGB(216, 230, 240));
}

TEST(ReportFrame, EachHitCodeMovesItsEdges) {
    const RECT start{1000, 2000, 1500, 2300}; // 500 x 300
    struct Case {
        long hit, dx, dy;
        long x, y, cx, cy;
        bool edge;
    } cases[] = {
        {1, 10, 20, 1010, 2020, 500, 300, false},
        {17, 10, 0, 1010, 2000, 490, 300, true},  // left
        {19, 10, 0, 1000, 2000, 510, 300, false}, // right
        {16, 0, 10, 1000, 2010, 500, 290, true},  // top
        {18, 0, 10, 1000, 2000, 500, 310, false}, // bottom
        {20, 10, 10, 1010, 2010, 490, 290, true}, // top-left
        {22, 10, 10, 1000, 2000, 510, 310, false},
        {21, 10, 10, 1000, 2010, 510, 290, true},
        {23, 10, 10, 1010, 2000, 490, 310, true},
        {37, 10, 10, 1000, 2010, 500, 290, true}, // the top edge alone: the bottom stays
        {38, 10, 10, 1010, 2000, 490, 300, true}, // the left edge alone: the right stays
    };
    for (const Case& c : cases) {
        const CRectFrameDo::Placement p = CRectFrameDo::PlaceByHit(start, c.dx, c.dy, c.hit);
        EXPECT_EQ(p.x, c.x) << c.hit;
        EXPECT_EQ(p.y, c.y) << c.hit;
        EXPECT_EQ(p.cx, c.cx) << c.hit;
        EXPECT_EQ(p.cy, c.cy) << c.hit;
        EXPECT_EQ(p.top_or_left_edge, c.edge) << c.hit;
    }
    // A start given with its corners swapped is taken normalised.
    const CRectFrameDo::Placement p = CRectFrameDo::PlaceByHit(RECT{1500, 2300, 1000, 2000}, 0, 0, 1);
    EXPECT_EQ(p.x, 1000);
    EXPECT_EQ(p.cx, 500);
}

TEST(ReportRuler, TicksLabelsAndCaptions) {
    const long all = 1L << 30;
    EXPECT_EQ(CReportRulerDo::TickPositions(100, 2500, 0, all).size(), 24u);
    EXPECT_EQ(CReportRulerDo::TickPositions(500, 2500, 0, all), (std::vector<long>{500, 1000, 1500, 2000}));
    EXPECT_EQ(CReportRulerDo::TickPositions(1000, 2500, 0, all), (std::vector<long>{1000, 2000}));
    EXPECT_TRUE(CReportRulerDo::TickPositions(1000, 1000, 0, all).empty());
    // A huge length draws only what the view shows.
    EXPECT_EQ(CReportRulerDo::TickPositions(100, 2000000000L, 1000, 1350),
              (std::vector<long>{1000, 1100, 1200, 1300}));
    EXPECT_EQ(CReportRulerDo::FormatRulerLabel(0, 1000), "");
    EXPECT_EQ(CReportRulerDo::FormatRulerLabel(2, 1000), "2");
    EXPECT_EQ(CReportRulerDo::FormatRulerLabel(3, 500), "1.5");
    EXPECT_EQ(CReportRulerDo::FormatLength(-1250), "-1.25");
    const auto two = CReportRulerDo::LayoutCaptions(40, 10, 12, true, true);
    EXPECT_EQ(two.lines, 2);
    EXPECT_EQ(two.top1, 6);
    EXPECT_EQ(two.top2, 40 - 6 - 12);
    const auto one = CReportRulerDo::LayoutCaptions(20, 10, 12, true, true);
    EXPECT_EQ(one.lines, 1) << "two captions that do not fit: the first alone";
    EXPECT_EQ(one.top1, 5);
    EXPECT_EQ(CReportRulerDo::LayoutCaptions(20, 0, 12, false, true).top1, 4);
}

} // namespace
