// The contents a project's archive carries besides types and items, registered so that the whole-file
// open reads them as the program does.
#pragma once

#include "document/super_lines_content.h"
#include "vqkernel/CVQSuperDoc.h"

namespace fuzz {

inline void register_archive_contents() {
    static const bool done = [] {
        kernel::storage::register_on_open_programs_content();
        superlines::Superlines_archive::register_content(nullptr);
        return true;
    }();
    (void)done;
}

} // namespace fuzz
