#include "VorelGantt/gantt_tree.h"

#include "VorelGantt/CGanttRowPresentation.h"
#include "VorelGantt/gantt_axis.h"
#include "VorelGantt/gantt_chart.h"
#include "VorelGantt/gantt_row_order.h"
#include "VorelGantt/sensor_text.h"
#include "figura/gdi_objects.h"
#include "figura/multi_icon.h"
#include "figura/xdraw.h"

#include "VorelGantt/CGanttDrawManager.h"
#include "VorelGantt/CGanttTaskDo.h"
#include "mfc/afx_archive.h"
#include "mfc/afx_file.h"
#include "mfc/afx_resource.h"
#include "vqcore/string_collate.h"
#include "vqcore/variant.h"
#include "vqcore/vq_exception.h"
#include "vqcore/vq_memory.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/ports/CVQTreeDocPort.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/sensors.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <unordered_set>

namespace vorel_gantt {

// ---- source

void Gantt_tree_source::set(qCollection* activities, std::string group_member) {
    const kernel::handle_t handle = activities ? activities->get_handle() : 0;
    if (handle != m_collection || group_member != m_group) {
        m_collection = handle;
        m_group = std::move(group_member);
        m_stamp = ~std::uint64_t{0};
    }
}

qCollection* Gantt_tree_source::activities() const {
    qCollection* c = m_collection ? qCollection::from_handle(m_collection) : nullptr;
    return c;
}

bool Gantt_tree_source::refresh() {
    const std::uint64_t stamp = kernel::current_change_stamp();
    if (stamp == m_stamp)
        return false;
    m_stamp = stamp;
    m_nodes.clear();
    qCollection* c = activities();
    if (c == nullptr)
        return true;
    const int n = c->GetElementsNo();
    m_nodes.reserve(static_cast<std::size_t>(n) + 64);
    // Groups in the order their first activity comes; each group's activities in collection order.
    std::vector<kernel::handle_t> groups;
    std::unordered_map<kernel::handle_t, std::vector<kernel::handle_t>> members;
    std::vector<kernel::handle_t> loose;
    int group_no = -1;
    // An activity whose line member names another activity of the collection, itself drawn in a row
    // of its own, has no row: its bar is drawn in that activity's row.
    std::unordered_map<kernel::handle_t, std::vector<kernel::handle_t>> guests;
    const auto host_of = [&](qItem* item) -> qItem* {
        const int no = item->get_type()->get_property_no(line_member);
        qItem* host = no >= 0 ? item->get_property(no).GetItem() : nullptr;
        if (host == nullptr || host == item || host->is_deleted() || host->get_owner_collection() != c)
            return nullptr;
        return host;
    };
    for (int i = 0; i < n; ++i) {
        qItem* item = c->GetAt(i);
        if (item == nullptr || item->is_deleted())
            continue;
        if (qItem* host = host_of(item); host != nullptr && host_of(host) == nullptr) {
            guests[host->get_handle()].push_back(item->get_handle());
            continue;
        }
        qItem* group = nullptr;
        if (!m_group.empty()) {
            if (group_no < 0 || item->get_type()->get_property_no(m_group.c_str()) != group_no)
                group_no = item->get_type()->get_property_no(m_group.c_str());
            if (group_no >= 0)
                group = item->get_property(group_no).GetItem();
        }
        if (group == nullptr || group->is_deleted()) {
            loose.push_back(item->get_handle());
            continue;
        }
        const kernel::handle_t g = group->get_handle();
        auto [it, fresh] = members.try_emplace(g);
        if (fresh)
            groups.push_back(g);
        it->second.push_back(item->get_handle());
    }
    const auto guests_of = [&](kernel::handle_t a) {
        const auto it = guests.find(a);
        return it != guests.end() ? std::move(it->second) : std::vector<kernel::handle_t>{};
    };
    for (const kernel::handle_t g : groups) {
        m_nodes.push_back(Tree_node{g, 1, true, {}});
        for (const kernel::handle_t a : members[g])
            m_nodes.push_back(Tree_node{a, 2, false, guests_of(a)});
    }
    for (const kernel::handle_t a : loose)
        m_nodes.push_back(Tree_node{a, 1, false, guests_of(a)});
    return true;
}

int Gantt_tree_source::state(kernel::handle_t item) const {
    const auto it = m_states.find(item);
    return it != m_states.end() ? it->second : expanded;
}

void Gantt_tree_source::set_state(kernel::handle_t item, int state) {
    m_states[item] = state;
}

std::vector<std::int32_t> Gantt_tree_source::states() const {
    std::vector<std::int32_t> out;
    out.reserve(m_nodes.size());
    for (const Tree_node& node : m_nodes)
        out.push_back(node.has_children ? state(node.item) : leaf);
    return out;
}

void Gantt_tree_source::set_states(const std::vector<std::int32_t>& list) {
    if (list.empty())
        return;
    for (std::size_t i = 0; i < m_nodes.size(); ++i) {
        const int s = i < list.size() ? list[i] : leaf;
        // A node with children takes only a branch state; any other number leaves it open.
        if (m_nodes[i].has_children)
            set_state(m_nodes[i].item, s == collapsed ? collapsed : expanded);
    }
}

vq_memory write_expand_blob(const std::vector<std::int32_t>& states) {
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar << static_cast<long>(states.size());
        for (const std::int32_t state : states)
            ar << static_cast<long>(state);
        ar.Close();
    }
    const auto size = static_cast<std::size_t>(file.GetLength());
    BYTE* bytes = file.Detach();
    vq_memory block(bytes, size);
    std::free(bytes);
    return block;
}

bool read_expand_blob(const unsigned char* data, std::size_t size, std::vector<std::int32_t>& out) {
    out.clear();
    // The count is checked against the block before anything is read: a short block reads as no list.
    if (data == nullptr || size < 4 || size > 0x7FFFFFFF)
        return false;
    std::vector<BYTE> copy(data, data + size);
    CMemFile file(copy.data(), static_cast<UINT>(copy.size()));
    CArchive ar(&file, CArchive::load);
    long n = 0;
    ar >> n;
    if (n < 0 || static_cast<std::size_t>(n) > (size - 4) / 4)
        return false;
    out.reserve(static_cast<std::size_t>(n));
    for (long i = 0; i < n; ++i) {
        long state = 0;
        ar >> state;
        out.push_back(static_cast<std::int32_t>(state));
    }
    return true;
}

int PlaceOnLine(std::vector<std::int64_t>& ends, std::int64_t start, std::int64_t end) {
    for (std::size_t line = 0; line < ends.size(); ++line)
        if (ends[line] - 1 <= start) {
            ends[line] = end;
            return static_cast<int>(line);
        }
    ends.push_back(end);
    return static_cast<int>(ends.size()) - 1;
}

// ---- rows

bool CGanttTreeRow::IsRowVisible() const noexcept {
    if (!shown)
        return false;
    const long first = m_tree.chart() ? m_tree.chart()->RowWindowStart() : 0;
    return !(first > 0 && index < first);
}

long CGanttTreeRow::GetRowHeight() const noexcept {
    if (!IsRowVisible())
        return 0;
    const long one = m_tree.SourceOneLineHeight(), two = m_tree.SourceTwoLineHeight();
    if (packed)
        return std::max(static_cast<long>(line_count) - source_two_lines, 1L) * one +
               std::max(source_two_lines, 0L) * two;
    return one + (source_two_lines > 0 ? two : 0);
}

void CGanttTreeRow::LayoutRow(long at) {
    if (init_state == 1)
        InitRow(at);
    else
        SetIndex(at, true);
    init_state = 2;
}

void CGanttTreeRow::SetIndex(long at, bool keep) {
    index = at;
    if (!keep)
        visible_index = at;
    const CGanttTreeRow* before = at > 0 ? m_tree.GetRow(at - 1) : nullptr;
    top = before != nullptr ? before->top + before->GetRowHeight() : m_tree.FirstRowTop();
    if (!keep)
        return;
    for (vq_array<CGanttTaskDo*>* list : {&m_source_one, &m_summary, &m_source_two})
        for (std::size_t i = list->size(); i-- > 0;)
            if (CGanttTaskDo* shape = (*list)[i])
                shape->UpdatePrimitive(true);
}

long CGanttTreeRow::GetTopDP() const noexcept {
    return m_tree.ToDevice(top);
}

long CGanttTreeRow::GetBottomDP() const noexcept {
    return m_tree.ToDevice(top + GetRowHeight());
}

RECT CGanttTreeRow::GetRowRect() const {
    const RECT& t = m_tree.TreeRect();
    const long total = m_tree.ToDevice(m_tree.TotalColumnWidth());
    if (m_tree.VerticalLayout()) {
        // Rows side by side from the header at the left; the columns run up from the tree's bottom.
        const long x0 = t.left - m_tree.VerticalOffset();
        return make_rect(x0 + GetTopDP(), t.bottom - total, x0 + GetBottomDP(), t.bottom);
    }
    const long y0 = t.top - m_tree.VerticalOffset();
    const long left = t.left - m_tree.HorizontalOffset();
    return make_rect(left, y0 + GetTopDP(), left + total, y0 + GetBottomDP());
}

