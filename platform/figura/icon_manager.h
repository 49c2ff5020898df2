// Icons by id: each id holds a set of images of several sizes, and a handle is made per asked size.
#pragma once

#include "win32/win32_gdi.h"

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

class qItem;

class CIconManager {
public:
    // The repositories' icons: items of this type, the item's number the icon's id and its "File" a
    // PNG file (a name without a folder is found in the program's folder).
    static constexpr const char* icon_type = "Icon";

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
    // The system's own icons by number (the application, error, question, warning, information and
    // logo icons): an id of these that no image was added for has the system's icon as its images, at
    // 16, 32 and 48 pixels.
    static constexpr long first_system_icon = 32512, last_system_icon = 32517;

    // The icon's handle for the size, made once per (id, size) and kept until CompileIcons or the
    // end; null for id 0 or an unknown id. An id without images is looked for among the repositories'
    // icon items, so icons loaded with a repository are seen at once. The out size, when asked, is
    // that of the image returned.
    HICON GetIconHandleById(long nId, int cx, int cy, unsigned nFlags, SIZE* pSize, int nReserved = 0);
    // Forgets the handles made for sizes and the images read from icon items, so that the next
    // requests follow changed images and items.
    void CompileIcons();
    // Reads an icon item's picture as the only image of the item's icon; false (the icon left as it
    // was) for no item, an item without a file, or a file that is no readable PNG.
    bool compile_icon(qItem* item);
    // Forgets every icon.
    void RemoveAll();
    // The id of the repositories' icon item whose "Name" is the name (the first in the items' order);
    // 0 for an empty name or one no icon item has.
    long FindIconIdByName(std::string_view name) const;
    int GetIconNumbers(long nId) const;
    // The size of the icon's image at the index (images in ascending width); false, size zero, for
    // an index the icon does not have.
    bool GetImageSize(long nId, int nIndex, SIZE& size) const;
    // "width x height" of the image at the index; empty for an index the icon does not have.
    std::string GetIconDescription(long nId, int nIndex) const;
    // 1 when the image at the index may be removed (the icon has it), else 0.
    long GetIconImageRemoveFlag(long nId, int nIndex) const;
    // Removes the image at the index; false for an index the icon does not have.
    bool RemoveIconImage(long nId, int nIndex);
    // Removes the images that do not fit a square of the side (wider or higher); an icon keeps at
    // least its smallest image. Answers how many went.
    int RemoveNotFitIconImages(long nId, int nSide);

    // ---- Icon files (one or more images, each a bitmap or a PNG, in the usual icon layout)
    // The bytes of an icon file whose header and image directory hold together; empty for anything
    // else (no such file, another format, a directory pointing past the end).
    static std::vector<unsigned char> CreateIconDataFromFile(const std::string& path);
    // Writes the icon's image at the size (scaled from the nearest when it has none that size) as an
    // icon file of one 32-bit image, through a file beside it renamed over it. The two numbers around
    // the size are kept for callers that pass them. False for an unknown icon, a size outside 1 to 256
    // or a file that cannot be written (an earlier file is then left as it was).
    bool SaveIcon(const std::string& path, long nId, long nFirst, SIZE size, long nLast);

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

    void forget_made();
    void forget_images(long nId);
    qItem* find_icon_item(long nId) const;

    std::map<long, std::vector<Image>> m_images;
    std::map<std::tuple<long, int, int, unsigned>, Made> m_made;
    std::set<long> m_fromItems; // icons whose images were read from icon items
};

extern CIconManager icon_manager;
