#include "shell/plugin_libraries.h"

#include "vqcore/qvm_plugin.h"

#include <filesystem>
#include <system_error>

namespace shell {

const std::vector<std::string>& plugin_library_names() {
    static const std::vector<std::string> names{"libVorelGantt.so", "libQartaGraphic.so"};
    return names;
}

std::vector<std::string> load_plugin_libraries(const std::string& folder) {
    std::vector<std::string> errors;
    for (const std::string& name : plugin_library_names()) {
        const std::string path = folder + name;
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec))
            continue;
        if (!qvm_service.load_plugin_library(path))
            errors.push_back(qvm_service.last_error());
    }
    return errors;
}

} // namespace shell
