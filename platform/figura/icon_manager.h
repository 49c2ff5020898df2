// Icons by id: each id holds a set of images of several sizes, and a handle is made per asked size.
#pragma once

#include "win32/win32_gdi.h"

#include <map>
#include <tuple>
#include <vector>

class CIconManager {
public:
    enum : unsigned {
        // The largest image that fits the asked size (the smallest when none fits), at its own size.
        fit_largest = 8,
        // The image closest to the asked size, scaled to it.
        scale_to_size = 32,
    };

    CIconManager() = default;
    ~CIconManager();
    CIconManager(const CIconManager&) = delete;
    CIconManager& operator=(const CIconManager&) = delete;

    // Adds an image of the icon; one per size, a repeated size replaces. The manager takes the handle
    // when it answers true; id 0 and unreadable handles are refused and stay the caller's.
    bool AddIconImage(long nId, HICON hIcon);
    // The icon's handle for the size, made once per (id, size) and kept until CompileIcons or the
    // end; null for id 0 or an unknown id. The out size, when asked, is that of the image returned.
    HICON GetIconHandleById(long nId, int cx, int cy, unsigned nFlags, SIZE* pSize, int nReserved = 0);
    // Forgets the handles made for sizes, so that the next requests follow changed images.
    void CompileIcons();
    // Forgets every icon.
    void RemoveAll();
    int GetImageCount(long nId) const;
    // The size of the icon's image at the index (images in ascending width); false, size zero, for
    // an index the icon does not have.
    bool GetImageSize(long nId, int nIndex, SIZE& size) const;
    // Removes the image at the index; false for an index the icon does not have.
    bool RemoveImage(long nId, int nIndex);
    // Removes the images that do not fit a square of the side (wider or higher); an icon keeps at
    // least its smallest image. Answers how many went.
    int RemoveImagesNotFitting(long nId, int nSide);

private:
    struct Image {
        int cx;
        int cy;
        HICON icon;
    };
    struct Made {
        HICON icon;
        SIZE size;
        bool owned;
    };

    std::map<long, std::vector<Image>> m_images;
    std::map<std::tuple<long, int, int, unsigned>, Made> m_made;
};

extern CIconManager icon_manager;
