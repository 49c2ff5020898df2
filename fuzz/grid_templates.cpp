// The readers of grid layouts kept as items: grid type definitions (columns, header and footer texts,
// fixed columns) and XY grid templates (raster sizes, cells, sensor keys). The input is repository
// source of such items over the system's types; whatever compiles is read, and a reader either answers
// a layout that holds together or refuses it with a reason.
#include "fuzz_support.h"

#include "vqgrid/CVQXYEntityFactory.h"
#include "vqgrid/Xy_grid_template_items.h"
#include "vqkernel/grid_type_def.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"
#include "vqkernel/repository_source.h"

#include <set>

namespace {

// The types as the system repository declares them.
const char* const types = "type 0x4048000B GridType\n"
                          "  property Name text\n"
                          "  property ActivePreset text\n"
                          "  collection Expressions of GridExpression\n"
                          "  collection Columns of GridColumn\n"
                          "  collection Presets of GridPreset\n"
                          "  property GridName text\n"
                          "  property SpecialRows long\n"
                          "  property HeaderRows long\n"
                          "  property FooterRows long\n"
                          "  property FixedColumns long\n"
                          "end\n"
                          "type 0x40480010 GridExpression\n"
                          "  property Expression text\n"
                          "  property Col long\n"
                          "  property Row long\n"
                          "end\n"
                          "type 0x40480011 GridColumn\n"
                          "  property Type long\n"
                          "  property Name text\n"
                          "  property Caption text\n"
                          "  property Width long\n"
                          "  property Expression text\n"
                          "  property ExpressionDest text\n"
                          "  property Flags long\n"
                          "  property Number long\n"
                          "  property PresentationData text\n"
                          "  property Hidden long\n"
                          "end\n"
                          "type 0x40480012 GridPreset\n"
                          "  property Name text\n"
                          "  property Preset text\n"
                          "  property Type long\n"
                          "end\n"
                          "type 0x40480031 TemplateField\n"
                          "  property Key text\n"
                          "  property Expression text\n"
                          "end\n"
                          "type 0x40480050 XYGridTemplate\n"
                          "  property Name text\n"
                          "  property ColumnWidths text\n"
                          "  property RowHeights text\n"
                          "  collection Cells of XYGridCell\n"
                          "end\n"
                          "type 0x40480051 XYGridCell\n"
                          "  property Kind long\n"
                          "  property Column long\n"
                          "  property Row long\n"
                          "  property ColumnSpan long\n"
                          "  property RowSpan long\n"
                          "  collection Sensors of TemplateField\n"
                          "end\n";

std::vector<qItem*> items_of(const char* type_name) {
    std::vector<qItem*> out;
    qType* type = qEngine_resources::instance().get_qtype(std::string_view(type_name));
    qCollection* all = type != nullptr ? type->GetQAllItemCollection() : nullptr;
    for (int i = 0; all != nullptr && i < all->GetElementsNo(); ++i)
        if (qItem* item = all->GetAt(i))
            out.push_back(item);
    return out;
}

void check_grid_type(qItem* item) {
    const auto def = CGridTypeDef::FromItem(item);
    if (!def)
        fuzz::fail("a GridType item gave no definition");
    if (!def->Reload()) {
        if (def->GetLastError().empty())
            fuzz::fail("a grid type refused without a reason");
        return;
    }
    // Every place holds one column, whose own place it is; the fixed columns are among the places.
    const int places = def->GetColumnCount();
    std::set<const CGridColumnDef*> seen;
    for (int pos = 0; pos < places; ++pos) {
        const CGridColumnDef* c = def->_getColumnInfoByPos(pos);
        if (c == nullptr || c->pos != pos || !seen.insert(c).second)
            fuzz::fail("a grid type's places and columns disagree");
        for (const auto& h : c->headers)
            if (h.pos < 0 || h.pos >= def->GetHeaderRows())
                fuzz::fail("a header text outside the header rows");
        for (const auto& f : c->footers)
            if (f.pos < 0 || f.pos >= def->GetFooterRows())
                fuzz::fail("a footer text outside the footer rows");
    }
    if (def->_getColumnInfoByPos(places) != nullptr || def->_getColumnInfoByPos(-1) != nullptr)
        fuzz::fail("a column outside the places");
    if (def->_getFixedColumns() < 0 || def->GetHeaderRows() < 0 || def->GetFooterRows() < 0)
        fuzz::fail("a negative count");
    // What a user does to the grid is written back and read again.
    if (places > 1) {
        def->moveColToPosition(0, places - 1);
        def->setColumnSize(0, 120);
        def->userColumnDragOut(places - 1);
        if (def->Reload() && def->GetColumnCount() > places)
            fuzz::fail("a grid type gained places by being edited");
    }
}

void check_xy_template(qItem* item) {
    variant name;
    if (!item->GetProperty(nullptr, "Name", name))
        return;
    Xy_grid_template read;
    std::string error;
    switch (xy_grid_items::read_template(name.ToString().str(), read, error)) {
    case xy_grid_items::Read_result::malformed:
        if (error.empty())
            fuzz::fail("an XY template refused without a reason");
        return;
    case xy_grid_items::Read_result::missing:
        return; // another template of the same name (case aside) came first
    case xy_grid_items::Read_result::found:
        break;
    }
    const int cols = static_cast<int>(read.col_widths.size());
    const int rows = static_cast<int>(read.row_heights.size());
    if (cols < 1 || rows < 1)
        fuzz::fail("an XY template with an empty raster");
    for (int w : read.col_widths)
        if (w < 1)
            fuzz::fail("a column width below 1");
    for (int h : read.row_heights)
        if (h < 1)
            fuzz::fail("a row height below 1");
    for (const Xy_cell_template& c : read.cells)
        if (c.col < 0 || c.row < 0 || c.col_span < 1 || c.row_span < 1 || c.col + c.col_span > cols ||
            c.row + c.row_span > rows)
            fuzz::fail("an XY cell off its raster");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::kernel_ready();
    const std::vector<kernel::repository::Source> sources{
        {"types.qvrs", types}, {"fuzz.qvrs", std::string(reinterpret_cast<const char*>(data), size)}};
    std::vector<std::string> errors;
    if (kernel::repository::compile(sources, 9, errors)) {
        for (qItem* item : items_of("GridType"))
            check_grid_type(item);
        for (qItem* item : items_of("XYGridTemplate"))
            check_xy_template(item);
    }
    fuzz::kernel_reset();
    return 0;
}
