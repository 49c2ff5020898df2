// Named collections of pointers, objects, strings and words.
#pragma once

#include <afx.h>

#include "mfc/afx_coll.h"
