// Zipped projects: the input is written as a .qvpzip and unpacked, then opened as the program opens it
// (its repositories first, then its project). Unpacking writes only plain names inside the folder it is
// given; opening either loads or is refused with an error and leaves nothing behind.
#include "archive_contents.h"
#include "fuzz_support.h"

#include "vqkernel/archive_storage.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qarta_archive.h"

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Unpacked projects go below the cache folder: keep them in the scratch folder.
    const std::string cache = fuzz::scratch_folder() + "/cache";
    fs::create_directories(cache);
    ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::register_archive_contents();
    fuzz::kernel_ready();
    const std::string zip = fuzz::write_scratch_file("fuzz.qvpzip", data, size);
    const std::string folder = fuzz::scratch_folder() + "/unpacked";
    fs::create_directories(folder);
    std::vector<std::string> written;
    std::string error;
    if (kernel::storage::extract_zip(zip, folder, written, error)) {
        for (const std::string& path : written) {
            const fs::path p(path);
            if (p.parent_path() != fs::path(folder) || !fs::is_regular_file(fs::symlink_status(p)))
                fuzz::fail("unpacking wrote outside its folder or something other than a file");
        }
    } else if (error.empty()) {
        fuzz::fail("a zip refused without an error text");
    }
    for (const auto& entry : fs::directory_iterator(fuzz::scratch_folder()))
        if (entry.path().filename() != "unpacked" && entry.path().filename() != "cache" &&
            entry.path().filename() != "fuzz.qvpzip")
            fuzz::fail("unpacking left something beside its folder");
    fuzz::clear_folder(folder);

    auto& archive = qarta_archive::instance();
    const int code = archive.read(nullptr, zip, "");
    if (code != qarta_archive::result_loaded && code != qarta_archive::result_converted) {
        if (archive.last_error().empty())
            fuzz::fail("a zipped project refused without an error text");
        auto& engine = qEngine_resources::instance();
        if (engine.item_count() != 0 || !engine.get_types().empty() || !archive.repositories().empty())
            fuzz::fail("a refused zipped project left types, items or repositories loaded");
    }
    fuzz::kernel_reset();
    // Closing removes what was unpacked.
    const std::string cache = fuzz::scratch_folder() + "/cache/vqQARTA1";
    if (fs::exists(cache) && !fs::is_empty(cache))
        fuzz::fail("an unpacked project was left behind after closing");
    return 0;
}
