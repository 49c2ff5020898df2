// The report objects: registration at plug-in activation, the frame's drag geometry, and the
// ruler's ticks, labels and captions.
#include "CCodeBarCellDo.h"
#include "CProcedureBoxes.h"
#include "CReportCells.h"
#include "CReportDrawManager.h"
#include "CWorkFlowLinkDo.h"
#include "CWorkFlowStatementDo.h"
#include "shape_support.h"

#include "figura/CDrawArea.h"
#include "figura/CGraphicsManager.h"
#include "figura/blend.h"
#include "vqcore/qvm_plugin.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qarta_archive.h"

#include "vqkernel/tests/default_repository_fixture.h"
#include "win32/gdi_scoped.h"
#include "win32/tests/png_picture.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {

TEST(ReportRegistration, KindsAndManagerAreKnownOnlyAfterActivation) {
    const long ids[] = {9000, 9001, 9002, 9003, 9004, 9010, 300, 301, 305,
                        306,  309,  310,  311,  312,  313,  314, 315};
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
    std::unique_ptr<CShape> code_bar = CreateRegisteredDrawObject(9003, &manager);
    ASSERT_NE(dynamic_cast<CCodeBarCellDo*>(code_bar.get()), nullptr);
    EXPECT_EQ(code_bar->GetTrackerKind(), 160);
    std::unique_ptr<CShape> picture = CreateRegisteredDrawObject(9002, &manager);
    auto* cell = dynamic_cast<CPictureCellDo*>(picture.get());
    ASSERT_NE(cell, nullptr);
    EXPECT_NE(cell->GetComponent(), nullptr);
    EXPECT_EQ(cell->GetShapeKind(), 9002);
    EXPECT_EQ(cell->GetTrackerKind(), 160);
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
    std::unique_ptr<CShape> step = CreateRegisteredDrawObject(301, &manager);
    ASSERT_NE(dynamic_cast<CWorkFlowStatementDo*>(step.get()), nullptr);
    EXPECT_EQ(step->GetShapeKind(), 301);
    EXPECT_EQ(step->GetTemplateKey(), 301u);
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

// A drag over a report area goes back to HIMETRIC along its manager's path, at the zoom of the area
// the manager shows in; an area without a manager goes by its own zoom.
TEST(ReportFrame, ADragsWayGoesBackToHimetricAtTheZoomOfTheArea) {
    CReportDrawManager manager(nullptr);
    CDrawArea area;
    area.SetShapeManager(&manager, true);
    Drag_gesture drag;
    drag.begin();
    drag.add(100, -48, 1);
    for (const float zoom : {1.0f, 2.0f, 0.5f}) {
        area.SetZoom(zoom);
        const POINT way = drag.himetric(&area);
        EXPECT_EQ(way.x, std::lround(100 * 2540.0 / 96 / zoom)) << zoom;
        EXPECT_EQ(way.y, std::lround(-48 * 2540.0 / 96 / zoom)) << zoom;
    }
    ASSERT_NE(manager.GetCalculationPath(10, 2), nullptr);
    double x = 96, y = 0;
    ASSERT_TRUE(Linear2Linear(manager.GetCalcManager(), 10, 2, x, y));
    EXPECT_DOUBLE_EQ(x, 5080.0) << "at the area's zoom of 0.5";
    CDrawArea alone;
    alone.SetZoom(2.0f);
    EXPECT_EQ(drag.himetric(&alone).x, 1323);
    EXPECT_EQ(drag.himetric(nullptr).x, 2646);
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

namespace {

// What the manager's shapes draw over a white ground of that size, as a picture read back from its file;
// `drawn` runs once they are drawn.
ctltest::Picture draw_shapes(CReportDrawManager& manager, CDrawArea& area, int width, int height,
                             const char* file, const std::function<void()>& drawn = {}) {
    const win32::Memory_bitmap page{win32::Window_dc{nullptr}.get(), width, height};
    HDC dc = page.dc();
    const RECT all{0, 0, width, height};
    ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    manager.DrawShapes(dc, area, all);
    if (drawn)
        drawn();
    // Named after the test too: the tests run side by side, each in its own process, and must not
    // read one another's picture.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string produced =
        ::testing::TempDir() + (test != nullptr ? std::string(test->name()) + "-" : std::string()) + file;
    EXPECT_TRUE(win32::detail::save_dc_png(dc, produced.c_str()));
    return ctltest::Picture(produced);
}

// A project of the default repository with a document box and a responsible box in its procedure.
class ProcedureDiagram : public Default_repository_fixture {
protected:
    void SetUp() override {
        set_up_with_project();
        if (HasFatalFailure())
            return;
        box(312, 1000, "Order form");
        box(311, 7000, "Site manager");
        thread->commit_transaction();
        qvm_service.activate_plugins(0);
    }
    void box(long kind, long x, const char* caption) {
        qItem* o = project->get_collection("Procedure")->CreateNewElement(thread);
        o->SetProperty(thread, "ShapeKind", variant(kind));
        o->SetProperty(thread, "X", variant(x));
        o->SetProperty(thread, "Y", variant(1000L));
        o->SetProperty(thread, "CX", variant(4000L));
        o->SetProperty(thread, "CY", variant(1500L));
        o->SetProperty(thread, "Value", variant(vq_string(caption)));
    }
};

// A link drawn from one box to another gets an item naming both and runs from the first's right edge to
// the second's left edge; deleting a box takes its link with it, and one undo brings both back.
TEST_F(ProcedureDiagram, ALinkGoesWithItsBoxAndAnUndoBringsBothBack) {
    CReportDrawManager manager(nullptr);
    manager.SetProjectTemplate("ProcedureDiagram", project, 0);
    manager.LoadShapes(true);
    ASSERT_EQ(manager.GetShapeCount(), 2);
    CShape* document = manager.GetShapeAt(0);
    CShape* responsible = manager.GetShapeAt(1);
    EXPECT_FALSE(manager.CreateLink(document, document, 786825246)) << "a box is not linked to itself";
    ASSERT_TRUE(manager.CreateLink(document, responsible, 786825246));
    thread->commit_transaction();
    ASSERT_EQ(manager.GetShapeCount(), 3) << "the new link shows at once";
    auto* link = dynamic_cast<CWorkFlowLinkDo*>(manager.GetShapeAt(2));
    ASSERT_NE(link, nullptr);
    variant from, to;
    ASSERT_TRUE(link->GetDocumentItem()->GetProperty(nullptr, "From", from));
    ASSERT_TRUE(link->GetDocumentItem()->GetProperty(nullptr, "To", to));
    EXPECT_EQ(from.GetItem(), document->GetDocumentItem());
    EXPECT_EQ(to.GetItem(), responsible->GetDocumentItem());
    ASSERT_EQ(link->GetPointNo(), 2);
    EXPECT_EQ(link->GetSensoredPoint(0)->GetPoint().x, 5000);
    EXPECT_EQ(link->GetSensoredPoint(0)->GetPoint().y, 1750);
    EXPECT_EQ(link->GetSensoredPoint(1)->GetPoint().x, 7000);
    EXPECT_EQ(link->GetSensoredPoint(1)->GetPoint().y, 1750);

    // Held here: the link's shape goes with the box.
    const qItemPtr link_item(link->GetDocumentItem());
    ASSERT_TRUE(manager.DeleteShapeData(document));
    manager.DeleteShape(document);
    thread->commit_transaction();
    EXPECT_EQ(manager.GetShapeCount(), 1) << "the link stayed behind without its start";
    EXPECT_TRUE(link_item->is_deleted()) << "the link's item stayed behind without its start";

    ASSERT_TRUE(thread->undo());
    thread->notify_undo_listeners(false);
    EXPECT_EQ(manager.GetShapeCount(), 3) << "the undone Delete did not bring box and link back";
}

// The linked diagram: a link drawn between the two boxes (its ends at (5000, 1750) and (7000, 1750)).
class LinkedDiagram : public ProcedureDiagram {
protected:
    void SetUp() override {
        ProcedureDiagram::SetUp();
        if (HasFatalFailure())
            return;
        manager.SetProjectTemplate("ProcedureDiagram", project, 0);
        manager.LoadShapes(true);
        ASSERT_TRUE(manager.CreateLink(manager.GetShapeAt(0), manager.GetShapeAt(1), 786825246));
        thread->commit_transaction();
        link = dynamic_cast<CWorkFlowLinkDo*>(manager.GetShapeAt(2));
        ASSERT_NE(link, nullptr);
    }
    using Points = std::vector<std::pair<long, long>>;
    // The link's points as they stand, read afresh from its items.
    Points points() {
        link->ReadData();
        Points out;
        for (int i = 0; i < link->GetPointNo(); ++i)
            out.emplace_back(link->GetSensoredPoint(i)->GetPoint().x,
                             link->GetSensoredPoint(i)->GetPoint().y);
        return out;
    }
    // The bends as the link's item keeps them, in order.
    Points kept() {
        Points out;
        qCollection* bends = link->GetDocumentItem()->get_collection("Points");
        for (int i = 0; i < bends->GetElementsNo(); ++i)
            out.emplace_back(bends->GetAt(i)->getQLong("X"), bends->GetAt(i)->getQLong("Y"));
        return out;
    }
    CReportDrawManager manager{nullptr};
    CWorkFlowLinkDo* link = nullptr;
};

// New bends stand where the link puts them among the others; each is an item of its own, which the
// link reads back with the ends the boxes give.
TEST_F(LinkedDiagram, ABendIsAnItemInItsPlaceAmongTheBends) {
    ASSERT_TRUE(link->InsertPoint(0, POINT{6000, 3000}));
    ASSERT_TRUE(link->InsertPoint(1, POINT{6500, 3000}));
    ASSERT_TRUE(link->InsertPoint(0, POINT{5500, 3000}));
    thread->commit_transaction();
    EXPECT_EQ(kept(), (Points{{5500, 3000}, {6000, 3000}, {6500, 3000}}));
    EXPECT_EQ(points(), (Points{{5000, 1750}, {5500, 3000}, {6000, 3000}, {6500, 3000}, {7000, 1750}}));
    ASSERT_TRUE(link->MovePoint(2, POINT{6100, 3100}));
    EXPECT_EQ(points()[2], (std::pair<long, long>{6100, 3100}));
    EXPECT_FALSE(link->MovePoint(0, POINT{0, 0})) << "an end is the box's";
    EXPECT_NE(link->GetSensoredPoint(1)->GetPointDataServer(), nullptr);
    EXPECT_EQ(link->GetSensoredPoint(0)->GetPointDataServer(), nullptr);
}

// A bend within 199 of a neighbour both ways, or nearly on the line between its neighbours, has its
// item deleted; the ends never go.
TEST_F(LinkedDiagram, ABendNearANeighbourOrOnTheLineBetweenThemGoes) {
    struct Case {
        const char* what;
        POINT p, c, n;
        bool removed;
    };
    const Case cases[] = {
        {"199 from its predecessor both ways", {0, 0}, {199, 199}, {3000, 0}, true},
        {"200 from its predecessor", {0, 0}, {200, 150}, {3000, 0}, false},
        {"near its successor", {0, 0}, {2900, 2900}, {3000, 3000}, true},
        {"nearly on the diagonal", {0, 0}, {500, 520}, {1000, 1000}, true},
        {"well off the diagonal", {0, 0}, {500, 900}, {1000, 1000}, false},
        {"off a horizontal line", {0, 0}, {1500, 10}, {3000, 0}, false},
        {"off a vertical line", {0, 0}, {10, 1500}, {0, 3000}, false},
        {"beyond the end of a vertical line", {0, 0}, {20, 4000}, {30, 3000}, false},
        // No slope from the predecessor: no division by zero, the bend stays.
        {"level with its predecessor", {0, 0}, {1500, 0}, {3000, 3000}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qCollection* bends = link->GetDocumentItem()->get_collection("Points");
        while (bends->GetElementsNo() > 0)
            bends->DeleteElement(thread, bends->GetAt(0));
        // P, C and N are the first three bends; the fourth keeps them off the link's end.
        for (const POINT at : {c.p, c.c, c.n, POINT{9000, 9000}})
            ASSERT_TRUE(link->InsertPoint(bends->GetElementsNo(), at));
        thread->commit_transaction();
        ASSERT_EQ(points().size(), 6u);
        EXPECT_EQ(link->RemoveRedundantPoint(2), c.removed);
        thread->commit_transaction();
        EXPECT_EQ(kept().size(), c.removed ? 3u : 4u);
        EXPECT_EQ(points().size(), c.removed ? 5u : 6u);
    }
    EXPECT_FALSE(link->RemoveRedundantPoint(0)) << "the start never goes";
    EXPECT_FALSE(link->RemoveRedundantPoint(link->GetPointNo() - 1)) << "the end never goes";
    EXPECT_FALSE(link->RemoveRedundantPoint(40));
}

// A drag from a segment's middle makes a bend that the drag moves and the items then keep; that bend
// dragged back near the start goes when the button comes up; the body moves nothing.
TEST_F(LinkedDiagram, ADragFromASegmentsMiddleMakesABendThatTheDragMoves) {
    ASSERT_TRUE(link->OnBeginTracking(1, nullptr));
    EXPECT_TRUE(link->Track(0, 50, CWorkFlowLinkDo::first_middle_code, nullptr));
    EXPECT_TRUE(link->Track(0, 50, CWorkFlowLinkDo::first_middle_code, nullptr));
    EXPECT_TRUE(kept().empty()) << "the items learn of the bend at the end of the drag";
    link->OnEndTracking(1, nullptr);
    thread->commit_transaction();
    const long down = 1750 + std::lround(convDP2Himetric(100, 1.0f));
    EXPECT_EQ(kept(), (Points{{6000, down}}));
    EXPECT_EQ(points(), (Points{{5000, 1750}, {6000, down}, {7000, 1750}}));

    // Back beside the start: near its predecessor, the bend goes (on a straight line between its
    // neighbours alone it would stay, as they share their y).
    link->OnBeginTracking(1, nullptr);
    link->Track(-38, -100, CWorkFlowLinkDo::first_bend_code, nullptr);
    EXPECT_EQ(link->GetPointNo(), 3) << "a bend stays while it is dragged";
    link->OnEndTracking(1, nullptr);
    thread->commit_transaction();
    EXPECT_TRUE(kept().empty());
    EXPECT_EQ(points().size(), 2u);

    link->OnBeginTracking(1, nullptr);
    EXPECT_FALSE(link->Track(30, 30, 1, nullptr)) << "the ends belong to the boxes";
    link->OnEndTracking(1, nullptr);
    EXPECT_EQ(points(), (Points{{5000, 1750}, {7000, 1750}}));
}

// The diagram as a planner sees it: the two boxes in their lightened colours with their icons and
// captions, the link between them with its arrow at the second box.
TEST_F(ProcedureDiagram, TheDiagramShowsItsBoxesAndTheLinkBetweenThem) {
    CReportDrawManager manager(nullptr);
    manager.SetProjectTemplate("ProcedureDiagram", project, 0);
    manager.LoadShapes(true);
    ASSERT_EQ(manager.GetShapeCount(), 2);
    ASSERT_TRUE(manager.CreateLink(manager.GetShapeAt(0), manager.GetShapeAt(1), 786825246));
    thread->commit_transaction();
    ASSERT_EQ(manager.GetShapeCount(), 3);
    CDrawArea area;
    area.SetShapeManager(&manager, false);
    constexpr int width = 480, height = 160;
    area.SetLogicalRect(RECT{0, 0, width, height});

    const ctltest::Picture picture = draw_shapes(manager, area, width, height, "procedure_diagram.png");
    ASSERT_TRUE(picture.ok());

    const auto near = [](COLORREF p, COLORREF c, int tolerance) {
        return std::abs(GetRValue(p) - GetRValue(c)) <= tolerance &&
               std::abs(GetGValue(p) - GetGValue(c)) <= tolerance &&
               std::abs(GetBValue(p) - GetBValue(c)) <= tolerance;
    };
    const auto count = [&](const RECT& r, auto pred) {
        int n = 0;
        RECT box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        for (LONG y = std::max<LONG>(0, r.top); y < std::min<LONG>(height, r.bottom); ++y)
            for (LONG x = std::max<LONG>(0, r.left); x < std::min<LONG>(width, r.right); ++x)
                if (pred(picture.at(x, y))) {
                    ++n;
                    box = RECT{std::min<LONG>(box.left, x), std::min<LONG>(box.top, y),
                               std::max<LONG>(box.right, x + 1), std::max<LONG>(box.bottom, y + 1)};
                }
        return std::pair{n, box};
    };
    const auto* document = dynamic_cast<CProcedureBoxDo*>(manager.GetShapeAt(0));
    const auto* responsible = dynamic_cast<CProcedureBoxDo*>(manager.GetShapeAt(1));
    ASSERT_TRUE(document && responsible);
    RECT boxes[2];
    int k = 0;
    for (const CProcedureBoxDo* b : {document, responsible}) {
        SCOPED_TRACE(k);
        const RECT r = const_cast<CProcedureBoxDo*>(b)->GetRect(&area);
        boxes[k++] = r;
        ASSERT_GT(r.right - r.left, 40);
        ASSERT_GT(r.bottom - r.top, 20);
        const LONG mx = (r.left + r.right) / 2, my = (r.top + r.bottom) / 2;
        // The border half way to white on every side, the ground lighter still.
        for (const POINT p :
             {POINT{mx, r.top}, POINT{mx, r.bottom - 1}, POINT{r.left, r.top + 3}, POINT{r.right - 1, my}})
            EXPECT_TRUE(near(picture.at(p), b->GetPenColor(), 8)) << "the border at " << p.x << "," << p.y;
        EXPECT_TRUE(near(picture.at(r.right - 4, r.bottom - 4), b->GetBGColor(), 8)) << "the ground";
        EXPECT_TRUE(picture.at(r.left - 3, r.top + 3) == RGB(255, 255, 255)) << "nothing outside the box";
        // The icon at the left, the caption centred in the room after it, both in the border's colour.
        const LONG h = r.bottom - r.top;
        const RECT icon{r.left + 3, r.top + h / 4, r.left + 3 + h / 2, r.bottom - h / 4};
        const auto in_colour = [&](COLORREF c) { return near(c, b->GetBorderColor(), 60); };
        EXPECT_GT(count(icon, in_colour).first, 20) << "the icon";
        const RECT room{icon.right, r.top + 1, r.right - 1, r.bottom - 1};
        const auto [ink, box] = count(room, in_colour);
        EXPECT_GT(ink, 40) << "the caption";
        EXPECT_NEAR((box.left + box.right) / 2.0, (room.left + room.right) / 2.0, 4) << "centred";
        EXPECT_NEAR((box.top + box.bottom) / 2.0, (room.top + room.bottom) / 2.0, 4);
    }
    // The link from the first box's right edge to the second's left edge at their middle, its arrow
    // head against the second box.
    const LONG y = (boxes[0].top + boxes[0].bottom) / 2;
    const auto dark = [&](COLORREF c) { return near(c, RGB(60, 60, 60), 40); };
    const LONG from = boxes[0].right, to = boxes[1].left;
    ASSERT_GT(to - from, 30);
    for (LONG x = from + 2; x < to - 2; x += 4)
        EXPECT_GT(count(RECT{x, y - 1, x + 1, y + 2}, dark).first, 0) << "the link at " << x;
    const LONG middle = (from + to) / 2;
    EXPECT_EQ(count(RECT{middle, y - 5, middle + 1, y - 2}, dark).first +
                  count(RECT{middle, y + 3, middle + 1, y + 6}, dark).first,
              0)
        << "a thin line between the boxes";
    EXPECT_GT(count(RECT{to - 8, y - 3, to - 5, y}, dark).first, 0)
        << "the arrow's head widens before the box";
    EXPECT_GT(count(RECT{to - 8, y + 2, to - 5, y + 4}, dark).first, 0);
    EXPECT_EQ(count(RECT{from + 3, y - 3, from + 6, y}, dark).first, 0) << "no head at the start";
    area.SetShapeManager(nullptr, false);
}

// A ruler of the project's label layout, drawn at zoom 1 from the layer's origin.
class LabelRuler : public Default_repository_fixture {
protected:
    void SetUp() override {
        set_up_with_project();
        if (HasFatalFailure())
            return;
        qvm_service.activate_plugins(0);
    }
    void ruler(long length, long thickness, long x = 0) {
        qItem* o = project->get_collection("Labels")->CreateNewElement(thread);
        o->SetProperty(thread, "ShapeKind", variant(9004L));
        o->SetProperty(thread, "X", variant(x));
        o->SetProperty(thread, "Y", variant(0L));
        o->SetProperty(thread, "CX", variant(length));
        o->SetProperty(thread, "CY", variant(thickness));
        thread->commit_transaction();
    }
    // The picture the layout draws, and the ruler's device rectangle.
    ctltest::Picture draw(RECT& placed) {
        CReportDrawManager manager(nullptr);
        manager.SetProjectTemplate("LabelsLayout", project, 0);
        manager.LoadShapes(true);
        EXPECT_EQ(manager.GetShapeCount(), 1);
        auto* shape =
            dynamic_cast<CReportRulerDo*>(manager.GetShapeCount() > 0 ? manager.GetShapeAt(0) : nullptr);
        EXPECT_NE(shape, nullptr);
        CDrawArea area;
        area.SetShapeManager(&manager, false);
        area.SetLogicalRect(RECT{0, 0, width, height});
        return draw_shapes(manager, area, width, height, "label_ruler.png", [&] {
            placed = shape != nullptr ? shape->GetRect(&area) : RECT{};
            area.SetShapeManager(nullptr, false);
        });
    }
    // Device column of a data position, as the ruler places its ticks (96 dots per inch).
    static LONG column(long p) { return static_cast<LONG>(std::trunc((p - 1) * 96.0 / 2540.0 + 0.5)); }
    static LONG row(long p) { return static_cast<LONG>(std::lround(p * 96.0 / 2540.0)); }
    static constexpr int width = 200, height = 80;
};

// 2500 long and 1600 thick: the tick band is the 950 along the far edge; the minor scale ticks every 100,
// the medium every 500 and the major every 1000, each reaching its share of the band, and the major
// ticks are numbered.
TEST_F(LabelRuler, ScalesTickFromTheOriginToTheirShareOfTheBand) {
    ruler(2500, 1600);
    RECT placed{};
    const ctltest::Picture picture = draw(placed);
    ASSERT_TRUE(picture.ok());
    EXPECT_EQ(placed.right, row(2500));
    EXPECT_EQ(placed.bottom, row(1600));
    const auto grey = [](COLORREF c) { return c == RGB(250, 250, 250); };
    // Band from 650 to 1599; its base 651, the ticks' ends at 30 %, 55 % and 80 % of its 949.
    const auto ticks_on_row = [&](long y_data) {
        std::vector<long> found;
        const LONG y = row(y_data);
        for (long p = 100; p < 2500; p += 100)
            if (!grey(picture.at(column(p), y)) && grey(picture.at(column(p) - 2, y)))
                found.push_back(p);
        return found;
    };
    EXPECT_EQ(ticks_on_row(800).size(), 24u) << "every scale near the base: minor ticks everywhere";
    EXPECT_EQ(ticks_on_row(1030), (std::vector<long>{500, 1000, 1500, 2000})) << "past the minor ticks";
    EXPECT_EQ(ticks_on_row(1300), (std::vector<long>{1000, 2000})) << "past the medium ticks";
    EXPECT_TRUE(ticks_on_row(1500).empty()) << "past the major ticks, below their numbers' tops";
    // The band's inside is the light grey, the caption area above it the base colour made greyer.
    EXPECT_TRUE(grey(picture.at(column(150), row(800))));
    const COLORREF ground = picture.at(column(150), row(300));
    EXPECT_FALSE(grey(ground));
    EXPECT_EQ(ground, ChangeS(16770760, -40)) << "the template's base colour, 40 less saturated";
    // The caption "cm" in the caption area, and the numbers 1 and 2 under their ticks.
    const auto ink_in = [&](RECT r) {
        int n = 0;
        for (LONG y = r.top; y < r.bottom; ++y)
            for (LONG x = r.left; x < r.right; ++x)
                n += picture.at(x, y) != ground && !grey(picture.at(x, y)) ? 1 : 0;
        return n;
    };
    EXPECT_GT(ink_in(RECT{0, 0, placed.right, row(1150) - 1}), 5) << "the caption";
    EXPECT_GT(ink_in(RECT{column(1000) - 5, row(1412), column(1000) + 5, placed.bottom}), 3) << "1";
    EXPECT_GT(ink_in(RECT{column(2000) - 5, row(1412), column(2000) + 5, placed.bottom}), 3) << "2";
}

// A ruler away from the origin still ticks from it, inside its own rectangle only.
TEST_F(LabelRuler, TicksBeforeTheRulersStartStayOffTheDrawingAroundIt) {
    ruler(2500, 1600, 1000);
    RECT placed{};
    const ctltest::Picture picture = draw(placed);
    ASSERT_TRUE(picture.ok());
    EXPECT_EQ(placed.left, row(1000));
    int outside = 0;
    for (LONG y = row(700); y < placed.bottom; ++y)
        for (LONG x = 0; x < placed.left; ++x)
            outside += picture.at(x, y) != RGB(255, 255, 255) ? 1 : 0;
    EXPECT_EQ(outside, 0) << "the ticks at 100 to 900 fall before the ruler";
    EXPECT_NE(picture.at(column(1500), row(800)), RGB(250, 250, 250)) << "the tick at 1500 inside it";
}

// A negative length writes the length in its stead.
TEST_F(LabelRuler, ANegativeLengthShowsTheNumber) {
    ruler(-1250, 1600, 3000);
    RECT placed{};
    const ctltest::Picture picture = draw(placed);
    ASSERT_TRUE(picture.ok());
    int ink = 0;
    for (LONG y = 0; y < height; ++y)
        for (LONG x = 0; x < width; ++x)
            ink += GetRValue(picture.at(x, y)) < 128 ? 1 : 0;
    EXPECT_GT(ink, 10) << "-1.25 written";
    EXPECT_EQ(CReportRulerDo::FormatLength(-1250), "-1.25");
}

// A text cell answers the properties of its kind after the shape's own; 302 to 305 are known and
// leave the output alone.
TEST(ReportCells, TheTextCellAnswersItsOwnPropertiesAfterTheShapes) {
    CReportDrawManager manager(nullptr);
    CTextCellDo cell(&manager);
    ASSERT_NE(cell.GetComponent(), nullptr);
    cell.GetComponent()->ActualizeCellText("Totale lavori");
    const struct {
        long id;
        bool known;
        const char* text; // null: the output stays as it was
    } cases[] = {
        {300, true, "Totale lavori"},
        {302, true, nullptr},
        {305, true, nullptr},
        {306, false, nullptr},
    };
    for (const auto& c : cases) {
        variant out(42L);
        EXPECT_EQ(cell.getProperty(c.id, out, nullptr, nullptr), c.known) << c.id;
        if (c.text != nullptr)
            EXPECT_EQ(out.ToString().str(), c.text) << c.id;
        else
            EXPECT_EQ(out.ToString().str(), "42") << c.id << " writes nothing";
    }
    variant edges(true);
    EXPECT_TRUE(cell.getProperty(301, edges, nullptr, nullptr));
    EXPECT_EQ(edges.ToString().str(), variant(false).ToString().str());
}

// A document or responsible box answers 210 with 33 anywhere inside it; a sequence only on its title
// band, so that a click on its body reaches the boxes drawn on it.
TEST(ProcedureBoxes, Property210AnswersInsideTheBoxAndOnlyOnASequencesBand) {
    CReportDrawManager manager(nullptr);
    CProcedureDocumentBoxDo document(&manager);
    CProcedureResponsibleBoxDo responsible(&manager);
    CWorkFlowSequenceDo sequence(&manager);
    for (CProcedureBoxDo* box : std::initializer_list<CProcedureBoxDo*>{&document, &responsible, &sequence})
        box->CShape::SetRect(RECT{10, 10, 210, 410}, nullptr, 0);
    const struct {
        CProcedureBoxDo* box;
        POINT at;
        bool answers;
    } cases[] = {
        {&document, {20, 200}, true},  {&document, {300, 200}, false}, {&responsible, {209, 409}, true},
        {&responsible, {5, 5}, false}, {&sequence, {20, 12}, true},    {&sequence, {20, 300}, false},
    };
    for (const auto& c : cases) {
        variant out;
        const bool answered = c.box->getProperty(210, out, &c.at, nullptr);
        EXPECT_EQ(answered && out.ToLong() == 33, c.answers) << c.at.x << "," << c.at.y;
    }
}

} // namespace
