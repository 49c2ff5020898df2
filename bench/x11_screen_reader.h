// A box of the screen read again and again, as a benchmark polls it for a repaint: through memory
// shared with the X server where the server offers it (a whole window in a few milliseconds, against
// some 20 through the connection, which would be the step of every figure and keep the server from the
// program's own drawing meanwhile), else through the connection.
#pragma once

#include "x_windows.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace bench {

class Screen_reader {
public:
    // `inner`, in screen coordinates within the box, is a part whose changes are told apart as well.
    Screen_reader(Display* d, const x11test::Box& box, const x11test::Box& inner = {});
    ~Screen_reader();
    Screen_reader(const Screen_reader&) = delete;
    Screen_reader& operator=(const Screen_reader&) = delete;

    // Reads the box now; true when its picture (the pixels' colours) differs from the reading before.
    // The first reading counts as a change.
    bool read();
    // Whether the last reading changed a pixel of the inner part.
    bool inner_changed() const { return m_inner_changed; }
    const x11test::Box& box() const { return m_box; }

private:
    struct Shared;
    Display* m_display;
    x11test::Box m_box;
    x11test::Box m_inner; // relative to the box
    bool m_inner_changed = false;
    std::unique_ptr<Shared> m_shared;  // null without the server's shared memory
    std::vector<std::uint32_t> m_last; // the last reading's colours, row by row
    std::vector<char> m_raw;           // the last reading's bytes, as the server gave them
    bool m_read = false;
};

} // namespace bench
