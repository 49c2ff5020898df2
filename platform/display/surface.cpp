#include "display/surface.h"

#include "display/qt_detail.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSaveFile>
#include <QTemporaryFile>
#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

#include <sys/mman.h>
#include <zlib.h>

namespace display {

Surface::Surface() : impl_(std::make_unique<detail::SurfaceImpl>()) {}

Surface::Surface(int width, int height) : Surface() {
    create(width, height);
}

Surface::~Surface() = default;

Surface::Surface(const Surface& other) : impl_(std::make_unique<detail::SurfaceImpl>()) {
    impl_->image = other.impl_->image;
}

Surface& Surface::operator=(const Surface& other) {
    if (this != &other)
        impl_->image = other.impl_->image;
    return *this;
}

void Surface::set_recording(std::shared_ptr<Vector_page> page) {
    impl_->recording = std::move(page);
}

Vector_page* Surface::recording() const {
    return impl_->recording.get();
}

Surface::Surface(Surface&& other) noexcept : impl_(std::move(other.impl_)) {
    other.impl_ = std::make_unique<detail::SurfaceImpl>();
}

Surface& Surface::operator=(Surface&& other) noexcept {
    std::swap(impl_, other.impl_);
    return *this;
}

void Surface::create(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    impl_->image = QImage(width, height, QImage::Format_RGB32);
    impl_->image.fill(0xFFFFFFFFu);
}

void Surface::create_on_demand(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    const qsizetype stride = qsizetype(width) * qsizetype(sizeof(std::uint32_t));
    const std::size_t bytes = std::size_t(stride) * std::size_t(height);
    // Pages straight from the system are zero until written, and take memory only then (the heap's
    // zeroed blocks may be cleared by hand, which writes them all).
    void* data = bytes > 0
                     ? ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                     : MAP_FAILED;
    if (data == MAP_FAILED) {
        create(width, height);
        return;
    }
    struct Mapping {
        void* start;
        std::size_t bytes;
    };
    auto* mapping = new Mapping{data, bytes};
    impl_->image = QImage(
        static_cast<uchar*>(data), width, height, stride, QImage::Format_RGB32,
        [](void* info) {
            auto* m = static_cast<Mapping*>(info);
            ::munmap(m->start, m->bytes);
            delete m;
        },
        mapping);
}

void Surface::resize(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == this->width() && height == this->height())
        return;
    QImage next(width, height, QImage::Format_RGB32);
    next.fill(0xFFFFFFFFu);
    const int w = std::min(width, this->width());
    const int h = std::min(height, this->height());
    for (int y = 0; y < h; ++y) {
        const auto* src = reinterpret_cast<const std::uint32_t*>(impl_->image.constScanLine(y));
        auto* dst = reinterpret_cast<std::uint32_t*>(next.scanLine(y));
        std::copy(src, src + w, dst);
    }
    impl_->image = std::move(next);
}

int Surface::width() const {
    return impl_->image.isNull() ? 0 : impl_->image.width();
}
int Surface::height() const {
    return impl_->image.isNull() ? 0 : impl_->image.height();
}
bool Surface::empty() const {
    return width() == 0 || height() == 0;
}

std::uint32_t Surface::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width() || y >= height())
        return 0;
    return reinterpret_cast<const std::uint32_t*>(impl_->image.constScanLine(y))[x] & 0x00FFFFFFu;
}

void Surface::set_pixel(int x, int y, std::uint32_t rgb) {
    if (x < 0 || y < 0 || x >= width() || y >= height())
        return;
    reinterpret_cast<std::uint32_t*>(impl_->image.scanLine(y))[x] = 0xFF000000u | (rgb & 0x00FFFFFFu);
}

