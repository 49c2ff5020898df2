// A report's rows from kernel items: each item is a row, each column the item's property that the
// column's field names. The report definitions themselves are items of the repository's report type.
#pragma once

#include "print/Report_engine.h"

#include <string>
#include <vector>

class qItem;

class Item_report_database : public CReportDatabase {
public:
    Item_report_database() = default;
    ~Item_report_database() override;
    Item_report_database(const Item_report_database&) = delete;
    Item_report_database& operator=(const Item_report_database&) = delete;

    // The rows, in order; each item is held while it is a row.
    void set_items(const std::vector<qItem*>& items);
    int GetRowCount() override { return static_cast<int>(m_items.size()); }
    // Empty for an item deleted since, or a property the item's type lacks.
    std::string GetField(int row, int column) override;
    void Reset() override;

private:
    void release_all();
    std::vector<qItem*> m_items;
};

// The repository type of report definitions and its properties.
inline constexpr const char* report_type_name = "s_Report";

// The definition of the report item called `name` (case as the kernel folds names); false with the
// reason when there is none or it does not read.
bool find_report_definition(const std::string& name, CReport& report, std::string& error);
