// The data grid: a spreadsheet grid over the elements of a collection. Its tag string is the collection's
// expression; each element gives a row and each column record (title, expression) a column whose cells
// follow the element's data through pooled cell sensors. The first row holds the titles and does not
// scroll. Without columns the grid shows the elements' display texts under "name".
#pragma once

#include "sheet_grids/CSpreadsheetGrid.h"

#include "controls/Data_grid_sensor.h"

#include <memory>
#include <string>
#include <vector>

class CFitServer;
class CGridTypeDef;
class qSet;
class qType;

class Data_grid : public CSpreadsheetGrid, public Data_grid_sensor_listener {
public:
    struct Column {
        std::string title;
        std::string expression;
        // What a value typed into the column's cells runs on the row's element, the text as UserInput;
        // empty: the column's cells are not typed into.
        std::string destination;
    };

    Data_grid(iSensor_class* sensor_class, CVQSuperDoc* document);
    ~Data_grid() override;

    // Set by the form builder.
    qType* m_pEntityType = nullptr;
    const CGridTypeDef* m_pGridTypeDef = nullptr;
    // The elements' type, kept for the rows.
    qType* m_pElementType = nullptr;

    // The collection's expression; the rows are rebuilt from it now and at every idle pass.
    void set_tag_string(const vq_string& text);
    const std::string& get_tag_string() const noexcept { return m_tag; }
    // A set to show in place of the tag's collection: its items in the set's order, one row per order
    // value for a distinct-order set, read through the set's document port. Null goes back to the tag.
    void set_item_set(qSet* set);
    qSet* get_item_set() const noexcept { return m_pSet; }
    // The presentation text of the definition: the grid has no use for it.
    void set_presentation_text(const vq_string&) {}

    void clear_columns();
    void add_column(const std::string& title, const std::string& expression,
                    const std::string& destination = std::string());
    // The columns of a grid type, each with its caption, value and destination expressions.
    void add_columns_of(const CGridTypeDef& grid_type);
    // Rebuilds the rows after the columns changed.
    void columns_changed();
    const std::vector<Column>& columns() const noexcept { return m_columns; }
    int get_rows_count() const noexcept { return static_cast<int>(m_rows.size()); }

    // The tag's collection is the page's item's: a new item gives new rows.
    void on_data_server_changed(CFitServer* server, long a, long b) override;

    // Data_grid_sensor_listener: a cell's data changed.
    void on_cell_changed(long row, long column) override;

protected:
    // A value typed into a cell of a column with a destination runs it on the row's element; the data
    // entry mode must allow typing (not 0).
    void OnCellTextCommitted(int column, int row, const std::string& text) override;

private:
    struct Row;
    void rebuild();
    void release_rows();

    kernel::script::Ref<iSpreadsheet> m_own;
    std::string m_tag;
    qSet* m_pSet = nullptr;
    std::vector<Column> m_columns;
    std::vector<std::unique_ptr<Row>> m_rows;
};

// Gives the forms builder its makers of data grids and sheet views (at start-up, with the other
// spreadsheet grids).
void install_grid_control_makers();
