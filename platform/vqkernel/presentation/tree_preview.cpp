#include "vqkernel/presentation/tree_preview.h"

#include <string_view>

vq_string Tree_preview_item::get_assoc_path() const {
    const std::string_view text(caption.c_str(), static_cast<std::size_t>(caption.GetLength()));
    const std::size_t colon = text.find(" : ");
    return vq_string(std::string(text.substr(0, colon)).c_str());
}
