#include "script_types/Pictures_and_clipboard.h"

#include "script_types/Project_messages.h"

#include "document/CRureVevDoc.h"

#include "figura/CEntityClipboard.h"

#include "vqcore/vq_memory.h"
#include "vqkernel/Qarta_services.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"
#include "win32/CxImage.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace script_types {

namespace {

using kernel::script::Args;
using kernel::script::Script_machine;
using kernel::script::Value;

constexpr std::size_t bitmap_file_header = 14;
constexpr std::size_t core_header = 12;     // the old bitmap header: 16-bit width and height
constexpr std::size_t info_header = 40;     // the usual one: 32-bit width and height
constexpr std::size_t emf_header = 88;      // up to and with the size in millimetres
constexpr std::uint32_t emf_signature = 0x464D4520; // " EMF"
constexpr std::size_t placeable_header = 14;

std::int32_t le32(const unsigned char* p) {
    return static_cast<std::int32_t>(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                                     std::uint32_t(p[3]) << 24);
}

std::int16_t le16(const unsigned char* p) {
    return static_cast<std::int16_t>(std::uint16_t(p[0]) | std::uint16_t(p[1]) << 8);
}

bool is_enhanced_metafile(const unsigned char* p, std::size_t size) {
    return size >= emf_header && le32(p) == 1 && static_cast<std::uint32_t>(le32(p + 40)) == emf_signature;
}

// Pixels of a bitmap block: width and height (the height of a top-down bitmap counts as positive);
// false for a block too short for the header it announces.
bool bitmap_pixels(const vq_memory& block, std::int64_t& width, std::int64_t& height) {
    const unsigned char* p = block.GetData();
    if (p == nullptr || block.GetSize() < 4)
        return false;
    const std::uint32_t header = static_cast<std::uint32_t>(le32(p));
    if (header == core_header && block.GetSize() >= core_header) {
        width = static_cast<std::uint16_t>(le16(p + 4));
        height = static_cast<std::uint16_t>(le16(p + 6));
        return true;
    }
    if (header >= info_header && block.GetSize() >= info_header) {
        width = le32(p + 4);
        height = le32(p + 8);
        height = height < 0 ? -height : height;
        return true;
    }
    return false;
}

// One side of an enhanced metafile: millimetres × bounds ÷ device pixels, cut, in hundredths.
std::int32_t metafile_side(const vq_memory& block, bool horizontal) {
    const unsigned char* p = block.GetData();
    if (p == nullptr || !is_enhanced_metafile(p, block.GetSize()))
        return 0;
    const std::int64_t bounds = horizontal ? std::int64_t(le32(p + 16)) - le32(p + 8)
                                           : std::int64_t(le32(p + 20)) - le32(p + 12);
    const std::int64_t device = le32(p + (horizontal ? 72 : 76));
    const std::int64_t millimetres = le32(p + (horizontal ? 80 : 84));
    if (device == 0)
        return 0;
    return static_cast<std::int32_t>(millimetres * bounds / device * 100);
}

std::int32_t placeable_side(const vq_memory& block, bool horizontal) {
    const unsigned char* p = block.GetData();
    if (p == nullptr || block.GetSize() < placeable_header)
        return 0;
    return horizontal ? le16(p + 10) - le16(p + 6) : le16(p + 12) - le16(p + 8);
}

std::int32_t picture_side(const vq_memory& block, bool horizontal, long image_format) {
    switch (block.GetType()) {
    case picture_bitmap: {
        std::int64_t width = 0, height = 0;
        if (!bitmap_pixels(block, width, height))
            return 0;
        return static_cast<std::int32_t>((horizontal ? width : height) * 2540 / 96);
    }
    case picture_enhanced_metafile:
        return metafile_side(block, horizontal);
    case picture_placeable_metafile:
        return placeable_side(block, horizontal);
    case picture_unmeasured:
        return 0;
    default: {
        // An image file, in pixels, decoded with the format the caller names.
        if (image_format < CxImage::CXIMAGE_FORMAT_JPG)
            return 0;
        const CxImage image(block.GetData(), block.GetSize(), image_format);
        return image.IsValid() ? static_cast<std::int32_t>(horizontal ? image.GetWidth() : image.GetHeight())
                               : 0;
    }
    }
}

bool read_file(const std::string& path, std::vector<unsigned char>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

std::string picture_file_argument(const Args& args) {
    return args.size() > 0 && !args[0].is_nullish() ? kernel::script::to_text(args[0]) : std::string();
}

// ---- Items on the clipboard

// What a value names for the clipboard: an item, or a collection (whose items go).
bool put_on_clipboard(const Value& v, bool cut) {
    kernel::script::Script_object* object = v.object();
    if (object == nullptr)
        return false;
    CEntityClipboard clipboard;
    if (qItem* item = kernel::binding::object_item(object))
        return cut ? clipboard.CutItem({item}) : clipboard.CopyItem({item});
    if (const qCollection* collection = kernel::binding::object_collection(object))
        return cut ? clipboard.CutPort(*collection) : clipboard.CopyPort(*collection);
    return false;
}

// The one item pasted, else 0.
Value paste_from_clipboard(Script_machine&, Args args) {
    kernel::script::Script_object* object = args.size() > 0 ? args[0].object() : nullptr;
    qCollection* target = object != nullptr ? kernel::binding::object_collection(object) : nullptr;
    CRureVevDoc* doc = calling_project_document();
    if (target == nullptr || doc == nullptr)
        return Value::from_long(0);
    const std::vector<qItem*> pasted = CEntityClipboard().PasteItem(doc->GetCallingThread(), *target);
    return pasted.size() == 1 ? Value::from_object(kernel::binding::item_object(pasted.front())) : Value::from_long(0);
}

} // namespace

vq_memory bitmap_block_from_file(const unsigned char* bytes, std::size_t size) {
    if (bytes == nullptr || size < bitmap_file_header + 4 || bytes[0] != 'B' || bytes[1] != 'M')
        return vq_memory();
    vq_memory block(bytes + bitmap_file_header, size - bitmap_file_header, picture_bitmap);
    std::int64_t width = 0, height = 0;
    return bitmap_pixels(block, width, height) ? block : vq_memory();
}

vq_memory enhanced_metafile_block(const unsigned char* bytes, std::size_t size) {
    if (bytes == nullptr || !is_enhanced_metafile(bytes, size)) {
        vq_memory none;
        none.SetType(picture_enhanced_metafile);
        return none;
    }
    return vq_memory(bytes, size, picture_enhanced_metafile);
}

std::int32_t picture_width(const vq_memory& block, long image_format) {
    return picture_side(block, true, image_format);
}

std::int32_t picture_height(const vq_memory& block, long image_format) {
    return picture_side(block, false, image_format);
}

void install_pictures_and_clipboard(kernel::script::Name_table& system) {
    system.set_function(
        "LoadDibFile",
        [](Script_machine&, Args args) {
            std::vector<unsigned char> bytes;
            if (!read_file(picture_file_argument(args), bytes))
                return Value::from_object(kernel::binding::memory_object(vq_memory()));
            return Value::from_object(kernel::binding::memory_object(bitmap_block_from_file(bytes.data(), bytes.size())));
        },
        1, 1);
    system.set_function(
        "LoadEnhancedMetafile",
        [](Script_machine&, Args args) {
            std::vector<unsigned char> bytes;
            read_file(picture_file_argument(args), bytes);
            return Value::from_object(
                kernel::binding::memory_object(enhanced_metafile_block(bytes.data(), bytes.size())));
        },
        1, 1);
    const auto measure = [](bool horizontal) {
        return [horizontal](Script_machine&, Args args) {
            const vq_memory* block = args.size() > 0 ? kernel::binding::value_memory(args[0]) : nullptr;
            const long format =
                args.size() > 1 && !args[1].is_nullish() ? kernel::script::to_long(args[1]) : -1;
            return Value::from_long(block != nullptr ? picture_side(*block, horizontal, format) : 0);
        };
    };
    system.set_function("GetImageWidth", measure(true), 1, 2);
    system.set_function("GetImageHeight", measure(false), 1, 2);
    system.set_function(
        "CopyToClipboard",
        [](Script_machine&, Args args) {
            put_on_clipboard(args[0], false);
            return Value::null();
        },
        1, 1);
    system.set_function(
        "CutToClipboard",
        [](Script_machine&, Args args) {
            put_on_clipboard(args[0], true);
            return Value::null();
        },
        1, 1);
    system.set_function("PasteFromClipboard", paste_from_clipboard, 1, 1);
    // The project document inserts the object; when it made none (2), the script hears of it.
    system.set_function(
        "InsertOleObject",
        [](Script_machine&, Args) -> Value {
            variant object;
            CRureVevDoc* doc = calling_project_document();
            if (doc == nullptr || doc->InsertOleObject(object) == 2)
                throw_basic_exeption(81, "Error in OLE creation");
            return kernel::binding::to_value(object);
        },
        0, 0);
}

} // namespace script_types
