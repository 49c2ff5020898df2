// Framework core: objects and run-time classes, exceptions, strings, files, archives, times.
#pragma once

#include <windows.h>

#include "mfc/afx_archive.h"
#include "mfc/afx_exception.h"
#include "mfc/afx_file.h"
#include "mfc/afx_object.h"
#include "mfc/afx_string.h"
#include "mfc/afx_time.h"
