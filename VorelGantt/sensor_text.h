// A bound value read as text: nothing for an empty value or one whose script cannot be worked out.
#pragma once

#include "vqcore/variant.h"
#include "vqkernel/fit_binding.h"

#include <string>

namespace vorel_gantt {

inline std::string sensor_text(CFitClient& client, long id) {
    try {
        const variant v = client.SensorGetValue(id);
        return v.IsEmpty() ? std::string() : std::string(v.ToString().c_str());
    } catch (...) {
        return {};
    }
}

} // namespace vorel_gantt
