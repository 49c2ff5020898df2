#include "vqkernel/ports/CVQTreeDocPort.h"

#include "vqkernel/qType.h"
#include "vqkernel/sensors.h"

#include <algorithm>
#include <utility>

namespace {

std::string item_key(const qItem* item) {
    return std::to_string(item->get_id_hi()) + ":" + std::to_string(item->get_id_lo());
}

} // namespace

// ---- CSuperDocItem

CSuperDocItem::CSuperDocItem(qItem* item, int level, CSuperDocItem* parent)
    : CVQDocItem(item), m_nLevel(level), m_pParent(parent) {
    m_path = (parent != nullptr ? parent->GetPath() + "/" : std::string()) + (item ? item_key(item) : "-");
}

// ---- CVQTreeDocPort

CVQTreeDocPort::CVQTreeDocPort(CDocument* document) : CVQDocPort(document) {}

CVQTreeDocPort::~CVQTreeDocPort() = default;

void CVQTreeDocPort::SetRootItem(qItem* root, bool showRoot) {
    m_root = root;
    m_rootCollection = 0;
    m_bShowRoot = showRoot;
    m_bDirty = true;
}

void CVQTreeDocPort::SetRootCollection(qCollection* collection) {
    m_root = nullptr;
    m_rootCollection = collection != nullptr ? collection->get_handle() : 0;
    m_bShowRoot = false;
    m_bDirty = true;
}

qItem* CVQTreeDocPort::GetRootItem() const {
    qItem* root = m_root.get();
    return root != nullptr && !root->is_deleted() ? root : nullptr;
}

void CVQTreeDocPort::SetChildrenRule(Children_rule rule) {
    m_rule = std::move(rule);
    m_bDirty = true;
}

void CVQTreeDocPort::SetExpandLevel(int levels) {
    m_nExpandLevel = std::max(0, levels);
    m_bDirty = true;
}

std::vector<qItem*> CVQTreeDocPort::ChildrenOf(qItem* item) const {
    std::vector<qItem*> children;
    if (item == nullptr || item->is_deleted())
        return children;
    if (m_rule) {
        children = m_rule(item);
    } else {
        qType* type = item->get_type();
        for (int no = 0; type != nullptr && no < type->get_members_count(); ++no) {
            const qMember* member = type->get_member(no);
            if (member == nullptr || member->kind != member_collection)
                continue;
            if (qCollection* collection = item->get_collection(no))
                for (int i = 0; i < collection->GetElementsNo(); ++i)
                    children.push_back(collection->GetAt(i));
        }
    }
    children.erase(std::remove_if(children.begin(), children.end(),
                                  [](qItem* c) { return c == nullptr || c->is_deleted(); }),
                   children.end());
    return children;
}

std::vector<qItem*> CVQTreeDocPort::TopItems() const {
    if (qItem* root = GetRootItem())
        return m_bShowRoot ? std::vector<qItem*>{root} : ChildrenOf(root);
    std::vector<qItem*> top;
    if (qCollection* collection = qCollection::from_handle(m_rootCollection))
        for (int i = 0; i < collection->GetElementsNo(); ++i)
            if (qItem* item = collection->GetAt(i); item != nullptr && !item->is_deleted())
                top.push_back(item);
    return top;
}

void CVQTreeDocPort::AddNode(qItem* item, int level, CSuperDocItem* parent, bool last,
                             std::uint64_t passing) {
    Node node;
    node.item = std::make_unique<CSuperDocItem>(item, level, parent);
    const std::vector<qItem*> children = ChildrenOf(item);
    node.has_children = !children.empty();
    node.last_sibling = last;
    node.passing_lines = passing;
    CSuperDocItem* self = node.item.get();
    const std::string path = self->GetPath();
    m_nodes.push_back(std::move(node));
    const bool open = m_expanded.count(path) != 0 || (level < m_nExpandLevel && m_collapsed.count(path) == 0);
    // A path that comes back to an item above it would never end.
    bool cycle = false;
    for (CSuperDocItem* up = parent; up != nullptr && !cycle; up = up->GetParentNode())
        cycle = up->GetQItem() == item;
    if (!open || cycle)
        return;
    // This node's own line goes on down past its children when a sibling follows it.
    const std::uint64_t below =
        !last && level <= CNodeViewInfo::max_passing_level ? passing | (std::uint64_t{1} << level) : passing;
    for (std::size_t i = 0; i < children.size(); ++i)
        AddNode(children[i], level + 1, self, i + 1 == children.size(), below);
}

