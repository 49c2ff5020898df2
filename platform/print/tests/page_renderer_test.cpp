#include "print/CMFCPrintingDevice.h"
#include "print/Page_renderer.h"

#include "display/surface.h"
#include "print/tests/pdf_text.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

using print::Page_renderer;
namespace fs = std::filesystem;

constexpr std::uint32_t white = 0xFFFFFF;

std::uint32_t rgb_at(const display::Surface& s, int x, int y) {
    return s.pixel(x, y) & 0xFFFFFF;
}

TEST(PageRenderer, PaperMarginsAndResolution) {
    struct Case {
        const char* name;
        SIZE paper;
        RECT margins;
        int dpi;
        SIZE dots;      // the page image
        SIZE printable; // screen pixels inside the margins
    };
    const Case cases[] = {
        {"a4 at 150", {21000, 29700}, {1000, 1000, 1000, 1000}, 150, {1240, 1754}, {718, 1046}},
        {"landscape at 96", {29700, 21000}, {0, 0, 0, 0}, 96, {1123, 794}, {1122, 793}},
        {"100 mm square at 300", {10000, 10000}, {2540, 0, 0, 0}, 300, {1181, 1181}, {281, 377}},
        {"margins eat the paper", {10000, 10000}, {5000, 0, 5000, 0}, 150, {1240, 1754}, {718, 1046}},
        {"resolution out of range", {10000, 10000}, {0, 0, 0, 0}, 5000, {1240, 1754}, {718, 1046}},
    };
    for (const Case& c : cases) {
        Page_renderer pages(c.paper, c.margins, c.dpi);
        EXPECT_EQ(pages.GetPrintableSize().cx, c.printable.cx) << c.name;
        EXPECT_EQ(pages.GetPrintableSize().cy, c.printable.cy) << c.name;
        ASSERT_NE(pages.BeginPage(), nullptr) << c.name;
        ASSERT_TRUE(pages.EndPage()) << c.name;
        const display::Surface* page = pages.GetPage(0);
        ASSERT_NE(page, nullptr) << c.name;
        EXPECT_EQ(page->width(), c.dots.cx) << c.name;
        EXPECT_EQ(page->height(), c.dots.cy) << c.name;
    }
}

TEST(PageRenderer, DrawsScreenUnitsAtPaperSizeInsideTheMargins) {
    // 10 mm margins at 254 dpi: 100 dots; one inch of screen units is 254 dots.
    Page_renderer pages(SIZE{21000, 29700}, RECT{1000, 1000, 1000, 1000}, 254);
    HDC dc = pages.BeginPage();
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(pages.BeginPage(), nullptr) << "one page at a time";
    EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 254);
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    const RECT inch{0, 0, 96, 96};
    FillRect(dc, &inch, black);
    const RECT outside{-50, -50, -1, -1}; // in the margin
    FillRect(dc, &outside, black);
    ASSERT_TRUE(pages.EndPage());
    EXPECT_FALSE(pages.EndPage());
    const display::Surface& page = *pages.GetPage(0);
    EXPECT_EQ(rgb_at(page, 100, 100), 0u) << "the printable area starts after the margin";
    EXPECT_EQ(rgb_at(page, 353, 353), 0u);
    EXPECT_EQ(rgb_at(page, 356, 356), white) << "an inch of screen units is an inch of paper";
    EXPECT_EQ(rgb_at(page, 60, 60), white) << "nothing lands in the margin";
    EXPECT_EQ(rgb_at(page, 99, 99), white);
}

TEST(PageRenderer, KeepsPagesAndWritesThemOut) {
    const fs::path dir = fs::temp_directory_path() / ("page_renderer_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    Page_renderer pages(SIZE{10000, 10000}, RECT{0, 0, 0, 0}, 72);
    EXPECT_FALSE(pages.SavePdf((dir / "none.pdf").string())) << "no page, no document";
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(pages.BeginPage(), nullptr);
        pages.EndPage();
    }
    ASSERT_NE(pages.BeginPage(), nullptr);
    pages.AbortPage();
    EXPECT_EQ(pages.GetPageCount(), 3);
    EXPECT_EQ(pages.GetPage(3), nullptr);
    EXPECT_EQ(pages.GetPage(-1), nullptr);

    const fs::path pdf = dir / "out.pdf";
    ASSERT_TRUE(pages.SavePdf(pdf.string()));
    std::ifstream in(pdf, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.rfind("%PDF", 0), 0u);
    std::size_t count = 0;
    for (std::size_t at = text.find("/Type /Page"); at != std::string::npos;
         at = text.find("/Type /Page", at + 1))
        count += text.compare(at, 12, "/Type /Pages") != 0;
    EXPECT_EQ(count, 3u);
    EXPECT_TRUE(pages.SavePagePng(1, (dir / "p1.png").string()));
    EXPECT_FALSE(pages.SavePagePng(5, (dir / "p5.png").string()));
    EXPECT_FALSE(fs::exists(dir / "p5.png"));
    fs::remove_all(dir);
}

