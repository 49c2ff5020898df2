// A test fixture with a memory context and a square bitmap selected into it to draw on.
#pragma once

#include "win32/win32_gdi.h"

#include <gtest/gtest.h>

template <int Size>
class Memory_surface : public ::testing::Test {
protected:
    void SetUp() override {
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateCompatibleBitmap(dc, Size, Size);
        old = SelectObject(dc, bitmap);
    }
    void TearDown() override {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
};