void CVQTreeDocPort::Rebuild() {
    // Rows handed out before stay valid as long as their node is in view: nodes are made again, so
    // keep the old ones until the new list is complete.
    std::vector<Node> old = std::move(m_nodes);
    m_nodes.clear();
    const std::vector<qItem*> top = TopItems();
    for (std::size_t i = 0; i < top.size(); ++i)
        AddNode(top[i], 0, nullptr, i + 1 == top.size(), 0);
    // Nodes still shown keep the document item their clients are bound to; the list is in tree order,
    // so a node's parent is settled before the node.
    std::map<std::string, std::unique_ptr<CSuperDocItem>> kept;
    for (Node& n : old)
        kept.emplace(n.item->GetPath(), std::move(n.item));
    std::map<const CSuperDocItem*, CSuperDocItem*> settled;
    for (Node& n : m_nodes) {
        CSuperDocItem* fresh = n.item.get();
        CSuperDocItem* parent = nullptr;
        if (fresh->m_pParent != nullptr)
            parent = settled[fresh->m_pParent];
        auto it = kept.find(fresh->GetPath());
        if (it != kept.end() && it->second->GetQItem() == fresh->GetQItem()) {
            n.item = std::move(it->second);
            kept.erase(it);
        }
        n.item->m_pParent = parent;
        settled[fresh] = n.item.get();
    }
    m_stamp = kernel::current_change_stamp();
    m_bDirty = false;
}

void CVQTreeDocPort::EnsureCurrent() {
    if (m_bDirty || m_stamp != kernel::current_change_stamp())
        Rebuild();
}

void CVQTreeDocPort::RefreshTree() {
    m_bDirty = true;
    EnsureCurrent();
}

long CVQTreeDocPort::IndexOf(const Doc_item* item) const {
    for (std::size_t i = 0; i < m_nodes.size(); ++i)
        if (m_nodes[i].item.get() == item)
            return static_cast<long>(i);
    return -1;
}

Doc_item* CVQTreeDocPort::ReadFirst() {
    EnsureCurrent();
    return m_nodes.empty() ? nullptr : m_nodes.front().item.get();
}

Doc_item* CVQTreeDocPort::ReadLast() {
    EnsureCurrent();
    return m_nodes.empty() ? nullptr : m_nodes.back().item.get();
}

Doc_item* CVQTreeDocPort::ReadNext(Doc_item* current) {
    EnsureCurrent();
    const long at = IndexOf(current);
    return at >= 0 && at + 1 < static_cast<long>(m_nodes.size()) ? m_nodes[at + 1].item.get() : nullptr;
}

Doc_item* CVQTreeDocPort::ReadPrev(Doc_item* current) {
    EnsureCurrent();
    const long at = IndexOf(current);
    return at > 0 ? m_nodes[at - 1].item.get() : nullptr;
}

bool CVQTreeDocPort::IsValidItem(Doc_item* item) {
    EnsureCurrent();
    return IndexOf(item) >= 0;
}

bool CVQTreeDocPort::ExistsAnyItem() {
    EnsureCurrent();
    return !m_nodes.empty();
}

bool CVQTreeDocPort::GetItemsRange(long& first, long& last) {
    EnsureCurrent();
    if (m_nodes.empty())
        return false;
    first = 0;
    last = static_cast<long>(m_nodes.size()) - 1;
    return true;
}

