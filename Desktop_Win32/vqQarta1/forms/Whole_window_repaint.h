// The whole-window repaint of the forms' window controls.
#pragma once

class Common_wnd;

// Invalidates the whole window with erasing. A thread that runs the kernel gathers the repaint with
// the window's others; on any other thread the window paints on its next pass.
void repaint_whole_window(Common_wnd& window);
