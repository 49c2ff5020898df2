// Where the user opened what runs now: 1 while the desktop's context menu is up (its operations and
// the scripts they run may ask), 0 otherwise. User-interface thread only.
#pragma once

inline int user_interface_context = 0;
