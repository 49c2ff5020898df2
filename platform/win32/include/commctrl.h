// Common controls, for code written against the system headers.
#pragma once

#include "win32/win32_controls.h"
