// A ruler shape's binding: its raster expressions changing has every area that shows the shape drawn
// again over the shape's place; the others, and a binding without a shape, ask for nothing.
#include "charts/CRullerRasterData.h"

#include "figura/CDrawArea.h"
#include "figura/CShape.h"
#include "vqkernel/tests/serving_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// An area that notes what it is asked to draw again.
class Noting_area : public CDrawArea {
public:
    void UpdateArea(long recalc, long mode, const CShapeUpdateInfo* info) override {
        asked.push_back({recalc, mode, info ? info->GetRects() : std::vector<RECT>()});
        CDrawArea::UpdateArea(recalc, mode, info);
    }
    struct Ask {
        long recalc, mode;
        std::vector<RECT> rects;
    };
    std::vector<Ask> asked;
};

class Ruler_raster_data : public Serving_fixture {
protected:
    void SetUp() override {
        Serving_fixture::SetUp();
        serve_activity();
        manager = std::make_unique<CShapeManager>();
        shape = manager->AddShape(std::make_unique<CRectShape>(manager.get()));
        shape->SetRect(RECT{100, 200, 900, 400});
        for (auto& a : areas)
            manager->AttachArea(&a);
    }
    void TearDown() override {
        for (auto& a : areas)
            manager->DetachArea(&a);
        manager.reset();
        Serving_fixture::TearDown();
    }
    void change_duration(long days) {
        item->set_property(thread, duration, variant(days));
        thread->commit_transaction();
        idle();
    }

    std::unique_ptr<CShapeManager> manager;
    CShape* shape = nullptr;
    Noting_area areas[2];
};

TEST_F(Ruler_raster_data, TheRasterSensorsRedrawTheShapeInEveryAreaAndTheOthersDoNot) {
    struct Case {
        long sensor;
        bool redraws;
    } cases[] = {{CRullerRasterData::RRD_SENSOR_1, false}, {CRullerRasterData::RRD_SENSOR_4, false},
                 {CRullerRasterData::RRD_SENSOR_5, true},  {CRullerRasterData::RRD_SENSOR_10, true},
                 {CRullerRasterData::RRD_SENSOR_11, true}, {CRullerRasterData::RRD_SENSOR_12, true}};
    long days = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE("sensor " + std::to_string(c.sensor));
        CRullerRasterData data(nullptr, shape);
        EXPECT_EQ(data.GetParam(), 0);
        data.link(&server, 0, 0);
        ASSERT_TRUE(data.SensorSetExpression(c.sensor, "self.Duration"));
        EXPECT_EQ(data.SensorGetValue(c.sensor).ToLong(), days);
        idle();
        for (auto& a : areas)
            a.asked.clear();
        change_duration(++days);
        for (auto& a : areas) {
            if (!c.redraws) {
                EXPECT_TRUE(a.asked.empty());
                continue;
            }
            ASSERT_EQ(a.asked.size(), 1U);
            EXPECT_EQ(a.asked[0].recalc, 0);
            EXPECT_EQ(a.asked[0].mode, 2) << "only the shape's place";
            ASSERT_EQ(a.asked[0].rects.size(), 1U);
            EXPECT_EQ(a.asked[0].rects[0].left, shape->GetDrawRect().left);
            EXPECT_EQ(a.asked[0].rects[0].bottom, shape->GetDrawRect().bottom);
        }
        data.link(nullptr, 0, 0);
    }
}

TEST_F(Ruler_raster_data, WithoutAShapeOrAManagerNothingIsAsked) {
    EXPECT_EQ(iSensor_class::find("CRullerRasterData"), &CRullerRasterData::sensor_class())
        << "known by name from the program's start";
    CRullerRasterData none(nullptr, nullptr);
    none.SetParam(-7);
    EXPECT_EQ(none.GetParam(), -7) << "the owner's parameter, kept as given";
    none.OnRulerSensorChanged();
    CRectShape loose;
    CRullerRasterData unmanaged(nullptr, &loose);
    unmanaged.OnRulerSensorChanged();
    for (auto& a : areas)
        EXPECT_TRUE(a.asked.empty());
}

} // namespace
