#include "win32/win32_clipboard.h"

#include "win32/ctl_common.h"
#include "win32/tests/window_fixture.h"
#include "win32/win32_gdi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

namespace {

HGLOBAL clipboard_test_block(const std::string& bytes) {
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(mem), bytes.data(), bytes.size());
    GlobalUnlock(mem);
    return mem;
}

std::string clipboard_test_bytes(HANDLE mem) {
    if (!mem)
        return "<none>";
    const auto* p = static_cast<const char*>(GlobalLock(mem));
    std::string out(p, GlobalSize(mem));
    GlobalUnlock(mem);
    return out;
}

class ClipboardTest : public wtest::WindowTest {
protected:
    void SetUp() override {
        wtest::WindowTest::SetUp();
        owner_ = top(100, 100, 200, 100);
        format_ = RegisterClipboardFormatA("Test Program Data");
    }
    void TearDown() override {
        // Leave an empty clipboard owned by no window for whatever runs next.
        CloseClipboard();
        if (OpenClipboard(nullptr)) {
            EmptyClipboard();
            CloseClipboard();
        }
        wtest::WindowTest::TearDown();
    }
    HWND owner_ = nullptr;
    UINT format_ = 0;
};

TEST(ClipboardFormats, ANameIsRegisteredOnceWhateverItsCase) {
    const UINT a = RegisterClipboardFormatA("Planner Items");
    EXPECT_GE(a, 0xC000u);
    EXPECT_EQ(RegisterClipboardFormatA("PLANNER items"), a);
    EXPECT_NE(RegisterClipboardFormatA("Planner Root"), a);
    EXPECT_EQ(RegisterClipboardFormatA(""), 0u);
    EXPECT_EQ(RegisterClipboardFormatA(nullptr), 0u);

    char name[64];
    EXPECT_EQ(GetClipboardFormatNameA(a, name, sizeof name), 13);
    EXPECT_STREQ(name, "Planner Items") << "the name as first registered";
    char small[5];
    EXPECT_EQ(GetClipboardFormatNameA(a, small, sizeof small), 4);
    EXPECT_STREQ(small, "Plan");
    EXPECT_EQ(GetClipboardFormatNameA(CF_TEXT, name, sizeof name), 0) << "standard formats have no name";
}

TEST_F(ClipboardTest, DataNeedsTheClipboardOpenAndOnlyOneThreadHasItOpen) {
    HGLOBAL mem = clipboard_test_block("x");
    EXPECT_EQ(SetClipboardData(format_, mem), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLIPBOARD_NOT_OPEN));
    EXPECT_FALSE(EmptyClipboard());
    EXPECT_EQ(GetClipboardData(format_), nullptr);

    ASSERT_TRUE(OpenClipboard(owner_));
    EXPECT_EQ(GetOpenClipboardWindow(), owner_);
    BOOL opened_elsewhere = TRUE;
    std::thread([&] { opened_elsewhere = OpenClipboard(nullptr); }).join();
    EXPECT_FALSE(opened_elsewhere);
    EXPECT_TRUE(CloseClipboard());
    EXPECT_FALSE(CloseClipboard());
    GlobalFree(mem);
}

