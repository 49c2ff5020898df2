// The bitmaps a project's model defines as items of the type "Bitmap", found by their key and by their
// name. The first bitmap entered for a key or a name is the one kept: a later one with the same key or
// the same name is not entered at all. The project document reads them again whenever its interface
// is refreshed; grids, icon sets and script viewers show them as backgrounds by key.
#pragma once

#include "vqcore/vq_memory.h"

#include <map>
#include <string>

class CVQSuperDoc;

class CBitmapManager {
public:
    static constexpr const char* type_name = "Bitmap";

    CBitmapManager() = default;
    virtual ~CBitmapManager();
    CBitmapManager(const CBitmapManager&) = delete;
    CBitmapManager& operator=(const CBitmapManager&) = delete;

    // Empties both maps and enters every item of the document's "Bitmap" type, in the order the
    // type's collection holds them: its "Bitmap" (a DIB; "Image" where the type names it so), "Key"
    // and "Name". A model without the type leaves the maps empty; a missing property reads as an
    // empty bitmap, key 0 or an empty name.
    void Reload(const CVQSuperDoc& document);
    // Enters the bitmap under the id and the name, unless either is held already; an empty name is
    // none (the bitmap is entered under its id only).
    void AddBitmap(long id, const std::string& name, const vq_memory& bitmap);
    // Copies the bitmap held for the key into `bitmap`; false, `bitmap` left as it was, for none.
    bool GetBitmapById(long id, vq_memory& bitmap) const;
    bool GetBitmapByName(const std::string& name, vq_memory& bitmap) const;
    void RemoveAll() noexcept;

    // A bitmap the program gives for an id outside the model (replacing one held for the id; an empty
    // block takes it away). It has no name.
    void SetBitmapForId(long id, const vq_memory& bitmap);
    int GetCount() const noexcept { return static_cast<int>(m_byId.size()); }

private:
    // Two names are one key when they have the same length and the program's collation finds them
    // equal.
    struct Name_order {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    std::map<long, vq_memory> m_byId;
    std::map<std::string, vq_memory, Name_order> m_byName;
};
