// The archive file as it lies on disk: the input is written to a file and opened, first by the storage
// layer alone, then by the archive as a project and as a repository. Each either loads or is refused
// with an error; nothing escapes, and a refused file leaves nothing in the kernel.
#include "archive_contents.h"
#include "fuzz_support.h"

#include "vqkernel/archive_storage.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qarta_archive.h"

using namespace kernel::storage;

namespace {

void expect_empty_kernel(const char* after) {
    auto& engine = qEngine_resources::instance();
    if (engine.item_count() != 0 || !engine.get_types().empty()) {
        std::fprintf(stderr, "after %s\n", after);
        fuzz::fail("a refused file left types or items in the kernel");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::register_archive_contents();
    qThread* thread = fuzz::kernel_ready();
    const std::string project = fuzz::write_scratch_file("fuzz.qvp", data, size);

    Archive_image image;
    const Read_result r = read_archive(project, image);
    if (r.status != Read_status::ok && r.error.empty())
        fuzz::fail("a file refused without an error text");

    auto& archive = qarta_archive::instance();
    const int code = archive.read(nullptr, project, fuzz::scratch_folder());
    if (code != qarta_archive::result_loaded && code != qarta_archive::result_converted) {
        if (archive.last_error().empty())
            fuzz::fail("a project refused without an error text");
        expect_empty_kernel("a refused project");
    }
    fuzz::kernel_reset();

    const std::string repository = fuzz::write_scratch_file("fuzz.qvr", data, size);
    if (archive.open_repository(thread, repository, "") != qarta_archive::result_loaded) {
        if (archive.last_error().empty())
            fuzz::fail("a repository refused without an error text");
        expect_empty_kernel("a refused repository");
    }
    fuzz::kernel_reset();
    return 0;
}
