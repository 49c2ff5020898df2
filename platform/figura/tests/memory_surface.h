// A test fixture with a memory context and a square bitmap selected into it to draw on.
#pragma once

#include "win32/tests/offscreen.h"
#include "win32/win32_gdi.h"

#include <gtest/gtest.h>

#include <optional>

template <int Size>
class Memory_surface : public ::testing::Test {
protected:
    void SetUp() override {
        surface.emplace(Size, Size);
        dc = surface->dc();
        bitmap = surface->bitmap();
    }
    void TearDown() override {
        surface.reset();
        dc = nullptr;
        bitmap = nullptr;
    }
    std::optional<win32_test::Offscreen> surface;
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
};
