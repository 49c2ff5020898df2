#include "document/archives_list.h"

#include "vqkernel/qarta_archive.h"

#include <filesystem>
#include <string>
#include <vector>

namespace vqdoc {

int prepare_archives_list(CLoadRepositoryStruct_array& list, Archive_origins& listed) {
    const std::vector<std::string>& loaded = qarta_archive::instance().repositories();
    int added = 0;
    for (std::size_t i = 0; i < loaded.size(); ++i) {
        const auto origin = static_cast<std::int32_t>(i + 1);
        std::int32_t at = 0;
        if (listed.lookup(origin, at))
            continue;
        const std::int32_t index = list.get_count();
        if (!list.set_size(index + 1))
            break;
        list[index].name = vq_string(std::filesystem::path(loaded[i]).filename().string());
        listed.insert(origin, index);
        ++added;
    }
    return added;
}

} // namespace vqdoc
