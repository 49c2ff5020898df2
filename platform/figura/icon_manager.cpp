#include "figura/icon_manager.h"

#include "figura/gdi_objects.h"

#include "vqcore/qvm_plugin.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"
#include "win32/gdi_scoped.h"
#include "win32/system_util.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <utility>

CIconManager icon_manager;

namespace figura::detail {
namespace {

SIZE icon_size(HICON icon) {
    SIZE size{};
    ICONINFO info{};
    if (!GetIconInfo(icon, &info))
        return size;
    const win32::Bitmap colour(info.hbmColor), mask(info.hbmMask);
    BITMAP bm{};
    if (colour && GetObject(colour.get(), sizeof(bm), &bm)) {
        size.cx = bm.bmWidth;
        size.cy = bm.bmHeight;
    }
    return size;
}

HICON scaled_icon(HICON icon, int cx, int cy) {
    win32::Bitmap colour, mask;
    {
        const win32::Memory_dc dc(nullptr);
        colour.reset(CreateCompatibleBitmap(dc.get(), cx, cy));
        mask.reset(CreateCompatibleBitmap(dc.get(), cx, cy));
        const win32::Selection selected(dc.get(), mask.get());
        DrawIconEx(dc.get(), 0, 0, icon, cx, cy, 0, nullptr, DI_MASK);
        selected.select(colour.get());
        DrawIconEx(dc.get(), 0, 0, icon, cx, cy, 0, nullptr, DI_IMAGE);
    }
    return icon_from_bitmaps(std::move(mask), std::move(colour));
}

constexpr std::size_t icon_dir_size = 6;
constexpr std::size_t icon_entry_size = 16;
constexpr std::size_t bitmap_header_size = 40;

std::uint32_t read_le(const std::vector<unsigned char>& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= static_cast<std::uint32_t>(b[at + static_cast<std::size_t>(i)]) << (8 * i);
    return v;
}

void put_le(std::string& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

bool is_icon_file(const std::vector<unsigned char>& b) {
    if (b.size() < icon_dir_size || read_le(b, 0, 2) != 0 || read_le(b, 2, 2) != 1)
        return false;
    const std::size_t count = read_le(b, 4, 2);
    const std::size_t directory_end = icon_dir_size + count * icon_entry_size;
    if (count == 0 || directory_end > b.size())
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = icon_dir_size + i * icon_entry_size;
        const std::uint64_t bytes = read_le(b, entry + 8, 4);
        const std::uint64_t offset = read_le(b, entry + 12, 4);
        if (bytes == 0 || offset < directory_end || offset + bytes > b.size())
            return false;
    }
    return true;
}

// The bitmap's pixels as 32-bit rows, bottom row first; empty when they cannot be read.
std::vector<std::uint32_t> bottom_up_pixels(HBITMAP bitmap, int cx, int cy) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(cx) * static_cast<std::size_t>(cy));
    BITMAPINFO info{};
    info.bmiHeader.biSize = bitmap_header_size;
    info.bmiHeader.biWidth = cx;
    info.bmiHeader.biHeight = cy;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    const win32::Memory_dc dc(nullptr);
    const int lines = bitmap != nullptr ? GetDIBits(dc.get(), bitmap, 0, static_cast<UINT>(cy), pixels.data(),
                                                    &info, DIB_RGB_COLORS)
                                        : 0;
    if (lines != cy)
        pixels.clear();
    return pixels;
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
            forget_made();
            return true;
        }
    images.push_back({static_cast<int>(size.cx), static_cast<int>(size.cy), hIcon});
    std::sort(images.begin(), images.end(), [](const Image& a, const Image& b) { return a.cx < b.cx; });
    forget_made();
    return true;
}

qItem* CIconManager::find_icon_item(long nId) const {
    qType* type = qEngine_resources::instance().get_qtype(std::string_view(icon_type));
    qCollection* all = type != nullptr ? type->GetQAllItemCollection() : nullptr;
    for (int i = 0; all != nullptr && i < all->GetElementsNo(); ++i)
        if (qItem* item = all->GetAt(i);
            item != nullptr && !item->is_deleted() && static_cast<long>(item->get_id_lo()) == nId)
            return item;
    return nullptr;
}