std::size_t pdf_page_count(const fs::path& pdf) {
    std::ifstream in(pdf, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t count = 0;
    for (std::size_t at = text.find("/Type /Page"); at != std::string::npos; at = text.find("/Type /Page", at + 1))
        count += text.compare(at, 12, "/Type /Pages") != 0;
    return count;
}

// A streamed printout keeps no page: each goes into the file as it ends, after the pages kept before
// the stream began, and the file appears whole only when it is finished.
TEST(PageRenderer, StreamsPagesIntoThePdfWithoutKeepingThem) {
    const fs::path dir = fs::temp_directory_path() / ("page_stream_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path pdf = dir / "long.pdf";
    {
        std::ofstream(pdf) << "old";
    }
    Page_renderer pages(SIZE{10000, 10000}, RECT{0, 0, 0, 0}, 72);
    ASSERT_NE(pages.BeginPage(), nullptr);
    ASSERT_TRUE(pages.EndPage());
    EXPECT_FALSE(pages.FinishPdf()) << "nothing streams yet";
    ASSERT_TRUE(pages.StreamPdf(pdf.string()));
    EXPECT_FALSE(pages.StreamPdf(pdf.string())) << "one stream at a time";
    EXPECT_EQ(pages.GetPage(0), nullptr) << "the kept page went into the file";
    for (int i = 0; i < 60; ++i) {
        ASSERT_NE(pages.BeginPage(), nullptr) << i;
        ASSERT_TRUE(pages.EndPage()) << i;
    }
    EXPECT_EQ(pages.GetPageCount(), 61);
    for (int i = 0; i < 61; ++i)
        EXPECT_EQ(pages.GetPage(i), nullptr);
    std::ifstream before(pdf);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(before), {}), "old") << "the file comes at the end";
    ASSERT_TRUE(pages.FinishPdf());
    EXPECT_FALSE(pages.IsStreaming());
    EXPECT_EQ(pdf_page_count(pdf), 61u);

    // A stream thrown away, or one with no page, leaves the file as it was.
    const fs::path kept = dir / "kept.pdf";
    {
        std::ofstream(kept) << "old";
        Page_renderer aborted(SIZE{10000, 10000}, RECT{0, 0, 0, 0}, 72);
        ASSERT_TRUE(aborted.StreamPdf(kept.string()));
        ASSERT_NE(aborted.BeginPage(), nullptr);
        aborted.EndPage();
    }
    Page_renderer empty(SIZE{10000, 10000}, RECT{0, 0, 0, 0}, 72);
    ASSERT_TRUE(empty.StreamPdf(kept.string()));
    EXPECT_FALSE(empty.FinishPdf());
    std::ifstream after(kept);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(after), {}), "old");
    EXPECT_FALSE(empty.StreamPdf((dir / "no" / "such" / "folder.pdf").string()));
    fs::remove_all(dir);
}

TEST(PageRenderer, TakesThePrintingDevicePaper) {
    CMFCPrintingDevice device;
    device.SetLandscape(true);
    Page_renderer pages(device, 96);
    EXPECT_EQ(pages.GetPaper().cx, 29700);
    EXPECT_EQ(pages.GetPaper().cy, 21000);
    EXPECT_EQ(pages.GetPrintableSize().cx, 1046);
}

} // namespace

