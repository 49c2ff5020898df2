// Raises the main window's modal counter while a modal loop runs, so the main frame knows one is active.
#pragma once

#include "win32/win32_types.h"

class Modal_counter_guard {
public:
    Modal_counter_guard();
    ~Modal_counter_guard();
    Modal_counter_guard(const Modal_counter_guard&) = delete;
    Modal_counter_guard& operator=(const Modal_counter_guard&) = delete;

private:
    // The frame raised, by handle: it is lowered again only while it still exists.
    HWND m_frame = nullptr;
};
