#include "figura/CEntityGraphicClipboadUtil.h"

#include "figura/CDrawArea.h"
#include "figura/CGraphicsManager.h"

#include "win32/win32_clipboard.h"
#include "win32/win32_gdi.h"

#include <charconv>
#include <cstring>
#include <limits>

namespace {

constexpr std::string_view clip_header = "VQFIGURA 1";
constexpr std::size_t clip_max_shape_text = 64u * 1024u;

void clip_escape(std::string& out, std::string_view text) {
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
}

bool clip_unescape(std::string_view text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i >= text.size())
            return false;
        switch (text[i]) {
        case '\\':
            out += '\\';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        default:
            return false;
        }
    }
    return true;
}

// Reads one whole number field followed by a space; false when it is not one or out of range.
template <class T> bool clip_field(std::string_view& line, T& value) {
    const std::size_t end = line.find(' ');
    const std::string_view field = line.substr(0, end);
    if (field.empty())
        return false;
    long long v = 0;
    const auto [ptr, ec] = std::from_chars(field.data(), field.data() + field.size(), v);
    if (ec != std::errc{} || ptr != field.data() + field.size())
        return false;
    if (v < static_cast<long long>(std::numeric_limits<T>::min()) ||
        v > static_cast<long long>(std::numeric_limits<T>::max()))
        return false;
    value = static_cast<T>(v);
    line = end == std::string_view::npos ? std::string_view{} : line.substr(end + 1);
    return true;
}

bool clip_decode_line(std::string_view line, Shape_clip_record& r) {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    std::int32_t z = 0, layer = 0;
    if (!clip_field(line, r.kind) || !clip_field(line, left) || !clip_field(line, top) ||
        !clip_field(line, right) || !clip_field(line, bottom) || !clip_field(line, z) ||
        !clip_field(line, layer) || !clip_field(line, r.flags) || !clip_field(line, r.fill) ||
        !clip_field(line, r.line))
        return false;
    if (line.size() > clip_max_shape_text * 2 || !clip_unescape(line, r.text) ||
        r.text.size() > clip_max_shape_text)
        return false;
    if (left > right || top > bottom)
        return false;
    r.rect = RECT{left, top, right, bottom};
    r.z_order = z;
    r.layer = layer;
    return true;
}

UINT clip_format() {
    return ::RegisterClipboardFormatA(CEntityGraphicClipboadUtil::format_name);
}

std::unique_ptr<CShape> clip_make_shape(short kind, CShapeManager* manager) {
    if (IsDrawObjectCreatorRegistered(kind))
        return CreateRegisteredDrawObject(kind, manager);
    if (kind == CRectShape::object_kind)
        return std::make_unique<CRectShape>(manager);
    return nullptr;
}

} // namespace

std::string CEntityGraphicClipboadUtil::Encode(const std::vector<Shape_clip_record>& records) {
    std::string out(clip_header);
    out += '\n';
    for (const Shape_clip_record& r : records) {
        out += std::to_string(r.kind) + ' ' + std::to_string(r.rect.left) + ' ' + std::to_string(r.rect.top) +
               ' ' + std::to_string(r.rect.right) + ' ' + std::to_string(r.rect.bottom) + ' ' +
               std::to_string(r.z_order) + ' ' + std::to_string(r.layer) + ' ' + std::to_string(r.flags) +
               ' ' + std::to_string(r.fill) + ' ' + std::to_string(r.line) + ' ';
        clip_escape(out, r.text);
        out += '\n';
    }
    return out;
}

bool CEntityGraphicClipboadUtil::Decode(std::string_view text, std::vector<Shape_clip_record>& records) {
    records.clear();
    if (text.size() > max_text)
        return false;
    std::vector<Shape_clip_record> read;
    bool first = true;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (first) {
            if (line != clip_header)
                return false;
            first = false;
            continue;
        }
        if (line.empty())
            continue;
        if (read.size() >= max_shapes)
            return false;
        Shape_clip_record r;
        if (!clip_decode_line(line, r))
            return false;
        read.push_back(std::move(r));
    }
    if (first)
        return false;
    records = std::move(read);
    return true;
}

