// The frame library's toolbar: the framework's toolbar as the program's frames use it.
#pragma once

#include "mfc/afx_bars.h"

class CVQToolBar : public CToolBar {
    DECLARE_DYNAMIC(CVQToolBar)
};
