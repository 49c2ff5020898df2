// The tree's columns: each bound to its definition item, laid out side by side, made again from their
// sources, hit at their borders and given the width the user drags.
#include "VorelGantt/CWFTaskDo.h"
#include "VorelGantt/gantt_chart.h"
#include "VorelGantt/gantt_tree.h"
#include "VorelGantt/sensor_text.h"

#include "vqcore/informer.h"
#include "vqcore/vq_string.h"
#include "vqkernel/CTemplatesContainer.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/sensors.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>

namespace vorel_gantt {
namespace {

long whole_number(CFitClient& client, long id) {
    try {
        return bound_whole_number(client.SensorGetValue(id));
    } catch (...) {
        return 0; // a value that cannot be worked out reads as none
    }
}

} // namespace

// ---- the column

iSensor_class& CGanttTreeColumn::sensor_class() {
    static iSensor_class sensors(
        nullptr, 10, 0, "CGanttTreeColumn",
        {
            {caption_sensor, nullptr, 72, &sensor_calls<&CGanttTreeColumn::OnColumnChanged>},
            {width_sensor, nullptr, 72, &sensor_calls<&CGanttTreeColumn::OnColumnChanged>},
            {align_sensor, nullptr, 72, &sensor_calls<&CGanttTreeColumn::OnColumnChanged>},
            {font_sensor, nullptr, 72, &sensor_calls<&CGanttTreeColumn::OnColumnChanged>},
            {watched_9, nullptr, 72, &sensor_calls<&CGanttTreeColumn::OnColumnChanged>},
            {watched_12, nullptr, 72, &sensor_calls<&CGanttTreeColumn::OnColumnChanged>},
            {flags_sensor, nullptr, 72, &sensor_calls<&CGanttTreeColumn::OnFlagsChanged>},
            {commit_sensor, nullptr, 1, nullptr},
            {fixed_sensor, nullptr, 72, &sensor_calls<&CGanttTreeColumn::OnColumnChanged>},
            {hidden_sensor, nullptr, 72, &sensor_calls<&CGanttTreeColumn::OnColumnChanged>},
        });
    return sensors;
}

CGanttTreeColumn::CGanttTreeColumn(iSensor_class* parent) : CFitClient(1, -1, 0, 0) {
    sensor_set_sensor_class(&sensor_class(), parent);
}

CGanttTreeColumn::~CGanttTreeColumn() {
    link(nullptr, 0);
}

HFONT CGanttTreeColumn::Font() {
    if (m_font && !(m_font_made == font))
        m_font.reset();
    if (!m_font) {
        m_font.reset(create_gantt_font(font));
        m_font_made = font;
    }
    return m_font.get();
}

void CGanttTreeColumn::Bind(qItem* definition, long template_id, long idx) {
    m_server.SetServerItem(definition);
    link(definition != nullptr ? &m_server : nullptr, 0);
    if (template_id != 0)
        qEngine_resources::instance().fetch_templates().SetSensorsExpression(template_id, *this);
    index = idx;
    ReadColumnSensors(true);
    ReadColumnFlags();
}

qItem* CGanttTreeColumn::Definition() const {
    qItem* item = m_server.GetServerItem();
    return item != nullptr && !item->is_deleted() ? item : nullptr;
}

void CGanttTreeColumn::ReadColumnSensors(bool) {
    caption = sensor_text(*this, caption_sensor);
    width = whole_number(*this, width_sensor);
    alignment = whole_number(*this, align_sensor);
    hidden = whole_number(*this, hidden_sensor) != 0;
    fixed = whole_number(*this, fixed_sensor) != 0;
    const std::string font_text = sensor_text(*this, font_sensor);
    font = Gantt_font{};
    has_font = !font_text.empty();
    has_font_colour = false;
    if (has_font) {
        // A fifth part gives the cells' text colour; none is a colour beyond white.
        constexpr COLORREF no_colour = 0xFFFFFFFFu;
        Gantt_row_presentation read;
        read.text_colour = no_colour;
        read_presentation_font(font_text, read);
        font = read.font;
        has_font_colour = read.text_colour != no_colour;
        font_colour = has_font_colour ? read.text_colour : 0;
    }
    (void)sensor_text(*this, watched_9);
    (void)sensor_text(*this, watched_12);
    // What a cell of the column shows: the definition's member or expression over the row's item.
    expression.clear();
    if (qItem* d = Definition()) {
        variant v;
        if (d->GetProperty(nullptr, "Expression", v) && !v.IsEmpty())
            expression = v.ToString().str();
    }
}

void CGanttTreeColumn::ReadColumnFlags() {
    const std::string text = sensor_text(*this, flags_sensor);
    tree_column = ExtractLongSubValue(text.c_str(), 0, ';') != 0;
    tree_text = ExtractLongSubValue(text.c_str(), 1, ';') != 0;
    tree_icons = ExtractLongSubValue(text.c_str(), 2, ';') != 0;
    tree_lines = ExtractLongSubValue(text.c_str(), 3, ';') != 0;
}

void CGanttTreeColumn::OnColumnChanged(long, long, long, void*) {
    ReadColumnSensors(false);
    if (tree == nullptr)
        return;
    tree->LayoutColumns();
    if (CGanttChart* chart = tree->chart())
        chart->Invalidate();
}

void CGanttTreeColumn::OnFlagsChanged(long, long, long, void*) {
    ReadColumnFlags();
    if (tree != nullptr)
        if (CGanttChart* chart = tree->chart())
            chart->Invalidate();
}

void CGanttTreeColumn::CommitWidth() {
    const std::string script = SensorGetExpression(commit_sensor);
    if (script.empty())
        return;
    qItem* d = Definition();
    try {
        Qarta_vm_commander vm;
        vm.set_value("UserInput", kernel::script::Value::from_long(width));
        kernel::script::Value result;
        vm.execute_ui(result, script,
                      d != nullptr ? kernel::script::Value::from_object(kernel::binding::item_object(d))
                                   : kernel::script::Value());
    } catch (const basic_exeption& e) {
        // The width stays on screen; the planner learns that it was not kept.
        if (informer)
            informer->SetStatusLineText(
                vq_string(("La larghezza della colonna non è stata salvata: " + e.text()).c_str()));
    }
}

long CGanttTreeColumn::pixel_edge(long himetric, long& cached) const {
    if (tree == nullptr)
        return himetric_to_px(himetric);
    const bool vertical = tree->VerticalLayout();
    const RECT& r = tree->TreeRect();
    const long origin = vertical ? r.bottom : r.left;
    const long s = vertical ? -1 : 1;
    const CGanttChart* chart = tree->chart();
    if (chart != nullptr && chart->IsPrinting())
        return origin + s * himetric_to_px(himetric);
    if (!m_pixels_valid) {
        m_px_start = s * himetric_to_px(start);
        m_px_end = s * himetric_to_px(end);
        m_pixels_valid = true;
    }
    return cached + origin + (fixed ? tree->HorizontalOffset() : 0);
}

long CGanttTreeColumn::PixelStart() const {
    return pixel_edge(start, m_px_start);
}

long CGanttTreeColumn::PixelEnd() const {
    return pixel_edge(end, m_px_end);
}

void CGanttTreeColumn::SetEdges(RECT& r) const {
    if (tree != nullptr && tree->VerticalLayout()) {
        r.bottom = PixelStart();
        r.top = PixelEnd();
    } else {
        r.left = PixelStart();
        r.right = PixelEnd();
    }
}

RECT CGanttTreeColumn::HeaderRect() const {
    RECT r = tree != nullptr ? tree->HeaderRect() : RECT{0, 0, 0, 0};
    SetEdges(r);
    return r;
}

bool CGanttTreeColumn::HitBorder(long x, long y) const {
    if (hidden || tree == nullptr)
        return false;
    // The column's end edge as a line across the header, 2 pixels wider on every side; the point is
    // in window pixels, the tree's scroll taken into account.
    const RECT h = tree->HeaderRect();
    const long edge = PixelEnd();
    RECT line;
    if (tree->VerticalLayout())
        line = make_rect(h.left, edge, h.right, edge);
    else
        line = make_rect(edge, h.top, edge, h.bottom);
    const long px = tree->VerticalLayout() ? x : x + tree->HorizontalOffset();
    return px >= line.left - 2 && px <= line.right + 2 && y >= line.top - 2 && y <= line.bottom + 2;
}

// ---- the tree's columns

CGanttTreeColumn* CGanttTree::CreateColumn() {
    m_column_store.push_back(std::make_unique<CGanttTreeColumn>(nullptr));
    return m_column_store.back().get();
}

CGanttTreeColumn* CGanttTree::GetColumn(long i) const {
    return i >= 0 && i < static_cast<long>(m_columns.size()) ? m_columns[static_cast<std::size_t>(i)]
                                                             : nullptr;
}

void CGanttTree::SetColumnSources(Column_sources sources) {
    m_column_sources = std::move(sources);
    m_row_numbers = m_column_sources.row_numbers;
    m_spec_columns.clear();
    RebuildColumns();
}

void CGanttTree::SetColumns(const std::string& spec) {
    m_column_sources = Column_sources{};
    m_column_sources.row_numbers = m_row_numbers;
    m_spec_columns.clear();
    std::size_t at = 0;
    while (at <= spec.size()) {
        std::size_t semi = spec.find(';', at);
        if (semi == std::string::npos)
            semi = spec.size();
        const std::string part = spec.substr(at, semi - at);
        at = semi + 1;
        if (part.empty())
            continue;
        Spec_column c;
        const std::size_t a = part.find('|');
        const std::size_t b = a == std::string::npos ? std::string::npos : part.find('|', a + 1);
        c.caption = part.substr(0, a);
        c.expression =
            a == std::string::npos ? c.caption : part.substr(a + 1, b == std::string::npos ? b : b - a - 1);
        if (b != std::string::npos)
            c.width = std::max(min_column_width, std::atol(part.c_str() + b + 1));
        m_spec_columns.push_back(std::move(c));
    }
    RebuildColumns();
}

void CGanttTree::SetRowNumberColumn(bool on, long width) {
    m_row_numbers = on;
    m_column_sources.row_numbers = on;
    m_row_number_width = std::max(min_column_width, width);
    RebuildColumns();
}

bool CGanttTree::RefreshColumns() {
    if (!m_column_sources.definitions || m_columns_stamp == kernel::current_change_stamp())
        return false;
    RebuildColumns();
    return true;
}

void CGanttTree::RebuildColumns() {
    m_columns_stamp = kernel::current_change_stamp();
    // The columns bound to a definition item, by that item; the others (given in one text) in order.
    std::unordered_map<kernel::handle_t, CGanttTreeColumn*> by_item;
    std::vector<CGanttTreeColumn*> unbound;
    CGanttTreeColumn* old_numbers = nullptr;
    for (CGanttTreeColumn* c : m_columns) {
        if (qItem* d = c->Definition())
            by_item.emplace(d->get_handle(), c);
        else if (c->row_number && old_numbers == nullptr)
            old_numbers = c;
        else
            unbound.push_back(c);
    }
    m_columns.remove_all();
    const long template_id = m_column_sources.template_id;
    const auto found_or_made = [&](qItem* definition, long index, bool numbers) {
        CGanttTreeColumn* c = nullptr;
        if (auto it = by_item.find(definition->get_handle()); it != by_item.end()) {
            c = it->second;
            by_item.erase(it);
            c->index = index; // a column found again keeps its values (and its row-number flag)
        } else {
            c = CreateColumn();
            c->tree = this;
            c->row_number = numbers;
            c->Bind(definition, template_id, index);
        }
        m_columns.push_back(c);
    };
    long next = m_row_numbers ? 1 : 0;
    const bool from_definitions = static_cast<bool>(m_column_sources.definitions);
    if (m_row_numbers) {
        qItem* definition =
            m_column_sources.row_number_definition ? m_column_sources.row_number_definition() : nullptr;
        if (definition != nullptr && !definition->is_deleted()) {
            found_or_made(definition, 0, true);
        } else if (!from_definitions) {
            // Columns given in one text have a row-number column of their own, which keeps its width.
            CGanttTreeColumn* c = old_numbers;
            old_numbers = nullptr;
            if (c == nullptr) {
                c = CreateColumn();
                c->tree = this;
                c->row_number = true;
                c->width = m_row_number_width;
            }
            c->index = 0;
            m_columns.push_back(c);
        }
    }
    if (from_definitions) {
        for (qItem* definition : m_column_sources.definitions())
            if (definition != nullptr && !definition->is_deleted())
                found_or_made(definition, next++, false);
    } else {
        // A column found again at its place keeps the width the user gave it.
        const bool same = unbound.size() == m_spec_columns.size();
        for (std::size_t i = 0; i < m_spec_columns.size(); ++i) {
            CGanttTreeColumn* c = CreateColumn();
            c->tree = this;
            c->caption = m_spec_columns[i].caption;
            c->expression = m_spec_columns[i].expression;
            c->width = same ? unbound[i]->width : m_spec_columns[i].width;
            c->tree_column = i == 0;
            c->tree_text = c->tree_lines = c->tree_column;
            c->index = next++;
            m_columns.push_back(c);
        }
    }
    // What is not listed again goes.
    std::unordered_set<const CGanttTreeColumn*> kept(m_columns.begin(), m_columns.end());
    std::erase_if(m_column_store,
                  [&](const std::unique_ptr<CGanttTreeColumn>& c) { return !kept.count(c.get()); });
    LayoutColumns();
}

void CGanttTree::LayoutColumns() {
    long sum = 0;
    for (CGanttTreeColumn* c : m_columns) {
        if (c->hidden) {
            c->start = c->end = 0;
        } else {
            c->start = sum;
            sum += c->width;
            c->end = sum;
        }
        c->MarkPixelsStale();
    }
    m_total_width = sum;
}

void CGanttTree::TrackColumnWidth(long index, long x0, long y0) {
    CGanttTreeColumn* column = GetColumn(index);
    if (column == nullptr)
        return;
    const HWND hwnd = GetHwnd();
    if (hwnd != nullptr)
        ::SetCapture(hwnd);
    const long w0 = column->width;
    bool ended = false;
    while (hwnd != nullptr && ::GetCapture() == hwnd && !ended) {
        MSG msg{};
        if (::GetMessageA(&msg, nullptr, 0, 0) <= 0) {
            ::PostQuitMessage(static_cast<int>(msg.wParam)); // the outer loop ends too
            break;
        }
        switch (msg.message) {
        case WM_KEYDOWN:
            if (msg.wParam == VK_ESCAPE) {
                // Given up: the width it had.
                column->width = w0;
                LayoutColumns();
                if (m_chart != nullptr)
                    m_chart->Invalidate();
                ended = true;
            }
            break; // any other key waits
        case WM_MOUSEMOVE: {
            POINT p{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
            if (msg.hwnd != hwnd) {
                ::ClientToScreen(msg.hwnd, &p);
                ::ScreenToClient(hwnd, &p);
            }
            const long moved = m_vertical ? y0 - p.y : p.x - x0;
            column->width = std::max(CGanttTreeColumn::min_drag_width, w0 + px_to_himetric(moved));
            LayoutColumns();
            if (m_chart != nullptr)
                m_chart->Invalidate();
            break;
        }
        case WM_LBUTTONUP:
            ended = true;
            break;
        default:
            ::DispatchMessageA(&msg);
            break;
        }
    }
    column->CommitWidth();
}

void CGanttTree::SetVerticalLayout(bool vertical) {
    m_vertical = vertical;
    for (CGanttTreeColumn* c : m_columns)
        c->MarkPixelsStale();
}

RECT CGanttTree::HeaderRect() const {
    const long w = himetric_to_px(m_total_width);
    if (m_vertical)
        return make_rect(m_rect.left, m_rect.bottom - w, m_rect.left + m_header_px, m_rect.bottom);
    return make_rect(m_rect.left, m_rect.top, m_rect.left + w, m_rect.top + m_header_px);
}

long CGanttTree::ColumnStart(long i) const {
    const CGanttTreeColumn* c = GetColumn(i);
    return c != nullptr ? c->PixelStart() : 0;
}

long CGanttTree::ColumnEnd(long i) const {
    const CGanttTreeColumn* c = GetColumn(i);
    return c != nullptr ? c->PixelEnd() : 0;
}

long CGanttTree::LastVisibleColumn() const {
    for (long i = static_cast<long>(m_columns.size()) - 1; i >= 0; --i)
        if (!m_columns[static_cast<std::size_t>(i)]->hidden)
            return i;
    return 0;
}

long CGanttTree::FirstDataColumn() const {
    for (long i = 0; i < static_cast<long>(m_columns.size()); ++i) {
        const CGanttTreeColumn* c = m_columns[static_cast<std::size_t>(i)];
        if (!c->row_number && !c->hidden)
            return i;
    }
    return static_cast<long>(m_columns.size()) - 1;
}

CGanttTreeColumn* CGanttTree::TreeColumn() const {
    for (CGanttTreeColumn* c : m_columns)
        if (c->tree_column)
            return c;
    return nullptr;
}

bool CGanttTree::ShowsTreeIcons() const {
    const CGanttTreeColumn* c = TreeColumn();
    return c != nullptr && c->tree_icons;
}

bool CGanttTree::ShowsTreeLines() const {
    const CGanttTreeColumn* c = TreeColumn();
    return c != nullptr && c->tree_lines;
}

RECT CGanttTree::RowNumberColumnRect() const {
    if (!HasRowNumberColumn() || m_columns.empty())
        return RECT{0, 0, 0, 0};
    RECT r = m_rect;
    m_columns[0]->SetEdges(r);
    return r;
}

int CGanttTree::BorderHitColumn(long x, long y) const {
    for (int i = 0; i < static_cast<int>(m_columns.size()); ++i)
        if (m_columns[static_cast<std::size_t>(i)]->HitBorder(x, y))
            return i;
    return -1;
}

CGanttTreeColumn* CGanttTree::HeaderColumnAtPoint(POINT p) const {
    POINT at = p;
    at.x += m_hscroll;
    for (CGanttTreeColumn* c : m_columns) {
        const RECT r = c->HeaderRect();
        if (!c->hidden && at.x >= r.left && at.x < r.right && at.y >= r.top && at.y < r.bottom)
            return c;
    }
    return nullptr;
}

} // namespace vorel_gantt
