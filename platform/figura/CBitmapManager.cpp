#include "figura/CBitmapManager.h"

#include "vqcore/string_collate.h"
#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"

CBitmapManager::~CBitmapManager() = default;

bool CBitmapManager::Name_order::operator()(const std::string& a, const std::string& b) const {
    if (a.size() != b.size())
        return a.size() < b.size();
    return string_collate_compare(a.c_str(), b.c_str()) < 0;
}

namespace {

// Bitmaps read from the model are DIBs whatever the property's block says.
vq_memory as_bitmap(const vq_memory& block) {
    vq_memory copy = block;
    if (!copy.IsEmpty())
        copy.SetType(vq_memory::type_bitmap);
    return copy;
}

} // namespace

void CBitmapManager::Reload(const CVQSuperDoc& document) {
    RemoveAll();
    qType* type = document.GetEntityType(type_name);
    qCollection* all = type != nullptr ? type->GetQAllItemCollection() : nullptr;
    if (all == nullptr)
        return;
    // The picture is the item's "Bitmap"; a model that names it "Image" is read the same.
    int bitmap_no = type->get_property_no("Bitmap");
    if (bitmap_no < 0)
        bitmap_no = type->get_property_no("Image");
    const int key_no = type->get_property_no("Key");
    const int name_no = type->get_property_no("Name");
    for (int i = 0; i < all->GetElementsNo(); ++i) {
        const qItem* item = all->GetAt(i);
        if (item == nullptr || item->is_deleted())
            continue;
        const vq_memory* block = bitmap_no >= 0 ? item->get_property_bin(nullptr, bitmap_no) : nullptr;
        const long key = key_no >= 0 ? static_cast<long>(item->get_property_i32(nullptr, key_no)) : 0;
        const std::string name = name_no >= 0 ? item->get_property_str(nullptr, name_no).str() : std::string();
        AddBitmap(key, name, block != nullptr ? as_bitmap(*block) : vq_memory());
    }
}

void CBitmapManager::AddBitmap(long id, const std::string& name, const vq_memory& bitmap) {
    // An empty name is no name: it neither blocks nor is entered, so that unnamed bitmaps are all
    // found by their keys.
    if (m_byId.count(id) != 0 || (!name.empty() && m_byName.count(name) != 0))
        return;
    m_byId.emplace(id, bitmap);
    if (!name.empty())
        m_byName.emplace(name, bitmap);
}

bool CBitmapManager::GetBitmapById(long id, vq_memory& bitmap) const {
    const auto it = m_byId.find(id);
    if (it == m_byId.end())
        return false;
    bitmap = it->second;
    return true;
}

bool CBitmapManager::GetBitmapByName(const std::string& name, vq_memory& bitmap) const {
    const auto it = m_byName.find(name);
    if (it == m_byName.end())
        return false;
    bitmap = it->second;
    return true;
}

void CBitmapManager::RemoveAll() noexcept {
    m_byId.clear();
    m_byName.clear();
}

void CBitmapManager::SetBitmapForId(long id, const vq_memory& bitmap) {
    if (bitmap.IsEmpty()) {
        m_byId.erase(id);
        return;
    }
    m_byId[id] = as_bitmap(bitmap);
}
