// The repository compiler: a source either compiles, and the repository saved from it opens again, or
// is refused with "file:line: message" errors and leaves nothing in the kernel.
#include "fuzz_support.h"

#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qarta_archive.h"
#include "vqkernel/repository_source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qThread* thread = fuzz::kernel_ready();
    auto& engine = qEngine_resources::instance();
    const std::vector<kernel::repository::Source> sources{
        {"fuzz.qvrs", std::string(reinterpret_cast<const char*>(data), size)}};
    std::vector<std::string> errors;
    constexpr int origin = 9;
    if (!kernel::repository::compile(sources, origin, errors)) {
        if (errors.empty() || errors.front().rfind("fuzz.qvrs:", 0) != 0)
            fuzz::fail("refused without a \"file:line: message\" error");
        if (engine.item_count() != 0 || !engine.get_types().empty())
            fuzz::fail("a refused source left types or items in the kernel");
        return 0;
    }
    auto& archive = qarta_archive::instance();
    const std::string path = fuzz::scratch_folder() + "/fuzz.qvr";
    if (archive.save_repository(origin, path) != qarta_archive::result_loaded)
        fuzz::fail("a compiled repository could not be saved");
    fuzz::kernel_reset();
    if (archive.open_repository(thread, path, "") != qarta_archive::result_loaded) {
        std::fprintf(stderr, "%s\n", archive.last_error().c_str());
        fuzz::fail("a saved repository does not open");
    }
    fuzz::kernel_reset();
    return 0;
}
