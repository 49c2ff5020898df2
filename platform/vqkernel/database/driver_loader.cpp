#include "vqkernel/database/driver_loader.h"
#include "vqkernel/database/database_driver.h"

#include "vqcore/qvm_plugin.h"

#include <dlfcn.h>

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
