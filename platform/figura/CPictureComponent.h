// A picture drawn inside its owner shape's rectangle: read once from its file (a name without a
// folder is looked up in the program's folder), kept as a bitmap, and scaled to fit the rectangle
// with its proportions kept and centred. A picture that cannot be read shows as a crossed box.
#pragma once

#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"

#include <string>

class CDrawArea;
class CShape;
class iSensor_class;

class CPictureComponent {
public:
    CPictureComponent(iSensor_class* pSensorClass, CShape* pOwner) noexcept : m_pOwner(pOwner) {
        (void)pSensorClass;
    }
    ~CPictureComponent();
    CPictureComponent(const CPictureComponent&) = delete;
    CPictureComponent& operator=(const CPictureComponent&) = delete;

    // The file shown; a new name drops the picture held.
    void SetSource(const std::string& path);
    const std::string& GetSource() const noexcept { return m_path; }

    // Draws into the owner's rectangle in the area.
    void Draw(HDC dc, long nFlags, CDrawArea* pArea);
    // Draws into a rectangle of the device context.
    void DrawIn(HDC dc, const RECT& rect);

    // Whether the file could be read, and the picture's size in pixels (0 x 0 when not).
    bool HasPicture();
    SIZE GetPictureSize();
    // Where the picture lies in a rectangle: as large as fits with its proportions, centred.
    static RECT FitRect(const RECT& box, SIZE picture) noexcept;

private:
    void load();

    CShape* m_pOwner;
    std::string m_path;
    win32::Bitmap m_hBitmap;
    SIZE m_size{0, 0};
    bool m_loaded = false;
};
