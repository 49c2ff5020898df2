#include "vqkernel/presentation/presentation_names.h"

#include <algorithm>

namespace presentation_names {

vq_string get_cell_type_name(int type) {
    // Built once, so that every name handed out shares the text of its entry.
    static const auto texts = [] {
        std::array<vq_string, cell_type_names.size()> t;
        for (std::size_t i = 0; i < t.size(); ++i)
            t[i] = vq_string(cell_type_names[i]);
        return t;
    }();
    if (type < 0 || type >= static_cast<int>(texts.size()))
        return vq_string();
    return texts[static_cast<std::size_t>(type)];
}

int find_cell_type(const vq_string& name) {
    const int i = index_of(cell_type_names, name);
    return i < 0 ? 1 : i;
}

int find_coordinate_kind(const vq_string& name) {
    return std::max(index_of(coordinate_kind_names, name), 0);
}

int find_none_display(const vq_string& name) {
    return std::max(index_of(none_display_names, name), 0);
}

} // namespace presentation_names
