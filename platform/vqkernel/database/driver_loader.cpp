#include "vqkernel/database/driver_loader.h"
#include "vqkernel/database/database_driver.h"

#include "vqcore/qvm_plugin.h"

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <mutex>

namespace kernel::database {

bool is_plain_driver_name(const std::string& name) {
    if (name.empty() || name.size() > 64)
        return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '_' || c == '-';
        if (!ok)
            return false;
    }
    return true;
}

std::string driver_file_name(const std::string& name) {
    return "libvqdb_" + name + ".so";
}

std::vector<std::string> available_database_drivers(const std::string& folder) {
    namespace fs = std::filesystem;
    const std::string prefix = "libvqdb_", suffix = ".so";
    std::vector<std::string> names;
    std::error_code ec;
    const fs::path dir = folder.empty() ? fs::path(Qvm_service::program_folder()) : fs::path(folder);
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string file = it->path().filename().string();
        if (file.size() <= prefix.size() + suffix.size() || file.compare(0, prefix.size(), prefix) != 0 ||
            file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        std::string name = file.substr(prefix.size(), file.size() - prefix.size() - suffix.size());
        if (is_plain_driver_name(name))
            names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

Db_driver* load_database_driver(const std::string& name, std::string& error, const std::string& folder) {
    if (!is_plain_driver_name(name)) {
        error = "load_database_driver - \"" + name + "\" is not a driver name";
        return nullptr;
    }
    std::string dir = folder.empty() ? Qvm_service::program_folder() : folder;
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    const std::string path = dir + driver_file_name(name);
    // dlerror is process-wide state.
    static std::mutex dl_mutex;
    std::lock_guard<std::mutex> lock(dl_mutex);
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        error = "load_database_driver - " + path + ": " + (why ? why : "cannot load");
        return nullptr;
    }
    auto entry = reinterpret_cast<Db_driver_entry>(dlsym(handle, driver_entry_name));
    Db_driver* driver = entry ? entry(driver_interface_version) : nullptr;
    if (!driver) {
        error = "load_database_driver - " + path + " is not a database driver of this version";
        dlclose(handle);
        return nullptr;
    }
    return driver;
}

} // namespace kernel::database
