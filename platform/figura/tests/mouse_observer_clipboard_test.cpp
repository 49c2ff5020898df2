// Observers of the mouse over draw areas, and shapes through the clipboard: the format read back, the
// malformed texts refused whole, and copy, cut and paste on an area.
#include "figura/CDrawArea.h"
#include "figura/CEntityGraphicClipboadUtil.h"
#include "figura/CGraphicsManager.h"
#include "figura/CMouseObserver.h"
#include "figura/CShape.h"

#include "win32/win32_clipboard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

class Counting_observer : public CMouseObserver {
public:
    void OnMouseMove(int x, int y, CDrawArea* area) override {
        CMouseObserver::OnMouseMove(x, y, area);
        ++moves;
    }
    void OnReset() override {
        CMouseObserver::OnReset();
        ++resets;
    }
    void OnIdle() override { ++idles; }
    int moves = 0, resets = 0, idles = 0;
};

TEST(MouseObserver, HearsMovesOverEveryAreaUntilItOrItsManagerGoes) {
    CGraphicsManager graphics;
    CShapeManager manager(&graphics);
    auto first = std::make_unique<CWinArea>();
    CWinArea second;
    first->SetShapeManager(&manager, true);
    second.SetShapeManager(&manager, true);
    Counting_observer observer;
    EXPECT_EQ(observer.GetObservedArea(), nullptr) << "before the first move";
    observer.SetGraphMan(&graphics);
    first->NotifyMouseMove(5, 6);
    EXPECT_EQ(observer.GetObservedArea(), first.get());
    second.NotifyMouseMove(7, 8);
    EXPECT_EQ(observer.GetObservedArea(), &second);
    EXPECT_EQ(observer.GetLastPosition().x, 7);
    EXPECT_EQ(observer.GetLastPosition().y, 8);
    first->NotifyMouseMove(1, 2);
    first.reset();
    EXPECT_EQ(observer.GetObservedArea(), nullptr) << "the area went";
    EXPECT_EQ(observer.moves, 3);
    observer.SetGraphMan(nullptr);
    second.NotifyMouseMove(1, 1);
    EXPECT_EQ(observer.moves, 3) << "disconnected";
    {
        Counting_observer passing;
        passing.SetGraphMan(&graphics);
        EXPECT_EQ(graphics.GetMouseObserverCount(), 1);
    }
    EXPECT_EQ(graphics.GetMouseObserverCount(), 0) << "an observer leaves with its destruction";
    auto short_lived = std::make_unique<CGraphicsManager>();
    observer.SetGraphMan(short_lived.get());
    short_lived.reset();
    EXPECT_EQ(observer.GetGraphMan(), nullptr) << "a manager that goes lets its observers go";
}

TEST(MouseObserver, HearsThatThePositionOverItsAreaEndsAndTheManagersIdleTurns) {
    CGraphicsManager graphics;
    CShapeManager manager(&graphics);
    CWinArea left, right;
    left.SetShapeManager(&manager, true);
    right.SetShapeManager(&manager, true);
    Counting_observer observer;
    observer.SetGraphMan(&graphics);
    left.NotifyMouseMove(3, 4);
    right.NotifyMouseReset();
    EXPECT_EQ(observer.resets, 0) << "the mouse left an area it was not over";
    left.NotifyMouseReset();
    EXPECT_EQ(observer.resets, 1);
    EXPECT_EQ(observer.GetObservedArea(), &left) << "what was seen last stays known";
    left.NotifyMouseReset();
    EXPECT_EQ(observer.resets, 1) << "a position ends once";
    {
        CWinArea passing;
        passing.SetShapeManager(&manager, true);
        passing.NotifyMouseMove(1, 1);
    }
    EXPECT_EQ(observer.resets, 2) << "the area the mouse was over went";

    graphics.OnIdle();
    EXPECT_EQ(observer.idles, 1);
    observer.LogOut();
    graphics.OnIdle();
    left.NotifyMouseMove(1, 1);
    EXPECT_EQ(observer.idles, 1) << "logged out";
    EXPECT_EQ(observer.moves, 2);
    observer.LogIn();
    left.NotifyMouseMove(1, 1);
    EXPECT_EQ(observer.moves, 3) << "logged in again with the same manager";
}

TEST(ShapeClipboardFormat, RecordsReadBackAsWritten) {
    std::vector<Shape_clip_record> records(2);
    records[0].kind = 1;
    records[0].rect = RECT{-5, 10, 20, 30};
    records[0].z_order = -10000;
    records[0].fill = 0x123456;
    records[0].text = "two\nlines \\ and a backslash";
    records[1].kind = 9001;
    records[1].layer = 100;
    std::vector<Shape_clip_record> read;
    ASSERT_TRUE(CEntityGraphicClipboadUtil::Decode(CEntityGraphicClipboadUtil::Encode(records), read));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].rect.left, -5);
    EXPECT_EQ(read[0].rect.bottom, 30);
    EXPECT_EQ(read[0].z_order, -10000);
    EXPECT_EQ(read[0].fill, 0x123456u);
    EXPECT_EQ(read[0].text, records[0].text);
    EXPECT_EQ(read[1].kind, 9001);
    EXPECT_EQ(read[1].layer, 100);
}

