#include "vqkernel/CTemplatesContainer.h"

#include "vqkernel/fit_binding.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"

#include "vqkernel/sensors.h"

#include <charconv>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

std::string text_of(qItem* item, const char* property) {
    variant v;
    if (item == nullptr || !item->GetProperty(nullptr, property, v))
        return {};
    return v.ToString().str();
}

// A key written as a whole number ("7450", "-3"); nothing else counts as one.
bool templates_parse_number(std::string_view text, long& out) {
    if (text.empty())
        return false;
    const auto* end = text.data() + text.size();
    const auto [at, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && at == end;
}

template <class Match> qItem* templates_find_item(const char* type_name, Match match) {
    qType* type = qEngine_resources::instance().get_qtype(std::string_view(type_name));
    qCollection* all = type != nullptr ? type->GetQAllItemCollection() : nullptr;
    if (all == nullptr)
        return nullptr;
    for (int i = 0; i < all->GetElementsNo(); ++i)
        if (qItem* item = all->GetAt(i); item != nullptr && match(item))
            return item;
    return nullptr;
}

} // namespace

const CTemplatesContainer& qEngine_resources::fetch_templates() const noexcept {
    static const CTemplatesContainer templates;
    return templates;
}

qItem* CTemplatesContainer::find(long key) {
    return templates_find_item(template_type, [key](qItem* item) {
        variant v;
        return item->GetProperty(nullptr, "Id", v) && !v.IsEmpty() && v.ToLong() == key;
    });
}

qItem* CTemplatesContainer::find(std::string_view name) {
    if (name.empty())
        return nullptr;
    const std::string wanted = kernel::fold_name(name);
    return templates_find_item(
        template_type, [&](qItem* item) { return kernel::fold_name(text_of(item, "Name")) == wanted; });
}

std::string CTemplatesContainer::field_of(qItem* tmpl, std::string_view field) {
    qCollection* fields = tmpl != nullptr ? tmpl->get_collection("Fields") : nullptr;
    if (fields == nullptr || field.empty())
        return {};
    const std::string wanted = kernel::fold_name(field);
    for (int i = 0; i < fields->GetElementsNo(); ++i)
        if (qItem* f = fields->GetAt(i); f != nullptr && kernel::fold_name(text_of(f, "Key")) == wanted)
            return text_of(f, "Expression");
    return {};
}

namespace {

// A template's numbered fields: each sensor id with its expression, in the fields' order.
using Numbered_fields = std::vector<std::pair<long, std::string>>;

Numbered_fields numbered_fields_of(qItem* tmpl) {
    Numbered_fields out;
    qCollection* fields = tmpl != nullptr ? tmpl->get_collection("Fields") : nullptr;
    for (int i = 0; fields != nullptr && i < fields->GetElementsNo(); ++i) {
        qItem* f = fields->GetAt(i);
        long id = 0;
        if (f != nullptr && templates_parse_number(text_of(f, "Key"), id))
            out.emplace_back(id, text_of(f, "Expression"));
    }
    return out;
}

int apply_fields(const Numbered_fields& fields, CFitClient& client) {
    int set = 0;
    for (const auto& [id, expression] : fields)
        if (client.SensorIdToIdx(id) >= 0 && client.SensorSetExpression(id, expression))
            ++set;
    return set;
}

// The numbered fields of the templates asked for, read again once any item changed: every bar a chart
// makes asks for its template's, so the items are not searched and read for each. Each thread keeps its
// own.
template <class Key, class Find> const Numbered_fields& kept_fields(const Key& key, Find find) {
    struct Kept {
        std::uint64_t stamp = 0;
        Numbered_fields fields;
    };
    thread_local std::unordered_map<Key, Kept> kept;
    const std::uint64_t stamp = kernel::current_change_stamp();
    if (kept.size() > 256)
        kept.clear(); // names made up on the fly do not pile up
    Kept& entry = kept[key];
    if (entry.stamp != stamp || stamp == 0) {
        entry.fields = numbered_fields_of(find());
        entry.stamp = stamp;
    }
    return entry.fields;
}

} // namespace

bool CTemplatesContainer::is_template(long key) const {
    return find(key) != nullptr;
}

bool CTemplatesContainer::is_template(std::string_view name) const {
    return find(name) != nullptr;
}

std::string CTemplatesContainer::GetTemplateField(long key, std::string_view field) const {
    return field_of(find(key), field);
}

std::string CTemplatesContainer::GetTemplateField(long key, long field) const {
    return field_of(find(key), std::to_string(field));
}

std::string CTemplatesContainer::GetTemplateField(std::string_view name, std::string_view field) const {
    return field_of(find(name), field);
}

int CTemplatesContainer::SetSensorsExpression(long key, CFitClient& client) const {
    return apply_fields(kept_fields(key, [key] { return find(key); }), client);
}

int CTemplatesContainer::SetSensorsExpression(std::string_view name, CFitClient& client) const {
    if (name.empty())
        return 0;
    return apply_fields(kept_fields(kernel::fold_name(name), [name] { return find(name); }), client);
}
