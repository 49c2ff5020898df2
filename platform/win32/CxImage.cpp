#include "win32/CxImage.h"

#include "display/surface.h"

const char* CxImage::decoder_of(long format) noexcept {
    switch (format) {
    case CXIMAGE_FORMAT_BMP:
        return "bmp";
    case CXIMAGE_FORMAT_GIF:
        return "gif";
    case CXIMAGE_FORMAT_JPG:
        return "jpeg";
    case CXIMAGE_FORMAT_PNG:
        return "png";
    case CXIMAGE_FORMAT_ICO:
        return "ico";
    case CXIMAGE_FORMAT_PNM:
        return "ppm"; // reads every portable map: bit, grey and pixel maps
    default:
        return nullptr;
    }
}

bool CxImage::Decode(const unsigned char* buffer, std::size_t size, long format) {
    Destroy();
    const char* decoder = decoder_of(format);
    int width = 0, height = 0;
    if (decoder == nullptr || !display::Surface::decoded_size(buffer, size, decoder, width, height))
        return false;
    m_bValid = true;
    m_nWidth = width;
    m_nHeight = height;
    return true;
}

void CxImage::Destroy() noexcept {
    m_bValid = false;
    m_nWidth = 0;
    m_nHeight = 0;
}
