// The picture of what the user drags (a column border or header, dragged rows): a borderless,
// topmost, half-transparent window holding a copy of a rectangle of the screen or a view. It follows
// the cursor and lets every mouse message pass through to the windows below.
#pragma once

#include "mfc/afx_frame.h"
#include "win32/gdi_scoped.h"

class Drag_object : public CFrameWnd {
public:
    static constexpr const char* window_class = "Drag_object_class";
    static constexpr BYTE alpha = 200;

    // The window class of the pictures, registered when the program starts (also on first use, for a
    // picture made before).
    static bool RegisterWindowClass();

    Drag_object() = default;
    ~Drag_object() override;
    Drag_object(const Drag_object&) = delete;
    Drag_object& operator=(const Drag_object&) = delete;

    // Copies the rectangle of the source into the picture; the window (made on first use) takes the
    // rectangle's size and stays hidden.
    bool CaptureImage(HDC source, const RECT& rect);
    // Moves the picture's top-left corner to the screen point and shows it, without activating it.
    void MoveTo(POINT screen);
    // The same, then repaints at once (right after a new capture).
    void ShowAt(POINT screen);
    void Hide();

    HBITMAP GetImage() const noexcept { return m_image.get(); }
    bool IsCreated() const noexcept { return m_bCreated; }

protected:
    // The owner holds the picture; the window's end does not delete it.
    void PostNcDestroy() override {}
    afx_msg LRESULT OnPaintImage(WPARAM, LPARAM);
    afx_msg LRESULT OnEraseBackground(WPARAM, LPARAM);
    afx_msg LRESULT OnNcPaintNothing(WPARAM, LPARAM);
    afx_msg LRESULT OnNcHitTestTransparent(WPARAM, LPARAM);
    afx_msg LRESULT OnNcCalcSizeWhole(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    bool create_window();

    win32::Bitmap m_image;
    SIZE m_size{};
    bool m_bCreated = false;
};
