// The free-form spreadsheet: cells that grow the sheet only as far as it may go, ranges kept in order,
// rows and columns inserted and removed with their cells, scripts reading and writing cells, and the
// window registry hearing of every changed cell.
#include "vqkernel/dataset/spreadsheet.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kernel::script::Ref;
using kernel::script::Value;

std::string column_text(const iSpreadsheet& s, int column) {
    std::string out;
    for (int r = 0; r < s.GetRowsCount(); ++r)
        out += (r ? "," : "") + (s.GetCellText(column, r).empty() ? std::string("-") : s.GetCellText(column, r));
    return out;
}

struct Changes : Spreadsheet_interface {
    Changes() { spreadsheet_interface = this; }
    ~Changes() override { spreadsheet_interface = nullptr; }
    void cells_changed(const iSpreadsheet&, int c1, int r1, int c2, int r2) override {
        seen.push_back(std::to_string(c1) + "," + std::to_string(r1) + "-" + std::to_string(c2) + "," +
                       std::to_string(r2));
    }
    std::vector<std::string> seen;
};

TEST(Spreadsheet, CellsGrowTheSheetWithinItsBoundsAndOutsideReadsAreEmpty) {
    Ref<iSpreadsheet> s(new iSpreadsheet(10, 10));
    EXPECT_TRUE(s->SetCellValue(12, 3, variant("x")));
    EXPECT_EQ(s->GetColumnsCount(), 13);
    EXPECT_EQ(s->GetCellText(12, 3), "x");
    EXPECT_EQ(s->GetCellText(12, 2), "");
    struct Refused {
        int column, row;
    };
    for (const Refused& r : {Refused{-1, 0}, Refused{0, -1}, Refused{iSpreadsheet::max_extent, 0}}) {
        EXPECT_FALSE(s->SetCellValue(r.column, r.row, variant("y"))) << r.column << "," << r.row;
        EXPECT_EQ(s->get_cell(r.column, r.row), nullptr);
        EXPECT_TRUE(s->GetCellValue(r.column, r.row).IsEmpty());
    }
    EXPECT_EQ(s->GetColumnsCount(), 13) << "a refused write does not grow the sheet";
    EXPECT_EQ(s->AccessCellAttribs(40, 40, false), nullptr);
}

TEST(Spreadsheet, RangesAreOrderedAndTheActiveRangeStaysInsideTheSheet) {
    Ref<iSpreadsheet> s(new iSpreadsheet(3, 3));
    s->SetActiveRange(3, 4, 0, 1);
    EXPECT_EQ(s->GetActiveRange(), (Spreadsheet_area{1, 1, 3, 4}));
    EXPECT_EQ(s->GetRowsCount(), 4) << "the sheet grows to hold its active range";
    s->SetSelectedArea(5, 5, 2, 2);
    EXPECT_EQ(s->GetSelectedArea(), (Spreadsheet_area{2, 2, 5, 5}));
    s->SetDynRowHeight(2, 40);
    EXPECT_EQ(s->GetRowHeight(2), 40);
    EXPECT_EQ(s->GetRowHeight(3), iSpreadsheet::default_row_height);
}

TEST(Spreadsheet, RowsAndColumnsComeAndGoWithTheirCells) {
    Ref<iSpreadsheet> s(new iSpreadsheet(2, 3));
    for (int r = 0; r < 3; ++r)
        s->SetCellValue(0, r, variant(std::string(1, static_cast<char>('a' + r)).c_str()));
    s->SetCellValue(1, 2, variant("z"));
    s->SetActiveRange(1, 1, 2, 3);
    s->InsertRows(1, 2);
    EXPECT_EQ(column_text(*s.get(), 0), "a,-,-,b,c");
    EXPECT_EQ(s->GetActiveRange().row2, 5);
    s->RemoveRows(0, 3);
    EXPECT_EQ(column_text(*s.get(), 0), "b,c");
    EXPECT_EQ(s->GetActiveRange().row2, 2);
    s->InsertColumns(0, 1);
    EXPECT_EQ(column_text(*s.get(), 1), "b,c");
    EXPECT_EQ(s->GetCellText(2, 1), "z");
    s->RemoveColumns(0, 2);
    EXPECT_EQ(s->GetCellText(0, 1), "z");
    s->RemoveRows(5, 1); // outside: nothing
    EXPECT_EQ(s->GetRowsCount(), 2);
}

TEST(Spreadsheet, ScriptsReadAndWriteCellsFromOneAndTheRegistryHearsOfEachChange) {
    Changes changes;
    Ref<iSpreadsheet> s(new iSpreadsheet(2, 2));
    Qarta_vm_commander vm;
    vm.set_value("sheet", Value::from_object(s.get()));
    vm.evaluate("sheet.SetCell(2, 3, 41 + 1)", Value(), 0x10);
    EXPECT_EQ(s->GetCellValue(1, 2).ToLong(), 42);
    EXPECT_EQ(kernel::script::to_long(vm.evaluate_ui("sheet.GetCell(2, 3)", Value())), 42);
    EXPECT_EQ(kernel::script::to_long(vm.evaluate_ui("sheet.Rows", Value())), 3);
    EXPECT_EQ(changes.seen, (std::vector<std::string>{"2,3-2,3"}));
    vm.set_value("sheet", Value());
}

} // namespace
