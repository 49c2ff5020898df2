#include "figura/multi_icon.h"

#include "figura/icon_manager.h"

#include <cctype>
#include <charconv>
#include <climits>
#include <string_view>

CIconManager& CMultiIcon::manager() const noexcept {
    return m_manager != nullptr ? *m_manager : icon_manager;
}

long CMultiIcon::IdOf(const variant& name) const {
    if (name.IsEmpty() || name.IsFlagOn(variant::flag_invalid))
        return 0;
    const std::uint32_t type = name.GetType();
    if (type == variant::vt_long || type == variant::vt_number || type == variant::vt_bool) {
        const long id = name.ToLong();
        return id > 0 ? id : 0;
    }
    const vq_string text = name.ToString();
    std::string_view view = text.view();
    while (!view.empty() && std::isspace(static_cast<unsigned char>(view.front())))
        view.remove_prefix(1);
    while (!view.empty() && std::isspace(static_cast<unsigned char>(view.back())))
        view.remove_suffix(1);
    if (view.empty())
        return 0;
    // A text made of digits only is an id; anything else, "12a" too, is a name.
    long id = 0;
    const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), id);
    if (end == view.data() + view.size())
        return error == std::errc{} && id > 0 ? id : 0;
    return manager().FindIconIdByName(view);
}

bool CMultiIcon::Init(const variant& name, CDocument* document, SIZE size) {
    m_document = document;
    m_size = size;
    m_id = size.cx > 0 && size.cy > 0 ? IdOf(name) : 0;
    return m_id != 0;
}

HICON CMultiIcon::GetHandle(SIZE* image_size) const {
    if (m_id == 0)
        return nullptr;
    return manager().GetIconHandleById(m_id, m_size.cx, m_size.cy, CIconManager::fit_largest, image_size, 0);
}

bool CMultiIcon::Draw(HDC dc, int x, int y) const {
    SIZE size{};
    HICON icon = GetHandle(&size);
    return icon != nullptr && DrawIconEx(dc, x, y, icon, size.cx, size.cy, 0, nullptr, DI_NORMAL) != 0;
}
