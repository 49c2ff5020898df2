// The program-wide drag picture window as the picture of a row drag.
#pragma once

#include "sheet_view/Drag_and_drop_tool.h"

#include "document/Drag_object.h"

class Drag_object_image : public Row_drag_image {
public:
    bool CaptureImage(HDC source, const RECT& rect) override { return m_object.CaptureImage(source, rect); }
    void ShowAt(POINT screen) override { m_object.ShowAt(screen); }
    void MoveTo(POINT screen) override { m_object.MoveTo(screen); }
    void Hide() override { m_object.Hide(); }
    HWND window() const override { return m_object.GetSafeHwnd(); }

private:
    Drag_object m_object;
};
