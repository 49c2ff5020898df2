// The environment settings file: a file either loads, and what is saved from it loads and saves again
// to the very same file (nothing a user keeps there changes by being saved twice), or it is refused with
// a reason and never saved over.
#include "fuzz_support.h"

#include "document/CAppIniSettings.h"

#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::write_scratch_file("env.xml", data, size);
    CAppIniSettings first;
    if (!first.Load(path.c_str())) {
        // A broken file is refused with a reason, and never overwritten by what little was read of it.
        if (first.GetErrorText().IsEmpty())
            fuzz::fail("a file refused without an error text");
        if (first.Save())
            fuzz::fail("a refused file was saved over");
        return 0;
    }
    if (!first.Save())
        fuzz::fail("the settings could not be saved");
    const std::string once = contents(path);

    CAppIniSettings second;
    if (!second.Load(path.c_str()) || !second.Save())
        fuzz::fail("saved settings did not load and save again");
    if (contents(path) != once)
        fuzz::fail("settings saved, loaded and saved again came out different");

    // Folder paths of the file resolve without leaving the text they were given.
    const std::string text(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 512));
    const vq_string resolved = first.ResolvePath(vq_string(std::string_view(text.c_str())));
    if (!text.empty() && text[0] != '\0' && resolved.IsEmpty())
        fuzz::fail("a path resolved to nothing");
    return 0;
}
