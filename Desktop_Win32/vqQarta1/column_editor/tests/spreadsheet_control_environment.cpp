// The editor's panes are spreadsheet controls: the tests have the grids' maker installed, as the program
// has from its start.
#include "sheet_grids/Spreadsheet_control.h"

#include <gtest/gtest.h>

namespace {

class Spreadsheet_control_environment : public testing::Environment {
public:
    void SetUp() override { install_spreadsheet_control_maker(); }
};

[[maybe_unused]] testing::Environment* const spreadsheet_control_environment =
    testing::AddGlobalTestEnvironment(new Spreadsheet_control_environment);

} // namespace
