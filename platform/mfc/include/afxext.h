// Framework extensions: control bars, docking and mini frames.
#pragma once

#include <afxwin.h>

#include "mfc/afx_bars.h"
#include "mfc/afx_dock.h"
#include "mfc/afx_miniframe.h"
