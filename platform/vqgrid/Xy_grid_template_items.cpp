#include "vqgrid/Xy_grid_template_items.h"

#include "vqgrid/CVQXYEntityFactory.h"

#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <vector>

namespace xy_grid_items {
namespace {

std::string xy_item_text(qItem* item, const char* property) {
    variant v;
    if (item == nullptr || !item->GetProperty(nullptr, property, v))
        return {};
    return v.ToString().str();
}

long xy_item_long(qItem* item, const char* property) {
    variant v;
    if (item == nullptr || !item->GetProperty(nullptr, property, v) || v.IsEmpty())
        return 0;
    return v.ToLong();
}

bool xy_parse_long(std::string_view text, long& out) {
    const char* end = text.data() + text.size();
    const auto [at, ec] = std::from_chars(text.data(), end, out);
    return !text.empty() && ec == std::errc() && at == end;
}

// "300 260 80": whole numbers above 0, separated by spaces; false on anything else.
bool xy_parse_sizes(const std::string& text, std::vector<int>& out) {
    out.clear();
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ' || text[i] == '\t' || text[i] == ',') {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < text.size() && text[j] != ' ' && text[j] != '\t' && text[j] != ',')
            ++j;
        long size = 0;
        if (!xy_parse_long(std::string_view(text).substr(i, j - i), size) || size < 1 || size > 100000)
            return false;
        out.push_back(static_cast<int>(size));
        i = j;
    }
    return !out.empty();
}

qItem* xy_find_template_item(const std::string& name) {
    qType* type = qEngine_resources::instance().get_qtype(std::string_view(template_type));
    qCollection* all = type != nullptr ? type->GetQAllItemCollection() : nullptr;
    if (all == nullptr || name.empty())
        return nullptr;
    const std::string wanted = kernel::fold_name(name);
    for (int i = 0; i < all->GetElementsNo(); ++i)
        if (qItem* item = all->GetAt(i);
            item != nullptr && kernel::fold_name(xy_item_text(item, "Name")) == wanted)
            return item;
    return nullptr;
}

} // namespace

Read_result read_template(const std::string& name, Xy_grid_template& out, std::string& error) {
    qItem* item = xy_find_template_item(name);
    if (item == nullptr)
        return Read_result::missing;
    const auto malformed = [&](const std::string& why) {
        error = "XY template \"" + name + "\": " + why;
        return Read_result::malformed;
    };
    Xy_grid_template read;
    read.name = name;
    if (!xy_parse_sizes(xy_item_text(item, "ColumnWidths"), read.col_widths))
        return malformed("the column widths are not whole numbers above 0");
    if (!xy_parse_sizes(xy_item_text(item, "RowHeights"), read.row_heights))
        return malformed("the row heights are not whole numbers above 0");
    const long cols = static_cast<long>(read.col_widths.size());
    const long rows = static_cast<long>(read.row_heights.size());
    qCollection* cells = item->get_collection("Cells");
    for (int i = 0; cells != nullptr && i < cells->GetElementsNo(); ++i) {
        qItem* c = cells->GetAt(i);
        if (c == nullptr)
            continue;
        Xy_cell_template cell;
        cell.kind = xy_item_long(c, "Kind");
        const long col = xy_item_long(c, "Column");
        const long row = xy_item_long(c, "Row");
        const long col_span = std::max(1L, xy_item_long(c, "ColumnSpan"));
        const long row_span = std::max(1L, xy_item_long(c, "RowSpan"));
        if (col < 0 || row < 0 || col_span > cols - col || row_span > rows - row)
            return malformed("cell " + std::to_string(i + 1) + " lies off its " + std::to_string(cols) +
                             " by " + std::to_string(rows) + " raster");
        cell.col = static_cast<int>(col);
        cell.row = static_cast<int>(row);
        cell.col_span = static_cast<int>(col_span);
        cell.row_span = static_cast<int>(row_span);
        qCollection* sensors = c->get_collection("Sensors");
        for (int s = 0; sensors != nullptr && s < sensors->GetElementsNo(); ++s) {
            qItem* field = sensors->GetAt(s);
            long id = 0;
            if (field == nullptr)
                continue;
            if (!xy_parse_long(xy_item_text(field, "Key"), id))
                return malformed("cell " + std::to_string(i + 1) + " names a sensor \"" +
                                 xy_item_text(field, "Key") + "\" that is no number");
            cell.sensors[id] = xy_item_text(field, "Expression");
        }
        read.cells.push_back(std::move(cell));
    }
    out = std::move(read);
    return Read_result::found;
}

} // namespace xy_grid_items
