#include "shell/CRureVevChildFrame.h"

IMPLEMENT_DYNCREATE(CRureVevChildFrame, CVQDockingChildFrame)

BEGIN_MESSAGE_MAP(CRureVevChildFrame, CVQDockingChildFrame)
END_MESSAGE_MAP()
