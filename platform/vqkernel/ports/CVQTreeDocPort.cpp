#include "vqkernel/ports/CVQTreeDocPort.h"

#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/ports/View_port.h"
#include "vqkernel/script_interpreter.h"

#include "vqkernel/qType.h"
#include "vqkernel/sensors.h"

#include <algorithm>
#include <utility>

namespace {

std::string item_key(const qItem* item) {
    return std::to_string(item->get_id_hi()) + ":" + std::to_string(item->get_id_lo());
}

// Offers `visit` each element of the item's collections, in member order, until it answers true. Only
// looks: a collection not made yet is empty, and reading a tree of many thousands of items makes none.
template <class Visit> bool any_collection_element(const qItem* item, Visit&& visit) {
    qType* type = item->get_type();
    for (int no = 0; type != nullptr && no < type->get_members_count(); ++no) {
        const qMember* member = type->get_member(no);
        if (member == nullptr || member->kind != member_collection)
            continue;
        if (const qCollection* collection = item->find_collection(no))
            for (int i = 0; i < collection->GetElementsNo(); ++i)
                if (visit(collection->GetAt(i)))
                    return true;
    }
    return false;
}

// How many elements the item's collections hold together.
std::size_t collection_elements(const qItem* item) {
    std::size_t count = 0;
    const qType* type = item->get_type();
    for (int no = 0; type != nullptr && no < type->get_members_count(); ++no)
        if (const qMember* member = type->get_member(no);
            member != nullptr && member->kind == member_collection)
            if (const qCollection* collection = item->find_collection(no))
                count += static_cast<std::size_t>(collection->GetElementsNo());
    return count;
}

} // namespace

// ---- CSuperDocItem

CSuperDocItem::CSuperDocItem(qItem* item, int level, CSuperDocItem* parent)
    : CVQDocItem(item), m_nLevel(level), m_pParent(parent) {
    m_path = (parent != nullptr ? parent->GetPath() + "/" : std::string()) + (item ? item_key(item) : "-");
}

void CSuperDocItem::SetUpTreeVariables() const {
    Qvm_interpreter().SetValue(kernel::script::Value::from_text(GetSourcePath()), "choicepath");
}

void CSuperDocItem::ClearTreeVariables() {
    Qvm_interpreter().SetValue(kernel::script::Value::from_text(std::string()), "choicepath");
}

Doc_item* CSuperDocItem::GetLastDocItem() const {
    return (GetLastMarks() & mark_item) != 0 ? CVQDocItem::GetItemCommunicator(GetQItem()) : nullptr;
}

int CSuperDocItem::GetLongData(long& out, long id) {
    switch (id) {
    case data_node_level:
        out = m_nLevel;
        return 1;
    case data_last_doc_item:
        if (auto* face = dynamic_cast<CFitFace*>(GetLastDocItem())) {
            out = static_cast<long>(face->get_fit_handle());
            return 1;
        }
        return 0;
    default:
        return CVQDocItem::GetLongData(out, id);
    }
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

qCollection* CVQTreeDocPort::GetRootCollection() const {
    return qCollection::from_handle(m_rootCollection);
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
        // The root of a large project holds many thousands: the list is made at its size.
        children.reserve(collection_elements(item));
        any_collection_element(item, [&](qItem* c) {
            children.push_back(c);
            return false;
        });
    }
    children.erase(std::remove_if(children.begin(), children.end(),
                                  [](qItem* c) { return c == nullptr || c->is_deleted(); }),
                   children.end());
    return children;
}

void CVQTreeDocPort::VisitChildren(qItem* item, const std::function<void(qItem*, bool)>& visit) const {
    if (item == nullptr || item->is_deleted())
        return;
    if (m_rule) {
        const std::vector<qItem*> children = ChildrenOf(item);
        for (std::size_t i = 0; i < children.size(); ++i)
            visit(children[i], i + 1 == children.size());
        return;
    }
    // Straight from the collections, one child behind: whether a child is the last is known once the
    // next live one is found (or none is). The root of a large project holds many thousands, and no
    // list of them is made.
    qItem* pending = nullptr;
    any_collection_element(item, [&](qItem* c) {
        if (c == nullptr || c->is_deleted())
            return false;
        if (pending != nullptr)
            visit(pending, false);
        pending = c;
        return false;
    });
    if (pending != nullptr)
        visit(pending, true);
}