TEST_F(ClipboardTest, ARegisteredFormatAndTextTravelTogetherUntilTheNextCopy) {
    ASSERT_TRUE(OpenClipboard(owner_));
    ASSERT_TRUE(EmptyClipboard());
    const DWORD sequence = GetClipboardSequenceNumber();
    EXPECT_NE(SetClipboardData(format_, clipboard_test_block(std::string("\x01\x00\x02", 3))), nullptr);
    EXPECT_NE(SetClipboardData(CF_TEXT, clipboard_test_block(std::string("row\0", 4))), nullptr);
    EXPECT_GT(GetClipboardSequenceNumber(), sequence);
    EXPECT_EQ(EnumClipboardFormats(0), format_);
    EXPECT_EQ(EnumClipboardFormats(format_), static_cast<UINT>(CF_TEXT));
    EXPECT_EQ(EnumClipboardFormats(CF_TEXT), 0u);
    EXPECT_EQ(clipboard_test_bytes(GetClipboardData(format_)), std::string("\x01\x00\x02", 3));
    EXPECT_TRUE(CloseClipboard());

    EXPECT_EQ(GetClipboardOwner(), owner_);
    EXPECT_TRUE(IsClipboardFormatAvailable(format_));
    EXPECT_EQ(CountClipboardFormats(), 2);
    EXPECT_EQ(win32::detail::clipboard_text(), "row");

    // An edit control's copy is a new content: the program's data goes, and its owner hears it.
    win32::detail::clipboard_set_text("a\nb");
    EXPECT_EQ(wtest::recorder().entries(WM_DESTROYCLIPBOARD).size(), 1u);
    EXPECT_FALSE(IsClipboardFormatAvailable(format_));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_EQ(GetClipboardOwner(), nullptr);
    EXPECT_EQ(win32::detail::clipboard_text(), "a\r\nb");
}

TEST_F(ClipboardTest, APromisedFormatIsRenderedByItsOwnerWhenAskedFor) {
    int asked = 0;
    wtest::recorder().handler = [&](HWND h, UINT msg, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
        if (h != owner_ || msg != WM_RENDERFORMAT)
            return std::nullopt;
        ++asked;
        if (wp == format_)
            SetClipboardData(format_, clipboard_test_block("made late"));
        return 0;
    };
    ASSERT_TRUE(OpenClipboard(owner_));
    EmptyClipboard();
    SetClipboardData(format_, nullptr);
    SetClipboardData(CF_TEXT, nullptr); // promised, but the owner renders nothing for it
    CloseClipboard();
    EXPECT_TRUE(IsClipboardFormatAvailable(format_));

    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(clipboard_test_bytes(GetClipboardData(format_)), "made late");
    EXPECT_EQ(clipboard_test_bytes(GetClipboardData(format_)), "made late") << "rendered once";
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
    CloseClipboard();
    EXPECT_EQ(asked, 2);
    wtest::recorder().handler = nullptr;
}

TEST_F(ClipboardTest, HandlesThatAreNotLiveBlocksAreRefused) {
    HGLOBAL mem = clipboard_test_block("gone");
    EXPECT_EQ(GlobalFree(mem), nullptr);
    EXPECT_EQ(GlobalLock(mem), nullptr);
    EXPECT_EQ(GlobalFree(mem), mem);
    int local = 0;
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    EXPECT_EQ(SetClipboardData(format_, mem), nullptr);
    EXPECT_EQ(SetClipboardData(format_, &local), nullptr);
    EXPECT_EQ(SetClipboardData(format_, nullptr), nullptr) << "no owner to render a promise";
    EXPECT_EQ(CountClipboardFormats(), 0);
    CloseClipboard();
}

TEST_F(ClipboardTest, APictureIsTheClipboardsUntilTheNextCopyAndOnlyALiveOneIsTaken) {
    HDC recorder = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(recorder, nullptr);
    const RECT box{2, 2, 6, 6};
    FillRect(recorder, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    HENHMETAFILE picture = CloseEnhMetaFile(recorder);
    ASSERT_TRUE(OpenClipboard(owner_));
    EmptyClipboard();
    HGLOBAL block = clipboard_test_block("not a picture");
    EXPECT_EQ(SetClipboardData(CF_ENHMETAFILE, block), nullptr) << "a global block is no metafile";
    GlobalFree(block);
    EXPECT_EQ(SetClipboardData(CF_ENHMETAFILE, picture), picture);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_ENHMETAFILE));
    EXPECT_EQ(GetClipboardData(CF_ENHMETAFILE), picture);
    EmptyClipboard();
    CloseClipboard();
    EXPECT_FALSE(DeleteEnhMetaFile(picture)) << "the clipboard deleted the picture it owned";
}

} // namespace