namespace {
std::uint32_t swap_rb(std::uint32_t c) {
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
} // namespace

std::uint32_t Surface::pixel_colorref(int x, int y) const {
    return swap_rb(pixel(x, y));
}

void Surface::set_pixel_colorref(int x, int y, std::uint32_t colorref) {
    set_pixel(x, y, swap_rb(colorref));
}

void Surface::fill(std::uint32_t rgb) {
    if (!empty())
        impl_->image.fill(0xFF000000u | (rgb & 0x00FFFFFFu));
}

std::uint32_t* Surface::bits() {
    return empty() ? nullptr : reinterpret_cast<std::uint32_t*>(impl_->image.bits());
}

const std::uint32_t* Surface::bits() const {
    return empty() ? nullptr : reinterpret_cast<const std::uint32_t*>(impl_->image.constBits());
}

int Surface::stride_words() const {
    return empty() ? 0 : static_cast<int>(impl_->image.bytesPerLine() / 4);
}

namespace {

void put_be32(std::vector<unsigned char>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(v >> shift));
}

void put_chunk(std::vector<unsigned char>& out, const char (&type)[5], const unsigned char* data,
               std::size_t size) {
    put_be32(out, static_cast<std::uint32_t>(size));
    const std::size_t typed = out.size();
    out.insert(out.end(), type, type + 4);
    if (size > 0)
        out.insert(out.end(), data, data + size);
    put_be32(out, static_cast<std::uint32_t>(crc32_z(0, out.data() + typed, size + 4)));
}

// A picture of windows as a PNG file, made quickly: 8-bit RGB rows, each after the "Sub" filter (every
// byte less the same byte of the pixel to its left), then packed as runs. The flat colour windows are
// made of becomes long runs of zeros, which pack small at little cost.
bool encode_window_png(const QImage& image, std::vector<unsigned char>& file) {
    const int width = image.width();
    const int height = image.height();
    const std::size_t row_bytes = std::size_t(width) * 3 + 1;
    // One packing step, in and out, counts its bytes in 32 bits.
    if (row_bytes * std::size_t(height) > std::numeric_limits<uInt>::max() / 2)
        return false;
    z_stream z{};
    if (deflateInit2(&z, 1, Z_DEFLATED, 15, 8, Z_RLE) != Z_OK)
        return false;
    // Filtered and packed a row at a time: neither the filtered picture nor room for its packed size
    // is ever held whole, only one row and what the rows packed into.
    std::vector<unsigned char> row(row_bytes);
    std::vector<unsigned char> packed;
    unsigned char out[16384];
    int packing = Z_OK;
    for (int y = 0; y <= height && packing == Z_OK; ++y) {
        const bool last = y == height;
        if (!last) {
            const auto* pixels = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
            row[0] = 1; // the Sub filter
            std::uint32_t left = 0;
            for (int x = 0; x < width; ++x) {
                const std::uint32_t p = pixels[x];
                unsigned char* at = row.data() + 1 + 3 * std::size_t(x);
                at[0] = static_cast<unsigned char>((p >> 16) - (left >> 16));
                at[1] = static_cast<unsigned char>((p >> 8) - (left >> 8));
                at[2] = static_cast<unsigned char>(p - left);
                left = p;
            }
        }
        z.next_in = last ? nullptr : row.data();
        z.avail_in = last ? 0 : static_cast<uInt>(row_bytes);
        do {
            z.next_out = out;
            z.avail_out = sizeof out;
            packing = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            if (packing == Z_STREAM_ERROR)
                break;
            packed.insert(packed.end(), out, out + (sizeof out - z.avail_out));
        } while (z.avail_out == 0 && packing != Z_STREAM_END);
        if (packing == Z_BUF_ERROR && z.avail_in == 0)
            packing = Z_OK; // nothing left to pack from this row
    }
    deflateEnd(&z);
    if (packing != Z_STREAM_END)
        return false;
    const std::size_t packed_size = packed.size();

    static const unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    file.assign(std::begin(signature), std::end(signature));
    std::vector<unsigned char> header;
    put_be32(header, static_cast<std::uint32_t>(width));
    put_be32(header, static_cast<std::uint32_t>(height));
    // 8 bits a sample, colour type 2 (RGB), deflate, adaptive filters, not interlaced.
    header.insert(header.end(), {8, 2, 0, 0, 0});
    put_chunk(file, "IHDR", header.data(), header.size());
    put_chunk(file, "IDAT", packed.data(), packed_size);
    put_chunk(file, "IEND", nullptr, 0);
    return true;
}

} // namespace