bool CVQTreeDocPort::HasChildren(qItem* item) const {
    if (item == nullptr || item->is_deleted())
        return false;
    if (m_rule)
        return !ChildrenOf(item).empty();
    return any_collection_element(item, [](const qItem* c) { return c != nullptr && !c->is_deleted(); });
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

void CVQTreeDocPort::AddNode(qItem* item, int level, long parent, bool last, const std::string* parentPath) {
    const long self = static_cast<long>(m_nodes.size());
    Node& added = m_nodes.emplace_back();
    added.item = item;
    added.parent = static_cast<std::int32_t>(parent);
    added.level = static_cast<std::uint32_t>(level);
    added.last_sibling = last ? 1 : 0;
    // Paths are only needed to look up nodes the user opened or closed.
    std::string path;
    if (parentPath != nullptr)
        path = (parent >= 0 ? *parentPath + "/" : std::string()) + (item ? item_key(item) : "-");
    const bool open = parentPath != nullptr ? m_expanded.count(path) != 0 ||
                                                  (level < m_nExpandLevel && m_collapsed.count(path) == 0)
                                            : level < m_nExpandLevel;
    // A path that comes back to an item above it would never end.
    bool cycle = false;
    for (long up = parent; up >= 0 && !cycle; up = m_nodes[static_cast<std::size_t>(up)].parent)
        cycle = m_nodes[static_cast<std::size_t>(up)].item.get() == item;
    if (!open || cycle) {
        m_nodes[static_cast<std::size_t>(self)].has_children = HasChildren(item) ? 1 : 0;
        return;
    }
    bool any = false;
    VisitChildren(item, [&](qItem* child, bool lastChild) {
        any = true;
        AddNode(child, level + 1, self, lastChild, parentPath != nullptr ? &path : nullptr);
    });
    m_nodes[static_cast<std::size_t>(self)].has_children = any ? 1 : 0;
}

std::uint64_t CVQTreeDocPort::PassingLines(long index) const {
    // An ancestor's own line goes on down past its children when a sibling follows it.
    std::uint64_t lines = 0;
    for (long up = m_nodes[static_cast<std::size_t>(index)].parent; up >= 0;) {
        const Node& a = m_nodes[static_cast<std::size_t>(up)];
        if (!a.last_sibling && a.level <= CNodeViewInfo::max_passing_level)
            lines |= std::uint64_t{1} << a.level;
        up = a.parent;
    }
    return lines;
}

std::string CVQTreeDocPort::PathOf(long index) const {
    std::vector<const qItem*> chain;
    for (long at = index; at >= 0; at = m_nodes[static_cast<std::size_t>(at)].parent)
        chain.push_back(m_nodes[static_cast<std::size_t>(at)].item.get());
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!path.empty())
            path += '/';
        path += *it != nullptr ? item_key(*it) : "-";
    }
    return path;
}

CSuperDocItem* CVQTreeDocPort::DocAt(long index) {
    if (index < 0 || index >= static_cast<long>(m_nodes.size()))
        return nullptr;
    Node& n = m_nodes[static_cast<std::size_t>(index)];
    if (n.doc == nullptr) {
        CSuperDocItem* parent = DocAt(n.parent);
        n.doc = std::make_unique<CSuperDocItem>(n.item.get(), static_cast<int>(n.level), parent);
        m_docIndex[n.doc.get()] = index;
    }
    return n.doc.get();
}

