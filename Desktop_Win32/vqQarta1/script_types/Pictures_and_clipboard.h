// The system object's pictures and items on the clipboard: bitmap and metafile files read into memory
// values and measured, the program's items copied, cut and pasted by scripts, and the embedded objects
// a project cannot create.
#pragma once

#include <cstddef>
#include <cstdint>

class vq_memory;

namespace kernel::script {
class Name_table;
}

namespace script_types {

// Kinds of memory values as these operations read them.
enum Picture_block : int {
    picture_embedded_object = 1,
    picture_bitmap = 3,
    picture_unmeasured = 5,
    picture_placeable_metafile = 6,
    picture_enhanced_metafile = 7
};

// A bitmap file's bytes after its file header, as a bitmap block; an empty block for anything that is
// no bitmap file (no "BM", or too short for its header).
vq_memory bitmap_block_from_file(const unsigned char* bytes, std::size_t size);
// A metafile's bytes as an enhanced-metafile block; a block of that kind and no bytes for anything else.
vq_memory enhanced_metafile_block(const unsigned char* bytes, std::size_t size);
// Width and height of a picture block: bitmaps and enhanced metafiles in hundredths of a millimetre
// (bitmaps taken at 96 pixels an inch), placeable metafiles in their own units; a block of another kind
// is an image file decoded with the image format given (3 or more) and measured in pixels. 0 for a
// block too short for its header, one that does not decode, or of a kind not measured here.
std::int32_t picture_width(const vq_memory& block, long image_format = -1);
std::int32_t picture_height(const vq_memory& block, long image_format = -1);

void install_pictures_and_clipboard(kernel::script::Name_table& system);

} // namespace script_types
