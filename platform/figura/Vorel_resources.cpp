#include "figura/Vorel_resources.h"

#include "vqkernel/CTemplatesContainer.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

CVQImageBase::CVQImageBase(const std::string& path) : m_picture(nullptr, nullptr) {
    m_picture.SetSource(path);
}

CVQImageBase::~CVQImageBase() = default;

double CVQImageBase::GetScaleFactor() {
    const long w = GetWidth(), h = GetHeight();
    return w > 0 && h > 0 ? static_cast<double>(w) / static_cast<double>(h) : 1.0;
}

double CVQImageBase::GetScaleFactorRev() {
    const long w = GetWidth(), h = GetHeight();
    return w > 0 && h > 0 ? static_cast<double>(h) / static_cast<double>(w) : 1.0;
}

void CVQImageBase::set_max_thumbnails_no(int n) {
    m_max_thumbnails = std::max(1, n);
    while (static_cast<int>(m_thumbs.size()) > m_max_thumbnails)
        m_thumbs.erase(m_thumbs.begin());
}

HBITMAP CVQImageBase::thumbnail(HDC dc, long w, long h, int angle) {
    for (std::size_t i = 0; i < m_thumbs.size(); ++i)
        if (m_thumbs[i].w == w && m_thumbs[i].h == h && m_thumbs[i].angle == angle) {
            Thumb t = std::move(m_thumbs[i]);
            m_thumbs.erase(m_thumbs.begin() + static_cast<std::ptrdiff_t>(i));
            m_thumbs.push_back(std::move(t));
            return m_thumbs.back().bitmap.get();
        }
    const bool turned = angle == 90 || angle == -90;
    // Upright first, then its pixels turned into the box's shape.
    const long uw = turned ? h : w, uh = turned ? w : h;
    win32::Bitmap made;
    {
        const win32::Memory_dc upright_dc(dc);
        win32::Bitmap upright(::CreateCompatibleBitmap(dc, static_cast<int>(uw), static_cast<int>(uh)));
        const win32::Selection upright_selected(upright_dc.get(), upright.get());
        m_picture.DrawIn(upright_dc.get(), RECT{0, 0, static_cast<LONG>(uw), static_cast<LONG>(uh)});
        if (!turned) {
            // Kept as it is; it leaves the DC when the selection ends below.
            made = std::move(upright);
        } else {
            const win32::Memory_dc turned_dc(dc);
            made.reset(::CreateCompatibleBitmap(dc, static_cast<int>(w), static_cast<int>(h)));
            const win32::Selection turned_selected(turned_dc.get(), made.get());
            for (long y = 0; y < uh; ++y)
                for (long x = 0; x < uw; ++x) {
                    // -90: the picture's top edge goes to the right side; 90: to the left side.
                    const long tx = angle == -90 ? uh - 1 - y : y;
                    const long ty = angle == -90 ? x : uw - 1 - x;
                    ::SetPixel(turned_dc.get(), static_cast<int>(tx), static_cast<int>(ty),
                               ::GetPixel(upright_dc.get(), static_cast<int>(x), static_cast<int>(y)));
                }
        }
    }
    HBITMAP kept = made.get();
    m_thumbs.push_back(Thumb{w, h, angle, std::move(made)});
    set_max_thumbnails_no(m_max_thumbnails);
    return kept;
}

void CVQImageBase::Draw(HDC dc, long flags, CDrawArea* area, const RECT& box) {
    DrawRotated(dc, flags, area, box, 0);
}

void CVQImageBase::DrawRotated(HDC dc, long, CDrawArea*, const RECT& box, int angle) {
    const long w = box.right - box.left, h = box.bottom - box.top;
    if (dc == nullptr || w <= 0 || h <= 0 || !m_picture.HasPicture())
        return;
    if (angle != 90 && angle != -90)
        angle = 0;
    HBITMAP bitmap = thumbnail(dc, w, h, angle);
    const win32::Memory_dc source(dc);
    const win32::Selection selected(source.get(), bitmap);
    ::BitBlt(dc, box.left, box.top, static_cast<int>(w), static_cast<int>(h), source.get(), 0, 0, SRCCOPY);
}

