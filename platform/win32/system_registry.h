// The registry's store: its in-memory form and the text file it is kept in.
#pragma once

#include "win32/win32_types.h"

#include <cstddef>
#include <map>
#include <string>

namespace win32::detail {

// Orders names the way the registry compares them: ASCII letters without regard to case.
struct CaseLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

struct RegValue {
    DWORD type = 0;
    std::string data; // raw bytes; REG_SZ without its terminator
};

struct RegKey {
    std::map<std::string, RegValue, CaseLess> values;
};

// Keys by full path ("HKEY_CURRENT_USER\Software\..."); every ancestor of a key is present too.
struct RegistryData {
    std::map<std::string, RegKey, CaseLess> keys;
};

// Changes made through the registry functions that are not in the store file yet (RegFlushKey writes
// them).
std::size_t registry_pending_changes();

// Reads a store file's text; on failure `error` says which line and why, and `out` is left empty.
bool parse_registry(const std::string& text, RegistryData& out, std::string& error);
std::string serialize_registry(const RegistryData& data);

} // namespace win32::detail
