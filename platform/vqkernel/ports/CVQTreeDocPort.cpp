#include "vqkernel/ports/CVQTreeDocPort.h"

#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/ports/View_port.h"
#include "vqkernel/script_interpreter.h"

#include "vqkernel/qType.h"
#include "vqkernel/sensors.h"

#include <algorithm>
#include <stdexcept>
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

void CVQTreeDocPort::VisitChildren(
    qItem* item, const std::function<void(qItem*, bool, const Node_list::Source&)>& visit) const {
    if (item == nullptr || item->is_deleted())
        return;
    if (m_rule) {
        const std::vector<qItem*> children = ChildrenOf(item);
        for (std::size_t i = 0; i < children.size(); ++i)
            visit(children[i], i + 1 == children.size(), Node_list::Source{});
        return;
    }
    // Straight from the collections, one child behind: whether a child is the last is known once the
    // next live one is found (or none is). The root of a large project holds many thousands, and no
    // list of them is made.
    qItem* pending = nullptr;
    Node_list::Source pendingSource;
    qType* type = item->get_type();
    for (int no = 0; type != nullptr && no < type->get_members_count(); ++no) {
        const qMember* member = type->get_member(no);
        if (member == nullptr || member->kind != member_collection)
            continue;
        const qCollection* collection = item->find_collection(no);
        for (int i = 0; collection != nullptr && i < collection->GetElementsNo(); ++i) {
            qItem* c = collection->GetAt(i);
            if (c == nullptr || c->is_deleted())
                continue;
            if (pending != nullptr)
                visit(pending, false, pendingSource);
            pending = c;
            pendingSource = Node_list::Source{item, no, i};
        }
    }
    if (pending != nullptr)
        visit(pending, true, pendingSource);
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

void CVQTreeDocPort::Node_list::push_back(qItem* item, long parent, bool last_sibling, const Source& source) {
    if (m_size >= max_nodes)
        throw std::length_error("a tree port holds at most 2^31 - 2 nodes");
    // A run goes on while the next node is the next element of the same collection, under the same
    // parent; held items go on under the same parent.
    Segment* tail = m_segments.empty() ? nullptr : &m_segments.back();
    const bool inRun = source.member != no_member && source.owner != nullptr;
    const bool goesOn =
        tail != nullptr && tail->parent == parent &&
        (inRun ? tail->member == source.member && tail->owner.get() == source.owner &&
                     static_cast<std::int64_t>(tail->from + (m_size - tail->start)) == source.index
               : tail->member == no_member);
    if (!goesOn) {
        Segment& made = m_segments.emplace_back();
        made.start = static_cast<std::uint32_t>(m_size);
        made.parent = static_cast<std::int32_t>(parent);
        made.member = inRun ? source.member : no_member;
        made.from = static_cast<std::uint32_t>(inRun ? source.index : static_cast<int>(m_items.size()));
        made.owner = inRun ? source.owner : nullptr;
        tail = &made;
    }
    if (!inRun)
        m_items.emplace_back(item);
    m_hasChildren.push_back(false);
    m_last.push_back(last_sibling);
    ++m_size;
}

const CVQTreeDocPort::Node_list::Segment&
CVQTreeDocPort::Node_list::SegmentOf(std::size_t at) const noexcept {
    const auto in = [this, at](std::size_t k) {
        return at >= m_segments[k].start && (k + 1 == m_segments.size() || at < m_segments[k + 1].start);
    };
    if (m_lastSegment < m_segments.size() && in(m_lastSegment))
        return m_segments[m_lastSegment];
    if (m_lastSegment + 1 < m_segments.size() && in(m_lastSegment + 1))
        return m_segments[++m_lastSegment];
    const auto after = std::upper_bound(m_segments.begin(), m_segments.end(), at,
                                        [](std::size_t place, const Segment& s) { return place < s.start; });
    m_lastSegment = static_cast<std::size_t>(after - m_segments.begin()) - 1;
    return m_segments[m_lastSegment];
}

qItem* CVQTreeDocPort::Node_list::item(std::size_t at) const noexcept {
    const Segment& s = SegmentOf(at);
    const std::size_t k = s.from + (at - s.start);
    if (s.member == no_member)
        return m_items[k].get();
    // The collection is as the list was made from it: a change of it moves the structure stamp, and the
    // list is made again before it is read.
    const qCollection* collection = s.owner ? s.owner->find_collection(s.member) : nullptr;
    return collection != nullptr ? collection->GetAt(static_cast<int>(k)) : nullptr;
}

void CVQTreeDocPort::Node_list::clear() noexcept {
    m_segments.clear();
    m_items.clear();
    m_hasChildren.clear();
    m_last.clear();
    m_size = 0;
    m_lastSegment = 0;
}

void CVQTreeDocPort::Node_list::swap(Node_list& other) noexcept {
    m_segments.swap(other.m_segments);
    m_items.swap(other.m_items);
    m_hasChildren.swap(other.m_hasChildren);
    m_last.swap(other.m_last);
    std::swap(m_size, other.m_size);
    std::swap(m_lastSegment, other.m_lastSegment);
}

void CVQTreeDocPort::AddNode(qItem* item, int level, long parent, bool last, const std::string* parentPath,
                             const Node_list::Source& source) {
    const long self = static_cast<long>(m_nodes.size());
    m_nodes.push_back(item, parent, last, source);
    // Paths are only needed to look up nodes the user opened or closed.
    std::string path;
    if (parentPath != nullptr)
        path = (parent >= 0 ? *parentPath + "/" : std::string()) + (item ? item_key(item) : "-");
    const bool open = parentPath != nullptr ? m_expanded.count(path) != 0 ||
                                                  (level < m_nExpandLevel && m_collapsed.count(path) == 0)
                                            : level < m_nExpandLevel;
    // A path that comes back to an item above it would never end.
    bool cycle = false;
    for (long up = parent; up >= 0 && !cycle; up = m_nodes.parent(static_cast<std::size_t>(up)))
        cycle = m_nodes.item(static_cast<std::size_t>(up)) == item;
    if (!open || cycle) {
        m_nodes.set_has_children(static_cast<std::size_t>(self), HasChildren(item));
        return;
    }
    bool any = false;
    VisitChildren(item, [&](qItem* child, bool lastChild, const Node_list::Source& from) {
        any = true;
        AddNode(child, level + 1, self, lastChild, parentPath != nullptr ? &path : nullptr, from);
    });
    m_nodes.set_has_children(static_cast<std::size_t>(self), any);
}

std::uint64_t CVQTreeDocPort::PassingLines(long index) const {
    // An ancestor's own line goes on down past its children when a sibling follows it.
    std::uint64_t lines = 0;
    // The ancestors from the nearest up, the nearest one level above the node.
    int level = LevelOf(index) - 1;
    for (long up = m_nodes.parent(static_cast<std::size_t>(index)); up >= 0;
         up = m_nodes.parent(static_cast<std::size_t>(up)), --level)
        if (!m_nodes.last_sibling(static_cast<std::size_t>(up)) && level <= CNodeViewInfo::max_passing_level)
            lines |= std::uint64_t{1} << level;
    return lines;
}

int CVQTreeDocPort::LevelOf(long index) const {
    int level = 0;
    for (long up = m_nodes.parent(static_cast<std::size_t>(index)); up >= 0;
         up = m_nodes.parent(static_cast<std::size_t>(up)))
        ++level;
    return level;
}

std::string CVQTreeDocPort::PathOf(long index) const {
    std::vector<const qItem*> chain;
    for (long at = index; at >= 0; at = m_nodes.parent(static_cast<std::size_t>(at)))
        chain.push_back(m_nodes.item(static_cast<std::size_t>(at)));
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
    std::unique_ptr<CSuperDocItem>& doc = m_docs[index];
    if (doc == nullptr) {
        CSuperDocItem* parent = DocAt(m_nodes.parent(static_cast<std::size_t>(index)));
        // The parent's depth and one: no walk to the top for each row read.
        const int level = parent != nullptr ? parent->GetLevel() + 1 : 0;
        doc = std::make_unique<CSuperDocItem>(m_nodes.item(static_cast<std::size_t>(index)), level, parent);
        m_docIndex[doc.get()] = index;
    }
    return doc.get();
}

void CVQTreeDocPort::Rebuild() {
    // Rows handed out before stay valid as long as their node is in view: nodes are made again, so
    // keep the old ones until the new list is complete.
    Node_list old;
    old.swap(m_nodes);
    std::unordered_map<long, std::unique_ptr<CSuperDocItem>> oldDocs;
    oldDocs.swap(m_docs);
    m_docIndex.clear();
    const std::string none;
    const std::string* keyed = m_expanded.empty() && m_collapsed.empty() ? nullptr : &none;
    if (qItem* root = GetRootItem(); root != nullptr && !m_bShowRoot) {
        VisitChildren(root, [&](qItem* child, bool last, const Node_list::Source& from) {
            AddNode(child, 0, -1, last, keyed, from);
        });
    } else {
        const std::vector<qItem*> top = TopItems();
        for (std::size_t i = 0; i < top.size(); ++i)
            AddNode(top[i], 0, -1, i + 1 == top.size(), keyed, Node_list::Source{});
    }
    // Nodes still shown keep the document item their clients are bound to; the list is in tree order,
    // so a node's parent is settled before the node.
    std::unordered_multimap<const qItem*, std::unique_ptr<CSuperDocItem>> kept;
    // The old nodes may read collections that changed since: a document item knows its own item.
    for (auto& [at, doc] : oldDocs)
        if (doc != nullptr)
            kept.emplace(doc->GetQItem(), std::move(doc));
    oldDocs.clear();
    for (std::size_t i = 0; i < m_nodes.size() && !kept.empty(); ++i) {
        qItem* item = m_nodes.item(i);
        const auto [from, to] = kept.equal_range(item);
        if (from == to)
            continue;
        const std::string path = PathOf(static_cast<long>(i));
        for (auto it = from; it != to; ++it)
            if (it->second->GetPath() == path && it->second->GetQItem() == item) {
                std::unique_ptr<CSuperDocItem> doc = std::move(it->second);
                kept.erase(it);
                doc->m_pParent = DocAt(m_nodes.parent(i));
                m_docIndex[doc.get()] = static_cast<long>(i);
                m_docs[static_cast<long>(i)] = std::move(doc);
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
    const bool moved = m_stamp != CurrentStamp();
    if (m_bDirty || moved)
        Rebuild();
    if (moved)
        ++m_nKernelRereads;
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
    return at >= 0 && m_nodes.has_children(static_cast<std::size_t>(at));
}

int CVQTreeDocPort::GetLevel(Doc_item* node) {
    EnsureCurrent();
    const long at = IndexOf(node);
    return at >= 0 ? LevelOf(at) : -1;
}

bool CVQTreeDocPort::IsExpanded(Doc_item* node) {
    EnsureCurrent();
    const long at = IndexOf(node);
    if (at < 0 || !m_nodes.has_children(static_cast<std::size_t>(at)))
        return false;
    // Expanded when the next row is its child.
    return at + 1 < static_cast<long>(m_nodes.size()) &&
           m_nodes.parent(static_cast<std::size_t>(at) + 1) == at;
}

bool CVQTreeDocPort::Expand(Doc_item* node, bool on) {
    EnsureCurrent();
    const long at = IndexOf(node);
    if (at < 0 || !m_nodes.has_children(static_cast<std::size_t>(at)))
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
    const auto n = static_cast<std::size_t>(at);
    info.level = LevelOf(at);
    info.expansion = !m_nodes.has_children(n) ? CNodeViewInfo::leaf
                     : IsExpanded(node)       ? CNodeViewInfo::expanded
                                              : CNodeViewInfo::collapsed;
    info.branch_lines = CNodeViewInfo::line_right;
    if (m_nodes.parent(n) >= 0 || at > 0)
        info.branch_lines |= CNodeViewInfo::line_up;
    if (!m_nodes.last_sibling(n))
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
