#include "figura/icon_manager.h"

#include "figura/gdi_objects.h"

#include "win32/win32_user.h"

#include <algorithm>
#include <climits>

CIconManager icon_manager;

namespace figura::detail {
namespace {

SIZE icon_size(HICON icon) {
    SIZE size{};
    ICONINFO info{};
    if (!GetIconInfo(icon, &info))
        return size;
    BITMAP bm{};
    if (info.hbmColor && GetObject(info.hbmColor, sizeof(bm), &bm)) {
        size.cx = bm.bmWidth;
        size.cy = bm.bmHeight;
    }
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    if (info.hbmMask)
        DeleteObject(info.hbmMask);
    return size;
}

HICON scaled_icon(HICON icon, int cx, int cy) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP colour = CreateCompatibleBitmap(dc, cx, cy);
    HBITMAP mask = CreateCompatibleBitmap(dc, cx, cy);
    HGDIOBJ old = SelectObject(dc, mask);
    DrawIconEx(dc, 0, 0, icon, cx, cy, 0, nullptr, DI_MASK);
    SelectObject(dc, colour);
    DrawIconEx(dc, 0, 0, icon, cx, cy, 0, nullptr, DI_IMAGE);
    SelectObject(dc, old);
    DeleteDC(dc);
    return icon_from_bitmaps(mask, colour);
}

} // namespace
} // namespace figura::detail

CIconManager::~CIconManager() {
    RemoveAll();
}

bool CIconManager::AddIconImage(long nId, HICON hIcon) {
    if (nId == 0 || !hIcon)
        return false;
    SIZE size = figura::detail::icon_size(hIcon);
    if (size.cx <= 0 || size.cy <= 0)
        return false;
    auto& images = m_images[nId];
    for (Image& image : images)
        if (image.cx == size.cx && image.cy == size.cy) {
            DestroyIcon(image.icon);
            image.icon = hIcon;
            CompileIcons();
            return true;
        }
    images.push_back({static_cast<int>(size.cx), static_cast<int>(size.cy), hIcon});
    std::sort(images.begin(), images.end(), [](const Image& a, const Image& b) { return a.cx < b.cx; });
    CompileIcons();
    return true;
}

HICON CIconManager::GetIconHandleById(long nId, int cx, int cy, unsigned nFlags, SIZE* pSize, int) {
    if (pSize)
        *pSize = SIZE{};
    auto found = m_images.find(nId);
    if (nId == 0 || found == m_images.end() || found->second.empty() || cx <= 0 || cy <= 0)
        return nullptr;
    const bool scale = (nFlags & scale_to_size) != 0;
    const auto key = std::make_tuple(nId, cx, cy, scale ? 1u : 0u);
    if (auto made = m_made.find(key); made != m_made.end()) {
        if (pSize)
            *pSize = made->second.size;
        return made->second.icon;
    }
    const std::vector<Image>& images = found->second; // ascending width
    Made made{};
    if (scale) {
        // The smallest image at least as large, else the largest: scaling down keeps detail.
        const Image* best = &images.back();
        for (const Image& image : images)
            if (image.cx >= cx && image.cy >= cy) {
                best = &image;
                break;
            }
        if (best->cx == cx && best->cy == cy) {
            made = {best->icon, SIZE{cx, cy}, false};
        } else {
            HICON icon = figura::detail::scaled_icon(best->icon, cx, cy);
            if (!icon)
                return nullptr;
            made = {icon, SIZE{cx, cy}, true};
        }
    } else {
        const Image* best = &images.front();
        for (const Image& image : images)
            if (image.cx <= cx && image.cy <= cy)
                best = &image;
        made = {best->icon, SIZE{best->cx, best->cy}, false};
    }
    m_made.emplace(key, made);
    if (pSize)
        *pSize = made.size;
    return made.icon;
}

void CIconManager::CompileIcons() {
    for (auto& [key, made] : m_made)
        if (made.owned)
            DestroyIcon(made.icon);
    m_made.clear();
}

void CIconManager::RemoveAll() {
    CompileIcons();
    for (auto& [id, images] : m_images)
        for (Image& image : images)
            DestroyIcon(image.icon);
    m_images.clear();
}

int CIconManager::GetImageCount(long nId) const {
    auto found = m_images.find(nId);
    return found == m_images.end() ? 0 : static_cast<int>(found->second.size());
}

bool CIconManager::GetImageSize(long nId, int nIndex, SIZE& size) const {
    size = SIZE{};
    auto found = m_images.find(nId);
    if (found == m_images.end() || nIndex < 0 || nIndex >= static_cast<int>(found->second.size()))
        return false;
    const Image& image = found->second[static_cast<std::size_t>(nIndex)];
    size = SIZE{image.cx, image.cy};
    return true;
}

bool CIconManager::RemoveImage(long nId, int nIndex) {
    auto found = m_images.find(nId);
    if (found == m_images.end() || nIndex < 0 || nIndex >= static_cast<int>(found->second.size()))
        return false;
    // Handles made from the image may be in use by what was drawn from them: all are made afresh.
    CompileIcons();
    std::vector<Image>& images = found->second;
    DestroyIcon(images[static_cast<std::size_t>(nIndex)].icon);
    images.erase(images.begin() + nIndex);
    if (images.empty())
        m_images.erase(found);
    return true;
}

int CIconManager::RemoveImagesNotFitting(long nId, int nSide) {
    auto found = m_images.find(nId);
    if (found == m_images.end() || nSide <= 0)
        return 0;
    std::vector<Image>& images = found->second; // ascending width: the first is kept in any case
    int removed = 0;
    for (std::size_t i = images.size(); i-- > 1;)
        if (images[i].cx > nSide || images[i].cy > nSide) {
            if (removed == 0)
                CompileIcons();
            DestroyIcon(images[i].icon);
            images.erase(images.begin() + static_cast<std::ptrdiff_t>(i));
            ++removed;
        }
    return removed;
}
