// An in-memory 32-bit RGB drawing surface; every window and memory bitmap paints into one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace display {

namespace detail {
struct SurfaceImpl;
}

class Vector_page;

// Pixels are 0x00RRGGBB; the *_colorref accessors take and give Windows' 0x00BBGGRR.
class Surface {
public:
    Surface();
    Surface(int width, int height);
    ~Surface();
    Surface(const Surface& other);
    Surface& operator=(const Surface& other);
    Surface(Surface&&) noexcept;
    Surface& operator=(Surface&&) noexcept;

    // Replaces the contents with a white width x height image. Negative sizes count as zero.
    void create(int width, int height);
    // A width x height image whose pixels start black and take memory only where they are drawn: for a
    // large surface that is mostly only measured with (the screen's).
    void create_on_demand(int width, int height);
    // Keeps the overlapping top-left part; new area is white.
    void resize(int width, int height);
    int width() const;
    int height() const;
    bool empty() const;

    // Out-of-range reads give 0, out-of-range writes are ignored.
    std::uint32_t pixel(int x, int y) const;
    void set_pixel(int x, int y, std::uint32_t rgb);
    std::uint32_t pixel_colorref(int x, int y) const;
    void set_pixel_colorref(int x, int y, std::uint32_t colorref);
    void fill(std::uint32_t rgb);

    // Row-major 0xAARRGGBB words (alpha always 0xFF), `stride_words()` per row.
    std::uint32_t* bits();
    const std::uint32_t* bits() const;
    int stride_words() const;

    // How a saved picture reaches the disk. `synced`: the new file is on the disk before it replaces the
    // old one (a file the user keeps). `unsynced`: a picture of the screen, for which nobody waits:
    // packed quickly (a larger file) and written back by the system in its own time (a crash may lose
    // it, but never leaves it half written).
    enum class Save_sync { synced, unsynced };
    // Written beside the target then renamed over it, so a failed save leaves the old file intact.
    bool save_png(const std::string& path, Save_sync sync = Save_sync::synced) const;
    // Reads PNG (or another common image format). With `mask`, it receives the transparency:
    // white where a pixel is mostly transparent, black where opaque; the image shows white there.
    bool load_png(const std::string& path, Surface* mask = nullptr);
    // The same from the bytes of an image file held in memory.
    bool load_png(const unsigned char* data, std::size_t size, Surface* mask = nullptr);

    // The pixel size of an image file held in memory, decoded as the named format only ("png", "jpeg",
    // "ico", "ppm", ...); false when the bytes are no image of that format or no decoder reads it.
    static bool decoded_size(const unsigned char* data, std::size_t size, const char* format, int& width,
                             int& height);

    // While a page is set, what is painted on the surface is also kept there as vector marks (text as
    // text, lines as lines), to go into a PDF file as they are; null stops it. A copy records nothing.
    void set_recording(std::shared_ptr<Vector_page> page);
    Vector_page* recording() const;

    detail::SurfaceImpl* impl() const { return impl_.get(); }

private:
    std::unique_ptr<detail::SurfaceImpl> impl_;
};

} // namespace display
