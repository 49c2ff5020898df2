#include "sheet_grids/Data_grid.h"
#include "sheet_grids/Spreadsheet_control.h"
#include "sheet_grids/safe_delete.h"

#include "document/CItemSetDocPort.h"
#include "forms/CDynControlsBuilder.h"

#include "vqkernel/fit_binding.h"
#include "vqkernel/grid_type_def.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/ports/Doc_item.h"
#include "vqkernel/qItem.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/ui_storage.h"

#include <algorithm>

namespace {

struct Sensor_deleter {
    void operator()(Data_grid_sensor* s) const noexcept { safe_delete(s); }
};

constexpr std::uint32_t title_colour = 0xECECEC;

} // namespace

// One element: its data server and a sensor per column.
struct Data_grid::Row {
    CFitServer server;
    std::vector<std::unique_ptr<Data_grid_sensor, Sensor_deleter>> cells;
    ~Row() {
        for (auto& cell : cells)
            if (cell)
                cell->SetRowServer(nullptr);
        cells.clear();
        server.SetServerItem(nullptr);
    }
};

Data_grid::Data_grid(iSensor_class* sensor_class, CVQSuperDoc* document)
    : CSpreadsheetGrid(sensor_class, document), m_own(new iSpreadsheet(1, 1)) {
    init_Data_grid_sensor_cache();
    m_own->SetReadOnly(true);
    m_own->SetFrozen(0, 1);
    SetSpreadsheet(m_own.get());
}

Data_grid::~Data_grid() {
    release_rows();
}

void Data_grid::set_tag_string(const vq_string& text) {
    m_tag.assign(text.c_str(), static_cast<std::size_t>(text.GetLength()));
    rebuild();
}

void Data_grid::clear_columns() {
    m_columns.clear();
}

void Data_grid::add_column(const std::string& title, const std::string& expression,
                           const std::string& destination) {
    m_columns.push_back({title, expression, destination});
}

void Data_grid::add_columns_of(const CGridTypeDef& grid_type) {
    for (int pos = 0; pos < grid_type.GetColumnCount(); ++pos)
        if (const CGridColumnDef* c = grid_type._getColumnInfoByPos(pos))
            add_column(c->getCaption(), c->getSourceExpr(), c->getDestExpr());
}

void Data_grid::OnCellTextCommitted(int column, int row, const std::string& text) {
    if (row < 1 || row > static_cast<int>(m_rows.size()) || column < 0 ||
        column >= static_cast<int>(m_columns.size()))
        return;
    const std::string& destination = m_columns[static_cast<std::size_t>(column)].destination;
    qItem* item = m_rows[static_cast<std::size_t>(row - 1)]->server.GetServerItem();
    if (destination.empty() || item == nullptr || GetDataEntryMode() == 0)
        return;
    RunOnWithUserInput(item, destination, text);
}

void Data_grid::columns_changed() {
    rebuild();
}

void Data_grid::release_rows() {
    m_rows.clear();
}

void Data_grid::set_item_set(qSet* set) {
    m_pSet = set;
    rebuild();
}

void Data_grid::rebuild() {
    using kernel::script::Value;
    release_rows();
    // Without columns the elements show their display texts, which no expression reaches.
    const bool display_texts = m_columns.empty();
    std::vector<Column> columns = m_columns;
    if (display_texts)
        columns.push_back({"name", {}, {}});

    std::vector<qItem*> items;
    if (m_pSet != nullptr) {
        CItemSetDocPort* port = get_item_set_doc_port(m_pSet);
        for (Doc_item* row = port->ReadFirst(); row != nullptr; row = port->ReadNext(row))
            if (qItem* item = row->GetQItem())
                items.push_back(item);
    } else if (!m_tag.empty()) {
        kernel::script::Script_machine& machine = kernel::script::Script_machine::current();
        try {
            const auto code =
                kernel::script::compile_cached(machine.ns(), m_tag, kernel::script::Parse_mode::expression);
            // "self" is the item of the page or dialog the grid is on.
            qItem* self = GetEvaluatorItem();
            const Value value =
                code ? machine.run(*code,
                                   self ? Value::from_object(kernel::binding::item_object(self)) : Value())
                     : Value();
            if (kernel::script::Script_object* list = value.object(); list && list->is_collection())
                for (std::size_t i = 0; i < list->size(); ++i)
                    if (qItem* item = kernel::binding::object_item(list->at(i).object()))
                        items.push_back(item);
        } catch (const std::exception&) {
            items.clear(); // a tag that does not evaluate leaves the grid with its titles only
        }
    }

    // A fresh sheet, so that no cell of a longer earlier list stays behind.
    m_own = new iSpreadsheet(static_cast<int>(columns.size()), static_cast<int>(items.size()) + 1);
    // Only the cells of columns with a destination take typing, and only in a data entry mode.
    const bool typed =
        GetDataEntryMode() != 0 &&
        std::any_of(columns.begin(), columns.end(), [](const Column& c) { return !c.destination.empty(); });
    m_own->SetReadOnly(!typed);
    m_own->SetFrozen(0, 1);
    m_own->SetActiveRange(1, 1, static_cast<int>(columns.size()), static_cast<int>(items.size()) + 1);
    for (std::size_t c = 0; c < columns.size(); ++c) {
        m_own->SetCellValue(static_cast<int>(c), 0, variant(columns[c].title.c_str()));
        iSpreadsheet_attr_data* title = m_own->AccessCellAttribs(static_cast<int>(c), 0, true);
        title->SetBackColor(title_colour);
        title->SetReadOnly(true);
        m_own->SetColumnWidth(static_cast<int>(c) + 1, 120);
    }
    for (std::size_t r = 0; r < items.size(); ++r) {
        auto row = std::make_unique<Row>();
        row->server.SetServerItem(items[r]);
        if (display_texts)
            m_own->SetCellValue(0, static_cast<int>(r) + 1, variant(items[r]->GetDisplayText()));
        for (std::size_t c = 0; c < columns.size() && !display_texts; ++c) {
            std::unique_ptr<Data_grid_sensor, Sensor_deleter> cell(
                Data_grid_sensor::Create(this, static_cast<long>(r), static_cast<long>(c)));
            if (!cell)
                continue; // the pool is gone: the program is closing
            cell->SetRowServer(&row->server);
            cell->SetExpression(columns[c].expression);
            m_own->SetCellValue(static_cast<int>(c), static_cast<int>(r) + 1, cell->GetValue());
            if (typed && columns[c].destination.empty())
                m_own->AccessCellAttribs(static_cast<int>(c), static_cast<int>(r) + 1, true)
                    ->SetReadOnly(true);
            row->cells.push_back(std::move(cell));
        }
        m_rows.push_back(std::move(row));
    }
    SetSpreadsheet(m_own.get());
    if (GetSafeHwnd() != nullptr)
        Invalidate(FALSE);
}

