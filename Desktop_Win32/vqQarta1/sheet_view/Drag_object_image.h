// The program-wide drag picture window as the picture of a row drag.
#pragma once

#include "sheet_view/Drag_and_drop_tool.h"

#include "document/Drag_object.h"

class Drag_object_image : public Row_drag_image {
public:
    // The one picture every row drag of the program shows, made by the first drag and kept for the
    // process (its window is hidden between drags).
    static Drag_object_image& program_image() {
        static auto* const image = new Drag_object_image();
        return *image;
    }

    bool CaptureImage(HDC source, const RECT& rect) override { return m_object.CaptureImage(source, rect); }
    void ShowAt(POINT screen) override { m_object.ShowAt(screen); }
    void MoveTo(POINT screen) override { m_object.MoveTo(screen); }
    void Hide() override { m_object.Hide(); }
    HWND window() const override { return m_object.GetSafeHwnd(); }

private:
    Drag_object m_object;
};