CVQImageBase* Vorel_resources_library::GetImage(long id) {
    qType* type = qEngine_resources::instance().get_qtype(std::string_view(image_type));
    qCollection* all = type != nullptr ? type->GetQAllItemCollection() : nullptr;
    qItem* found = nullptr;
    for (int i = 0; all != nullptr && i < all->GetElementsNo() && found == nullptr; ++i)
        if (qItem* item = all->GetAt(i);
            item != nullptr && !item->is_deleted() && static_cast<long>(item->get_id_lo()) == id)
            found = item;
    if (found == nullptr) {
        m_images.erase(id);
        return nullptr;
    }
    variant file;
    if (!found->GetProperty(nullptr, "File", file) || file.IsEmpty()) {
        m_images.erase(id);
        return nullptr;
    }
    const std::string path = file.ToString().str();
    std::unique_ptr<CVQImageBase>& image = m_images[id];
    if (!image || image->GetPath() != path)
        image = std::make_unique<CVQImageBase>(path);
    return image->IsValid() ? image.get() : nullptr;
}

std::string Vorel_resources_library::GetActivityTipExpr() const {
    return qEngine_resources::instance().fetch_templates().GetTemplateField(activity_template,
                                                                            activity_tip_field);
}

std::string Vorel_resources_library::GetLinkTipExpr() const {
    return qEngine_resources::instance().fetch_templates().GetTemplateField(link_template,
                                                                            activity_tip_field);
}

Vorel_resources_library& Vorel_resources::instance() {
    static Vorel_resources_library library;
    return library;
}

Shape_fill_pattern::Shape_fill_pattern(const unsigned char (&rows)[8]) noexcept {
    std::copy(std::begin(rows), std::end(rows), std::begin(m_rows));
}

bool Shape_fill_pattern::IsSet(long x, long y) const noexcept {
    const auto row = static_cast<std::size_t>(((y % 8) + 8) % 8);
    const int bit = static_cast<int>(((x % 8) + 8) % 8);
    return (m_rows[row] & (0x80u >> bit)) != 0;
}

void Shape_fill_pattern::draw(HDC dc, const RECT& rect, COLORREF colour) const {
    for (LONG y = rect.top; y < rect.bottom; ++y)
        for (LONG x = rect.left; x < rect.right; ++x)
            if (IsSet(x, y))
                ::SetPixel(dc, static_cast<int>(x), static_cast<int>(y), colour);
}

void Shape_fill_pattern::draw_with_height_fitting(HDC dc, CDrawArea*, const POINT*, int, const RECT& box,
                                                  COLORREF colour) const {
    for (LONG y = box.top; y < box.bottom; ++y)
        for (LONG x = box.left; x < box.right; ++x)
            if (IsSet(x, y - box.top))
                ::SetPixel(dc, static_cast<int>(x), static_cast<int>(y), colour);
}

void Shape_fill_pattern::draw_with_width_fitting(HDC dc, CDrawArea*, const POINT*, int, const RECT& box,
                                                 COLORREF colour) const {
    for (LONG y = box.top; y < box.bottom; ++y)
        for (LONG x = box.left; x < box.right; ++x)
            if (IsSet(x - box.left, y))
                ::SetPixel(dc, static_cast<int>(x), static_cast<int>(y), colour);
}

const Shape_fill_pattern* Vorel_resources_library::get_shape_fill_pattern(long id) const noexcept {
    static const Shape_fill_pattern patterns[] = {
        Shape_fill_pattern({0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}),
        Shape_fill_pattern({0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00}),
        Shape_fill_pattern({0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}),
        Shape_fill_pattern({0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}),
        Shape_fill_pattern({0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88}),
        Shape_fill_pattern({0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00}),
        Shape_fill_pattern({0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88}),
        Shape_fill_pattern({0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}),
    };
    constexpr long count = static_cast<long>(sizeof(patterns) / sizeof(patterns[0]));
    return id >= 1 && id <= count ? &patterns[id - 1] : nullptr;
}
