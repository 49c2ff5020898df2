// The picture an entity grid paints behind its cells: a bitmap of the document, placed by two script
// expressions on the grid's data server ("_ppBkgBitmapX", "_ppBkgBitmapY") and fitted by a stretch
// mode. The expressions are watched, so the grid repaints when their values change.
#pragma once

#include "vqkernel/fit_binding.h"
#include "win32/win32_types.h"

#include <string>

class CEntityItemFactory;
class qItem;
class vq_memory;

namespace entity_grid_picture {

// The size of a packed device-independent bitmap (its header, then rows of 24 or 32 bits without
// compression, at most 8192 pixels a side); false for bytes that make no such bitmap.
bool picture_size(const vq_memory& dib, long& width, long& height);
// Fits `rect` to the picture by the mode: 0 the picture's size, 1 its proportions inside the
// rectangle, 3 the rectangle's width, 4 its height, 2 and others the whole rectangle. The top-left
// corner stays.
void fit_picture(RECT& rect, long width, long height, long mode);
// Draws the picture stretched over `target`; false (nothing drawn) for bytes that make no bitmap.
bool paint_picture(HDC hdc, const RECT& target, const vq_memory& dib);

} // namespace entity_grid_picture

// Sensors 20 and 21 of an entity factory: the picture's offsets, evaluated on the grid's data server
// item. A change repaints the grid.
class CEIFBkgBitmapSensors : public CFitClient {
public:
    enum : long { s_x = 20, s_y = 21 };

    explicit CEIFBkgBitmapSensors(CEntityItemFactory* factory);
    ~CEIFBkgBitmapSensors() override;
    CEIFBkgBitmapSensors(const CEIFBkgBitmapSensors&) = delete;
    CEIFBkgBitmapSensors& operator=(const CEIFBkgBitmapSensors&) = delete;

    void SetExpressions(const std::string& x, const std::string& y);
    // The offsets as whole numbers (0 without an expression, for a failing one, an item or a kind that
    // is no number).
    long GetX() { return Offset(s_x); }
    long GetY() { return Offset(s_y); }
    void OnChanged();

private:
    long Offset(long id);
    // Follows the data server's item, which may change after the expressions were set.
    void Relink();

    CEntityItemFactory* m_factory;
    std::string m_x, m_y;
    std::uint32_t m_linkedItem = 0;
};
