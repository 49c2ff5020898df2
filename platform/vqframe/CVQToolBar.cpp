#include "vqframe/CVQToolBar.h"

IMPLEMENT_DYNAMIC(CVQToolBar, CToolBar)
