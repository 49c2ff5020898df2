// Images held in memory as the bytes of an image file: decoded with the format the caller names, an
// image answers its size in pixels. The formats keep their library numbers; one without a decoder on
// this system decodes to no image.
#pragma once

#include <cstddef>

class CxImage {
public:
    enum : long {
        CXIMAGE_FORMAT_UNKNOWN = 0,
        CXIMAGE_FORMAT_BMP = 1,
        CXIMAGE_FORMAT_GIF = 2,
        CXIMAGE_FORMAT_JPG = 3,
        CXIMAGE_FORMAT_PNG = 4,
        CXIMAGE_FORMAT_ICO = 5,
        CXIMAGE_FORMAT_TIF = 6,
        CXIMAGE_FORMAT_TGA = 7,
        CXIMAGE_FORMAT_PCX = 8,
        CXIMAGE_FORMAT_WBMP = 9,
        CXIMAGE_FORMAT_WMF = 10,
        CXIMAGE_FORMAT_JP2 = 11,
        CXIMAGE_FORMAT_JPC = 12,
        CXIMAGE_FORMAT_PGX = 13,
        CXIMAGE_FORMAT_PNM = 14,
        CXIMAGE_FORMAT_RAS = 15,
    };

    CxImage() = default;
    CxImage(const unsigned char* buffer, std::size_t size, long format) { Decode(buffer, size, format); }

    // Replaces the image by the one the bytes hold in that format; false (and no image) when they hold
    // none or the format has no decoder here.
    bool Decode(const unsigned char* buffer, std::size_t size, long format);
    bool IsValid() const noexcept { return m_bValid; }
    long GetWidth() const noexcept { return m_nWidth; }
    long GetHeight() const noexcept { return m_nHeight; }
    void Destroy() noexcept;

    // The decoder's name for a format number; null for a format without one here.
    static const char* decoder_of(long format) noexcept;

private:
    bool m_bValid = false;
    long m_nWidth = 0;
    long m_nHeight = 0;
};
