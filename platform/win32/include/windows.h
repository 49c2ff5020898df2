// The Win32 surface the program is written against, in one include.
#pragma once

#include "win32/win32_types.h"
#include "win32/win32_kernel.h"
#include "win32/win32_user.h"
#include "win32/win32_gdi.h"
#include "win32/win32_system.h"
#include "win32/win32_controls.h"
#include "win32/win32_menus.h"
#include "win32/win32_dialogs.h"
