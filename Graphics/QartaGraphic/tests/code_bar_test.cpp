// Bar codes: module patterns against independently known symbols, the choice of symbology and its
// padding, and every kind drawn at 1 to 3 pixels a module and read back by a scanner library.
#include "Code_bar.h"

#include "win32/gdi_scoped.h"
#include "win32/tests/offscreen.h"
#include "win32/win32_gdi.h"

#include <gtest/gtest.h>
#include <zbar.h>

using zbar::ZBAR_CFG_ENABLE;
using zbar::ZBAR_CODE128;
using zbar::ZBAR_EAN13;
using zbar::ZBAR_EAN8;
using zbar::ZBAR_NONE;
using zbar::zbar_symbol_type_t;
using zbar::ZBAR_UPCA;

#include <string>
#include <vector>

using namespace code_bar;

namespace {

std::string modules_of(const Symbol& s) {
    std::string out;
    for (int i = 0; i < s.modules; ++i)
        out.push_back(s.bits.get(static_cast<std::size_t>(i)) ? '1' : '0');
    return out;
}

TEST(CodeBar, CheckDigitsOfKnownNumbers) {
    struct Case {
        const char* digits;
        int check;
    } cases[] = {
        {"9638507", 4}, {"03600029145", 2}, {"400638133393", 1}, {"590123412345", 7}, {"0000000", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(EanCheckDigit(c.digits), c.check) << c.digits;
}

// Module strings written out from the symbology tables by hand: guards, parity and halves.
TEST(CodeBar, EanAndUpcSymbolsHaveTheStandardModules) {
    Symbol ean8;
    SetCodeText(ean8, "96385074");
    EXPECT_EQ(ean8.symbology, symbology_ean_upc);
    EXPECT_EQ(modules_of(ean8), "101"
                                "0001011"
                                "0101111"
                                "0111101"
                                "0110111" // 9 6 3 8 (L)
                                "01010"
                                "1001110"
                                "1110010"
                                "1000100"
                                "1011100" // 5 0 7 4 (R)
                                "101");
    Symbol upc;
    SetCodeText(upc, "036000291452");
    EXPECT_EQ(upc.modules, 95);
    EXPECT_EQ(modules_of(upc).substr(0, 3 + 14), "101"
                                                 "0001101"
                                                 "0111101");
    Symbol ean13;
    SetCodeText(ean13, "4006381333931");
    ASSERT_EQ(ean13.modules, 95) << "EAN-13 encodes twelve digits";
    // First digit 4 selects L G L L G G for the digits 0 0 6 3 8 1.
    EXPECT_EQ(modules_of(ean13), "101"
                                 "0001101"
                                 "0100111"
                                 "0101111"
                                 "0111101"
                                 "0001001"
                                 "0110011"
                                 "01010"
                                 "1000010"
                                 "1000010"
                                 "1000010"
                                 "1110100"
                                 "1000010"
                                 "1100110"
                                 "101");
}

TEST(CodeBar, TextsChooseTheirSymbologyAndPadding) {
    struct Case {
        const char* text;
        int symbology;
        int modules;
        const char* shown;
    } cases[] = {
        {"4006381333931", symbology_ean_upc, 95, "4006381333931"},
        {"4006381333932", symbology_code128, 112, "04006381333932"}, // wrong check digit: set C
        {"96385075", symbology_code128, 101, "000096385075"},
        {"1234567", symbology_code128, 101, "000001234567"},
        {"12345", symbology_code128, 101, "12345"}, // set B, one space added
        {"", symbology_code128, 101, ""},           // six spaces
        {"ABC-12/x", symbology_code128, 8 * 11 + 35, "ABC-12/x"},
    };
    for (const Case& c : cases) {
        Symbol s;
        SetCodeText(s, c.text);
        EXPECT_EQ(s.symbology, c.symbology) << c.text;
        EXPECT_EQ(s.modules, c.modules) << c.text;
        EXPECT_EQ(s.shown, c.shown) << c.text;
    }
}

TEST(CodeBar, Code128ModulesAndCheckValue) {
    // Set B "Hi": start B 104, H = 40, i = 73; check (104 + 40 + 2 x 73) mod 103 = 84.
    Code_bar_bits bits;
    bits.resize_cleared(2 * 11 + 35);
    ASSERT_TRUE(EncodeCode128("Hi", code128_start_b, bits));
    std::string m;
    for (std::size_t i = 0; i < 57; ++i)
        m.push_back(bits.get(i) ? '1' : '0');
    EXPECT_EQ(m, "11010010000"
                 "11000101000"
                 "10000110100"
                 "10011110100"
                 "1100011101011");
    EXPECT_EQ(Code128CheckValue(code128_start_b, {40, 73}), 84);
    EXPECT_FALSE(EncodeCode128("Hi", code128_start_b, bits = Code_bar_bits())) << "too few bits";
}

TEST(CodeBar, UnencodableCharactersBecomeQuestionMarksAndPolishLettersTheirBase) {
    EXPECT_EQ(ToCode128Text("\xA3\xF3\x64\x9F"), "Lodz") << "Windows-1250 bytes";
    EXPECT_EQ(ToCode128Text("\xC5\x81\xC3\xB3\x64\xC5\xBA"), "Lodz") << "UTF-8";
    EXPECT_EQ(ToCode128Text(std::string("a\x01\x85\tb", 5)), "a???b");
    EXPECT_EQ(ToCode128Text("\xE2\x82\xAC"
                            "5"),
              "?5");
    Symbol s;
    SetCodeText(s, std::string("\x01\x02", 2));
    EXPECT_EQ(s.symbology, symbology_code128);
    EXPECT_EQ(s.modules, 6 * 11 + 35);
    SetCodeText(s, std::string(500, 'A'));
    EXPECT_EQ(s.shown.size(), max_text_length);
    EXPECT_EQ(s.modules, static_cast<int>(max_text_length * 11 + 35));
}

// ---- drawn and scanned ----

struct Scan {
    zbar_symbol_type_t type = ZBAR_NONE;
    std::string data;
};

Scan scan(const std::vector<unsigned char>& grey, int width, int height) {
    zbar::zbar_image_scanner_t* scanner = zbar::zbar_image_scanner_create();
    zbar::zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    for (zbar_symbol_type_t t : {ZBAR_EAN8, ZBAR_UPCA, ZBAR_EAN13, ZBAR_CODE128})
        zbar::zbar_image_scanner_set_config(scanner, t, ZBAR_CFG_ENABLE, 1);
    zbar::zbar_image_t* image = zbar::zbar_image_create();
    zbar::zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
    zbar::zbar_image_set_size(image, static_cast<unsigned>(width), static_cast<unsigned>(height));
    zbar::zbar_image_set_data(image, grey.data(), grey.size(), nullptr);
    Scan found;
    if (zbar::zbar_scan_image(scanner, image) > 0) {
        const zbar::zbar_symbol_t* symbol = zbar::zbar_image_first_symbol(image);
        found.type = zbar::zbar_symbol_get_type(symbol);
        found.data = zbar::zbar_symbol_get_data(symbol);
    }
    zbar::zbar_image_destroy(image);
    zbar::zbar_image_scanner_destroy(scanner);
    return found;
}

// Draws the symbol on white paper so that a module is `px` pixels wide and answers the grey pixels.
std::vector<unsigned char> draw(const Symbol& s, int px, int& width, int& height) {
    const win32::Memory_dc memory{nullptr};
    HDC dc = memory.get();
    SIZE x{0, 0};
    ::GetTextExtentPoint32(dc, "X", 1, &x);
    width = (s.modules + 10) * px + x.cx + 4;
    height = 60;
    const win32::Bitmap bitmap{::CreateCompatibleBitmap(dc, width, height)};
    const win32::Selection selected{dc, bitmap.get()};
    const RECT all{0, 0, width, height};
    ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    DrawCodeBars(dc, all, s, true, RGB(0, 0, 0));
    std::vector<unsigned char> grey(static_cast<std::size_t>(width * height));
    for (int y = 0; y < height; ++y)
        for (int xx = 0; xx < width; ++xx)
            grey[static_cast<std::size_t>(y * width + xx)] = GetRValue(::GetPixel(dc, xx, y));
    return grey;
}

TEST(CodeBar, EveryKindDrawnAtOneToThreePixelsAModuleScansBack) {
    struct Case {
        std::string text;
        zbar_symbol_type_t type;
        std::string read;
        // The scanner library reads some symbols at one pixel a module, all from two pixels on.
        int min_px = 2;
    } cases[] = {
        {"96385074", ZBAR_EAN8, "96385074", 1},
        {"036000291452", ZBAR_UPCA, "036000291452"},
        {"4006381333931", ZBAR_EAN13, "4006381333931", 1},
        {"4006381333932", ZBAR_CODE128, "04006381333932"},
        {"00010203040506070809101112131415161718192021222324252627282930313233343536373839", ZBAR_CODE128,
         "00010203040506070809101112131415161718192021222324252627282930313233343536373839"},
        {"40414243444546474849505152535455565758596061626364656667686970717273747576777879", ZBAR_CODE128,
         "40414243444546474849505152535455565758596061626364656667686970717273747576777879"},
        {"80818283848586878889909192939495969798990", ZBAR_CODE128,
         "080818283848586878889909192939495969798990"},
        {" !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_", ZBAR_CODE128,
         " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"},
        {"`abcdefghijklmnopqrstuvwxyz{|}~", ZBAR_CODE128, "`abcdefghijklmnopqrstuvwxyz{|}~"},
        {"Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87", ZBAR_CODE128, "Zazolc"},
        {"12345", ZBAR_CODE128, "12345 ", 1},
    };
    for (const Case& c : cases) {
        Symbol s;
        SetCodeText(s, c.text);
        for (int px = c.min_px; px <= 3; ++px) {
            int w = 0, h = 0;
            const std::vector<unsigned char> grey = draw(s, px, w, h);
            const Scan found = scan(grey, w, h);
            EXPECT_EQ(found.type, c.type) << c.text << " at " << px << " px";
            EXPECT_EQ(found.data, c.read) << c.text << " at " << px << " px";
        }
    }
}

TEST(CodeBar, ARectangleTooNarrowDrawsNoBars) {
    Symbol s;
    SetCodeText(s, "96385074");
    const win32_test::Offscreen surface{40, 30};
    HDC dc = surface.dc();
    const RECT all{0, 0, 40, 30};
    ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    DrawCodeBars(dc, RECT{0, 0, 40, 30}, s, false, RGB(0, 0, 0));
    for (int x = 0; x < 40; ++x)
        EXPECT_EQ(::GetPixel(dc, x, 5), RGB(255, 255, 255)) << x;
}

} // namespace
