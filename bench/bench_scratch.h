// A scratch folder for a benchmark that drives the whole program: a fresh home with its private run
// folder, removed with everything in it when the benchmark ends.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace bench {

struct Scratch {
    std::filesystem::path root;
    explicit Scratch(const std::string& prefix) {
        std::string templ = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (::mkdtemp(templ.data()))
            root = templ;
        std::filesystem::create_directories(root / "home" / "run");
        std::filesystem::permissions(root / "home" / "run", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
};

} // namespace bench
