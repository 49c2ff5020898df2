// What an archive holds, behind the file: the input describes the records of an archive (contents,
// types with their members, items with their properties), which are written as a real archive file and
// opened as a project or a repository. The archive either loads or is refused with an error and leaves
// nothing in the kernel.
//
// Input: u8 kind (even: project, odd: repository), u32 count then per content {i32 id, text tag,
// i32 version, blob}, u32 count then per type {u32 code, text name, u32 flags, u32 next instance,
// blob members}, u32 count then per item {u32 id high, u32 id low, blob properties}; little-endian,
// texts and blobs as u32 length and bytes.
#include "archive_contents.h"
#include "fuzz_records.h"
#include "fuzz_support.h"

#include "vqkernel/archive_storage.h"
#include "vqkernel/kernel_bytes.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qarta_archive.h"

using namespace kernel::storage;

namespace {

bool parse_image(const std::uint8_t* data, std::size_t size, Archive_image& image) {
    return fuzz::read_input(data, size, "image", [&](Byte_reader& r) {
        const bool repository = r.u8() & 1;
        image.kind = repository ? "repository" : "project";
        fuzz::read_records(r, 16, image.contents, [&](Content_record& c) {
            c.id = r.i32();
            c.tag = r.str();
            c.version = r.i32();
            c.data = r.blob();
        });
        fuzz::read_records(r, 20, image.types, [&](Type_record& t) {
            t.code = r.u32();
            t.name = r.str();
            t.flags = r.u32();
            t.next_instance = r.u32();
            t.members = r.blob();
        });
        fuzz::read_records(r, 12, image.items, [&](Item_record& it) {
            it.id_hi = r.u32();
            it.id_lo = r.u32();
            it.properties = r.blob();
        });
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Archive_image image;
    if (!parse_image(data, size, image))
        return 0;
    fuzz::register_archive_contents();
    qThread* thread = fuzz::kernel_ready();
    const bool repository = image.kind == "repository";
    const std::string path = fuzz::scratch_folder() + (repository ? "/image.qvr" : "/image.qvp");
    std::string error;
    if (!write_archive(path, image, error))
        fuzz::fail("an image could not be written");

    auto& archive = qarta_archive::instance();
    const int code = repository ? archive.open_repository(thread, path, "")
                                : archive.read(nullptr, path, fuzz::scratch_folder());
    if (code != qarta_archive::result_loaded && code != qarta_archive::result_converted) {
        if (archive.last_error().empty())
            fuzz::fail("an archive refused without an error text");
        auto& engine = qEngine_resources::instance();
        if (engine.item_count() != 0 || !engine.get_types().empty())
            fuzz::fail("a refused archive left types or items in the kernel");
    }
    fuzz::kernel_reset();
    return 0;
}
