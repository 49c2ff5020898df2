// Delayed rendering: promised formats are made only when asked, once, and dropped with the content.
#include "vqkernel/clipboard_renderer.h"

#include "win32/ctl_common.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

constexpr UINT kItemsFormat = 0xC001;

class Clipboard_rendering : public ::testing::Test {
protected:
    void SetUp() override { Clipboard_renderer::destroy_clipboard(); }
    void TearDown() override { Clipboard_renderer::destroy_clipboard(); }
    Clipboard_renderer& renderer = Clipboard_renderer::instance();
};

TEST_F(Clipboard_rendering, AFormatIsMadeOnlyWhenAskedAndOnlyOnce) {
    int made = 0;
    renderer.begin_content();
    renderer.promise(kItemsFormat, [&] {
        ++made;
        return std::string("items");
    });
    EXPECT_EQ(made, 0);
    EXPECT_TRUE(renderer.is_promised(kItemsFormat));
    Clipboard_renderer::render_clipboard_data(kItemsFormat);
    Clipboard_renderer::render_clipboard_data(kItemsFormat);
    EXPECT_EQ(made, 1);
    EXPECT_FALSE(renderer.is_promised(kItemsFormat));
    EXPECT_EQ(renderer.rendered(kItemsFormat), "items");
    // A format nobody promised renders nothing.
    Clipboard_renderer::render_clipboard_data(kItemsFormat + 1);
    EXPECT_EQ(renderer.rendered(kItemsFormat + 1), "");
}

TEST_F(Clipboard_rendering, AllPromisesAreKeptBeforeTheOwnerGoesAndTextReachesEditControls) {
    renderer.begin_content();
    renderer.promise(Clipboard_renderer::text_format, [] { return std::string("A1\nB2"); });
    renderer.promise(kItemsFormat, [] { return std::string("items"); });
    Clipboard_renderer::render_all_clipboard_data();
    EXPECT_EQ(renderer.rendered(kItemsFormat), "items");
    EXPECT_EQ(renderer.rendered(Clipboard_renderer::text_format), "A1\nB2");
    EXPECT_EQ(win32::detail::clipboard_text(), "A1\r\nB2");
}

TEST_F(Clipboard_rendering, AnotherOwnerOrANewContentDropsThePromises) {
    int made = 0;
    renderer.promise(kItemsFormat, [&] { return std::to_string(++made); });
    Clipboard_renderer::destroy_clipboard();
    Clipboard_renderer::render_all_clipboard_data();
    EXPECT_EQ(made, 0);
    renderer.promise(kItemsFormat, [&] { return std::to_string(++made); });
    renderer.begin_content();
    EXPECT_FALSE(renderer.is_promised(kItemsFormat));
}

TEST_F(Clipboard_rendering, AFailingProducerRendersNothingAndTheRestGoOn) {
    renderer.promise(kItemsFormat, []() -> std::string { throw std::runtime_error("item gone"); });
    renderer.promise(kItemsFormat + 1, [] { return std::string("root"); });
    EXPECT_NO_THROW(Clipboard_renderer::render_all_clipboard_data());
    EXPECT_EQ(renderer.rendered(kItemsFormat), "");
    EXPECT_EQ(renderer.rendered(kItemsFormat + 1), "root");
}

} // namespace
