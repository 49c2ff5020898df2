// The mouse-hook connection: one window at a time is told of the mouse presses of its thread, wherever
// they land, with a message of its choice (wParam: the mouse message; lParam: a POINT* in screen
// coordinates, valid during the call).
#pragma once

#include "win32/win32_types.h"

struct SHookInfo {
    HWND hWnd = nullptr;
    UINT nMsg = 0;
};

// The connection in place now (empty when none).
SHookInfo getHookInfo();
// Connects the window in place of whatever was connected; false for an empty connection.
bool Connect2MouseHook(const SHookInfo& info);
// Disconnects the connection given, or, with an empty one, whatever is connected. False when the given
// connection is not the one in place.
bool DisconnectFromMouseHook(const SHookInfo& info);