void Data_grid::on_data_server_changed(CFitServer* server, long a, long b) {
    CSpreadsheetGrid::on_data_server_changed(server, a, b);
    // The page shows another item: its elements.
    if (!m_tag.empty())
        rebuild();
}

void Data_grid::on_cell_changed(long row, long column) {
    if (row < 0 || row >= static_cast<long>(m_rows.size()))
        return;
    Row& r = *m_rows[static_cast<std::size_t>(row)];
    if (column < 0 || column >= static_cast<long>(r.cells.size()) || !r.cells[static_cast<std::size_t>(column)])
        return;
    m_own->SetCellValue(static_cast<int>(column), static_cast<int>(row) + 1,
                        r.cells[static_cast<std::size_t>(column)]->GetValue());
    if (GetSafeHwnd() != nullptr)
        Invalidate(FALSE);
}

namespace {

Grid_control make_data_grid(CWnd* host, const RECT& rect, const CControlDef& def, CVQSuperDoc* document,
                            qType* entity_type) {
    Grid_control made;
    auto grid = std::make_unique<Data_grid>(nullptr, document);
    constexpr DWORD style =
        WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP | 0x1000;
    if (!grid->Create(Data_grid::window_class, def.text.c_str(), style, rect, host,
                      static_cast<UINT>(def.id))) {
        made.error = "the data grid's window could not be made";
        return made;
    }
    grid->SetDataEntryMode((def.style & 0x1000) ? 2 : (def.style & 0x800) ? 1 : 0);
    grid->m_pEntityType = entity_type;
    // The columns of the grid type the control names, else of its own grid type definition.
    std::shared_ptr<CGridTypeDef> shared =
        def.grid_type_id != 0 ? CUIStorage::instance().findGridTypeDef(def.grid_type_id, std::string())
                              : nullptr;
    if (const CGridTypeDef* source = shared ? shared.get() : def.grid_type.get()) {
        // A definition reads its columns from its item when first asked.
        CGridTypeDef types(*source);
        if (types.GetColumnCount() == 0)
            types.ReadDefaultPresetFromDef();
        grid->add_columns_of(types);
    }
    grid->set_presentation_text(vq_string(def.presentation)); // evaluated above; the grid has no use for it
    grid->m_pGridTypeDef = def.grid_type.get();
    grid->set_tag_string(vq_string(def.data_expression));
    made.control = grid.get();
    made.window = std::move(grid);
    return made;
}

Grid_control make_sheet_view(CWnd* host, const RECT& rect, const CControlDef& def, CVQSuperDoc* document,
                             qType*) {
    Grid_control made;
    auto grid = std::make_unique<CSpreadsheetGrid>(nullptr, document);
    constexpr DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_TABSTOP | 0x1000;
    if (!grid->Create(CSpreadsheetGrid::window_class, def.text.c_str(), style, rect, host,
                      static_cast<UINT>(def.id))) {
        made.error = "the sheet view's window could not be made";
        return made;
    }
    grid->SetDataEntryMode((def.style & 0x1000) ? 2 : (def.style & 0x800) ? 1 : 0);
    grid->SetDataExpression(vq_string(def.data_expression));
    grid->SetControlId(def.id);
    made.control = grid.get();
    made.window = std::move(grid);
    return made;
}

} // namespace

void install_grid_control_makers() {
    CDynControlsBuilder::SetGridMakers(make_data_grid, make_sheet_view);
    install_spreadsheet_control_maker();
}