int CEntityGraphicClipboadUtil::CopySelection() {
    if (!m_pArea || m_pArea->GetSelectionCount() == 0)
        return 0;
    std::vector<Shape_clip_record> records;
    for (CShape* shape = m_pArea->GetNextSelected(nullptr); shape; shape = m_pArea->GetNextSelected(shape)) {
        Shape_clip_record r;
        shape->GetClipRecord(r);
        records.push_back(std::move(r));
    }
    const std::string text = Encode(records);
    if (!::OpenClipboard(m_pArea->GetWindowHandle()))
        return 0;
    ::EmptyClipboard();
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    bool stored = false;
    if (block) {
        if (void* p = ::GlobalLock(block)) {
            std::memcpy(p, text.c_str(), text.size() + 1);
            ::GlobalUnlock(block);
            stored = ::SetClipboardData(clip_format(), block) != nullptr;
        }
        if (!stored)
            ::GlobalFree(block);
    }
    ::CloseClipboard();
    return stored ? static_cast<int>(records.size()) : 0;
}

int CEntityGraphicClipboadUtil::CutSelection() {
    if (!m_pArea || !m_pArea->GetShapeManager())
        return 0;
    const int copied = CopySelection();
    CShapeManager* manager = m_pArea->GetShapeManager();
    if (copied == 0 || !manager->can_delete_shapes())
        return copied;
    std::vector<CShape*> doomed;
    for (CShape* shape = m_pArea->GetNextSelected(nullptr); shape; shape = m_pArea->GetNextSelected(shape))
        if (shape->CanUserDelete())
            doomed.push_back(shape);
    CShapeUpdateInfo damage;
    for (CShape* shape : doomed) {
        damage.Add(shape);
        manager->DeleteShape(shape);
    }
    m_pArea->UpdateGlobal(0, 2, &damage);
    return copied;
}

bool CEntityGraphicClipboadUtil::CanPaste() {
    return ::IsClipboardFormatAvailable(clip_format()) != FALSE;
}

int CEntityGraphicClipboadUtil::Paste(qCollection*) {
    if (!m_pArea || !m_pArea->GetShapeManager())
        return 0;
    std::string text;
    if (!::OpenClipboard(m_pArea->GetWindowHandle()))
        return 0;
    if (HANDLE block = ::GetClipboardData(clip_format())) {
        const SIZE_T size = ::GlobalSize(block);
        if (const char* p = static_cast<const char*>(::GlobalLock(block))) {
            // The block may come from another program: bounded by its size, not by a terminator.
            const std::size_t n = size > max_text ? 0 : ::strnlen(p, size);
            text.assign(p, n);
            ::GlobalUnlock(block);
        }
    }
    ::CloseClipboard();
    std::vector<Shape_clip_record> records;
    if (text.empty() || !Decode(text, records))
        return 0;
    CShapeManager* manager = m_pArea->GetShapeManager();
    std::vector<CShape*> pasted;
    CShapeUpdateInfo damage;
    for (Shape_clip_record& r : records) {
        std::unique_ptr<CShape> shape = clip_make_shape(r.kind, manager);
        if (!shape)
            continue;
        // A copy pasted over its source lands beside it.
        for (int i = 0; i < manager->GetShapeCount(); ++i)
            if (const RECT held = manager->GetShapeAt(i)->GetRect(); ::EqualRect(&held, &r.rect)) {
                r.rect.left += paste_offset;
                r.rect.right += paste_offset;
                r.rect.top += paste_offset;
                r.rect.bottom += paste_offset;
                break;
            }
        shape->SetFromClipRecord(r);
        if (CShape* added = manager->AddShape(std::move(shape), r.layer)) {
            damage.Add(added);
            pasted.push_back(added);
        }
    }
    if (pasted.empty())
        return 0;
    m_pArea->UnselectAll();
    for (CShape* shape : pasted)
        m_pArea->SelectShape(shape, false, true);
    m_pArea->UpdateGlobal(0, 2, &damage);
    return static_cast<int>(pasted.size());
}