RECT CGanttTreeRow::GetCellRect(int n) const {
    const auto& columns = m_tree.Columns();
    if (n < 0 || n >= static_cast<int>(columns.size()))
        return make_rect(0, 0, 0, 0);
    RECT r = GetRowRect();
    const bool tree_column = columns[n] == m_tree.TreeColumn();
    if (m_tree.VerticalLayout()) {
        columns[n]->SetEdges(r);
        if (tree_column)
            r.bottom = std::max<LONG>(r.top, r.bottom - GetIndent());
        return r;
    }
    r.left = columns[n]->PixelStart() - m_tree.HorizontalOffset();
    r.right = columns[n]->PixelEnd() - m_tree.HorizontalOffset();
    if (tree_column)
        r.left = std::min<LONG>(r.right, r.left + GetIndent());
    return r;
}

long CGanttTreeRow::GetNumberIndex() const {
    const CGanttChart* chart = m_tree.chart();
    return chart == nullptr || chart->settings().scroll_bars ? visible_index : index;
}

long CGanttTreeRow::GetIndent() const {
    // The level cells up to the row's own (its button), the icon's cell when the column shows icons,
    // and half a cell before the text; a port with a root item takes one cell more.
    const long step = m_tree.IconUnit();
    const CGanttTreeColumn* column = m_tree.TreeColumn();
    const double cells =
        (m_tree.HasRootItem() ? 1 : 0) + level + (column != nullptr && column->tree_icons ? 1.5 : 0.5);
    return static_cast<long>(step * cells);
}

RECT CGanttTreeRow::GetLevelCellRect(long k, bool square) const {
    const CGanttTreeColumn* tree_col = m_tree.TreeColumn();
    if (tree_col == nullptr)
        return make_rect(0, 0, 0, 0);
    RECT c = GetRowRect();
    const long step = m_tree.IconUnit();
    const long m = (GetLineHeightDP() - step) / 2;
    RECT r;
    if (m_tree.VerticalLayout()) {
        tree_col->SetEdges(c);
        r.left = c.left + m;
        r.right = square ? r.left + step : c.right;
        r.top = c.bottom - k * step;
        r.bottom = r.top + step;
        return r;
    }
    c.left = tree_col->PixelStart() - m_tree.HorizontalOffset();
    r.left = c.left + (k - 1) * step;
    r.right = r.left + step;
    r.top = c.top + m;
    r.bottom = square ? r.top + step : c.bottom;
    return r;
}

RECT CGanttTreeRow::GetButtonRect() const {
    // A press on the button is looked for across the row's height in the row's own level cell (one
    // further with a root item); the button is drawn in the square of the own cell.
    return GetLevelCellRect(level + (m_tree.HasRootItem() ? 1 : 0), false);
}

long CGanttTreeRow::GetLineHeightDP() const noexcept {
    const long one = m_tree.ToDevice(m_tree.SourceOneLineHeight());
    if (m_tree.SourceTwoLineCounts() && source_two_lines > 0)
        return one + m_tree.ToDevice(m_tree.SourceTwoLineHeight());
    return one;
}

RECT CGanttTreeRow::GetColumnRect(int n) const {
    const auto& columns = m_tree.Columns();
    const RECT row = GetRowRect();
    if (m_tree.VerticalLayout())
        return make_rect(row.left, 0, row.right, 0);
    if (n < 0 || n >= static_cast<int>(columns.size()))
        return make_rect(0, 0, 0, 0);
    const long shift = m_tree.HorizontalOffset();
    return make_rect(columns[n]->PixelStart() - shift, row.top, columns[n]->PixelEnd() - shift, row.bottom);
}

int CGanttTreeRow::ColumnAtPoint(POINT p) const {
    for (int n = 0; n < static_cast<int>(m_tree.Columns().size()); ++n)
        if (const RECT r = GetColumnRect(n); ::PtInRect(&r, p))
            return n;
    return -1;
}

long CGanttTreeRow::LineAtPoint(long x, long y) const {
    const RECT row = GetRowRect();
    const long d = m_tree.VerticalLayout() ? x - row.left : y - row.top;
    const long h = std::max(1L, m_tree.ToDevice(m_tree.LineHeight()));
    return std::clamp(d / h, 0L, static_cast<long>(line_count));
}

CGanttTaskDo* CGanttTreeRow::ShapeAtPoint(POINT p) const {
    for (CGanttTaskDo* shape : m_source_one)
        if (const RECT r = shape != nullptr ? shape->GetRect(nullptr, 0) : RECT{}; ::PtInRect(&r, p))
            return shape;
    return nullptr;
}

std::string CGanttTreeRow::GetCellDescription(int n) const {
    const auto& columns = m_tree.Columns();
    qItem* item = Item();
    if (item == nullptr || n < 0 || n >= static_cast<int>(columns.size()))
        return {};
    const std::string& e = columns[n]->expression;
    if (e.empty())
        return {};
    const bool member = std::all_of(
        e.begin(), e.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
    if (member) {
        const int no = item->get_type()->get_property_no(e.c_str());
        if (no < 0) // a group's cells show its name under any column it does not have
            return n == 0 || columns[n] == m_tree.TreeColumn() ? item->GetDisplayText().str() : std::string();
        const variant& v = item->get_property(no);
        if (v.GetType() == variant::vt_item) {
            qItem* other = v.GetItem();
            return other ? other->GetDisplayText().str() : std::string();
        }
        if (v.GetType() == variant::vt_date) {
            const vq_date d = v.GetDate();
            if (d.IsNull())
                return {};
            return d.GetFormattedDate().str();
        }
        return v.IsEmpty() ? std::string() : v.ToString().str();
    }
    try {
        Qarta_vm_commander vm;
        const kernel::script::Value value =
            vm.evaluate_ui(e, kernel::script::Value::from_object(kernel::binding::item_object(item)));
        return kernel::binding::to_variant(value).ToString().str();
    } catch (const basic_exeption&) {
        return "#";
    }
}

// ---- tree

CGanttTree::CGanttTree(CGanttChart* chart, long template_id)
    : IInternalScrollFit(&sensor_class()), m_chart(chart), m_root(std::make_unique<CGanttTreeRow>(*this, 0)) {
    m_template_id = template_id;
    m_root->level = 0;
    m_map.init_hash_table();
    m_icons.init_hash_table();
}

void CGanttTree::SetRowStyleExpression(std::string expression) {
    if (expression == m_row_style)
        return;
    m_row_style = std::move(expression);
    for (const auto& row : m_rows)
        row->style_watch.reset();
}

long CGanttTree::RowStyleId(CGanttTreeRow& row) {
    if (m_row_style.empty())
        return 0;
    if (!row.style_watch) {
        qItem* item = row.Item();
        if (item == nullptr)
            return 0;
        row.style_watch = std::make_unique<CGanttRowStyleWatch>(m_row_style, item, m_chart);
    }
    return row.style_watch->StyleId();
}

CGanttRowPresentation* CGanttTree::PresentationOf(CGanttTreeRow& row) {
    const long id = RowStyleId(row);
    return id != 0 && m_chart != nullptr ? m_chart->GetRowPresentation(id, false) : nullptr;
}

CGanttTreeRow* CGanttTree::make_row(kernel::handle_t item, CFitServer* server) {
    m_rows.push_back(std::unique_ptr<CGanttTreeRow>(CreateRow(*this, server, m_row_template, item)));
    ++m_created;
    CGanttTreeRow* row = m_rows.back().get();
    row->init_state = 1; // initialised when first laid out
    MapRow(row, item);
    return row;
}

void CGanttTree::RebuildRows(bool recreate, bool redraw, Doc_item* start) {
    // While the rows are rebuilt the shapes' updates are held and the chart's manager loads: its areas
    // draw once, when both guards end, before the content's height and the redraw.
    std::optional<Shape_updates_lock> updates(std::in_place);
    std::optional<Shapes_loading_guard> loading(std::in_place, m_chart);
    if (recreate)
        DeleteAllRows();
    const std::vector<Tree_node>& nodes = read_nodes(start);
    // Each row the source still yields is marked with this build; the others go at the end.
    const std::uint32_t build = ++m_build;
    m_root->children.clear();
    std::vector<CGanttTreeRow*> stack{m_root.get()};
    // A node mostly stands where it stood at the last build: its row is looked for there first.
    m_by_node.resize(nodes.size(), nullptr);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const Tree_node& node = nodes[i];
        CGanttTreeRow* row = m_by_node[i];
        if (row == nullptr || row->item() != node.item)
            row = m_map.find(node.item);
        const bool kept = row != nullptr && row->m_build != build;
        if (kept) {
            row->children.clear();
        } else {
            // New rows join the list at its end until the list is laid out again below.
            row = make_row(node.item, node.server);
            InsertRow(row, -1);
        }
        row->m_build = build;
        m_by_node[i] = row;
        row->m_has_children = node.has_children;
        row->guests = node.guests;
        // Without a row template a row has no pack switch of its own: the page's holds for it.
        if (m_row_template == 0)
            row->packed = RowsPack();
        // A packing row drawn with bars of others is as high as its lanes need (the chart says); alone,
        // or not packing, one line.
        if (row->guests.empty() || row->summary_requested || !row->packed)
            row->line_count = 1;
        row->branch_state = !node.has_children       ? leaf
                            : node.server != nullptr ? node.branch_state
                                                     : m_source.state(node.item);
        row->UpdateSummaryShape();
        // Levels start at 1 so that the virtual root stays at the bottom of the stack.
        const int level = std::max(1, node.level);
        row->level = level;
        if (static_cast<int>(stack.size()) - 1 < level) {
            while (static_cast<int>(stack.size()) - 1 < level - 1)
                stack.push_back(stack.back()); // a level skipped hangs on the nearest one above
            stack.push_back(row);
        } else {
            stack.resize(static_cast<std::size_t>(level) + 1);
            stack.back() = row;
        }
        CGanttTreeRow* parent = stack[stack.size() - 2];
        row->parent = parent;
        parent->children.push_back(row);
    }
    std::unordered_set<CGanttTreeRow*> gone;
    for (const auto& r : m_rows)
        if (r->m_build != build)
            gone.insert(r.get());
    if (!gone.empty())
        DeleteRows(gone);
    // Shown flags follow the branch states.
    for (CGanttTreeRow* top : m_root->children)
        set_subtree_shown(top, true);
    ArrangeRows();
    RenumberRows();
    loading.reset();
    updates.reset();
    UpdateContentHeight();
    if (redraw && m_chart != nullptr)
        m_chart->Invalidate();
}

