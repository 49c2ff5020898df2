#include "vqkernel/saved_values.h"

#include "vqkernel/archive_codec.h"
#include "vqkernel/kernel_bytes.h"

#include <sqlite3.h>

#include <memory>
#include <vector>

namespace kernel::storage {

namespace {

struct Db_closer {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct Statement_finalizer {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};

// The stored properties of the item; empty when the file or the item is not there.
std::vector<std::uint8_t> item_blob(const std::string& path, std::uint32_t id_hi, std::uint32_t id_lo) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    std::unique_ptr<sqlite3, Db_closer> db(raw);
    if (rc != SQLITE_OK)
        return {};
    sqlite3_stmt* s_raw = nullptr;
    if (sqlite3_prepare_v2(db.get(), "SELECT properties FROM items WHERE id_hi = ? AND id_lo = ?", -1, &s_raw,
                           nullptr) != SQLITE_OK)
        return {};
    std::unique_ptr<sqlite3_stmt, Statement_finalizer> s(s_raw);
    sqlite3_bind_int64(s.get(), 1, id_hi);
    sqlite3_bind_int64(s.get(), 2, id_lo);
    if (sqlite3_step(s.get()) != SQLITE_ROW)
        return {};
    const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(s.get(), 0));
    const int n = sqlite3_column_bytes(s.get(), 0);
    return p != nullptr && n > 0 ? std::vector<std::uint8_t>(p, p + n) : std::vector<std::uint8_t>();
}

} // namespace

bool read_saved_property(const std::string& path, std::uint32_t id_hi, std::uint32_t id_lo, int slot,
                         variant& out) {
    if (path.empty() || slot < 0)
        return false;
    const std::vector<std::uint8_t> blob = item_blob(path, id_hi, id_lo);
    if (blob.empty())
        return false;
    try {
        Byte_reader r(blob.data(), blob.size(), "item");
        const std::uint32_t n = r.count(8);
        const Item_resolver no_items = [](std::uint32_t, std::uint32_t) -> qItem* { return nullptr; };
        for (std::uint32_t k = 0; k < n; ++k) {
            const std::uint32_t no = r.u32();
            variant v = decode_value(r, no_items);
            if (no == static_cast<std::uint32_t>(slot)) {
                out = std::move(v);
                return true;
            }
        }
    } catch (const format_error&) {
        // A damaged record holds no value to compare with.
    }
    return false;
}

} // namespace kernel::storage