long CVQTreeDocPort::GetItemPosition(Doc_item* item) {
    EnsureCurrent();
    return IndexOf(item);
}

Doc_item* CVQTreeDocPort::GetItemAtPosition(long position) {
    EnsureCurrent();
    return position >= 0 && position < static_cast<long>(m_nodes.size()) ? m_nodes[position].item.get()
                                                                         : nullptr;
}

long CVQTreeDocPort::NodeCount() {
    EnsureCurrent();
    return static_cast<long>(m_nodes.size());
}

Doc_item* CVQTreeDocPort::NodeAt(long index) {
    EnsureCurrent();
    return index >= 0 && index < static_cast<long>(m_nodes.size()) ? m_nodes[index].item.get() : nullptr;
}

long CVQTreeDocPort::NodeIndex(const Doc_item* item) {
    EnsureCurrent();
    return IndexOf(item);
}

bool CVQTreeDocPort::HasChild(Doc_item* node) {
    EnsureCurrent();
    const long at = IndexOf(node);
    return at >= 0 && m_nodes[at].has_children;
}

int CVQTreeDocPort::GetLevel(Doc_item* node) {
    EnsureCurrent();
    const long at = IndexOf(node);
    return at >= 0 ? m_nodes[at].item->GetLevel() : -1;
}

bool CVQTreeDocPort::IsExpanded(Doc_item* node) {
    EnsureCurrent();
    const long at = IndexOf(node);
    if (at < 0 || !m_nodes[at].has_children)
        return false;
    // Expanded when the next row is its child.
    return at + 1 < static_cast<long>(m_nodes.size()) &&
           m_nodes[at + 1].item->GetParentNode() == m_nodes[at].item.get();
}

bool CVQTreeDocPort::Expand(Doc_item* node, bool on) {
    EnsureCurrent();
    const long at = IndexOf(node);
    if (at < 0 || !m_nodes[at].has_children)
        return false;
    const std::string path = m_nodes[at].item->GetPath();
    if (on) {
        m_expanded.insert(path);
        m_collapsed.erase(path);
    } else {
        m_expanded.erase(path);
        m_collapsed.insert(path);
    }
    m_bDirty = true;
    EnsureCurrent();
    return true;
}

bool CVQTreeDocPort::GetViewInfo(Doc_item* node, CNodeViewInfo& info) {
    EnsureCurrent();
    const long at = IndexOf(node);
    if (at < 0)
        return false;
    const Node& n = m_nodes[at];
    info.level = n.item->GetLevel();
    info.expansion = !n.has_children    ? CNodeViewInfo::leaf
                     : IsExpanded(node) ? CNodeViewInfo::expanded
                                        : CNodeViewInfo::collapsed;
    info.branch_lines = CNodeViewInfo::line_right;
    if (n.item->GetParentNode() != nullptr || at > 0)
        info.branch_lines |= CNodeViewInfo::line_up;
    if (!n.last_sibling)
        info.branch_lines |= CNodeViewInfo::line_down;
    info.passing_lines = n.passing_lines;
    return true;
}

void CVQTreeDocPort::SetState(std::set<std::string> expanded) {
    m_expanded = std::move(expanded);
    m_collapsed.clear();
    m_bDirty = true;
}

void CVQTreeDocPort::StoreState() {
    m_storedExpanded = m_expanded;
    m_storedCollapsed = m_collapsed;
    m_bStored = true;
}

void CVQTreeDocPort::RestoreState() {
    if (!m_bStored)
        return;
    m_expanded = m_storedExpanded;
    m_collapsed = m_storedCollapsed;
    m_bDirty = true;
}

// ---- CSuperDocPort

CSuperDocPort::CSuperDocPort(CDocument* document) : CVQTreeDocPort(document) {}

CSuperDocPort::~CSuperDocPort() = default;

void CSuperDocPort::SetViewNo(int which, long view) noexcept {
    if (which == 0)
        m_nView0 = view;
    else if (which == 1)
        m_nView1 = view;
}

