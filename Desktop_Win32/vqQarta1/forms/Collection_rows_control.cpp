#include "forms/Collection_rows_control.h"

#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"

#include <algorithm>
#include <cctype>

std::string Collection_rows_control::CollectionName(const std::string& expression) {
    const std::string prefix = "self.";
    std::string name = expression.rfind(prefix, 0) == 0 ? expression.substr(prefix.size()) : "";
    const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '_';
    });
    return plain ? name : std::string();
}

qCollection* Collection_rows_control::FindCollection(qItem* owner, const std::string& expression,
                                                     std::string* error) {
    const std::string name = CollectionName(expression);
    qCollection* collection = !name.empty() && owner != nullptr ? owner->get_collection(name) : nullptr;
    if (collection == nullptr && error != nullptr)
        *error = owner == nullptr
                     ? "no item shown"
                     : "'" + expression + "' names no collection of " +
                           (owner->get_type() ? owner->get_type()->GetName() : std::string("the item"));
    return collection;
}