void CGanttTree::InsertRow(CGanttTreeRow* row, long position) {
    if (row == nullptr)
        return;
    // A position past the end appends: empty slots between would be rows nobody could paint or click.
    if (position < 0 || position >= static_cast<long>(m_list.size()))
        m_list.push_back(row);
    else
        m_list.insert_at(row, static_cast<std::int32_t>(position));
    list_changed();
}

void CGanttTree::MapRow(CGanttTreeRow* row, kernel::handle_t item) {
    if (row != nullptr && item != 0)
        m_map.set_at(item, row);
}

void CGanttTree::DeleteRows(const std::unordered_set<CGanttTreeRow*>& rows) {
    if (rows.empty())
        return;
    const auto going = [&rows](CGanttTreeRow* r) { return r != nullptr && rows.count(r) != 0; };
    // Nothing keeps pointing at a row that goes: the map, the children of the parents that stay, the
    // parent of the children that stay, the last build, the focus.
    std::unordered_set<CGanttTreeRow*> parents;
    for (CGanttTreeRow* row : rows) {
        if (m_map.find(row->item()) == row)
            m_map.remove_key(row->item());
        if (row->parent != nullptr && !going(row->parent))
            parents.insert(row->parent);
        for (CGanttTreeRow* child : row->children)
            if (!going(child))
                child->parent = nullptr;
    }
    for (CGanttTreeRow* parent : parents)
        parent->children.remove_if(going);
    std::replace_if(m_by_node.begin(), m_by_node.end(), going, nullptr);
    CGanttTreeRow* focused = GetRow(m_focus);
    // The list is walked from its end, as one row after the other would go.
    m_list.remove_if(going);
    list_changed();
    m_focus = -1;
    if (focused != nullptr && !going(focused))
        if (const auto it = std::find(m_list.begin(), m_list.end(), focused); it != m_list.end())
            m_focus = static_cast<long>(it - m_list.begin());
    std::erase_if(m_rows, [&](const std::unique_ptr<CGanttTreeRow>& r) { return going(r.get()); });
}

void CGanttTree::DeleteRowAt(long index) {
    if (CGanttTreeRow* row = GetRow(index))
        DeleteRows({row});
    else if (index >= 0 && index < static_cast<long>(m_list.size()))
        m_list.remove_at(static_cast<std::int32_t>(index)); // an empty slot closes all the same
}

long CGanttTree::VisibleRowCount() const {
    return static_cast<long>(std::count_if(m_list.begin(), m_list.end(),
                                           [](const CGanttTreeRow* r) { return r && r->IsRowVisible(); }));
}

long CGanttTree::HiddenRowCount() const {
    return static_cast<long>(m_list.size()) - VisibleRowCount();
}

long CGanttTree::InsertItemRow(Doc_item* item) {
    CSuperDocPort* port = super_port();
    qItem* q = item != nullptr ? item->GetQItem() : nullptr;
    Doc_item* before = port != nullptr && q != nullptr ? port->ReadPrev(item) : nullptr;
    CGanttTreeRow* previous = before != nullptr && before->GetQItem() != nullptr
                                  ? FindRow(before->GetQItem()->get_handle())
                                  : nullptr;
    if (previous == nullptr)
        return 0;
    CGanttTreeRow* row = make_row(q->get_handle(), dynamic_cast<CFitServer*>(item));
    InsertRow(row, previous->index + 1);
    row->InitRow(previous->index + 1);
    CNodeViewInfo info;
    if (port->GetViewInfo(item, info)) {
        row->level = std::max(1, info.level + 1);
        row->m_has_children = info.expansion != CNodeViewInfo::leaf;
        row->branch_state = port_branch_state(info.expansion);
    }
    CGanttTreeRow* parent = previous->parent != nullptr ? previous->parent : m_root.get();
    const long at = parent->IndexOfChild(previous);
    if (at < 0)
        parent->children.push_back(row);
    else
        parent->children.insert_at(row, static_cast<std::int32_t>(at + 1));
    row->parent = parent;
    ArrangeRows();
    if (m_chart != nullptr)
        m_chart->Invalidate();
    return 1;
}

CGanttTreeRow* CGanttTree::AppendNewRow() {
    m_rows.push_back(std::unique_ptr<CGanttTreeRow>(CreateRow(*this, nullptr, m_row_template, 0)));
    ++m_created;
    CGanttTreeRow* row = m_rows.back().get();
    row->empty_row = true;
    row->parent = m_root.get();
    m_root->children.push_back(row);
    InsertRow(row, -1);
    RenumberRows();
    UpdateContentHeight();
    if (m_chart != nullptr)
        m_chart->Invalidate();
    return row;
}

void CGanttTree::lay_out_list() {
    // The focus stays on its row wherever the row goes.
    CGanttTreeRow* focused = m_focus >= 0 && m_focus < static_cast<long>(m_list.size())
                                 ? m_list[static_cast<std::size_t>(m_focus)]
                                 : nullptr;
    if (focused != nullptr && m_map.find(focused->item()) == nullptr)
        focused = nullptr;
    m_list.clear();
    long position = 0;
    FlattenRows(m_root.get(), position, true, false);
    ComputeTreeLines(m_root.get(), 0, -1, false);
    RenumberRows();
    if (focused != nullptr && FindRow(focused->item()) == focused)
        m_focus = focused->index;
    if (m_focus >= static_cast<long>(m_list.size()))
        m_focus = static_cast<long>(m_list.size()) - 1;
}

bool CGanttTree::RefreshRows() {
    if (!m_source.refresh())
        return false;
    // The source is read already: the rebuild takes its nodes as they are.
    RebuildRows(false);
    return true;
}

void CGanttTree::list_changed() noexcept {
    static std::atomic<std::uint64_t> generations{0};
    m_list_generation = ++generations;
}

void CGanttTree::FlattenRows(CGanttTreeRow* row, long& position, bool skip_self, bool fix) {
    if (position == 0)
        list_changed();
    if (fix)
        row->fixed = true;
    if (!skip_self) {
        m_list.set_at(row, static_cast<std::int32_t>(position));
        // A row placed by a rebuild is initialised at its first layout.
        row->LayoutRow(position++);
    }
    // Rows under a row whose first bar shows brackets stay where they are.
    if (!fix && row->shown && HidesSummaryChildren())
        if (CGanttTaskDo* first = row->GetShape(0))
            fix = first->HasTopBrackets();
    for (CGanttTreeRow* child : row->children)
        FlattenRows(child, position, false, fix);
}

void CGanttTree::ComputeTreeLines(CGanttTreeRow* row, std::uint32_t mask, int level, bool last) {
    row->SetConnectorState(mask, last);
    std::uint32_t children_mask = mask;
    if (!last && level >= 0)
        children_mask |= 1u << (level % 32);
    const std::size_t n = row->children.size();
    for (std::size_t i = 0; i < n; ++i)
        ComputeTreeLines(row->children[i], children_mask, level + 1, i + 1 == n);
}

void CGanttTree::RenumberRows() {
    long visible = 0, index = 0;
    for (CGanttTreeRow* row : m_list) {
        if (row != nullptr) {
            if (row->IsRowVisible())
                row->SetVisibleIndex(visible++);
            row->SetIndex(index, true);
        }
        ++index;
    }
    UpdateContentHeight();
}

void CGanttTree::SetHeaderHimetric(long himetric) noexcept {
    m_header_himetric = himetric;
    m_header_px = ToDevice(himetric);
}

long CGanttTree::ToDevice(long himetric) const noexcept {
    if (const CGanttDrawManager* manager = m_chart != nullptr ? m_chart->Manager() : nullptr)
        return manager->convHimetric2DP(static_cast<double>(himetric));
    return himetric_to_px(himetric);
}

long CGanttTree::ToHimetric(long px) const noexcept {
    if (const CGanttDrawManager* manager = m_chart != nullptr ? m_chart->Manager() : nullptr)
        return static_cast<long>(manager->convDP2Himetric(px));
    return static_cast<long>(static_cast<long long>(px) * 2540 / 96);
}

long CGanttTree::PointsToDevice(double points) const noexcept {
    if (const CGanttDrawManager* manager = m_chart != nullptr ? m_chart->Manager() : nullptr)
        return static_cast<long>(manager->convPP2DP(points));
    return static_cast<long>(points * 96.0 / 72.0);
}

long CGanttTree::SourceOneLineHeight() const noexcept {
    const long own = m_chart != nullptr ? m_chart->settings().source_one_line_height : 0;
    return own > 0 ? own : m_line_himetric;
}

