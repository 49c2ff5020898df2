// The colour manager: the generated grid and its three orders, the nearest colour, grey shades, the step
// axis choice, the palette controls' registry, and the named palette read from and written to colour
// items with the name as data.
#include "controls/CColorManager.h"
#include "controls/hvs_color.h"

#include "figura/CEntityDocItem.h"
#include "mfc/afx_wnd.h"
#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/tests/kernel_fixture.h"
#include "win32/input_injection.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Hsv {
    int h, s, v;
};

Hsv entry(CColorManager& m, int i) {
    Hsv c{-1, -1, -1};
    m.GetColorHSV(i, false, c.h, c.s, c.v);
    return c;
}

TEST(ColorGrid, SaturationFirstByDefaultWith420Entries) {
    CColorManager m;
    ASSERT_EQ(m.GetColorCount(false), 420);
    for (int i = 0; i < 12; ++i) {
        const Hsv c = entry(m, i);
        EXPECT_EQ(c.s, 80);
        EXPECT_EQ(c.v, 80);
        EXPECT_EQ(c.h, 20 * i);
    }
    EXPECT_EQ(entry(m, 12).v, 110);
    EXPECT_EQ(entry(m, 59).s, 80);
    EXPECT_EQ(entry(m, 60).s, 100);
    EXPECT_EQ(entry(m, 60).v, 80);
    EXPECT_EQ(m.GetPrimaryStepCount(), 7);
    EXPECT_EQ(m.GetLargerStepCount(), 12);
    EXPECT_EQ(m.GetSmallerStepCount(), 5);
    EXPECT_EQ(m.GetColorRGB(420, false), CColorManager::no_color);
    EXPECT_EQ(m.GetColorRGB(-1, false), CColorManager::no_color);
    EXPECT_EQ(m.GetColorName(3, false), "");
}

TEST(ColorGrid, SortKindsOrderByTheirAxesAndOtherValuesKeepTheOrder) {
    CColorManager m;
    m.EnsureColors(false);
    m.ApplySortKind(variant(0L)); // hue, then value, then saturation
    EXPECT_EQ(m.GetSortKind(), CColorManager::axis_hue);
    for (int i = 0; i < 7; ++i) {
        const Hsv c = entry(m, i);
        EXPECT_EQ(c.h, 0);
        EXPECT_EQ(c.v, 80);
        EXPECT_EQ(c.s, 80 + 20 * i);
    }
    EXPECT_EQ(entry(m, 7).v, 110);
    EXPECT_EQ(entry(m, 35).h, 20);
    EXPECT_EQ(m.GetPrimaryStepCount(), 12);
    EXPECT_EQ(m.GetLargerStepCount(), 7);
    EXPECT_EQ(m.GetSmallerStepCount(), 5);
    m.ApplySortKind(variant(3L));
    EXPECT_EQ(m.GetSortKind(), CColorManager::axis_hue);
    EXPECT_EQ(entry(m, 7).v, 110);
    m.ApplySortKind(variant(2L)); // value, then saturation (fewer steps than hue), then hue
    EXPECT_EQ(entry(m, 1).v, 80);
    EXPECT_EQ(entry(m, 1).s, 80);
    EXPECT_EQ(entry(m, 1).h, 20);
    EXPECT_EQ(entry(m, 12).s, 100);
    EXPECT_EQ(entry(m, 84).v, 110);
    // A sort always runs ascending, whatever the shared direction was left at.
    CColorManager::sort_ascending = false;
    m.ApplySortKind(variant(1L));
    EXPECT_TRUE(CColorManager::sort_ascending);
    EXPECT_EQ(entry(m, 0).h, 0);
    EXPECT_EQ(entry(m, 1).h, 20);
}

TEST(ColorGrid, NearestColourIsTheEntryItselfAndTheFirstOfEquals) {
    CColorManager m;
    m.EnsureColors(false);
    double rgb = -1;
    const Hsv c = entry(m, 77);
    EXPECT_EQ(m.FindNearestColor(c.h, c.v, c.s, false, &rgb), 77);
    EXPECT_DOUBLE_EQ(rgb, 0.0);
    // Half-way between hue 0 and hue 20 (saturation 80, value 80): the earlier entry wins.
    EXPECT_EQ(m.FindNearestColor(10, 80, 80, false, &rgb), 0);
    EXPECT_EQ(m.FindNearestColor(10, 80, 80, true, &rgb), -1); // no named palette
}

