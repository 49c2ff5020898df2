#include "fuzz_support.h"

#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qarta_archive.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace fuzz {

namespace {

struct Scratch {
    std::string path;
    pid_t owner = ::getpid();
    Scratch() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vq-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            fail("cannot make a scratch folder");
        path = pattern;
    }
    ~Scratch() {
        // A forked child leaves the folder to its parent.
        if (::getpid() != owner)
            return;
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

Scratch& scratch() {
    static Scratch s;
    return s;
}

} // namespace

const std::string& scratch_folder() {
    return scratch().path;
}

std::string write_scratch_file(const std::string& name, const std::uint8_t* data, std::size_t size) {
    const std::string path = scratch_folder() + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out.flush())
        fail("cannot write a scratch file");
    return path;
}

void clear_folder(const std::string& path) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(path, ec))
        fs::remove_all(entry.path(), ec);
}

qThread* kernel_ready() {
    static qThread* thread = [] {
        qThread* t = Qarta_server::instance().allocate_qthread("fuzz", 2);
        Qarta_server::set_current_calling_thread(t);
        return t;
    }();
    kernel_reset();
    return thread;
}

void kernel_reset() {
    auto& archive = qarta_archive::instance();
    archive.close_document(nullptr);
    archive.close_repositories();
    archive.m_nStartupFlags = 0;
    qEngine_resources::instance().unload(0, true);
}

void fail(const char* what) {
    std::fprintf(stderr, "fuzz target: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

} // namespace fuzz