long CGanttTree::SourceTwoLineHeight() const noexcept {
    const long own = m_chart != nullptr ? m_chart->settings().source_two_line_height : 0;
    return own > 0 ? own : m_line_himetric;
}

bool CGanttTree::SourceTwoLineCounts() const noexcept {
    return m_chart != nullptr && m_chart->settings().source_two_line_counts;
}

bool CGanttTree::RowsPack() const noexcept {
    return m_chart != nullptr && m_chart->settings().rows_pack;
}

std::vector<kernel::handle_t> CGanttTreeRow::SummaryMembers() const {
    // The activities under the row at every depth, shown or folded away, in row order.
    std::vector<kernel::handle_t> members;
    const auto walk = [&](const auto& self, const CGanttTreeRow& r) -> void {
        for (const CGanttTreeRow* child : r.children) {
            if (!child->IsGroup())
                members.push_back(child->item());
            members.insert(members.end(), child->guests.begin(), child->guests.end());
            self(self, *child);
        }
    };
    walk(walk, *this);
    return members;
}

void CGanttTree::SetSummaryShapes(bool on) {
    if (m_summary_shapes == on)
        return;
    m_summary_shapes = on;
    for (const auto& row : m_rows)
        row->UpdateSummaryShape();
    after_shape_change();
}

bool CGanttTree::SetRowLines(CGanttTreeRow* row, int lines) {
    lines = std::max(lines, 1);
    if (row != nullptr && (row->summary_requested || !row->packed))
        lines = 1;
    if (row == nullptr || row->line_count == lines)
        return false;
    row->line_count = lines;
    after_shape_change();
    return true;
}

void CGanttTree::UpdateContentHeight() {
    long rows = 0;
    for (const CGanttTreeRow* row : m_list)
        if (row != nullptr)
            rows += row->GetRowHeight();
    // Below the last row three blank lines, so that it never sits on the window's edge.
    m_content_px = ToDevice(rows + ToHimetric(m_header_px) + 3 * m_line_himetric);
}

// ---- order

std::vector<Sort_key> parse_sort_keys(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (at <= text.size() && parts.size() < 6) {
        std::size_t semi = text.find(';', at);
        if (semi == std::string::npos)
            semi = text.size();
        parts.push_back(text.substr(at, semi - at));
        at = semi + 1;
    }
    std::vector<Sort_key> keys;
    for (std::size_t k = 0; k < parts.size(); k += 2) {
        Sort_key key;
        key.name = parts[k];
        while (!key.name.empty() && std::isspace(static_cast<unsigned char>(key.name.front())))
            key.name.erase(0, 1);
        if (!key.name.empty() && key.name.front() == '*') {
            key.expression = true;
            key.name.erase(0, 1);
        }
        if (key.name.empty())
            break;
        key.ascending = k + 1 < parts.size() ? std::atol(parts[k + 1].c_str()) != 0 : true;
        keys.push_back(std::move(key));
    }
    return keys;
}

void CGanttTree::SetSortKeys(std::vector<Sort_key> keys) {
    if (keys.size() > 3)
        keys.resize(3);
    m_sort_keys = std::move(keys);
}

