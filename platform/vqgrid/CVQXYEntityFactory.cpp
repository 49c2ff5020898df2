#include "vqgrid/CVQXYEntityFactory.h"

#include "vqgrid/CVQGrid.h"
#include "vqgrid/Xy_grid_template_items.h"
#include "vqgrid/grid_items.h"

#include "figura/CEntityDocItem.h"
#include "figura/CGraphicsManager.h"

#include <algorithm>
#include <cctype>

Xy_grid_templates& Xy_grid_templates::instance() {
    static Xy_grid_templates templates;
    return templates;
}

void Xy_grid_templates::Register(Xy_grid_template tmpl) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::string name = tmpl.name;
    m_templates[name] = std::move(tmpl);
}

bool Xy_grid_templates::Remove(const std::string& name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_templates.erase(name) != 0;
}

bool Xy_grid_templates::Find(const std::string& name, Xy_grid_template& out, std::string* error) const {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (const auto it = m_templates.find(name); it != m_templates.end()) {
            out = it->second;
            return true;
        }
    }
    std::string why;
    switch (xy_grid_items::read_template(name, out, why)) {
    case xy_grid_items::Read_result::found:
        return true;
    case xy_grid_items::Read_result::missing:
        why = "no XY template is named \"" + name + "\"";
        break;
    case xy_grid_items::Read_result::malformed:
        break;
    }
    if (error != nullptr)
        *error = std::move(why);
    return false;
}

namespace {

std::string trimmed(const std::string& s) {
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

bool is_name_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// "self" alone or "self." followed by the rest; the rest is put in `tail` (empty for "self").
bool starts_from_self(const std::string& expression, std::string& tail) {
    if (expression.compare(0, 4, "self") != 0)
        return false;
    if (expression.size() == 4) {
        tail.clear();
        return true;
    }
    if (expression[4] == '.') {
        tail = expression.substr(5);
        return true;
    }
    return false;
}

} // namespace

std::string CVQXYEntityFactory::PrefixExpression(const std::string& dataPath, const std::string& expression) {
    const std::string path = trimmed(dataPath);
    const std::string expr = trimmed(expression);
    if (path.empty() || path == "self")
        return expr;
    std::string tail;
    if (!starts_from_self(expr, tail)) {
        // A bare member name ("Name") reads from self as well; other paths ("system.Today") do not.
        const bool bareName = !expr.empty() && !std::isdigit(static_cast<unsigned char>(expr[0])) &&
                              std::all_of(expr.begin(), expr.end(), is_name_char);
        if (!bareName)
            return expr;
        tail = expr;
    }
    std::string pathTail;
    const std::string base = starts_from_self(path, pathTail) ? path : "self." + path;
    return tail.empty() ? base : base + "." + tail;
}

CVQXYEntityFactory::CVQXYEntityFactory() = default;

CVQXYEntityFactory::~CVQXYEntityFactory() {
    // The cells go before the data item they link to.
    RemoveAllItems();
}

bool CVQXYEntityFactory::SetTemplate(CDocument* document, const std::string& name,
                                     const std::string& dataPath) {
    SetDocument(document);
    m_templateName = name;
    m_dataPath = dataPath;
    RemoveAllItems();
    m_cells.clear();
    m_templateError.clear();
    Xy_grid_template tmpl;
    if (!Xy_grid_templates::instance().Find(name, tmpl, &m_templateError)) {
        SetRaster({}, {});
        return false;
    }
    // No message reaches the cells while they are being placed; one "loaded" message follows.
    IncMessageCounter();
    SetRaster(tmpl.col_widths, tmpl.row_heights);
    for (const Xy_cell_template& cell : tmpl.cells) {
        CVQGridItem* made = nullptr;
        if (Grid_item_creator creator = Grid_item_creators::instance().find_for_making(cell.kind))
            made = creator(nullptr, nullptr);
        // A kind without a creator still holds its place in the layout.
        std::unique_ptr<CVQGridItem> item(made ? made : new CVQColorGridItem(nullptr, RECT{}));
        Cell_info info{item.get(), cell.kind, {}};
        for (const auto& [id, text] : cell.sensors) {
            std::string expression = PrefixExpression(dataPath, text);
            if (item->get_sensors_container() != nullptr)
                item->SensorSetExpression(id, expression);
            info.sensors.emplace(id, std::move(expression));
        }
        if (AddItem(std::move(item), cell.col, cell.row, cell.col_span, cell.row_span))
            m_cells.push_back(std::move(info));
    }
    LinkCells();
    DecMessageCounter();
    SendGridMessage(msg_template_loaded);
    return true;
}

void CVQXYEntityFactory::SetDataItem(qItem* item) {
    m_dataItem = qItemPtr(item);
    LinkCells();
}

qItem* CVQXYEntityFactory::GetDataItem() const {
    qItem* item = m_dataItem.get();
    return item != nullptr && !item->is_deleted() ? item : nullptr;
}

void CVQXYEntityFactory::LinkCells() {
    CFitServer* server = nullptr;
    if (qItem* item = GetDataItem())
        server = CEntityDocItem::CreateItemCommunicator(item);
    int position = 0;
    for (CVQGridItem* item = GetFirstItem(position); item != nullptr; item = GetNextItem(position)) {
        item->link(server, 0, 0);
        item->Update();
    }
    if (GetGrid() != nullptr)
        GetGrid()->InvalidateGrid(-1, 0);
}

std::string CVQXYEntityFactory::GetCellExpression(const CVQGridItem* item, long sensorId) const {
    for (const Cell_info& cell : m_cells)
        if (cell.item == item) {
            const auto it = cell.sensors.find(sensorId);
            return it != cell.sensors.end() ? it->second : std::string();
        }
    return {};
}

long CVQXYEntityFactory::GetCellKind(const CVQGridItem* item) const {
    for (const Cell_info& cell : m_cells)
        if (cell.item == item)
            return cell.kind;
    return -1;
}
