#include "display/url_download.h"

#include "display/qt_app.h"

#include <QThread>

#include <dlfcn.h>

#include <filesystem>
#include <memory>
#include <string>

namespace display {

namespace {

using Fetch_entry = int (*)(const std::string* url, const std::string* file, std::string* error,
                            const Download_limits* limits);

// The module that fetches (url_fetch/), beside the library of this file; null when it cannot be loaded,
// with the reason in `why`.
Fetch_entry fetch_module(std::string& why) {
    static std::string failure;
    static const Fetch_entry entry = []() -> Fetch_entry {
        Dl_info self{};
        if (::dladdr(reinterpret_cast<const void*>(&fetch_module), &self) == 0 || self.dli_fname == nullptr) {
            failure = "the folder of the program's libraries is not known";
            return nullptr;
        }
        const std::string path =
            (std::filesystem::path(self.dli_fname).parent_path() / "libvq_url_fetch.so").string();
        void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            const char* e = ::dlerror();
            failure = "the download module cannot be loaded: " + std::string(e ? e : path);
            return nullptr;
        }
        auto* found = reinterpret_cast<Fetch_entry>(::dlsym(module, "vq_fetch_url_into_file"));
        if (found == nullptr)
            failure = "the download module lacks its entry: " + path;
        return found;
    }();
    if (entry == nullptr)
        why = failure;
    return entry;
}

} // namespace

Download_result download_url(const std::string& url, const std::string& file, std::string& error,
                             const Download_limits& limits) {
    detail::ensure_app();
    error.clear();
    const Fetch_entry fetch = fetch_module(error);
    if (fetch == nullptr)
        return Download_result::failed;
    Download_result result = Download_result::failed;
    // A thread of its own runs the transfer's events, whichever thread asks (the user-interface one
    // included, whose own events then wait).
    std::unique_ptr<QThread> worker(
        QThread::create([&] { result = static_cast<Download_result>(fetch(&url, &file, &error, &limits)); }));
    worker->start();
    worker->wait();
    return result;
}

} // namespace display