Sort_key CGanttTree::column_key(int column) const {
    Sort_key key;
    if (column < 0 || column >= static_cast<int>(m_columns.size()))
        return key;
    key.name = m_columns[static_cast<std::size_t>(column)]->expression;
    key.expression = !std::all_of(key.name.begin(), key.name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
    return key;
}

int CGanttTree::SortedColumn() const {
    if (m_sort_keys.empty())
        return -1;
    for (int i = 0; i < static_cast<int>(m_columns.size()); ++i) {
        const Sort_key key = column_key(i);
        if (key.name == m_sort_keys[0].name && key.expression == m_sort_keys[0].expression)
            return i;
    }
    return -1;
}

bool CGanttTree::ReadSortKeys() {
    if (m_bound && SensorHasExpression(sort_sensor)) {
        const std::string text = sensor_text(*this, sort_sensor);
        if (text.empty())
            return false; // the keys stay as they were
        SetSortKeys(parse_sort_keys(text));
        return true;
    }
    return !m_sort_keys.empty();
}

bool CGanttTree::ArrangeRows() {
    const bool sorting = ReadSortKeys() && !m_sort_keys.empty();
    if (sorting) {
        for (const std::unique_ptr<CGanttTreeRow>& row : m_rows)
            row->UpdateSortValues(m_sort_keys);
        SortChildren(m_root.get(), m_root->level);
    }
    lay_out_list();
    return sorting;
}

void CGanttTree::SortChildren(CGanttTreeRow* top, int min_level) {
    if (top == nullptr)
        return;
    set_sort_specification(m_sort_keys);
    // Iterative: a deep tree costs no stack.
    std::vector<CGanttTreeRow*> todo{top};
    while (!todo.empty()) {
        CGanttTreeRow* row = todo.back();
        todo.pop_back();
        if (row->level >= min_level && row->children.size() > 1) {
            // Sorted on a copy: values of kinds that do not compare (a date against a text) stop the
            // sort with a type error, and the rows keep the order they had.
            std::vector<CGanttTreeRow*> sorted(row->children.begin(), row->children.end());
            try {
                std::stable_sort(sorted.begin(), sorted.end(), [](CGanttTreeRow* p, CGanttTreeRow* q) {
                    return compare_tree_rows(&p, &q) < 0;
                });
                std::copy(sorted.begin(), sorted.end(), row->children.begin());
            } catch (const variant_error&) {
            }
        }
        for (CGanttTreeRow* child : row->children)
            if (!child->children.empty())
                todo.push_back(child);
    }
}

CGanttTreeRow* CGanttTree::FindRow(kernel::handle_t item) const {
    return m_map.find(item);
}

void CGanttTree::set_subtree_shown(CGanttTreeRow* row, bool shown) {
    // Iterative: a deep or wide tree costs no stack.
    std::vector<std::pair<CGanttTreeRow*, bool>> todo{{row, shown}};
    while (!todo.empty()) {
        auto [r, s] = todo.back();
        todo.pop_back();
        r->shown = s;
        const bool open = s && r->branch_state != collapsed;
        for (CGanttTreeRow* child : r->children)
            todo.emplace_back(child, open);
    }
}

void CGanttTree::after_shape_change() {
    RenumberRows();
    if (on_changed)
        on_changed();
}

Doc_item* CGanttTree::port_node(const CGanttTreeRow* row) const {
    CSuperDocPort* port = super_port();
    auto* node = port != nullptr && row != nullptr ? dynamic_cast<Doc_item*>(row->GetDocItem()) : nullptr;
    return node != nullptr && port->IsValidItem(node) ? node : nullptr;
}

void CGanttTree::redraw_after_expand(bool lines) {
    RenumberRows();
    if (lines)
        ComputeTreeLines(m_root.get(), 0, -1, false);
    UpdateContentHeight();
    if (CShapeManager* manager = m_chart != nullptr ? m_chart->Manager() : nullptr)
        manager->UpdateAllAreas(0, 0, nullptr);
    if (on_changed)
        on_changed();
}

void CGanttTree::ShowChildren(CGanttTreeRow* row, bool redraw) {
    if (row == nullptr || row == m_root.get())
        return;
    row->branch_state = expanded;
    row->tree_branch_state = expanded;
    CSuperDocPort* port = super_port();
    Doc_item* node = port_node(row);
    if (node == nullptr) {
        // The page's own source lists every node: the branch's rows are there, only hidden.
        m_source.set_state(row->item(), expanded);
        set_subtree_shown(row, row->shown);
        for (CGanttTreeRow* r : m_list)
            if (r->shown)
                r->ShowShapes(true);
        if (redraw)
            redraw_after_expand(true);
        return;
    }
    port->Expand(node, true);
    // The port now yields the branch: rows found again are shown, the others are made, one after the
    // other right behind the expanded row.
    long at = row->index + 1;
    std::vector<CGanttTreeRow*> stack{row};
    const bool sorting = ReadSortKeys();
    const int depth = port->GetLevel(node);
    for (Doc_item* d = port->ReadNext(node); d != nullptr; d = port->ReadNext(d)) {
        CNodeViewInfo info;
        if (!port->GetViewInfo(d, info) || info.level <= depth)
            break;
        qItem* item = d->GetQItem();
        if (item == nullptr)
            continue;
        CGanttTreeRow* r = FindRow(item->get_handle());
        const bool fresh = r == nullptr;
        if (!fresh) {
            r->ShowShapes(true);
            r->shown = true;
            r->branch_state = port_branch_state(info.expansion);
        } else {
            ++m_row_counter;
            r = make_row(item->get_handle(), dynamic_cast<CFitServer*>(d));
            InsertRow(r, at);
            r->level = std::max(1, info.level + 1);
            r->m_has_children = info.expansion != CNodeViewInfo::leaf;
            r->branch_state = port_branch_state(info.expansion);
            r->InitRow(at);
            ++at;
        }
        // The level stack counts from the expanded row, whose own level the stack's bottom holds.
        const auto l = static_cast<std::size_t>(std::max(1, r->level - row->level));
        if (l >= stack.size())
            stack.push_back(r);
        else {
            stack.resize(l + 1);
            stack.back() = r;
        }
        if (fresh) {
            CGanttTreeRow* parent = stack[stack.size() - 2];
            r->parent = parent;
            parent->children.push_back(r);
        }
        if (sorting)
            r->UpdateSortValues(m_sort_keys);
    }
    list_changed();
    // The rows behind the inserted ones moved: their indexes follow, so that the next branch opened
    // before any lay-out (ExpandBranches) inserts at its own row.
    if (at > row->index + 1)
        for (long i = row->index + 1; i < static_cast<long>(m_list.size()); ++i)
            if (CGanttTreeRow* r = m_list[static_cast<std::size_t>(i)])
                r->index = i;
    if (sorting) {
        SortChildren(row, row->level);
        long position = row->index;
        FlattenRows(row, position, false, false);
    }
    if (redraw)
        redraw_after_expand(true);
}

void CGanttTree::HideChildren(CGanttTreeRow* row, bool redraw) {
    if (row == nullptr || row == m_root.get())
        return;
    Doc_item* node = port_node(row);
    // A branch the port has not shown yet has no child rows and still has its children.
    if (row->children.empty() && (node == nullptr || !super_port()->HasChild(node))) {
        row->branch_state = leaf;
        return;
    }
    if (row->branch_state == leaf)
        return;
    row->branch_state = collapsed;
    row->tree_branch_state = collapsed;
    if (node != nullptr)
        super_port()->Expand(node, false);
    else
        m_source.set_state(row->item(), collapsed);
    vq_array<CGanttTreeRow*> below{8, 0};
    row->CollectChildren(below);
    for (CGanttTreeRow* child : below) {
        set_subtree_shown(child, false);
        child->ShowShapes(false);
    }
    // The focus leaves rows that went out of view for the branch's own row, and hidden rows leave the
    // selection, so that nothing a key does reaches a row out of sight.
    if (m_focus >= 0 && m_focus < static_cast<long>(m_list.size()) && !m_list[m_focus]->shown)
        m_focus = row->index;
    for (CGanttTreeRow* r : m_list)
        if (!r->shown)
            r->selected = false;
    if (redraw)
        redraw_after_expand(false);
}

void CGanttTree::SetExpandState(CGanttTreeRow* row, int state) {
    if (row == nullptr)
        return;
    int old = row->branch_state;
    if (Doc_item* node = port_node(row)) {
        CNodeViewInfo info;
        if (super_port()->GetViewInfo(node, info))
            old = port_branch_state(info.expansion);
        super_port()->Expand(node, state == expanded);
    }
    if (old == state)
        return;
    if (state == expanded)
        ShowChildren(row, false);
    else
        HideChildren(row, false);
}

void CGanttTree::SetExpandStateAtIdle(CGanttTreeRow* row, int state) {
    if (row == nullptr)
        return;
    if (Doc_item* node = port_node(row)) {
        super_port()->Expand(node, state == expanded);
        // The port sensor reports at the next idle pass: its handler rebuilds the rows, kept.
        SensorSetOnIdleInform(port_sensor, 2, 0, nullptr);
        return;
    }
    // The page's own source has no sensor to report: its rows follow now.
    if (state == expanded)
        ShowChildren(row, true);
    else
        HideChildren(row, true);
}

namespace {

// The rows of the items with children from the first one on, at the depth the walk allows: the port's
// items (which grow as branches open) or, for the page's own source, the rows in order.
template <class Visit>
void walk_branches(CGanttTree& tree, CSuperDocPort* port, Doc_item* first, CGanttTreeRow* start_row,
                   Visit visit) {
    if (port != nullptr) {
        const int base = port->GetLevel(first);
        for (Doc_item* d = first; d != nullptr; d = port->ReadNext(d)) {
            const int level = port->GetLevel(d);
            if (level < base || (start_row != nullptr && d != first && level <= base))
                break;
            qItem* item = port->HasChild(d) ? d->GetQItem() : nullptr;
            if (CGanttTreeRow* row = item != nullptr ? tree.FindRow(item->get_handle()) : nullptr)
                visit(row, level - base);
        }
        return;
    }
    const auto& list = tree.Rows();
    const auto from = std::find(list.begin(), list.end(), start_row);
    if (from == list.end())
        return;
    const int base = (*from)->level;
    for (auto it = from; it != list.end(); ++it) {
        CGanttTreeRow* row = *it;
        if (row->level < base || (start_row != nullptr && it != from && row->level <= base))
            break;
        if (row->IsGroup())
            visit(row, row->level - base);
    }
}

} // namespace

bool CGanttTree::branch_walk_start(CGanttTreeRow* start, CSuperDocPort*& port, Doc_item*& first) {
    port = super_port();
    // A tree bound to a port that is not there yet has no branches to walk.
    if (m_bound && SensorHasExpression(port_sensor) && port == nullptr)
        return false;
    first = port != nullptr ? (start != nullptr ? port_node(start) : port->ReadFirst()) : nullptr;
    CGanttTreeRow* first_row = port != nullptr ? start : (start != nullptr ? start : GetRow(0));
    return port != nullptr ? first != nullptr : first_row != nullptr;
}

void CGanttTree::ExpandBranches(CGanttTreeRow* start, int mode, int depth) {
    CSuperDocPort* port = nullptr;
    Doc_item* first = nullptr;
    if (!branch_walk_start(start, port, first))
        return;
    walk_branches(*this, port, first, start, [&](CGanttTreeRow* row, int rel) {
        bool expand = depth == -1 || rel < depth;
        if (mode == 1)
            expand = expand && row->whole_number(310) != 0;
        else if (mode == 2)
            expand = expand && row->whole_number(312) != 0;
        if (expand)
            SetExpandState(row, expanded);
    });
    if (port == nullptr)
        for (CGanttTreeRow* top : m_root->children)
            set_subtree_shown(top, true);
    ArrangeRows();
    redraw_after_expand(true);
}

void CGanttTree::CollapseBranches(CGanttTreeRow* start, int mode, bool all_levels) {
    CSuperDocPort* port = nullptr;
    Doc_item* first = nullptr;
    if (!branch_walk_start(start, port, first))
        return;
    std::vector<CGanttTreeRow*> rows;
    walk_branches(*this, port, first, start, [&](CGanttTreeRow* row, int rel) {
        if (rel == 0 || all_levels)
            rows.push_back(row);
    });
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        CGanttTreeRow* row = *it;
        const bool collapse = mode == 1   ? row->whole_number(310) != 0
                              : mode == 2 ? row->whole_number(312) != 0
                                          : true;
        if (collapse)
            SetExpandState(row, collapsed);
    }
    redraw_after_expand(false);
}

std::vector<std::int32_t> CGanttTree::ExpandStates() {
    CSuperDocPort* port = super_port();
    if (port == nullptr)
        return m_source.states(); // as last read: a change still to be read is the rows' to take

    std::vector<std::int32_t> states;
    for (Doc_item* d = port->ReadFirst(); d != nullptr; d = port->ReadNext(d)) {
        CNodeViewInfo info;
        port->GetViewInfo(d, info);
        states.push_back(port_branch_state(info.expansion));
    }
    return states;
}

void CGanttTree::ApplyExpandStates(const std::vector<std::int32_t>& states) {
    if (states.empty())
        return;
    CSuperDocPort* port = super_port();
    if (port == nullptr) {
        m_source.refresh();
        m_source.set_states(states);
        for (const auto& row : m_rows)
            if (!row->children.empty())
                row->branch_state = m_source.state(row->item());
        for (CGanttTreeRow* top : m_root->children)
            set_subtree_shown(top, true);
        RenumberRows();
        return;
    }
    // Item by item as the port yields them: a branch opened or closed here changes what comes next,
    // as it did when the list was saved.
    std::size_t i = 0;
    for (Doc_item* d = port->ReadFirst(); d != nullptr; d = port->ReadNext(d), ++i)
        if (port->HasChild(d))
            port->Expand(d, (i < states.size() ? states[i] : leaf) == expanded);
}

vq_memory CGanttTree::ExpandStateBlob() {
    return write_expand_blob(ExpandStates());
}

void CGanttTree::LoadRowsExpandState(const vq_memory* blob) {
    std::vector<std::int32_t> states;
    if (blob == nullptr || !read_expand_blob(blob->GetData(), blob->GetSize(), states))
        return;
    ApplyExpandStates(states);
}

bool CGanttTree::expand_state_kept() {
    if (const int idx = SensorIdToIdx(expand_enabled_sensor); idx >= 0)
        SensorInvalidate_Idx(idx);
    return SensorNumber(expand_enabled_sensor) != 0;
}

qItem* CGanttTree::expand_state_holder() {
    // The number names a document item by its checked handle, never by its address.
    const long number = SensorNumber(expand_item_sensor);
    auto* doc =
        number != 0
            ? dynamic_cast<Doc_item*>(CFitFace::from_fit_handle(static_cast<kernel::handle_t>(number)))
            : nullptr;
    qItem* item = doc != nullptr ? doc->GetQItem() : nullptr;
    return item != nullptr && !item->is_deleted() ? item : nullptr;
}

bool CGanttTree::SaveRowsExpandState() {
    if (!m_bound || !expand_state_kept())
        return false;
    const std::vector<std::int32_t> states = ExpandStates();
    qItem* item = expand_state_holder();
    if (item == nullptr)
        return false;
    try {
        return item->SetProperty(nullptr, expand_state_property, variant(write_expand_blob(states)));
    } catch (const basic_exeption&) {
        return false; // an item without the property keeps nothing
    }
}

