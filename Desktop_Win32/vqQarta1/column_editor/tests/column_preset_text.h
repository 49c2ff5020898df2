// Texts for the column editor's tests: a program string from a test's text and the captions of a
// preset's columns in order.
#pragma once

#include "vqkernel/presentation/presentation_components.h"

#include <string>
#include <vector>

namespace column_preset_test {

inline vq_string S(const std::string& text) {
    return vq_string(text.c_str());
}

inline std::vector<std::string> captions(const Column_preset_definition& p) {
    std::vector<std::string> out;
    for (const Column_definition& c : p.columns())
        out.push_back(c.get_caption().c_str());
    return out;
}

} // namespace column_preset_test