namespace {

std::string pdf_bytes_of(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class PagesOnFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("page_vectors_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

// A page drawn with the GDI goes into the file as what was drawn: text in an embedded font that a reader
// finds, lines and boxes as vectors, no picture of the page; a picture drawn on it stays a picture.
TEST_F(PagesOnFile, APageGoesIntoThePdfAsTextAndVectorsNotAsAPicture) {
    for (const bool streamed : {false, true}) {
        const fs::path pdf = dir / (streamed ? "streamed.pdf" : "kept.pdf");
        Page_renderer pages(SIZE{21000, 29700}, RECT{1000, 1000, 1000, 1000}, 150);
        if (streamed) {
            ASSERT_TRUE(pages.StreamPdf(pdf.string()));
        }
        HDC dc = pages.BeginPage();
        ASSERT_NE(dc, nullptr);
        {
            const win32::Font font{CreateFont(-14, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Arial")};
            const win32::Selection selected{dc, font.get()};
            TextOut(dc, 10, 10, "Scavo fondazioni", 16);
        }
        MoveToEx(dc, 0, 40, nullptr);
        LineTo(dc, 300, 40);
        const RECT bar{50, 60, 250, 80};
        win32::fill_solid(dc, bar, RGB(0, 0, 255));
        ASSERT_TRUE(pages.EndPage());
        if (streamed) {
            ASSERT_TRUE(pages.FinishPdf());
        } else {
            EXPECT_EQ(rgb_at(*pages.GetPage(0), 59 + 150 * 100 / 96, 59 + 150 * 70 / 96), 0xFFu)
                << "the kept page's pixels show the bar";
            ASSERT_TRUE(pages.SavePdf(pdf.string()));
        }
        const std::string bytes = pdf_bytes_of(pdf);
        EXPECT_NE(bytes.find("/FontFile2"), std::string::npos) << "no embedded font";
        EXPECT_EQ(bytes.find("/Subtype /Image"), std::string::npos) << "the page is a picture";
        if (const std::optional<std::string> text = printtest::reader_text_of(pdf)) {
            EXPECT_NE(text->find("Scavo fondazioni"), std::string::npos) << *text;
        }
    }
}

TEST(PageRenderer, AScaleChangesWhatAPageHolds) {
    struct Case {
        const char* name;
        int percent;
        bool taken;
        LONG printable_cx; // screen pixels inside the margins, A4 with 10 mm margins
    };
    const Case cases[] = {
        {"full size", 100, true, 718},
        {"half size holds twice as much", 50, true, 1436},
        {"double size half as much", 200, true, 359},
        {"too small", 5, false, 718},
        {"too large", 401, false, 718},
    };
    for (const Case& c : cases) {
        Page_renderer pages(SIZE{21000, 29700}, RECT{1000, 1000, 1000, 1000}, 150);
        EXPECT_EQ(pages.SetScale(c.percent), c.taken) << c.name;
        EXPECT_EQ(pages.GetPrintableSize().cx, c.printable_cx) << c.name;
        // A box across the whole printable width ends at the right margin, whatever the scale.
        HDC dc = pages.BeginPage();
        ASSERT_NE(dc, nullptr);
        const RECT all{0, 0, pages.GetPrintableSize().cx, 20};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        ASSERT_TRUE(pages.EndPage());
        const display::Surface& page = *pages.GetPage(0);
        EXPECT_EQ(rgb_at(page, 1240 - 59 - 3, 60), 0u) << c.name;
        EXPECT_EQ(rgb_at(page, 1240 - 59 + 2, 60), white) << c.name;
    }
}

TEST(PageRenderer, TheFooterCountsThePages) {
    struct Case {
        int page, total;
        const char* text;
    };
    for (const Case& c : {Case{0, 3, "pagina 1 di 3"}, Case{2, 3, "pagina 3 di 3"}, Case{4, 0, "pagina 5"}})
        EXPECT_EQ(Page_renderer::PageFooter(c.page, c.total), c.text);
}

// Every page carries the title and the date in its top margin and its number of the total in the
// bottom one; the area inside the margins is the drawing's alone.
TEST_F(PagesOnFile, EveryPageCarriesTheHeaderAndTheFooterInItsMargins) {
    const fs::path pdf = dir / "decorated.pdf";
    Page_renderer pages(SIZE{21000, 29700}, RECT{1500, 1500, 1500, 1500}, 150);
    pages.SetDecoration("Cantiere Nord", "29/12/2026", 3);
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(pages.BeginPage(), nullptr);
        ASSERT_TRUE(pages.EndPage());
    }
    const display::Surface& first = *pages.GetPage(0);
    const auto inked = [&](int top, int bottom) {
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < first.width(); ++x)
                if (rgb_at(first, x, y) != white)
                    return true;
        return false;
    };
    const int margin = 1500 * 150 / 2540;
    EXPECT_TRUE(inked(0, margin)) << "no header";
    EXPECT_TRUE(inked(first.height() - margin, first.height())) << "no footer";
    EXPECT_FALSE(inked(margin + 2, first.height() - margin - 2))
        << "the header or footer spilt into the page";
    ASSERT_TRUE(pages.SavePdf(pdf.string()));
    if (const std::optional<std::string> text = printtest::reader_text_of(pdf)) {
        for (const char* words : {"Cantiere Nord", "29/12/2026", "pagina 1 di 3", "pagina 3 di 3"})
            EXPECT_NE(text->find(words), std::string::npos) << words << " in " << *text;
    }
}

// Pages kept without their pixels are drawn again from their vectors, as the file gets them.
TEST(PageRenderer, APageKeptAsVectorsIsDrawnAgainForAPreview) {
    Page_renderer pages(SIZE{10000, 10000}, RECT{0, 0, 0, 0}, 150);
    pages.SetKeepPixels(false);
    HDC dc = pages.BeginPage();
    ASSERT_NE(dc, nullptr);
    const RECT box{0, 0, 189, 189}; // the top-left half of the paper
    FillRect(dc, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ASSERT_TRUE(pages.EndPage());
    EXPECT_EQ(pages.GetPage(0), nullptr) << "no pixels kept";
    const win32::Memory_bitmap page{win32::Window_dc{nullptr}.get(), 300, 300};
    HDC memory = page.dc();
    const RECT all{0, 0, 300, 300};
    FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    EXPECT_FALSE(pages.DrawPage(memory, 1, RECT{100, 100, 300, 300}));
    ASSERT_TRUE(pages.DrawPage(memory, 0, RECT{100, 100, 300, 300}));
    EXPECT_EQ(GetPixel(memory, 150, 150) & 0xFFFFFF, 0u) << "the box, scaled into the target";
    EXPECT_EQ(GetPixel(memory, 250, 250) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(GetPixel(memory, 50, 50) & 0xFFFFFF, 0xFFFFFFu) << "nothing outside the target";
}

} // namespace