void CGanttTree::LoadRowsExpandState() {
    if (!m_bound || !expand_state_kept())
        return;
    qItem* item = expand_state_holder();
    if (item == nullptr)
        return;
    variant kept;
    try {
        if (!item->GetProperty(nullptr, expand_state_property, kept))
            return;
    } catch (const basic_exeption&) {
        return;
    }
    if (kept.GetType() == variant::vt_memory)
        LoadRowsExpandState(kept.GetMemory());
}

CGanttTreeRow* CGanttTree::RowAtY(long y) const {
    const long rel = y - (m_rect.top - m_vscroll);
    if (y < RowsTop() || rel < 0)
        return nullptr;
    // Rows lie in order: a binary search over their bottoms, hidden rows have no height.
    const auto it = std::upper_bound(m_list.begin(), m_list.end(), rel,
                                     [](long v, const CGanttTreeRow* r) { return v < r->GetBottomDP(); });
    if (it == m_list.end())
        return nullptr;
    CGanttTreeRow* row = *it;
    return row->IsRowVisible() && rel >= row->GetTopDP() ? row : nullptr;
}

namespace {

// A cursor of the plug-in's own resources; null when they are not there.
HCURSOR own_cursor(UINT number) {
    // A resource and its type are named by their numbers.
    const LPCTSTR id = MAKEINTRESOURCE(number); // NOLINT(performance-no-int-to-ptr)
    const ULONG_PTR cursor_type = mfc::rc::cursor;
    const auto type = reinterpret_cast<LPCTSTR>(cursor_type); // NOLINT(performance-no-int-to-ptr)
    return ::LoadCursor(AfxFindResourceHandle(id, type), id);
}

} // namespace

HCURSOR CGanttTree::CursorAt(POINT p) const {
    if (p.x < m_rect.left || p.x >= m_rect.right || p.y < m_rect.top || p.y >= m_rect.bottom)
        return nullptr;
    const HCURSOR arrow = ::LoadCursor(nullptr, IDC_ARROW);
    // Over the header and the columns' borders: the split cursor over a border that can be dragged.
    const int border = BorderHitColumn(p.x, p.y);
    const RECT header = HeaderRect();
    if (border >= 0 || ::PtInRect(&header, p) || p.y < RowsTop()) {
        const CGanttTreeColumn* column = GetColumn(border);
        if (column == nullptr || column->fixed)
            return arrow;
        return ::LoadCursor(nullptr,
                            m_vertical ? IDC_SIZENS : IDC_SIZEWE); // NOLINT(performance-no-int-to-ptr)
    }
    const CGanttTreeRow* row = RowAtPoint(p.x, p.y, false);
    return row != nullptr ? row->OnSetCursor(p) : arrow;
}

HCURSOR CGanttTree::OwnCursor(UINT number) {
    return own_cursor(number);
}

HCURSOR CGanttTree::DragCursorFor(const CGanttTreeRow* row, POINT p) const {
    if (row == nullptr || !row->selected || row->fixed)
        return nullptr;
    // A row's number points to the row: never the drag cursor there.
    if (HasRowNumberColumn())
        if (const RECT number = row->GetCellRect(0); ::PtInRect(&number, p))
            return nullptr;
    // The cursors are the plug-in's resources; without them the tree has none of its own.
    return own_cursor(SelectedRowCount() > 1 ? drag_many_cursor : drag_one_cursor);
}

bool CGanttTree::UpdateCursor(POINT p) const {
    const HCURSOR cursor = CursorAt(p);
    if (cursor == nullptr)
        return false;
    ::SetCursor(cursor);
    return true;
}

void CGanttTree::SetTreeRect(const RECT& r) {
    m_rect = r;
    const bool fit = m_width_fit_pending;
    m_width_fit_pending = false;
    if (!fit || m_chart == nullptr)
        return;
    const long right = m_chart->ItemRect().right;
    if (r.right <= right)
        return;
    // Two thirds of the chart, from the tree's left edge.
    const long w = right - static_cast<long>(static_cast<long long>(right) / 3);
    m_chart->ProposeBandWidth(ToHimetric(w - r.left));
    TimersKick(16, 0, 0, 0);
    m_chart->Invalidate();
}

long CGanttTree::DoScroll(long dx, long, bool absolute, long) {
    if (absolute)
        m_hscroll = 0;
    m_hscroll += dx;
    if (m_chart)
        m_chart->Invalidate();
    return 1;
}

RECT CGanttTree::GetWholeRect() const {
    const long left = m_rect.left - m_hscroll;
    const long top = m_rect.top - m_vscroll;
    return make_rect(left, top, left + ToDevice(m_total_width), top + m_content_px);
}

RECT CGanttTree::GetVisibleRect() const {
    return m_rect;
}

HWND CGanttTree::GetHwnd() const {
    return m_chart ? m_chart->GetHwnd() : nullptr;
}

// ---- selection and keys

bool CGanttTree::ClearRowSelection() {
    bool found = false;
    for (CGanttTreeRow* r : m_list)
        if (r != nullptr && r->selected) {
            r->selected = false;
            found = true;
        }
    return found;
}

bool CGanttTree::ResetShapeSelection(bool deselect_in_area) {
    if (m_shape_selection == 0)
        return false;
    for (CGanttTreeRow* r : m_list)
        if (r != nullptr)
            m_shape_selection += r->SelectShapes(false, deselect_in_area);
    return true;
}

bool CGanttTree::DeselectRowShapes(CGanttTreeRow* row) {
    if (row == nullptr)
        return false;
    const long answer = row->SelectShapes(false, true);
    m_shape_selection += answer;
    return answer == -1;
}

bool CGanttTree::ClearAllSelection(bool deselect_in_area) {
    bool found = ResetShapeSelection(deselect_in_area);
    if (!found)
        found = ClearRowSelection();
    if (found && m_chart != nullptr)
        m_chart->Invalidate();
    return found;
}

long CGanttTree::SelectedRowCount() const {
    return static_cast<long>(
        std::count_if(m_list.begin(), m_list.end(), [](const CGanttTreeRow* r) { return r && r->selected; }));
}

namespace {

template <class Test> long first_row_where(const vq_array<CGanttTreeRow*>& list, Test test) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] != nullptr && test(*list[i]))
            return static_cast<long>(i);
    return -1;
}

template <class Test> long last_row_where(const vq_array<CGanttTreeRow*>& list, Test test) {
    for (std::size_t i = list.size(); i-- > 0;)
        if (list[i] != nullptr && test(*list[i]))
            return static_cast<long>(i);
    return -1;
}

} // namespace

long CGanttTree::FirstSelectedRow() const {
    return first_row_where(m_list, [](const CGanttTreeRow& r) { return r.selected; });
}

long CGanttTree::LastSelectedRow() const {
    return last_row_where(m_list, [](const CGanttTreeRow& r) { return r.selected; });
}

long CGanttTree::FirstShapeSelectedRow() const {
    return first_row_where(m_list, [](const CGanttTreeRow& r) { return r.AreShapesSelected(); });
}

long CGanttTree::LastShapeSelectedRow() const {
    return last_row_where(m_list, [](const CGanttTreeRow& r) { return r.AreShapesSelected(); });
}

CGanttTreeRow* CGanttTree::FirstSelected() const {
    return GetRow(FirstSelectedRow());
}

std::vector<CGanttTreeRow*> CGanttTree::SelectedRows() const {
    std::vector<CGanttTreeRow*> out;
    for (CGanttTreeRow* r : m_list)
        if (r != nullptr && r->selected)
            out.push_back(r);
    return out;
}

CGanttTreeRow* CGanttTree::NextSelectedRow(long& position) const {
    for (; position >= 0 && position < static_cast<long>(m_list.size()); ++position)
        if (CGanttTreeRow* r = m_list[static_cast<std::size_t>(position)]; r != nullptr && r->selected) {
            ++position;
            return r;
        }
    return nullptr;
}

void CGanttTree::SelectRow(CGanttTreeRow* row, bool add, bool range, bool publish) {
    const long first = FirstSelectedRow();
    const long last = LastSelectedRow();
    ResetShapeSelection(true);
    if (!add)
        ClearRowSelection();
    if (row != nullptr) {
        if (range && first >= 0) {
            const long from = first <= row->index ? first : row->index;
            const long to = first <= row->index ? row->index : last;
            for (long i = from; i <= to; ++i)
                if (CGanttTreeRow* r = GetRow(i))
                    r->selected = true;
        } else {
            row->selected = true;
        }
        m_focus = row->index;
    }
    if (publish)
        PublishSelection();
    if (m_chart != nullptr)
        m_chart->Invalidate();
    if (row != nullptr && row->selected)
        ShowDragCursor(row);
}

void CGanttTree::ToggleRowShapes(CGanttTreeRow* row, bool add, bool range) {
    if (row == nullptr)
        return;
    const long first = FirstShapeSelectedRow();
    const long last = LastShapeSelectedRow();
    ClearRowSelection();
    if (!add) {
        if (CGanttDrawManager* manager = m_chart != nullptr ? m_chart->Manager() : nullptr)
            manager->show_selected(0);
        ResetShapeSelection(true);
    }
    if (range && first >= 0) {
        const long from = first <= row->index ? first : row->index;
        const long to = first <= row->index ? row->index : last;
        for (long i = from; i <= to; ++i)
            if (CGanttTreeRow* r = GetRow(i))
                m_shape_selection += r->SelectShapes(true, true);
    } else {
        m_shape_selection += row->SelectShapes(!row->AreShapesSelected(), true);
    }
    if (m_chart != nullptr)
        m_chart->Invalidate();
}

