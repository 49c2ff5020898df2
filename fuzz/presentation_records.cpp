// Presentations as an archive keeps them: any records either load or are refused one by one with an
// error, and what loaded writes back to records that load again, every one of them.
//
// Input: u32 count then per presentation {i64 id, i64 kind, i64 number, text name}, u32 count then per
// component {i64 presentation, i64 type, i64 flags, text preset name, i64 version, blob payload};
// little-endian, texts and blobs as u32 length and bytes.
#include "fuzz_records.h"
#include "fuzz_support.h"

#include "vqkernel/archive_storage.h"
#include "vqkernel/kernel_bytes.h"
#include "vqkernel/presentation/Presentation_library.h"
#include "vqkernel/presentation/presentation_storage.h"

using namespace kernel::storage;

namespace {

bool parse_records(const std::uint8_t* data, std::size_t size, Archive_image& image) {
    return fuzz::read_input(data, size, "presentations", [&](Byte_reader& r) {
        fuzz::read_records(r, 28, image.presentations, [&](Presentation_record& p) {
            p.id = r.i64();
            p.kind = r.i64();
            p.number = r.i64();
            p.name = r.str();
        });
        fuzz::read_records(r, 44, image.presentation_components, [&](Presentation_component_record& c) {
            c.presentation = r.i64();
            c.type = r.i64();
            c.flags = r.i64();
            c.preset_name = r.str();
            c.version = r.i64();
            c.payload = r.blob();
        });
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Archive_image image;
    if (!parse_records(data, size, image))
        return 0;
    fuzz::kernel_ready();
    constexpr int read_origin = 0, reread_origin = 1;
    std::vector<std::string> errors;
    kernel::presentation_storage::import_presentations(image, read_origin, "fuzz input", &errors);
    Archive_image written;
    kernel::presentation_storage::export_presentations(read_origin, written);
    std::vector<std::string> reread_errors;
    const int refused = kernel::presentation_storage::import_presentations(written, reread_origin,
                                                                           "written back", &reread_errors);
    presentation_library.unload(read_origin);
    presentation_library.unload(reread_origin);
    presentation_library.clear_load_errors();
    if (refused != 0)
        fuzz::fail("presentations that loaded are written back to records that are refused");
    return 0;
}