long CIconManager::FindIconIdByName(std::string_view name) const {
    if (name.empty())
        return 0;
    qType* type = qEngine_resources::instance().get_qtype(std::string_view(icon_type));
    qCollection* all = type != nullptr ? type->GetQAllItemCollection() : nullptr;
    for (int i = 0; all != nullptr && i < all->GetElementsNo(); ++i)
        if (qItem* item = all->GetAt(i); item != nullptr && !item->is_deleted() && item->get_id_lo() != 0 &&
                                         item->getQString("Name").view() == name)
            return static_cast<long>(item->get_id_lo());
    return 0;
}

bool CIconManager::compile_icon(qItem* item) {
    if (item == nullptr)
        return false;
    const long id = static_cast<long>(item->get_id_lo());
    variant file;
    if (id == 0 || !item->GetProperty(nullptr, "File", file) || file.IsEmpty())
        return false;
    std::string path = file.ToString().str();
    if (path.empty())
        return false;
    if (path.find('/') == std::string::npos)
        path = Qvm_service::data_folder() + path;
    HICON icon = win32::detail::icon_from_png(path.c_str());
    if (icon == nullptr)
        return false;
    forget_images(id);
    if (!AddIconImage(id, icon)) {
        DestroyIcon(icon);
        return false;
    }
    m_fromItems.insert(id);
    return true;
}

HICON CIconManager::GetIconHandleById(long nId, int cx, int cy, unsigned nFlags, SIZE* pSize, int) {
    if (pSize)
        *pSize = SIZE{};
    auto found = m_images.find(nId);
    if (nId != 0 && (found == m_images.end() || found->second.empty()) && cx > 0 && cy > 0 &&
        compile_icon(find_icon_item(nId)))
        found = m_images.find(nId);
    if (found == m_images.end() && nId >= first_system_icon && nId <= last_system_icon) {
        // An id of the system's own icons that no image was added for shows the system's icon, with an
        // image at each of the sizes icons are shown at.
        // NOLINTNEXTLINE(performance-no-int-to-ptr): a system icon is named by its number
        if (HICON system = LoadIconA(nullptr, MAKEINTRESOURCE(nId))) {
            for (const int side : {16, 32, 48})
                if (HICON copy = figura::detail::scaled_icon(system, side, side);
                    copy && !AddIconImage(nId, copy))
                    DestroyIcon(copy);
            found = m_images.find(nId);
        }
    }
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

void CIconManager::forget_made() {
    for (auto& [key, made] : m_made)
        if (made.owned)
            DestroyIcon(made.icon);
    m_made.clear();
}

void CIconManager::forget_images(long nId) {
    auto found = m_images.find(nId);
    if (found == m_images.end())
        return;
    forget_made();
    for (Image& image : found->second)
        DestroyIcon(image.icon);
    m_images.erase(found);
    m_fromItems.erase(nId);
}

void CIconManager::CompileIcons() {
    forget_made();
    const std::set<long> read = m_fromItems;
    for (long id : read)
        forget_images(id);
}

void CIconManager::RemoveAll() {
    forget_made();
    m_fromItems.clear();
    for (auto& [id, images] : m_images)
        for (Image& image : images)
            DestroyIcon(image.icon);
    m_images.clear();
}

int CIconManager::GetIconNumbers(long nId) const {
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

std::string CIconManager::GetIconDescription(long nId, int nIndex) const {
    SIZE size{};
    if (!GetImageSize(nId, nIndex, size))
        return {};
    return std::to_string(size.cx) + " x " + std::to_string(size.cy);
}

long CIconManager::GetIconImageRemoveFlag(long nId, int nIndex) const {
    SIZE size{};
    return GetImageSize(nId, nIndex, size) ? 1 : 0;
}

bool CIconManager::RemoveIconImage(long nId, int nIndex) {
    auto found = m_images.find(nId);
    if (found == m_images.end() || nIndex < 0 || nIndex >= static_cast<int>(found->second.size()))
        return false;
    // Handles made from the image may be in use by what was drawn from them: all are made afresh.
    forget_made();
    std::vector<Image>& images = found->second;
    DestroyIcon(images[static_cast<std::size_t>(nIndex)].icon);
    images.erase(images.begin() + nIndex);
    if (images.empty())
        m_images.erase(found);
    return true;
}

int CIconManager::RemoveNotFitIconImages(long nId, int nSide) {
    auto found = m_images.find(nId);
    if (found == m_images.end() || nSide <= 0)
        return 0;
    std::vector<Image>& images = found->second; // ascending width: the first is kept in any case
    int removed = 0;
    for (std::size_t i = images.size(); i-- > 1;)
        if (images[i].cx > nSide || images[i].cy > nSide) {
            if (removed == 0)
                forget_made();
            DestroyIcon(images[i].icon);
            images.erase(images.begin() + static_cast<std::ptrdiff_t>(i));
            ++removed;
        }
    return removed;
}

std::vector<unsigned char> CIconManager::CreateIconDataFromFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad() || !figura::detail::is_icon_file(bytes))
        return {};
    return bytes;
}