void CGanttTree::PublishSelection() {
    // The selection link serves the selected rows, one data server each, in list order.
    m_selection_link.SetDataRoutingMode(1);
    long n = 0;
    for (CGanttTreeRow* r : m_list)
        if (r != nullptr && r->selected)
            m_selection_link.link(r, 0, n++);
    m_selection_link.SetMultiDataServers(0, n - 1);
    m_selection_link.Run(8, 0, nullptr, 0); // re-linked: what reads the selection link reads it again
    // The page makes the rows' items the document's selection.
    if (on_changed)
        on_changed();
}

bool CGanttTree::ShowDragCursor(const CGanttTreeRow* row) const {
    if (row == nullptr || !row->selected || row->fixed)
        return false;
    const HCURSOR cursor = own_cursor(SelectedRowCount() > 1 ? drag_many_cursor : drag_one_cursor);
    if (cursor == nullptr)
        return false;
    ::SetCursor(cursor);
    return true;
}

bool CGanttTree::DragCursorAt(const CGanttTreeRow* row, POINT p) const {
    const HCURSOR cursor = DragCursorFor(row, p);
    if (cursor == nullptr)
        return false;
    ::SetCursor(cursor);
    return true;
}

CGanttTreeRow* CGanttTree::RowAtPoint(long x, long y, bool content) const {
    // Row rectangles are in the window's pixels; a content point is moved back by the scroll origin.
    const POINT p{static_cast<LONG>(content ? x - m_hscroll : x),
                  static_cast<LONG>(content ? y - m_vscroll : y)};
    if (p.y < RowsTop())
        return nullptr;
    CGanttTreeRow* row = RowAtY(p.y);
    if (row == nullptr)
        return nullptr;
    const RECT r = row->GetRowRect();
    return ::PtInRect(&r, p) ? row : nullptr;
}

CGanttTreeRow* CGanttTree::RowAtPosition(long x, long y) const {
    for (CGanttTreeRow* row : m_list) {
        if (row == nullptr)
            continue;
        const RECT r = row->GetRowRect();
        if (m_vertical ? (x >= r.left && x < r.right) : (y >= r.top && y < r.bottom))
            return row;
    }
    return nullptr;
}

long CGanttTree::NextRowIndex(long i, unsigned key) const {
    const long last = static_cast<long>(m_list.size()) - 1;
    switch (key) {
    case VK_UP:
        return std::max(0L, i - 1);
    case VK_DOWN:
        return std::min(last, i + 1);
    case VK_NEXT:
        return std::min(last, i + PageDownSize(i));
    case VK_PRIOR:
        return std::max(0L, i - PageUpSize(i));
    default:
        return 0;
    }
}

long CGanttTree::NextShownRowIndex(long i, unsigned key) const {
    if (m_list.empty())
        return -1;
    for (long c = NextRowIndex(i, key);;) {
        if (const CGanttTreeRow* row = GetRow(c); row != nullptr && row->IsRowVisible())
            return c;
        const long next = NextRowIndex(c, key);
        if (next == c)
            return i; // no shown row that way
        c = next;
    }
}

long CGanttTree::PageDownSize(long i) const {
    const long last = static_cast<long>(m_list.size()) - 1;
    long sum = 0, k = i + 1;
    for (; sum < m_page_px; ++k) {
        if (k >= last)
            return last - i;
        if (const CGanttTreeRow* row = GetRow(k))
            sum += row->GetHeightDP();
    }
    return k - i - 2;
}

long CGanttTree::PageUpSize(long i) const {
    long sum = 0, k = i - 1;
    for (; sum < m_page_px; --k) {
        if (k < 0)
            return i;
        if (const CGanttTreeRow* row = GetRow(k))
            sum += row->GetHeightDP();
    }
    return i - k - 2;
}

void CGanttTree::set_focus_mark(long index) {
    if (CGanttTreeRow* was = GetRow(m_focus))
        was->focused = false;
    m_focus = index;
    if (CGanttTreeRow* row = GetRow(index))
        row->focused = true;
}

void CGanttTree::MoveFocus() {
    if (m_navigating)
        set_focus_mark(NextShownRowIndex(m_focus, m_navigation_key));
}

void CGanttTree::SetRowScripts(std::string on_delete, std::string on_f3, Row_script_runner runner) {
    m_on_delete = std::move(on_delete);
    m_on_f3 = std::move(on_f3);
    m_runner = std::move(runner);
}

bool CGanttTree::OnKeyDown(unsigned key, long page_px) {
    m_page_px = page_px;
    switch (key) {
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
        if (m_list.empty())
            return true;
        if (!m_navigating) {
            m_navigating = true;
            m_navigation_key = key;
            const long first = FirstSelectedRow();
            set_focus_mark(first >= 0 ? NextShownRowIndex(first, key) : 0);
        } else {
            MoveFocus();
        }
        if (m_chart != nullptr)
            m_chart->Invalidate();
        return true;
    case VK_LEFT:
    case VK_RIGHT:
        if (CGanttTreeRow* row = FirstSelected()) {
            if (key == VK_LEFT && row->branch_state == expanded)
                SetExpandStateAtIdle(row, collapsed);
            else if (key == VK_RIGHT && row->branch_state == collapsed)
                SetExpandStateAtIdle(row, expanded);
        }
        return true;
    case VK_DELETE: {
        // The script runs for the selected rows only, each with its own item; nothing is selected, nothing
        // is deleted.
        // A group row of the page's own source stands for no item of the plan.
        std::vector<kernel::handle_t> items;
        for (CGanttTreeRow* r : SelectedRows())
            if (!r->IsGroup() || r->GetServerDocItem() != nullptr)
                items.push_back(r->item());
        for (const kernel::handle_t h : items)
            if (qItem* item = qItem::from_handle(h); item && !item->is_deleted())
                if (!RunRowScript(delete_sensor, m_on_delete, item))
                    break;
        return true;
    }
    case VK_F3:
        if (CGanttTreeRow* row = FirstSelected())
            if (qItem* item = row->Item())
                RunRowScript(f3_sensor, m_on_f3, item);
        return true;
    default:
        return false;
    }
}

bool CGanttTree::OnKeyUp(unsigned key) {
    switch (key) {
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT: {
        if (!m_navigating)
            return false;
        m_navigating = false;
        ClearRowSelection();
        SelectRow(GetRow(m_focus), false, false, true);
        if (CGanttTreeRow* row = GetRow(m_focus))
            row->focused = false;
        return true;
    }
    default:
        return false;
    }
}

void CGanttTreeRow::OnClick(unsigned flags, POINT p) {
    CGanttTree& tree = m_tree;
    const RECT button = GetButtonRect();
    if (branch_state != leaf && ::PtInRect(&button, p)) {
        // With its own scroll bars the chart lists every row: the tree opens the branch itself; else the
        // port does and the rows follow at idle.
        const bool own_bars = tree.chart() == nullptr || tree.chart()->settings().scroll_bars;
        const int state = branch_state == collapsed ? expanded : collapsed;
        if (!own_bars)
            tree.SetExpandStateAtIdle(this, state);
        else if (state == expanded)
            tree.ShowChildren(this, true);
        else
            tree.HideChildren(this, true);
        return;
    }
    const bool ctrl = (flags & MK_CONTROL) != 0;
    const bool shift = (flags & MK_SHIFT) != 0;
    const bool was_selected = selected;
    CGanttDrawManager* manager = tree.chart() != nullptr ? tree.chart()->Manager() : nullptr;
    if (tree.HasRowNumberColumn()) {
        const RECT number = GetCellRect(0);
        if (::PtInRect(&number, p)) {
            if (tree.ShapeSelectionCount() == 0 && manager != nullptr)
                manager->show_selected(0);
            tree.ToggleRowShapes(this, ctrl, shift);
            return;
        }
    }
    if (manager != nullptr)
        manager->show_selected(0);
    tree.SelectRow(this, was_selected || ctrl, shift, true);
}

bool CGanttTree::OnLButtonDown(unsigned flags, POINT p) {
    if (::PtInRect(&m_rect, p) == FALSE)
        return false;
    const RECT header = HeaderRect();
    // The header takes only its borders' drags (the chart's, before this).
    if (::PtInRect(&header, p) || (p.y >= m_rect.top && p.y < RowsTop()))
        return true;
    if (CGanttTreeRow* row = RowAtPoint(p.x, p.y, false)) {
        row->OnClick(flags, p);
        return true;
    }
    ClearAllSelection(true);
    if (CGanttDrawManager* manager = m_chart != nullptr ? m_chart->Manager() : nullptr)
        manager->show_selected(0);
    if (m_chart != nullptr)
        m_chart->Invalidate();
    return false;
}

bool CGanttTree::OnLButtonDblClk(POINT p) {
    CGanttTreeRow* row = RowAtPoint(p.x, p.y, false);
    if (row == nullptr)
        return false;
    // The row runs its item's double-click script; its button opens and closes it on a single press.
    row->RunDoubleClickScript();
    return row->SensorIdToIdx(CGanttTreeRow::double_click_sensor) >= 0;
}

// ---- drawing

namespace {

void fill(HDC dc, const RECT& r, COLORREF c) {
    win32::fill_solid(dc, r, c);
}

} // namespace

