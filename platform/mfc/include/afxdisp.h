// Automation: variants, dates, dispatch and interface maps.
#pragma once

#include <afxwin.h>

#include "mfc/afx_olebase.h"
#include "mfc/afx_oledate.h"
#include "mfc/afx_oledisp.h"
