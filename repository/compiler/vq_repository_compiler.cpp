// Compiles repository text sources into one repository file:
//   vq_repository_compiler -o <file.qvr> [-b <base.qvrs>]... <source.qvrs>...
// A base source (the system repository's) gives types that the sources' items may use; it is not
// written into the file.
#include "document/super_lines_content.h"
#include "vqkernel/qarta_archive.h"
#include "vqkernel/repository_source.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::string out;
    std::vector<kernel::repository::Source> sources;
    std::vector<kernel::repository::Source> base;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
            out = argv[++i];
            continue;
        }
        const bool is_base = std::strcmp(argv[i], "-b") == 0 && i + 1 < argc;
        if (is_base)
            ++i;
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "%s: cannot read\n", argv[i]);
            return 1;
        }
        std::ostringstream text;
        text << in.rdbuf();
        (is_base ? base : sources).push_back({argv[i], text.str()});
    }
    if (out.empty() || sources.empty()) {
        std::fprintf(stderr, "usage: %s -o <file.qvr> <source.qvrs>...\n", argv[0]);
        return 2;
    }
    std::vector<std::string> errors;
    // The base goes in under an origin of its own, so that only the sources are saved.
    constexpr int base_origin = 1;
    if (!base.empty() && !kernel::repository::compile(base, base_origin, errors)) {
        for (const auto& e : errors)
            std::fprintf(stderr, "%s\n", e.c_str());
        return 1;
    }
    if (!kernel::repository::compile(sources, 0, errors)) {
        for (const auto& e : errors)
            std::fprintf(stderr, "%s\n", e.c_str());
        return 1;
    }
    // The program's super-lines content is in every repository file; a compiled one has no definitions.
    superlines::Superlines_archive::register_content(nullptr);
    auto& archive = qarta_archive::instance();
    if (archive.save_repository(0, out) != qarta_archive::result_loaded) {
        std::fprintf(stderr, "%s\n", archive.last_error().c_str());
        return 1;
    }
    return 0;
}
