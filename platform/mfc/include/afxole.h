// Container documents, embedded items and the application's OLE set-up.
#pragma once

#include <afxdisp.h>
#include <afxwin.h>

#include "mfc/afx_ole.h"
