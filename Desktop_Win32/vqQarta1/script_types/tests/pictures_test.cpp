#include "script_types/Pictures_and_clipboard.h"

#include "vqcore/vq_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace script_types;

void put32(std::vector<unsigned char>& b, std::size_t at, std::int32_t v) {
    if (b.size() < at + 4)
        b.resize(at + 4);
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<unsigned char>(static_cast<std::uint32_t>(v) >> (8 * i));
}

void put16(std::vector<unsigned char>& b, std::size_t at, std::int16_t v) {
    if (b.size() < at + 2)
        b.resize(at + 2);
    b[at] = static_cast<unsigned char>(static_cast<std::uint16_t>(v));
    b[at + 1] = static_cast<unsigned char>(static_cast<std::uint16_t>(v) >> 8);
}

// A bitmap file of the size with the usual header (or the old 12-byte one), no pixels needed.
std::vector<unsigned char> bitmap_file(std::int32_t width, std::int32_t height, bool old_header = false) {
    std::vector<unsigned char> b(14, 0);
    b[0] = 'B';
    b[1] = 'M';
    if (old_header) {
        put32(b, 14, 12);
        put16(b, 18, static_cast<std::int16_t>(width));
        put16(b, 20, static_cast<std::int16_t>(height));
        put32(b, 22, 0x00180001);
    } else {
        put32(b, 14, 40);
        put32(b, 18, width);
        put32(b, 22, height);
        put32(b, 50, 0);
    }
    return b;
}

std::vector<unsigned char> enhanced_metafile(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t bottom,
                                             std::int32_t dev_x, std::int32_t dev_y, std::int32_t mm_x,
                                             std::int32_t mm_y) {
    std::vector<unsigned char> b(108, 0);
    put32(b, 0, 1);
    put32(b, 4, 108);
    put32(b, 8, l);
    put32(b, 12, t);
    put32(b, 16, r);
    put32(b, 20, bottom);
    put32(b, 40, 0x464D4520);
    put32(b, 72, dev_x);
    put32(b, 76, dev_y);
    put32(b, 80, mm_x);
    put32(b, 84, mm_y);
    return b;
}

