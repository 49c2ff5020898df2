// Framework over the window system.
#pragma once

#include <windows.h>

#include <afx.h>
#include <afxcoll.h>

#include "mfc/afx_app.h"
#include "mfc/afx_bars.h"
#include "mfc/afx_cmdtarget.h"
#include "mfc/afx_commctrl.h"
#include "mfc/afx_controls.h"
#include "mfc/afx_dialog.h"
#include "mfc/afx_dock.h"
#include "mfc/afx_doc.h"
#include "mfc/afx_frame.h"
#include "mfc/afx_gdi.h"
#include "mfc/afx_geometry.h"
#include "mfc/afx_menu.h"
#include "mfc/afx_miniframe.h"
#include "mfc/afx_propsheet.h"
#include "mfc/afx_resource.h"
#include "mfc/afx_stddlg.h"
#include "mfc/afx_wnd.h"