void CGanttTree::Draw(HDC dc, const RECT& clip) {
    RECT area;
    if (!::IntersectRect(&area, &m_rect, &clip))
        return;
    const Gantt_row_look look = m_chart ? m_chart->RowLook() : Gantt_row_look{};
    // Made before the DC's state is saved, so that they are deleted only after it is back.
    const win32::Pen grid{::CreatePen(look.separator_style, look.separator_width, look.separator_colour)};
    const win32::Font header_font{create_gantt_font(look.header_font, m_vertical ? 900 : 0)};
    const win32::Saved_dc saved(dc);
    ::IntersectClipRect(dc, m_rect.left, m_rect.top, m_rect.right, m_rect.bottom);
    // A printer's page shows what is printed on it; a screen starts from white.
    if (!(m_chart != nullptr && m_chart->IsPrinting()) && !Output_device_kinds::is_non_screen(dc))
        fill(dc, m_rect, RGB(255, 255, 255));
    ::SetBkMode(dc, TRANSPARENT);
    draw_rows(dc, area);
    draw_header(dc, look, grid.get(), header_font.get());
    DrawBorder(dc, look, grid.get());
}

void CGanttTree::DrawBorder(HDC dc, const Gantt_row_look& look, HPEN pen) {
    if (!look.separator_lines)
        return;
    // The line between the tree and the bars, on the tree's side that faces them.
    const bool first = m_chart == nullptr || m_chart->settings().tree_first;
    const HGDIOBJ was = ::SelectObject(dc, pen);
    if (!m_vertical) {
        const long x = first ? m_rect.right - 1 : m_rect.left + 1;
        draw_line(dc, x, m_rect.top, x, m_rect.bottom);
    } else {
        const long y = first ? m_rect.top : m_rect.bottom - 1;
        draw_line(dc, m_rect.left, y, m_rect.right, y);
    }
    ::SelectObject(dc, was);
}

long CGanttTree::TextHeight(HDC dc) const {
    SIZE size{0, 0};
    ::GetTextExtentPoint32(dc, "By", 2, &size);
    return m_vertical ? size.cx : size.cy;
}

long CGanttTree::TextWidth(HDC dc) const {
    SIZE size{0, 0};
    ::GetTextExtentPoint32(dc, "By", 2, &size);
    return m_vertical ? size.cy : size.cx;
}

bool CGanttTree::ShowsSeparatorLines() const {
    return m_chart == nullptr || m_chart->RowLook().separator_lines;
}

RECT CGanttTree::InnerRect() const {
    RECT r = make_rect(m_rect.left + 1, m_rect.top + 1, m_rect.right - 1, m_rect.bottom - 1);
    if (m_vertical)
        r.left += m_header_px;
    else
        r.top += m_header_px;
    return r;
}

std::string CGanttTree::ColumnLetters(long n) {
    std::string text;
    while (n > 0) {
        text.insert(text.begin(), static_cast<char>('A' + (n - 1) % 26));
        n = (n - 1) / 26;
    }
    return text;
}

CMultiIcon* CGanttTree::GetIcon(const vq_string& name) {
    if (CMultiIcon* kept = m_icons.find(name))
        return kept;
    auto icon = std::make_unique<CMultiIcon>();
    icon->Init(variant(name), m_chart != nullptr ? m_chart->Document() : nullptr, SIZE{16, 16});
    m_icons.set_at(name, icon.get());
    return icon.release();
}

void CGanttTree::FreeIcons() {
    m_icons.for_each([](const vq_string&, CMultiIcon* icon) { delete icon; });
    m_icons.remove_all();
}

void CGanttTree::draw_rows(HDC dc, const RECT& area) {
    // Rows: only those that meet the clip, found by their tops.
    const long rows_top = RowsTop();
    const win32::Saved_dc rows_clip(dc);
    ::IntersectClipRect(dc, m_rect.left, rows_top, m_rect.right, m_rect.bottom);
    const long rel0 = std::max(FirstRowTopDP(), area.top - m_rect.top + m_vscroll);
    auto it = std::upper_bound(m_list.begin(), m_list.end(), rel0,
                               [](long v, const CGanttTreeRow* r) { return v < r->GetBottomDP(); });
    std::vector<CGanttTreeRow*> shown;
    for (; it != m_list.end(); ++it) {
        CGanttTreeRow* row = *it;
        if (row == nullptr || !row->IsRowVisible())
            continue; // hidden rows are passed over
        const RECT rr = row->GetRowRect();
        // The first shown row that does not show after one that did ends the walk.
        if (::IsRectEmpty(&rr) || rr.top >= area.bottom || !::RectVisible(dc, &rr)) {
            if (!shown.empty())
                break;
            continue;
        }
        shown.push_back(row);
    }
    // The last row drawn closes the rows with a line along its bottom.
    for (std::size_t i = 0; i < shown.size(); ++i)
        shown[i]->DrawRow(dc, i + 1 == shown.size() ? CGanttTreeRow::draw_last : 0);
    if (CGanttTreeRow* focused = GetRow(m_focus);
        focused != nullptr && !focused->selected && focused->IsRowVisible() &&
        std::find(shown.begin(), shown.end(), focused) != shown.end() &&
        !(m_chart && m_chart->IsPrinting())) {
        const RECT rr = focused->GetRowRect();
        RECT focus{m_rect.left, rr.top, m_rect.right, rr.bottom};
        ::DrawFocusRect(dc, &focus);
    }
}

void CGanttTree::draw_header(HDC dc, const Gantt_row_look& look, HPEN grid_pen, HFONT font) {
    const win32::Saved_dc saved(dc);
    ::IntersectClipRect(dc, m_rect.left, m_rect.top, m_rect.right, m_rect.bottom);
    // The header scrolls sideways with the columns, never down with the rows.
    RECT header = HeaderRect();
    if (!m_vertical)
        ::OffsetRect(&header, -m_hscroll, 0);
    if (!IsTransparent(look.header_colour))
        fill(dc,
             m_vertical ? header
                        : make_rect(header.left + 1, header.top + 1, header.right + 1, header.bottom),
             look.header_colour);
    if (look.separator_lines) {
        // The header's inner edge, on its own last pixels: the rows draw their lines under themselves,
        // so the first row keeps its top.
        ::SelectObject(dc, grid_pen);
        if (m_vertical)
            draw_line(dc, header.right - 1, header.top, header.right - 1, header.bottom);
        else
            draw_line(dc, header.left, header.bottom - 1, header.right, header.bottom - 1);
    }
    ::SelectObject(dc, font);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, RGB(0, 0, 0));
    ::SetTextAlign(dc, TA_CENTER);
    const int sorted = SortedColumn();
    // From the last column to the first, so that a fixed column covers what scrolls under it.
    for (int i = static_cast<int>(m_columns.size()) - 1; i >= 0; --i) {
        const CGanttTreeColumn& c = *m_columns[static_cast<std::size_t>(i)];
        if (c.hidden)
            continue;
        RECT r = header;
        c.SetEdges(r);
        if (!m_vertical)
            ::OffsetRect(&r, -m_hscroll, 0);
        if (c.fixed)
            fill(dc, r, look.header_colour);
        if (i == sorted) {
            // The order's arrow at the title's far end: up ascending, down descending.
            const bool up = m_sort_keys[0].ascending;
            const LONG ax = m_vertical ? (r.left + r.right) / 2 : r.right - 8;
            const LONG ay = m_vertical ? r.top + 8 : (r.top + r.bottom) / 2;
            const POINT tip[3] = {
                {ax - 4, up ? ay + 2 : ay - 2}, {ax + 4, up ? ay + 2 : ay - 2}, {ax, up ? ay - 2 : ay + 2}};
            ::SelectObject(dc, ::GetStockObject(BLACK_BRUSH));
            ::SelectObject(dc, ::GetStockObject(BLACK_PEN));
            ::Polygon(dc, tip, 3);
        }
        if (!c.row_number) {
            ::SetTextAlign(dc, static_cast<UINT>(c.alignment));
            const long h = TextHeight(dc);
            const long indent = !c.tree_column ? 6
                                : c.tree_icons ? static_cast<long>(IconUnit() * 2.7)
                                               : static_cast<long>(IconUnit() * 1.7);
            long x = 0, y = 0;
            if (!m_vertical) {
                x = c.alignment == CGanttTreeColumn::align_left     ? r.left + indent
                    : c.alignment == CGanttTreeColumn::align_right  ? r.right - 3
                    : c.alignment == CGanttTreeColumn::align_centre ? (r.left + r.right) / 2
                                                                    : 0;
                y = (r.top + r.bottom - h) / 2;
            } else {
                y = c.alignment == CGanttTreeColumn::align_left     ? r.bottom - indent
                    : c.alignment == CGanttTreeColumn::align_right  ? r.top + 3
                    : c.alignment == CGanttTreeColumn::align_centre ? (r.top + r.bottom) / 2
                                                                    : 0;
                x = (r.left + r.right - h) / 2;
            }
            ::ExtTextOut(dc, static_cast<int>(x), static_cast<int>(y), ETO_CLIPPED, &r, c.caption.c_str(),
                         static_cast<UINT>(c.caption.size()), nullptr);
        }
        if (look.separator_lines) {
            // The column's end edge.
            ::SelectObject(dc, grid_pen);
            if (m_vertical)
                draw_line(dc, r.left, r.top, r.right, r.top);
            else
                draw_line(dc, r.right - 1, r.top, r.right - 1, r.bottom);
        }
    }
}

} // namespace vorel_gantt
