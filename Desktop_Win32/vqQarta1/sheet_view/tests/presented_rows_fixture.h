// What a test keeps that shows a collector's rows through a data spreadsheet's presenter: the
// collector and the data set it fills, the columns, the sheet and its presenter. The test makes them;
// at its end the sheet closes and they go, before the kernel does.
#pragma once

#include "sheet_presenter/Data_set_spreadsheet_presenter.h"

#include "vqkernel/dataset/collector.h"
#include "vqkernel/dataset/data_set.h"
#include "vqkernel/dataset/data_set_spreadsheet.h"
#include "vqkernel/presentation/Column_definition.h"
#include "vqkernel/presentation/presentation_components.h"

#include "vqkernel/tests/kernel_fixture.h"

class Presented_rows_fixture : public Kernel_fixture {
public:
    using P = Data_set_spreadsheet_presenter_with_sensors;

    void TearDown() override {
        if (sheet)
            sheet->close_sheet();
        sheet = nullptr;
        set = nullptr;
        collector = nullptr;
        Kernel_fixture::TearDown();
    }

protected:
    ipointer<Auto_data_collector> collector;
    ipointer<iData_set> set;
    Column_preset_definition preset;
    ipointer<iData_set_spreadsheet> sheet;
    P* presenter = nullptr;
};