bool CIconManager::SaveIcon(const std::string& path, long nId, long, SIZE size, long) {
    using namespace figura::detail;
    if (path.empty() || size.cx <= 0 || size.cy <= 0 || size.cx > 256 || size.cy > 256)
        return false;
    const int cx = static_cast<int>(size.cx), cy = static_cast<int>(size.cy);
    SIZE got{};
    HICON icon = GetIconHandleById(nId, cx, cy, scale_to_size, &got);
    if (icon == nullptr || got.cx != cx || got.cy != cy)
        return false;
    ICONINFO info{};
    if (!GetIconInfo(icon, &info))
        return false;
    const win32::Bitmap colour_bitmap(info.hbmColor), mask_bitmap(info.hbmMask);
    const std::vector<std::uint32_t> colour = bottom_up_pixels(colour_bitmap.get(), cx, cy);
    const std::vector<std::uint32_t> mask = bottom_up_pixels(mask_bitmap.get(), cx, cy);
    if (colour.empty() || mask.empty())
        return false;

    // One 32-bit image: its header counts the colour rows and the mask rows, as icon files do.
    const std::size_t mask_row = ((static_cast<std::size_t>(cx) + 31) / 32) * 4;
    const std::size_t image_bytes =
        bitmap_header_size + colour.size() * 4 + mask_row * static_cast<std::size_t>(cy);
    std::string out;
    out.reserve(icon_dir_size + icon_entry_size + image_bytes);
    put_le(out, 0, 2);
    put_le(out, 1, 2);
    put_le(out, 1, 2);
    put_le(out, cx == 256 ? 0 : static_cast<std::uint32_t>(cx), 1);
    put_le(out, cy == 256 ? 0 : static_cast<std::uint32_t>(cy), 1);
    put_le(out, 0, 2); // no palette, reserved
    put_le(out, 1, 2); // planes
    put_le(out, 32, 2);
    put_le(out, static_cast<std::uint32_t>(image_bytes), 4);
    put_le(out, static_cast<std::uint32_t>(icon_dir_size + icon_entry_size), 4);
    put_le(out, bitmap_header_size, 4);
    put_le(out, static_cast<std::uint32_t>(cx), 4);
    put_le(out, static_cast<std::uint32_t>(cy * 2), 4);
    put_le(out, 1, 2);
    put_le(out, 32, 2);
    put_le(out, BI_RGB, 4);
    put_le(out, static_cast<std::uint32_t>(image_bytes - bitmap_header_size), 4);
    for (int i = 0; i < 4; ++i)
        put_le(out, 0, 4);
    // A pixel the mask leaves out (white in it) is transparent; the others are opaque.
    for (std::size_t i = 0; i < colour.size(); ++i) {
        const bool transparent = (mask[i] & 0xFFFFFF) != 0;
        put_le(out, (colour[i] & 0xFFFFFF) | (transparent ? 0u : 0xFF000000u), 4);
    }
    for (int y = 0; y < cy; ++y) {
        std::string row(mask_row, '\0');
        for (int x = 0; x < cx; ++x)
            if ((mask[static_cast<std::size_t>(y) * static_cast<std::size_t>(cx) + static_cast<std::size_t>(x)] &
                 0xFFFFFF) != 0)
                row[static_cast<std::size_t>(x) / 8] =
                    static_cast<char>(row[static_cast<std::size_t>(x) / 8] | (0x80 >> (x % 8)));
        out += row;
    }
    return win32::detail::write_file_atomically(path, out);
}