void CVQTreeDocPort::Rebuild() {
    // Rows handed out before stay valid as long as their node is in view: nodes are made again, so
    // keep the old ones until the new list is complete.
    Node_list old;
    old.swap(m_nodes);
    m_docIndex.clear();
    const std::string none;
    const std::string* keyed = m_expanded.empty() && m_collapsed.empty() ? nullptr : &none;
    if (qItem* root = GetRootItem(); root != nullptr && !m_bShowRoot) {
        VisitChildren(root, [&](qItem* child, bool last) { AddNode(child, 0, -1, last, keyed); });
    } else {
        const std::vector<qItem*> top = TopItems();
        for (std::size_t i = 0; i < top.size(); ++i)
            AddNode(top[i], 0, -1, i + 1 == top.size(), keyed);
    }
    // Nodes still shown keep the document item their clients are bound to; the list is in tree order,
    // so a node's parent is settled before the node.
    std::unordered_multimap<const qItem*, std::unique_ptr<CSuperDocItem>> kept;
    for (std::size_t i = 0; i < old.size(); ++i)
        if (Node& n = old[i]; n.doc != nullptr)
            kept.emplace(n.item.get(), std::move(n.doc));
    for (std::size_t i = 0; i < m_nodes.size() && !kept.empty(); ++i) {
        Node& n = m_nodes[i];
        const auto [from, to] = kept.equal_range(n.item.get());
        if (from == to)
            continue;
        const std::string path = PathOf(static_cast<long>(i));
        for (auto it = from; it != to; ++it)
            if (it->second->GetPath() == path && it->second->GetQItem() == n.item.get()) {
                n.doc = std::move(it->second);
                kept.erase(it);
                n.doc->m_pParent = DocAt(n.parent);
                m_docIndex[n.doc.get()] = static_cast<long>(i);
                break;
            }
    }
    m_stamp = CurrentStamp();
    m_bDirty = false;
}

std::uint64_t CVQTreeDocPort::CurrentStamp() const {
    // The nodes follow from what collections hold, unless a rule of the caller's picks the children:
    // that may read any property.
    return m_rule ? kernel::current_change_stamp() : kernel::current_structure_stamp();
}

void CVQTreeDocPort::EnsureCurrent() {
    if (m_bDirty || m_stamp != CurrentStamp())
        Rebuild();
}

void CVQTreeDocPort::RefreshTree() {
    m_bDirty = true;
    EnsureCurrent();
}

long CVQTreeDocPort::IndexOf(const Doc_item* item) const {
    const auto it = m_docIndex.find(item);
    return it != m_docIndex.end() ? it->second : -1;
}

Doc_item* CVQTreeDocPort::ReadFirst() {
    EnsureCurrent();
    return DocAt(0);
}

Doc_item* CVQTreeDocPort::ReadLast() {
    EnsureCurrent();
    return DocAt(static_cast<long>(m_nodes.size()) - 1);
}

Doc_item* CVQTreeDocPort::ReadNext(Doc_item* current) {
    EnsureCurrent();
    const long at = IndexOf(current);
    return at >= 0 ? DocAt(at + 1) : nullptr;
}

Doc_item* CVQTreeDocPort::ReadPrev(Doc_item* current) {
    EnsureCurrent();
    const long at = IndexOf(current);
    return at > 0 ? DocAt(at - 1) : nullptr;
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
    return DocAt(position);
}

long CVQTreeDocPort::NodeCount() {
    EnsureCurrent();
    return static_cast<long>(m_nodes.size());
}

Doc_item* CVQTreeDocPort::NodeAt(long index) {
    EnsureCurrent();
    return DocAt(index);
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
    return at >= 0 ? m_nodes[static_cast<std::size_t>(at)].level : -1;
}

bool CVQTreeDocPort::IsExpanded(Doc_item* node) {
    EnsureCurrent();
    const long at = IndexOf(node);
    if (at < 0 || !m_nodes[at].has_children)
        return false;
    // Expanded when the next row is its child.
    return at + 1 < static_cast<long>(m_nodes.size()) &&
           m_nodes[static_cast<std::size_t>(at) + 1].parent == at;
}

