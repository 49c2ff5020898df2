// Dragging an image-list picture over a window: the picture follows the pointer in a window of its
// own above the others while the drag lasts. One drag at a time, on the thread that began it.
#pragma once

#include "win32/win32_controls.h"

// The picture to drag (a copy of the list's image); FALSE for a bad list or index, or while a drag runs.
BOOL ImageList_BeginDrag(HIMAGELIST himlTrack, int iTrack, int dxHotspot, int dyHotspot);
// A second picture drawn over the dragged one at its hot spot (the cursor's picture).
BOOL ImageList_SetDragCursorImage(HIMAGELIST himlDrag, int iDrag, int dxHotspot, int dyHotspot);
// Locks the drag to the window and shows the picture with its hot spot at (x, y) of the window.
BOOL ImageList_DragEnter(HWND hwndLock, int x, int y);
// Moves the hot spot to (x, y) of the locked window.
BOOL ImageList_DragMove(int x, int y);
BOOL ImageList_DragShowNolock(BOOL fShow);
// Hides the picture and unlocks the window.
BOOL ImageList_DragLeave(HWND hwndLock);
void ImageList_EndDrag();
// The picture's window while a drag runs (for its owner's checks); null otherwise.
namespace win32 {
HWND image_list_drag_window();
}