long CSuperDocPort::GetWindowTop() {
    const long count = NodeCount();
    if (m_nWindowRows == 0)
        return 0;
    // Nodes closed since the window moved leave it no shorter than it can be.
    m_nWindowTop = std::clamp(m_nWindowTop, 0L, std::max(0L, count - m_nWindowRows));
    return m_nWindowTop;
}

bool CSuperDocPort::InWindow(long position) {
    const long top = GetWindowTop();
    return position >= 0 && position < NodeCount() &&
           (m_nWindowRows == 0 || (position >= top && position < top + m_nWindowRows));
}

Doc_item* CSuperDocPort::ReadFirst() {
    return NodeAt(GetWindowTop());
}

Doc_item* CSuperDocPort::ReadLast() {
    const long count = NodeCount();
    return NodeAt(m_nWindowRows == 0 ? count - 1 : std::min(count, GetWindowTop() + m_nWindowRows) - 1);
}

Doc_item* CSuperDocPort::ReadNext(Doc_item* current) {
    const long at = NodeIndex(current);
    return at >= 0 && InWindow(at) && InWindow(at + 1) ? NodeAt(at + 1) : nullptr;
}

Doc_item* CSuperDocPort::ReadPrev(Doc_item* current) {
    const long at = NodeIndex(current);
    return at > 0 && InWindow(at) && InWindow(at - 1) ? NodeAt(at - 1) : nullptr;
}

bool CSuperDocPort::ExistsAnyItem() {
    return NodeCount() > 0;
}

bool CSuperDocPort::GetItemsRange(long& first, long& last) {
    const long count = NodeCount();
    if (count == 0)
        return false;
    first = GetWindowTop();
    last = m_nWindowRows == 0 ? count - 1 : std::min(count, first + m_nWindowRows) - 1;
    return true;
}

long CSuperDocPort::GetItemPosition(Doc_item* item) {
    const long at = NodeIndex(item);
    return InWindow(at) ? at : -1;
}

Doc_item* CSuperDocPort::GetItemAtPosition(long position) {
    return InWindow(position) ? NodeAt(position) : nullptr;
}

bool CSuperDocPort::GetScrollRange(long, long& first, long& last) {
    const long count = NodeCount();
    if (m_nWindowRows == 0 || count == 0)
        return false;
    first = 0;
    last = count - 1;
    return true;
}

long CSuperDocPort::GetScrollPosition(Doc_item* item, long) {
    return m_nWindowRows == 0 ? -1 : NodeIndex(item);
}

Doc_item* CSuperDocPort::GetItemAtScrollPosition(long position, long) {
    return m_nWindowRows == 0 ? nullptr : NodeAt(position);
}

bool CSuperDocPort::MoveWindowTo(Doc_item* item) {
    const long at = NodeIndex(item);
    if (m_nWindowRows == 0 || at < 0)
        return false;
    m_nWindowTop = at;
    GetWindowTop();
    return true;
}

Doc_item* CSuperDocPort::SearchNext(Doc_item* from, int flags, const vq_string& text) {
    const long rows = std::exchange(m_nWindowRows, (flags & search_whole_list) != 0 ? 0 : m_nWindowRows);
    Doc_item* found = CVQTreeDocPort::SearchNext(from, flags, text);
    m_nWindowRows = rows;
    return found;
}

Doc_item* CSuperDocPort::SearchPrev(Doc_item* from, int flags, const vq_string& text) {
    const long rows = std::exchange(m_nWindowRows, (flags & search_whole_list) != 0 ? 0 : m_nWindowRows);
    Doc_item* found = CVQTreeDocPort::SearchPrev(from, flags, text);
    m_nWindowRows = rows;
    return found;
}

void CSuperDocPort::SetGridServer(CFitServer* server) {
    if (server != GetGridServer())
        m_gridServer = server;
}

CFitServer* CSuperDocPort::GetGridServer() const noexcept {
    return static_cast<CFitServer*>(m_gridServer.get());
}
