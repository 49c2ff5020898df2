// The frames a window thread shows on behalf of other threads (the progress frame, the tray balloon),
// kept on a stack: the top one is the thread's current frame, which its wakes reach while it waits in
// its window queue. A frame puts itself on the stack as it shows and takes itself off as it closes.
#pragma once

#include "win32/win32_types.h"

class Shown_frames {
public:
    Shown_frames() = default;
    Shown_frames(const Shown_frames&) = delete;
    Shown_frames& operator=(const Shown_frames&) = delete;
    virtual ~Shown_frames() = default;

    // The new top index; a frame on the stack already answers the top index, a full stack -1.
    virtual int push_frame(HWND frame) = 0;
    // The top index after the frame is taken out; a frame not on the stack changes nothing.
    virtual int remove_frame(HWND frame) = 0;
    // The frame's index on the stack, -1 when it is not there.
    virtual int frame_index(HWND frame) const noexcept = 0;
};
