// The focus activator and the selection set are the kernel's; the document's code knows them by
// these names.
#pragma once

#include "vqkernel/focus/uiFocus_activator.h"

namespace vqdoc {
using ::focus_activator;
using ::Focus_listener;
using ::Focus_record;
using ::iSelection_set;
using ::Multiselection_container;
using ::Selected_item;
using ::uiFocus_activator;
} // namespace vqdoc
