// A collation the tests put in place of the program's: texts ordered with every hyphen ignored, as
// linguistic collations do, and a guard that puts the program's collation back however the test ends.
#pragma once

#include "vqcore/string_collate.h"

namespace collation_test {

// Answers -7, 0 or 7, so that callers must reduce the answer to its sign themselves.
inline int ignore_hyphens(const char* a, const char* b) {
    for (;;) {
        while (*a == '-')
            ++a;
        while (*b == '-')
            ++b;
        if (*a != *b || !*a)
            return *a < *b ? -7 : (*a > *b ? 7 : 0);
        ++a, ++b;
    }
}

// Puts a collation in place for its lifetime.
class Scoped_collation {
public:
    explicit Scoped_collation(string_collate_function collation = ignore_hyphens)
        : m_saved(string_collate_fun) {
        string_collate_fun = collation;
    }
    ~Scoped_collation() { string_collate_fun = m_saved; }
    Scoped_collation(const Scoped_collation&) = delete;
    Scoped_collation& operator=(const Scoped_collation&) = delete;

private:
    string_collate_function m_saved;
};

} // namespace collation_test
