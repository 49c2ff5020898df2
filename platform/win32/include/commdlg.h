// Standard dialogs, for code written against the system headers.
#pragma once

#include "win32/win32_dialogs.h"
#include "win32/win32_menus.h"
