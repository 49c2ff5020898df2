// Link items for the Gantt tests: a link of a kind from one activity to another, made in a project's
// or site's "Links" collection as a planner's link tool makes it.
#pragma once

#include "vqcore/variant.h"
#include "vqkernel/qItem.h"

namespace gantt_test {

inline qItem* add_link(qThread* thread, qCollection* links, qItem* from, qItem* to, const char* kind) {
    qItem* l = links->CreateNewElement(thread);
    l->SetProperty(thread, "Predecessor", variant(from));
    l->SetProperty(thread, "Successor", variant(to));
    l->SetProperty(thread, "Kind", variant(kind));
    return l;
}

} // namespace gantt_test
