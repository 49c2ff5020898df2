// What a user operation chosen in a sheet's menu works over: the frame's data sheet, presenter and
// contract, with the contract's data set, the type of the rows it shows and the tree level of the row
// the sheet has selected. Made on the stack for one operation.
#pragma once

#include <cstdint>

class Data_set_spreadsheet_presenter_with_sensors;
class Presentation_contract;
class Spreadsheet_frame;
class iData_set;
class iData_set_spreadsheet;
class qType;
struct User_operation_info;

class Sheet_operation_context {
public:
    explicit Sheet_operation_context(Spreadsheet_frame& frame);
    Sheet_operation_context(const Sheet_operation_context&) = delete;
    Sheet_operation_context& operator=(const Sheet_operation_context&) = delete;

    // Carries out an operation of the item menu the frame offered last, or one chosen from another menu
    // (the program's) as the item menu offers it for the selected row's item (`reserved` is 0). An item
    // the operation made and answered shows where the sheet puts new items: a Gantt presentation inserts
    // its row after the row worked on. False when the operation is not offered there or did not run.
    bool run_user_operation(const User_operation_info& operation, int reserved);

    Spreadsheet_frame& frame() const noexcept { return m_frame; }
    Data_set_spreadsheet_presenter_with_sensors* presenter() const noexcept { return m_presenter; }
    iData_set_spreadsheet* data_sheet() const noexcept { return m_sheet; }
    Presentation_contract* contract() const noexcept { return m_contract; }
    // Null while the contract has collected nothing.
    iData_set* data_set() const noexcept { return m_dataSet; }
    qType* source_type() const noexcept { return m_sourceType; }
    // 1 for a top-level row; 0 without a selected row.
    std::int32_t tree_level() const noexcept { return m_treeLevel; }

private:
    Spreadsheet_frame& m_frame;
    Data_set_spreadsheet_presenter_with_sensors* m_presenter;
    iData_set_spreadsheet* m_sheet = nullptr;
    Presentation_contract* m_contract = nullptr;
    iData_set* m_dataSet = nullptr;
    qType* m_sourceType;
    std::int32_t m_treeLevel = 0;
};