TEST(ColorGrid, GreyShadesRiseToWhiteAndSurviveAnEmptyScale) {
    struct Case {
        const char* name;
        int position, count;
        COLORREF color;
    } const cases[] = {
        {"position 0 is black", 0, 10, RGB(0, 0, 0)},
        {"the count is white", 10, 10, RGB(255, 255, 255)},
        {"no scale at all is black", 3, 0, RGB(0, 0, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CColorManager::GetGreyShade(c.position, c.count), c.color) << c.name;
    const int mid = GetRValue(CColorManager::GetGreyShade(5, 10));
    EXPECT_GT(mid, 0);
    EXPECT_LT(mid, 255);
    EXPECT_LT(GetRValue(CColorManager::GetGreyShade(15, 10)), 255); // beyond the count: darker again
}

TEST(ColorGrid, StepAxisChoiceEndsForEveryStep) {
    struct Case {
        const char* name;
        int a, b, c, offset;
        int axis, count;
    } const cases[] = {
        {"smallest product wins", 5, 3, 7, -10, 1, 2}, // 2*5=10, 4*3=12, 2*7=14
        {"ties go to C first", 4, 4, 4, -8, 3, 2},
        {"a non-negative offset takes one step", 9, 2, 6, 0, 2, 1},
        {"a zero step with a negative offset is skipped", 0, 3, 0, -6, 2, 2},
        {"negative steps with a negative offset: none", -1, -2, -3, -1, 0, 0},
    };
    for (const Case& c : cases) {
        int count = -1;
        EXPECT_EQ(CColorManager::ChooseStepAxis(c.a, c.b, c.c, c.offset, count), c.axis) << c.name;
        EXPECT_EQ(count, c.count) << c.name;
    }
}

class Palette_probe : public Color_manager_client {
public:
    void DetachColorManager() override { detached = true; }
    HWND GetPaletteHwnd() const override { return hwnd; }
    bool detached = false;
    HWND hwnd = nullptr;
};

TEST(ColorManagerControls, RegisteredOnceAndToldWhenTheManagerGoes) {
    Palette_probe a, b;
    {
        CColorManager m;
        EXPECT_EQ(m.RegisterPaletteControl(&a), 0);
        EXPECT_EQ(m.RegisterPaletteControl(&a), 1);
        EXPECT_EQ(m.RegisterPaletteControl(&b), 1);
        EXPECT_EQ(m.GetPaletteControlCount(), 2);
        m.UnregisterPaletteControl(&b);
        EXPECT_EQ(m.GetPaletteControlCount(), 1);
        EXPECT_EQ(m.SetPaletteMode(1), 0);
        EXPECT_EQ(m.GetPaletteMode(), 1);
    }
    EXPECT_TRUE(a.detached);
    EXPECT_FALSE(b.detached);
}

class NamedPaletteTest : public Kernel_fixture {
protected:
    void SetUp() override {
        Kernel_fixture::SetUp();
        auto& engine = qEngine_resources::instance();
        colour = engine.create_type(0x40400230, "Colour");
        h = colour->add_property("H", variant::vt_long);
        s = colour->add_property("S", variant::vt_long);
        v = colour->add_property("V", variant::vt_long);
        cname = colour->add_property("Name", variant::vt_string);
        order = colour->add_property("OrderNo", variant::vt_long);
        palette_type = engine.create_type(0x40400231, "Palette");
        colours = palette_type->add_collection("Colors", 0x40400230);
        palette = engine.create_item(thread, palette_type);
        add("Red", 0, 240, 120);
        add("Sky", 140, 200, 180);
        add("Red again", 0, 240, 120);
        thread->commit_transaction();
        Qvm_interpreter& vm = *doc.GetBasicInterpreter();
        vm.SetValue(kernel::script::Value::from_object(kernel::binding::item_object(palette)), "g_palette");
        vm.SetValue(kernel::script::Value::from_text("g_palette.Colors"), "g_sColorsCollectionExpr");
        manager.Attach(&doc);
    }
    void TearDown() override {
        manager.Attach(nullptr);
        CEntityDocItem::RemoveAllItemCommunicators();
        Kernel_fixture::TearDown();
    }
    void add(const char* name, long hue, long sat, long val) {
        qItem* c = palette->get_collection(colours)->CreateNewElement(thread);
        c->set_property(thread, h, variant(hue));
        c->set_property(thread, s, variant(sat));
        c->set_property(thread, v, variant(val));
        c->set_property(thread, cname, variant(name));
    }

    qType* colour = nullptr;
    qType* palette_type = nullptr;
    qItem* palette = nullptr;
    int h = -1, s = -1, v = -1, cname = -1, colours = -1, order = -1;
    CVQSuperDoc doc;
    CColorManager manager;
};

TEST_F(NamedPaletteTest, ReadsSaturationAndValueFromTheirOwnProperties) {
    ASSERT_EQ(manager.GetColorCount(true), 3);
    int hue = -1, sat = -1, val = -1;
    ASSERT_TRUE(manager.GetColorHSV(1, true, hue, sat, val));
    EXPECT_EQ(hue, 140);
    EXPECT_EQ(sat, 200);
    EXPECT_EQ(val, 180);
    EXPECT_EQ(manager.GetColorName(1, true), "Sky");
    EXPECT_EQ(manager.GetColorRGB(0, true), RGB(255, 0, 0));
    double rgb = -1;
    EXPECT_EQ(manager.FindNearestColor(0, 120, 240, true, &rgb), 0); // the first of two equal entries
    EXPECT_DOUBLE_EQ(rgb, 0.0);
}

// The palette lists its items by their order number, then in the order they were made.
TEST_F(NamedPaletteTest, ThePaletteFollowsTheItemsOrderNumbers) {
    manager.EnsureColors(true);
    EXPECT_EQ(manager.GetColorName(0, true), "Red");
    manager.GetItemCommunicator(0)->GetQItem()->set_property(thread, order, variant(3L));
    manager.GetItemCommunicator(1)->GetQItem()->set_property(thread, order, variant(2L));
    thread->commit_transaction();
    manager.LoadPalette();
    std::vector<std::string> names;
    names.reserve(3);
    for (int i = 0; i < manager.GetColorCount(true); ++i)
        names.push_back(manager.GetColorName(i, true));
    EXPECT_EQ(names, (std::vector<std::string>{"Red again", "Sky", "Red"}));
}

TEST_F(NamedPaletteTest, WritingBackKeepsTheComponentsAndTakesAnyNameAsData) {
    manager.EnsureColors(true);
    const std::string name = "Sky\"; self.H = 999; x = \"";
    ASSERT_TRUE(manager.SetColor(1, 150, 170, 190, name)); // hue, value, saturation
    qItem* item = manager.GetItemCommunicator(1)->GetQItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->get_property_i32(thread, h), 150);
    EXPECT_EQ(item->get_property_i32(thread, s), 190);
    EXPECT_EQ(item->get_property_i32(thread, v), 170);
    EXPECT_EQ(std::string(item->get_property(cname).ToString().c_str()), name);
    // Read, modify one component, write, read again: the other two stay where they were.
    manager.ReloadColor(1);
    int hue = 0, sat = 0, val = 0;
    manager.GetColorHSV(1, true, hue, sat, val);
    ASSERT_TRUE(manager.SetColor(1, hue + 10, val, sat, manager.GetColorName(1, true)));
    manager.ReloadColor(1);
    manager.GetColorHSV(1, true, hue, sat, val);
    EXPECT_EQ(hue, 160);
    EXPECT_EQ(sat, 190);
    EXPECT_EQ(val, 170);
    EXPECT_FALSE(manager.SetColor(7, 0, 0, 0, "none"));
    EXPECT_EQ(manager.GetItemCommunicator(7), nullptr);
    EXPECT_EQ(manager.GetItemCommunicator(1), CEntityDocItem::FindItemCommunicator(item)) << "one per item";
}

} // namespace
