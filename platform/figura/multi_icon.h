// An icon named by a value and shown at one size: a whole number, or a text that is one, is the icon
// manager's id; any other text names one of the repositories' icon items by its "Name". The image comes
// from the icon manager at each request, so icons compiled again show at once.
#pragma once

#include "vqcore/variant.h"
#include "win32/win32_gdi.h"

class CDocument;
class CIconManager;

class CMultiIcon {
public:
    CMultiIcon() = default;
    explicit CMultiIcon(CIconManager& manager) noexcept : m_manager(&manager) {}
    CMultiIcon(const CMultiIcon&) = delete;
    CMultiIcon& operator=(const CMultiIcon&) = delete;

    // Names the icon and its size for the document's views. False, the icon empty, for a value that
    // names no icon (empty, zero or negative, a text no icon item has as its name) or a size that is
    // not positive.
    bool Init(const variant& name, CDocument* document, SIZE size);
    // The id a value names (see above); 0 for none.
    long IdOf(const variant& name) const;

    bool IsEmpty() const noexcept { return m_id == 0; }
    long GetIconId() const noexcept { return m_id; }
    SIZE GetSize() const noexcept { return m_size; }
    CDocument* GetDocument() const noexcept { return m_document; }
    // The icon manager's image of the icon that fits the size best (never larger while one fits);
    // null for an empty icon or an id without images. The handle stays the manager's.
    HICON GetHandle(SIZE* image_size = nullptr) const;
    // Draws the image at its own size with its top left at (x, y); false when there is none.
    bool Draw(HDC dc, int x, int y) const;

private:
    CIconManager& manager() const noexcept;

    CIconManager* m_manager = nullptr; // the program's icon manager when none is given
    CDocument* m_document = nullptr;
    long m_id = 0;
    SIZE m_size{};
};
