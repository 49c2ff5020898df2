#include "vqcore/bug_info.h"

int CBugInfo::m_nSystemWarningLevel = 1;
