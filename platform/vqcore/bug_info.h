// The level from which the kernel's system messages are shown: 0 none, 1 to 3, 4 all.
#pragma once

struct CBugInfo {
    static int m_nSystemWarningLevel;
};