TEST(ShapeClipboardFormat, MalformedTextIsRefusedWhole) {
    const std::string good = "1 0 0 10 10 0 0 0 16777215 0 text\n";
    const char* cases[] = {
        "",                                                   // nothing
        "VQFIGURA 2\n",                                       // another version
        "1 0 0 10 10 0 0 0 16777215 0 no header\n",           // no header
        "VQFIGURA 1\n1 0 0 10 10 0 0 0 16777215\n",           // fields missing
        "VQFIGURA 1\n1 0 0 10 10 0 0 0 16777215 0x1 0 t\n",   // not a number
        "VQFIGURA 1\n99999 0 0 10 10 0 0 0 0 0 t\n",          // kind out of range
        "VQFIGURA 1\n1 0 0 99999999999 10 0 0 0 0 0 t\n",     // coordinate out of range
        "VQFIGURA 1\n1 10 0 0 10 0 0 0 0 0 t\n",              // reversed rectangle
        "VQFIGURA 1\n1 0 0 10 10 0 0 -1 0 0 t\n",             // negative flags
        "VQFIGURA 1\n1 0 0 10 10 0 0 0 0 0 bad \\x escape\n", // unknown escape
        "VQFIGURA 1\n1 0 0 10 10 0 0 0 0 0 trailing \\\n",    // escape cut short
    };
    std::vector<Shape_clip_record> read;
    for (const char* text : cases) {
        read.assign(1, Shape_clip_record{});
        EXPECT_FALSE(CEntityGraphicClipboadUtil::Decode(text, read)) << text;
        EXPECT_TRUE(read.empty()) << text;
    }
    ASSERT_TRUE(CEntityGraphicClipboadUtil::Decode("VQFIGURA 1\n" + good, read));
    std::string many = "VQFIGURA 1\n";
    for (std::size_t i = 0; i <= CEntityGraphicClipboadUtil::max_shapes; ++i)
        many += good;
    EXPECT_FALSE(CEntityGraphicClipboadUtil::Decode(many, read)) << "too many shapes";
}

class ShapeClipboard : public ::testing::Test {
protected:
    void SetUp() override {
        area.SetShapeManager(&manager, true);
        auto owned = std::make_unique<CRectShape>(&manager);
        owned->SetRect(RECT{10, 10, 50, 30});
        owned->SetText("Label");
        owned->SetFillColor(0x00FF00);
        shape = static_cast<CRectShape*>(manager.AddShape(std::move(owned)));
    }
    CShapeManager manager;
    CWinArea area;
    CRectShape* shape = nullptr;
};

TEST_F(ShapeClipboard, CopyPasteAddsSelectedCopiesBesideTheirSources) {
    CEntityGraphicClipboadUtil clipboard(&area);
    EXPECT_EQ(clipboard.CopySelection(), 0) << "nothing selected";
    area.SelectShape(shape);
    ASSERT_EQ(clipboard.CopySelection(), 1);
    EXPECT_TRUE(CEntityGraphicClipboadUtil::CanPaste());
    ASSERT_EQ(clipboard.Paste(), 1);
    ASSERT_EQ(manager.GetShapeCount(), 2);
    auto* copy = dynamic_cast<CRectShape*>(manager.get_last());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetText(), "Label");
    EXPECT_EQ(copy->GetFillColor(), 0x00FF00u);
    EXPECT_EQ(copy->GetRect().left, 20);
    EXPECT_EQ(copy->GetRect().top, 20);
    EXPECT_EQ(area.GetSelectionCount(), 1);
    EXPECT_TRUE(area.IsSelected(copy)) << "the pasted shapes are the selection";
}

TEST_F(ShapeClipboard, CutRemovesWhatMayGoAndAForeignBlockPastesNothing) {
    CEntityGraphicClipboadUtil clipboard(&area);
    area.SelectShape(shape);
    ASSERT_EQ(clipboard.CutSelection(), 1);
    EXPECT_EQ(manager.GetShapeCount(), 0);
    ASSERT_EQ(clipboard.Paste(), 1);
    EXPECT_EQ(manager.get_first()->GetRect().left, 10) << "the source is gone: the same place";

    // A block another program left: no terminator, and text that is not shapes.
    const char garbage[] = {'V', 'Q', 'F', 'I', 'G', 'U', 'R', 'A', ' ', '1', '\n', '1', ' ', 'x'};
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof garbage);
    std::memcpy(GlobalLock(block), garbage, sizeof garbage);
    GlobalUnlock(block);
    SetClipboardData(RegisterClipboardFormatA(CEntityGraphicClipboadUtil::format_name), block);
    CloseClipboard();
    EXPECT_EQ(clipboard.Paste(), 0);
    EXPECT_EQ(manager.GetShapeCount(), 1);
}

} // namespace
