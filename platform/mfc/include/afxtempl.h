// Template collections: CArray, CList, CMap.
#pragma once

#include <afx.h>

#include "mfc/afx_templ.h"
