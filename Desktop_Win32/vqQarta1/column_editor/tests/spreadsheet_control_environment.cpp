// The editor's panes are spreadsheet controls: this binary has the grids' maker installed.
#include "sheet_grids/tests/spreadsheet_control_environment.h"