bool CVQTreeDocPort::Expand(Doc_item* node, bool on) {
    EnsureCurrent();
    const long at = IndexOf(node);
    if (at < 0 || !m_nodes[at].has_children)
        return false;
    const std::string path = PathOf(at);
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
    const Node& n = m_nodes[static_cast<std::size_t>(at)];
    info.level = n.level;
    info.expansion = !n.has_children    ? CNodeViewInfo::leaf
                     : IsExpanded(node) ? CNodeViewInfo::expanded
                                        : CNodeViewInfo::collapsed;
    info.branch_lines = CNodeViewInfo::line_right;
    if (n.parent >= 0 || at > 0)
        info.branch_lines |= CNodeViewInfo::line_up;
    if (!n.last_sibling)
        info.branch_lines |= CNodeViewInfo::line_down;
    info.passing_lines = PassingLines(at);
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

bool CSuperDocPort::GetViewPortKey(View_port_key& key) const {
    key.flags = m_nFlags;
    key.view_no = m_nView0;
    key.main_type_name = vq_string(m_mainType);
    key.expand_level = GetExpandLevel();
    key.read_mode = m_nReadMode;
    key.auto_expand_expression = vq_string(m_autoExpand);
    key.parent_item = m_nParentItem;
    key.root_item = GetRootItem();
    key.root_collection = GetRootCollection();
    return true;
}

CSuperDocPort::~CSuperDocPort() = default;

namespace {
// A document item held by an observer reference, as the item (null once it went).
Doc_item* observed(const h_ptr& p) {
    return dynamic_cast<Doc_item*>(p.get());
}
h_target* target_of(Doc_item* item) {
    return dynamic_cast<h_target*>(item);
}
} // namespace

void CSuperDocPort::SetInsertionSibling(Doc_item* sibling) {
    m_insertionSibling = target_of(sibling);
}

Doc_item* CSuperDocPort::GetInsertionSibling() const {
    return observed(m_insertionSibling);
}

void CSuperDocPort::SetRefreshItems(Doc_item* parent, Doc_item* item) {
    m_refreshParent = target_of(parent);
    m_refreshItem = target_of(item);
}

Doc_item* CSuperDocPort::GetRefreshParent() const {
    return observed(m_refreshParent);
}

Doc_item* CSuperDocPort::GetRefreshItem() const {
    return observed(m_refreshItem);
}

void CSuperDocPort::ClearRefreshFields() noexcept {
    m_refreshParent.release();
    m_refreshItem.release();
    m_insertionSibling.release();
    m_bRefreshConfirmed = false;
}

namespace {
struct Menu_info {
    h_ptr node;
    kernel::handle_t item = 0;
};
Menu_info& menu_info() {
    static Menu_info info;
    return info;
}
} // namespace

void CSuperDocPort::SetMenuInfo(CSuperDocItem* node, qItem* item) {
    menu_info().node = node;
    menu_info().item = item != nullptr ? item->get_handle() : 0;
}

CSuperDocItem* CSuperDocPort::GetMenuInfoNode() {
    return dynamic_cast<CSuperDocItem*>(menu_info().node.get());
}

qItem* CSuperDocPort::GetMenuInfoItem() {
    return menu_info().item != 0 ? qItem::from_handle(menu_info().item) : nullptr;
}

void CSuperDocPort::KickAllSensors(long mode) {
    RefreshTree();
    Doc_item* parent = GetRefreshParent();
    m_bRefreshConfirmed = parent != nullptr && IsValidItem(parent);
    // A client may unlink itself while it evaluates: walk a copy.
    const std::vector<CFitClient*> clients = get_clients();
    for (CFitClient* client : clients)
        client->TimersKick(16, mode, 0, 0);
    if (CFitServer* grid = GetGridServer())
        grid->TimersKick(16, mode, 0, 0);
}

bool CSuperDocPort::SetSuperInfos(std::vector<CSuperInfo> infos) {
    m_superInfos = std::move(infos);
    return ResolveSuperInfos();
}

bool CSuperDocPort::ResolveSuperInfos() {
    for (CSuperInfo& info : m_superInfos)
        info.reset();
    auto* document = dynamic_cast<CVQSuperDoc*>(GetDocument());
    return document != nullptr && document->InterpretSuperInfos(this, m_superInfos);
}

bool CSuperDocPort::InterpretVar(CSuperInfo& info, const variant& value, int flag) {
    if (flag != 1)
        return false;
    info.value = value;
    info.has_value = true;
    return true;
}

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
