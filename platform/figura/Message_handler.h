// A source of window messages for the library's tools, and the message record it hands out. The base
// handler has no source: it gives no message, takes no capture, runs no timer and knows no key.
#pragma once

#include "win32/win32_types.h"

struct SVQMessage {
    HWND window = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0;
    POINT point{0, 0};
};

class CVQMessageHandler {
public:
    CVQMessageHandler() = default;
    virtual ~CVQMessageHandler() = default;
    CVQMessageHandler(const CVQMessageHandler&) = default;
    CVQMessageHandler& operator=(const CVQMessageHandler&) = default;

    // Deletes a handler; null is left alone.
    static void Delete(CVQMessageHandler* pHandler) { delete pHandler; }

    // The next message; 0 when there is none.
    virtual int GetMessageA(SVQMessage& message) {
        (void)message;
        return 0;
    }
    virtual int SetMessageCapture() { return 0; }
    virtual int ReleaseMessageCapture() { return 0; }
    virtual int StartTimer(UINT id, UINT milliseconds) {
        (void)id;
        (void)milliseconds;
        return 0;
    }
    virtual int KillTimer(UINT id) {
        (void)id;
        return 0;
    }
    virtual bool MessageQueueEmpty() { return true; }
    virtual bool GetWndCursorPos(POINT& point) {
        (void)point;
        return false;
    }
    virtual bool GetCaptureKept() { return false; }
    // The state of a key; -1: unknown.
    virtual int TestKeyState(int key) {
        (void)key;
        return -1;
    }
    virtual void DispatchLastMessage() {}
    virtual void DoOnIdle() {}
    virtual void SetSource(void* pSource) { (void)pSource; }
};
