// What a program learns of modal loops: a hook called as every modal loop of a window begins and as it
// ends, on the thread that runs the loop, so that the program can keep its count of open modal windows
// and undo, when a loop ends, what was set for the time of that one modal window.
#pragma once

// `entering` is true as the loop begins and false as it ends (however it ends).
using Modal_loop_hook = void (*)(bool entering);

// Installs the hook (null: none); answers the one it replaces.
Modal_loop_hook AfxSetModalLoopHook(Modal_loop_hook hook) noexcept;