TEST(Pictures, MeasuresInHundredthsOfAMillimetreOrTheirOwnUnits) {
    const auto bitmap = [](std::vector<unsigned char> file) { return bitmap_block_from_file(file.data(), file.size()); };
    std::vector<unsigned char> placeable(22, 0);
    put16(placeable, 6, -10);
    put16(placeable, 8, 0);
    put16(placeable, 10, 1430);
    put16(placeable, 12, 720);
    const std::vector<unsigned char> emf = enhanced_metafile(0, 0, 200, 100, 1000, 800, 300, 240);
    const struct {
        const char* what;
        vq_memory block;
        std::int32_t width, height;
    } cases[] = {
        {"a 100 x 50 pixel bitmap at 96 pixels an inch", bitmap(bitmap_file(100, 50)), 2645, 1322},
        {"a top-down bitmap counts its height as positive", bitmap(bitmap_file(96, -48)), 2540, 1270},
        {"the old bitmap header", bitmap(bitmap_file(192, 96, true)), 5080, 2540},
        {"a placeable metafile in its own units", vq_memory(placeable.data(), placeable.size(), 6), 1440, 720},
        {"an enhanced metafile: millimetres x bounds / device, cut, x 100",
         enhanced_metafile_block(emf.data(), emf.size()), 6000, 3000},
        {"a kind not measured here", vq_memory(emf.data(), emf.size(), 5), 0, 0},
        {"an image kind with no decoder", vq_memory(emf.data(), emf.size(), 9), 0, 0},
        {"an empty bitmap block", vq_memory(nullptr, 0, 3), 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(picture_width(c.block), c.width) << c.what;
        EXPECT_EQ(picture_height(c.block), c.height) << c.what;
    }
}

TEST(Pictures, ShortOrForeignBlocksAreRefusedNotRead) {
    std::vector<unsigned char> file = bitmap_file(100, 50);
    // Cut inside the header: no block rather than a read past its end.
    EXPECT_TRUE(bitmap_block_from_file(file.data(), 30).IsEmpty());
    file[0] = 'X';
    EXPECT_TRUE(bitmap_block_from_file(file.data(), file.size()).IsEmpty()) << "no BM, no bitmap";
    EXPECT_TRUE(bitmap_block_from_file(nullptr, 0).IsEmpty());
    // A block that says it has the usual header but stops before its height.
    const unsigned char cut[] = {40, 0, 0, 0, 100, 0, 0, 0};
    EXPECT_EQ(picture_height(vq_memory(cut, sizeof cut, 3)), 0);

    std::vector<unsigned char> emf = enhanced_metafile(0, 0, 10, 10, 0, 0, 10, 10);
    EXPECT_EQ(picture_width(enhanced_metafile_block(emf.data(), emf.size())), 0) << "no device size, no division";
    const vq_memory short_emf = enhanced_metafile_block(emf.data(), 60);
    EXPECT_TRUE(short_emf.IsEmpty());
    EXPECT_EQ(short_emf.GetType(), 7) << "an unreadable metafile is still a metafile value, of no bytes";
    const unsigned char tiny_placeable[] = {0, 0, 0, 0, 0, 0, 1, 0};
    EXPECT_EQ(picture_width(vq_memory(tiny_placeable, sizeof tiny_placeable, 6)), 0);
}

// A 7 x 3 PNG and a 5 x 4 JPEG, as image files hold them.
const unsigned char png_7x3[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00,
    0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x03, 0x01, 0x03, 0x00, 0x00, 0x00, 0x65, 0x0d, 0x87, 0x86, 0x00,
    0x00, 0x00, 0x03, 0x50, 0x4c, 0x54, 0x45, 0xff, 0x00, 0x00, 0x19, 0xe2, 0x09, 0x37, 0x00, 0x00, 0x00,
    0x0b, 0x49, 0x44, 0x41, 0x54, 0x08, 0xd7, 0x63, 0x60, 0x00, 0x01, 0x00, 0x00, 0x06, 0x00, 0x01, 0x66,
    0xf4, 0xc9, 0x6c, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
const unsigned char jpeg_5x4[] = {
    0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 0x4a, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00,
    0x01, 0x00, 0x00, 0xff, 0xdb, 0x00, 0x43, 0x00, 0x10, 0x0b, 0x0c, 0x0e, 0x0c, 0x0a, 0x10, 0x0e, 0x0d,
    0x0e, 0x12, 0x11, 0x10, 0x13, 0x18, 0x28, 0x1a, 0x18, 0x16, 0x16, 0x18, 0x31, 0x23, 0x25, 0x1d, 0x28,
    0x3a, 0x33, 0x3d, 0x3c, 0x39, 0x33, 0x38, 0x37, 0x40, 0x48, 0x5c, 0x4e, 0x40, 0x44, 0x57, 0x45, 0x37,
    0x38, 0x50, 0x6d, 0x51, 0x57, 0x5f, 0x62, 0x67, 0x68, 0x67, 0x3e, 0x4d, 0x71, 0x79, 0x70, 0x64, 0x78,
    0x5c, 0x65, 0x67, 0x63, 0xff, 0xdb, 0x00, 0x43, 0x01, 0x11, 0x12, 0x12, 0x18, 0x15, 0x18, 0x2f, 0x1a,
    0x1a, 0x2f, 0x63, 0x42, 0x38, 0x42, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63,
    0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63,
    0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63,
    0x63, 0x63, 0x63, 0x63, 0x63, 0xff, 0xc0, 0x00, 0x11, 0x08, 0x00, 0x04, 0x00, 0x05, 0x03, 0x01, 0x22,
    0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01, 0xff, 0xc4, 0x00, 0x15, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x06, 0xff, 0xc4, 0x00, 0x14,
    0x10, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0xff, 0xc4, 0x00, 0x15, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x06, 0xff, 0xc4, 0x00, 0x14, 0x11, 0x01, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0xda, 0x00, 0x0c, 0x03,
    0x01, 0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3f, 0x00, 0x8d, 0x01, 0x78, 0x2b, 0xff, 0xd9};

// Blocks of other kinds are image files: decoded with the format the caller names, measured in pixels.
TEST(Pictures, ImageFilesMeasureInPixelsWhenDecodedWithTheirFormat) {
    const std::string pgm = std::string("P5\n3 2\n255\n") + std::string(6, '\x80');
    const auto block = [](const void* bytes, std::size_t size) {
        return vq_memory(static_cast<const unsigned char*>(bytes), size, 2);
    };
    const struct {
        const char* what;
        vq_memory block;
        long format;
        std::int32_t width, height;
    } cases[] = {
        {"a PNG as a PNG", block(png_7x3, sizeof png_7x3), 4, 7, 3},
        {"a JPEG as a JPEG", block(jpeg_5x4, sizeof jpeg_5x4), 3, 5, 4},
        {"a portable grey map", block(pgm.data(), pgm.size()), 14, 3, 2},
        {"a PNG named a JPEG does not decode", block(png_7x3, sizeof png_7x3), 3, 0, 0},
        {"formats below 3 are not decoded", block(png_7x3, sizeof png_7x3), 2, 0, 0},
        {"nor is an unknown one", block(png_7x3, sizeof png_7x3), -1, 0, 0},
        {"a format without a decoder here", block(png_7x3, sizeof png_7x3), 6, 0, 0},
        {"a PNG cut short", block(png_7x3, 40), 4, 0, 0},
        {"an empty block", vq_memory(nullptr, 0, 2), 4, 0, 0},
        {"a kind measured as nothing, whatever the format", vq_memory(png_7x3, sizeof png_7x3, 5), 4, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(picture_width(c.block, c.format), c.width) << c.what;
        EXPECT_EQ(picture_height(c.block, c.format), c.height) << c.what;
    }
}

} // namespace
