// The column and preset editors' panes are spreadsheet controls: a test binary that opens an editor has
// the grids' maker installed, as the program has from its start. Included by one source of each such
// binary.
#pragma once

#include "sheet_grids/Spreadsheet_control.h"

#include <gtest/gtest.h>

class Spreadsheet_control_environment : public testing::Environment {
public:
    void SetUp() override { install_spreadsheet_control_maker(); }
};

[[maybe_unused]] inline testing::Environment* const spreadsheet_control_environment =
    testing::AddGlobalTestEnvironment(new Spreadsheet_control_environment);
