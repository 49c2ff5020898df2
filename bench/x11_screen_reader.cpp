#include "x11_screen_reader.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstring>

// Last: Xlib's macros must not reach the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

namespace bench {

struct Screen_reader::Shared {
    XShmSegmentInfo segment{};
    XImage* image = nullptr;
};

namespace {

constexpr std::uint32_t colour_bits = 0xFFFFFF;

// The image holds 0x00RRGGBB words in this machine's byte order: its rows can be compared as words.
bool plain_words(const XImage& image) {
    const std::uint32_t one = 1;
    const bool host_lsb = *reinterpret_cast<const unsigned char*>(&one) == 1;
    return image.bits_per_pixel == 32 && image.red_mask == 0xFF0000 && image.green_mask == 0x00FF00 &&
           image.blue_mask == 0x0000FF && (image.byte_order == LSBFirst) == host_lsb;
}

} // namespace

Screen_reader::Screen_reader(Display* d, const x11test::Box& box, const x11test::Box& inner)
    : m_display(d), m_box(box), m_inner{inner.x - box.x, inner.y - box.y, inner.w, inner.h} {
    m_last.resize(static_cast<std::size_t>(box.w) * static_cast<std::size_t>(box.h));
    if (!XShmQueryExtension(d) || box.w <= 0 || box.h <= 0)
        return;
    auto shared = std::make_unique<Shared>();
    const int screen = DefaultScreen(d);
    shared->image = XShmCreateImage(
        d, DefaultVisual(d, screen), static_cast<unsigned>(DefaultDepth(d, screen)), ZPixmap, nullptr,
        &shared->segment, static_cast<unsigned>(box.w), static_cast<unsigned>(box.h));
    if (!shared->image)
        return;
    if (!plain_words(*shared->image)) {
        XDestroyImage(shared->image);
        return;
    }
    shared->segment.shmid =
        shmget(IPC_PRIVATE, static_cast<std::size_t>(shared->image->bytes_per_line) * shared->image->height,
               IPC_CREAT | 0600);
    void* at =
        shared->segment.shmid < 0 ? reinterpret_cast<void*>(-1) : shmat(shared->segment.shmid, nullptr, 0);
    if (at == reinterpret_cast<void*>(-1)) {
        if (shared->segment.shmid >= 0)
            shmctl(shared->segment.shmid, IPC_RMID, nullptr);
        XDestroyImage(shared->image);
        return;
    }
    shared->segment.shmaddr = shared->image->data = static_cast<char*>(at);
    shared->segment.readOnly = False;
    const bool attached = XShmAttach(d, &shared->segment) != 0;
    XSync(d, False);
    // Gone with the last process that detaches it, this one or the server.
    shmctl(shared->segment.shmid, IPC_RMID, nullptr);
    if (!attached) {
        shmdt(at);
        shared->image->data = nullptr;
        XDestroyImage(shared->image);
        return;
    }
    m_shared = std::move(shared);
}

Screen_reader::~Screen_reader() {
    if (!m_shared)
        return;
    XShmDetach(m_display, &m_shared->segment);
    XSync(m_display, False);
    shmdt(m_shared->segment.shmaddr);
    m_shared->image->data = nullptr;
    XDestroyImage(m_shared->image);
}

bool Screen_reader::read() {
    const std::size_t w = static_cast<std::size_t>(m_box.w);
    bool changed = !m_read;
    m_inner_changed = changed;
    m_read = true;
    const auto inner_row = [&](int y) { return y >= m_inner.y && y < m_inner.y + m_inner.h; };
    const auto inner_column = [&](std::size_t x) {
        return static_cast<int>(x) >= m_inner.x && static_cast<int>(x) < m_inner.x + m_inner.w;
    };
    // The colours of a row against the last reading's: remembered, and whether they changed (and in
    // the inner part).
    const auto take_row = [&](int y, const auto& colour_at) {
        std::uint32_t* last = m_last.data() + static_cast<std::size_t>(y) * w;
        for (std::size_t x = 0; x < w; ++x) {
            const std::uint32_t colour = colour_at(x);
            if (colour != last[x]) {
                changed = true;
                m_inner_changed = m_inner_changed || (inner_row(y) && inner_column(x));
                last[x] = colour;
            }
        }
    };
    if (!m_shared || !XShmGetImage(m_display, DefaultRootWindow(m_display), m_shared->image, m_box.x, m_box.y,
                                   AllPlanes)) {
        const std::vector<unsigned long> px = x11test::screen_pixels(m_display, m_box);
        if (px.size() != m_last.size())
            return changed;
        for (int y = 0; y < m_box.h; ++y)
            take_row(y, [&](std::size_t x) {
                return static_cast<std::uint32_t>(px[static_cast<std::size_t>(y) * w + x] & colour_bits);
            });
        return changed;
    }
    const XImage& image = *m_shared->image;
    m_raw.resize(static_cast<std::size_t>(image.bytes_per_line) * static_cast<std::size_t>(image.height));
    for (int y = 0; y < m_box.h; ++y) {
        const std::size_t offset =
            static_cast<std::size_t>(y) * static_cast<std::size_t>(image.bytes_per_line);
        const char* bytes = image.data + offset;
        // Rows whose bytes are as they were hold the same colours: only the others are looked at.
        if (std::memcmp(bytes, m_raw.data() + offset, w * 4) == 0)
            continue;
        std::memcpy(m_raw.data() + offset, bytes, w * 4);
        take_row(y, [&](std::size_t x) {
            std::uint32_t word;
            std::memcpy(&word, bytes + x * 4, sizeof word);
            return word & colour_bits;
        });
    }
    return changed;
}

} // namespace bench