bool Surface::save_png(const std::string& path, Save_sync sync) const {
    if (empty())
        return false;
    if (sync == Save_sync::unsynced) {
        std::vector<unsigned char> png;
        QTemporaryFile file(QString::fromStdString(path) + QStringLiteral(".XXXXXX"));
        if (!encode_window_png(impl_->image, png) || !file.open() ||
            file.write(reinterpret_cast<const char*>(png.data()), qint64(png.size())) != qint64(png.size()) ||
            !file.flush())
            return false;
        // Readable as a file the program writes otherwise (a temporary file starts private).
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                            QFileDevice::ReadOther);
        const std::string written = QFile::encodeName(file.fileName()).toStdString();
        file.close();
        if (std::rename(written.c_str(), path.c_str()) != 0)
            return false;
        file.setAutoRemove(false);
        return true;
    }
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A light compression: pictures of windows are mostly flat colour and shrink almost as much as
    // with the default level, in a fraction of the time.
    if (!impl_->image.save(&file, "PNG", 80)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

namespace {

// Keeps the picture, transparent pixels white as on a default window background; `mask` (when given)
// receives white where a pixel is mostly transparent, black where opaque.
void take_image(const QImage& loaded, detail::SurfaceImpl& into, Surface* mask) {
    if (mask) {
        const QImage alpha = loaded.convertToFormat(QImage::Format_ARGB32);
        mask->create(alpha.width(), alpha.height());
        for (int y = 0; y < alpha.height(); ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(alpha.constScanLine(y));
            for (int x = 0; x < alpha.width(); ++x)
                mask->set_pixel(x, y, (row[x] >> 24) < 128 ? 0xFFFFFF : 0);
        }
    }
    QImage out(loaded.size(), QImage::Format_RGB32);
    out.fill(0xFFFFFFFFu);
    {
        QPainter p(&out);
        p.drawImage(0, 0, loaded);
    }
    into.image = std::move(out);
}

// Reads a PNG with the built-in reader alone. Left to find the format itself, the image reader loads
// every image plug-in to ask each whether it reads the bytes, which costs the program's start more than
// decoding all its tool bar pictures. False when the bytes are no PNG the reader can decode.
bool read_png(QIODevice& device, QImage& out) {
    QImageReader reader(&device, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read(&out);
}

} // namespace

bool Surface::decoded_size(const unsigned char* data, std::size_t size, const char* format, int& width,
                           int& height) {
    if (data == nullptr || size == 0 || format == nullptr ||
        size > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return false;
    QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return false;
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    // Decoded whole: a header that promises a size is no image yet.
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return false;
    width = image.width();
    height = image.height();
    return true;
}

bool Surface::load_png(const std::string& path, Surface* mask) {
    QImage loaded;
    QFile file(QString::fromStdString(path));
    const bool read = file.open(QIODevice::ReadOnly) && read_png(file, loaded);
    file.close();
    // Anything else the image reader knows (a bitmap named .png) still loads, as it always did.
    if (!read && !loaded.load(QString::fromStdString(path)))
        return false;
    take_image(loaded, *impl_, mask);
    return true;
}

bool Surface::load_png(const unsigned char* data, std::size_t size, Surface* mask) {
    QImage loaded;
    if (!data || size == 0 || size > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return false;
    QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer buffer(&bytes);
    const bool read = buffer.open(QIODevice::ReadOnly) && read_png(buffer, loaded);
    if (!read && !loaded.loadFromData(data, static_cast<int>(size)))
        return false;
    take_image(loaded, *impl_, mask);
    return true;
}

} // namespace display
