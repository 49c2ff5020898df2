#include "shell/plugin_libraries.h"

#include "vqcore/qvm_plugin.h"

#include <filesystem>
#include <system_error>

namespace shell {

const std::vector<std::string>& plugin_library_names() {
    static const std::vector<std::string> names{"libVorelGantt.so", "libQartaGraphic.so"};
    return names;
}

int defer_plugin_libraries(const std::string& folder) {
    int found = 0;
    for (const std::string& name : plugin_library_names()) {
        const std::string path = folder + name;
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec))
            continue;
        qvm_service.defer_plugin_library(path);
        ++found;
    }
    return found;
}

} // namespace shell
