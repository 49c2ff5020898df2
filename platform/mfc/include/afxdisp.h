// Automation values of the framework.
#pragma once

#include <afxwin.h>

#include "mfc/afx_oledate.h"
