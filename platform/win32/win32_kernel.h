#pragma once

#include "win32/win32_types.h"
