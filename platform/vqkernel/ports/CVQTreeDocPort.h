// Tree document ports: a tree of kernel items under a root item or collection, listed as the rows of
// the nodes that are in view (every node whose parents are all expanded). Each node is a document
// item that knows its level; the port remembers which nodes are expanded by their path of item ids,
// so that a node keeps its state when the tree is read again. The super document port adds the view
// numbers and the main type that views ask it for, and keeps a saved state of its own to go back to.
#pragma once

#include "vqkernel/ports/CVQDocPort.h"
#include "vqkernel/ports/Doc_item.h"
#include "vqkernel/ports/Super_info.h"
#include "vqkernel/qItem.h"

#include "vqcore/h_ptr.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

class CFitClient;
class qCollection;

// How a node shows: its depth (the top nodes are level 0), the branch lines that join it to its
// neighbours (1 up, 2 right, 4 down, 8 left), the lines that pass by it on their way down from its
// ancestors, and its expansion (0 no children, 2 collapsed, 4 expanded).
struct CNodeViewInfo {
    enum : unsigned { line_up = 1, line_right = 2, line_down = 4, line_left = 8 };
    enum : int { leaf = 0, collapsed = 2, expanded = 4 };
    // The deepest level whose passing line is kept; deeper ancestors draw none.
    static constexpr int max_passing_level = 63;
    int level = 0;
    unsigned branch_lines = 0;
    // Bit k: the ancestor at level k has a sibling further down, so its line passes this row in the
    // column of level k.
    std::uint64_t passing_lines = 0;
    int expansion = leaf;
};

// One node of a tree port: a document item for its kernel item.
class CSuperDocItem : public CVQDocItem {
public:
    CSuperDocItem(qItem* item, int level, CSuperDocItem* parent);
    int GetLevel() const noexcept { return m_nLevel; }
    CSuperDocItem* GetParentNode() const noexcept { return m_pParent; }
    // The ids of the items from the top node down to this one, as "hi:lo/hi:lo".
    const std::string& GetPath() const noexcept { return m_path; }
    // The path the node was reached by, as a choice action sees it.
    const std::string& GetSourcePath() const noexcept { return m_path; }
    // The marks of the last element of the node's path: mark_item when it stands for a kernel item,
    // mark_port for a port. A node of a tree port stands for its item.
    enum : unsigned { mark_item = 0x1, mark_port = 0x2 };
    unsigned GetLastMarks() const noexcept { return GetQItem() != nullptr ? mark_item : 0U; }
    // The document item of the last element: the communicator of the node's item for an item mark,
    // else null.
    Doc_item* GetLastDocItem() const;
    // Long data of a node beside the document item's: 200080 its level, 200087 the document item of
    // its last element (GetLastDocItem) as a checked handle, which fails when there is none.
    enum : long { data_node_level = 200080, data_last_doc_item = 200087 };
    int GetLongData(long& out, long id) override;
    // The tree variables of a script run for the node: "choicepath" holds the node's path while it runs,
    // and is emptied again after.
    void SetUpTreeVariables() const;
    static void ClearTreeVariables();
    // The grid part that re-reads when the node's subtree changes; not owned.
    void SetRefreshTree(CFitClient* tree) noexcept { m_pRefreshTree = tree; }
    CFitClient* GetRefreshTree() const noexcept { return m_pRefreshTree; }

private:
    friend class CVQTreeDocPort; // a node kept across a re-read is given its new parent
    int m_nLevel;
    CSuperDocItem* m_pParent;
    std::string m_path;
    CFitClient* m_pRefreshTree = nullptr;
};

class CVQTreeDocPort : public CVQDocPort {
public:
    // The children of a node's item in their order.
    using Children_rule = std::function<std::vector<qItem*>(qItem* item)>;

    explicit CVQTreeDocPort(CDocument* document = nullptr);
    ~CVQTreeDocPort() override;

    // The top nodes: the root item itself (with `showRoot`) or its children; or a collection's
    // elements. Both are held by checked handles.
    void SetRootItem(qItem* root, bool showRoot);
    void SetRootCollection(qCollection* collection);
    qItem* GetRootItem() const;
    // The collection whose elements are the top nodes; null for an item root or one that went away.
    qCollection* GetRootCollection() const;
    // Without a rule, an item's children are the elements of its type's collections, in member order.
    void SetChildrenRule(Children_rule rule);
    // Nodes above this level start expanded (0: every node starts collapsed).
    void SetExpandLevel(int levels);
    int GetExpandLevel() const noexcept { return m_nExpandLevel; }

    // ---- The nodes in view
    Doc_item* ReadFirst() override;
    Doc_item* ReadLast() override;
    Doc_item* ReadNext(Doc_item* current) override;
    Doc_item* ReadPrev(Doc_item* current) override;
    bool IsValidItem(Doc_item* item) override;
    bool ExistsAnyItem() override;
    bool GetItemsRange(long& first, long& last) override;
    long GetItemPosition(Doc_item* item) override;
    Doc_item* GetItemAtPosition(long position) override;

    // ---- Levels and expansion
    bool HasChild(Doc_item* node);
    int GetLevel(Doc_item* node);
    bool IsExpanded(Doc_item* node);
    // Shows or hides a node's children; false for a node of no other port or one without children.
    bool Expand(Doc_item* node, bool on);
    bool GetViewInfo(Doc_item* node, CNodeViewInfo& info);
    // Reads the tree again (the kernel changed); nodes keep their expansion by path.
    void RefreshTree();
    // Whether the nodes read last are behind the kernel: the next read makes them again.
    bool IsBehindKernel() const { return m_bDirty || m_stamp != CurrentStamp(); }
    // How often the nodes were made again because the kernel had changed since the last read: a view
    // that read its rows at one count and sees another reads them again.
    std::uint64_t GetKernelRereads() const noexcept { return m_nKernelRereads; }

    // ---- Saved state: the expanded nodes by path
    std::set<std::string> GetState() const { return m_expanded; }
    void SetState(std::set<std::string> expanded);
    // Keeps the expansion as the port's saved state, and goes back to it.
    void StoreState();
    void RestoreState();
    bool HasStoredState() const noexcept { return m_bStored; }

protected:
    // The nodes in view, whatever a window lists of them.
    long NodeCount();
    Doc_item* NodeAt(long index);
    long NodeIndex(const Doc_item* item);

private:
    // The nodes in view, in tree order. Siblings that follow each other in a collection of their parent's
    // item are one run, read from the collection: a large project's tree, whose root holds many
    // thousands of closed nodes, takes a few runs and two bits a node (whether it has children, whether
    // it is the last of its siblings). Other nodes (a children rule's, a collection root's) hold their
    // item. A node's level is its parent's and one; the lines passing by it are its ancestors'
    // (PassingLines); its document item is made when the node is first handed out and kept beside the
    // nodes (a grid reads a screen of rows).
    class Node_list {
    public:
        static constexpr long no_parent = -1;
        // Where a child was found: the member number of its parent item's collection and its index
        // there; no_member for a child given otherwise.
        static constexpr int no_member = -1;
        struct Source {
            qItem* owner = nullptr;
            int member = no_member;
            int index = 0;
        };
        std::size_t size() const noexcept { return m_size; }
        bool empty() const noexcept { return m_size == 0; }
        // A node of the item under the node at `parent` (no_parent for a top node), after the others.
        void push_back(qItem* item, long parent, bool last_sibling, const Source& source);
        qItem* item(std::size_t at) const noexcept;
        // The parent node's place; no_parent for a top node.
        long parent(std::size_t at) const noexcept { return SegmentOf(at).parent; }
        bool has_children(std::size_t at) const noexcept { return m_hasChildren[at]; }
        bool last_sibling(std::size_t at) const noexcept { return m_last[at]; }
        void set_has_children(std::size_t at, bool on) noexcept { m_hasChildren[at] = on; }
        void clear() noexcept;
        void swap(Node_list& other) noexcept;
        // The most nodes a list holds: places are counted in 32 bits.
        static constexpr std::size_t max_nodes = (std::size_t{1} << 31) - 2;

    private:
        // Nodes from `start` to the next segment's start with one parent: a run of the owner's
        // collection `member` from `from` on, or (member no_member) the items held from place `from` of
        // the held items. No larger than a node was when each held its own item.
        struct Segment {
            std::uint32_t start = 0;
            std::int32_t parent = -1;
            std::int32_t member = no_member;
            std::uint32_t from = 0;
            qItemPtr owner;
        };
        static_assert(sizeof(Segment) <= 3 * sizeof(void*));
        const Segment& SegmentOf(std::size_t at) const noexcept;
        std::vector<Segment> m_segments;
        std::deque<qItemPtr> m_items;
        std::vector<bool> m_hasChildren;
        std::vector<bool> m_last;
        std::size_t m_size = 0;
        mutable std::size_t m_lastSegment = 0; // rows are mostly read in order
    };
    std::vector<qItem*> TopItems() const;
    std::vector<qItem*> ChildrenOf(qItem* item) const;
    // Offers each of the item's children, in order, with whether it is the last one and where it was
    // found.
    void VisitChildren(qItem* item,
                       const std::function<void(qItem*, bool, const Node_list::Source&)>& visit) const;
    bool HasChildren(qItem* item) const;
    void Rebuild();
    std::uint64_t CurrentStamp() const;
    void EnsureCurrent();
    void AddNode(qItem* item, int level, long parent, bool last, const std::string* parentPath,
                 const Node_list::Source& source);
    // The lines of the node's ancestors that go on down past it (those with a sibling below them).
    std::uint64_t PassingLines(long index) const;
    // The node's depth: the top nodes are level 0.
    int LevelOf(long index) const;
    // The node's path of item ids, as its document item would give it.
    std::string PathOf(long index) const;
    // The node's document item, made (with those of its parents) when missing.
    CSuperDocItem* DocAt(long index);
    long IndexOf(const Doc_item* item) const;

    qItemPtr m_root;
    kernel::handle_t m_rootCollection = 0;
    bool m_bShowRoot = false;
    Children_rule m_rule;
    int m_nExpandLevel = 0;
    std::set<std::string> m_expanded;
    std::set<std::string> m_collapsed; // nodes above the expand level that the user closed
    std::set<std::string> m_storedExpanded, m_storedCollapsed;
    bool m_bStored = false;
    Node_list m_nodes;
    // The document items made, by their node's place, and the place of each; a pointer to an item gone
    // is in no entry.
    std::unordered_map<long, std::unique_ptr<CSuperDocItem>> m_docs;
    std::unordered_map<const Doc_item*, long> m_docIndex;
    std::uint64_t m_stamp = 0;
    std::uint64_t m_nKernelRereads = 0;
    bool m_bDirty = true;
};

// A super port may list a window onto its nodes instead of all of them (a grid over it then reads only
// the window, and scrolls by moving it).
class CSuperDocPort : public CVQTreeDocPort {
public:
    explicit CSuperDocPort(CDocument* document = nullptr);
    ~CSuperDocPort() override;

    // ---- The window: with `rows` above 0 the port lists that many nodes in view at a time, from the
    // window's top; 0 lists them all.
    void SetWindowRows(long rows) noexcept { m_nWindowRows = rows > 0 ? rows : 0; }
    long GetWindowRows() const noexcept { return m_nWindowRows; }
    // The position of the window's first node: the top kept, held so that the window stays full.
    long GetWindowTop();
    Doc_item* ReadFirst() override;
    Doc_item* ReadLast() override;
    Doc_item* ReadNext(Doc_item* current) override;
    Doc_item* ReadPrev(Doc_item* current) override;
    bool ExistsAnyItem() override;
    bool GetItemsRange(long& first, long& last) override;
    long GetItemPosition(Doc_item* item) override;
    Doc_item* GetItemAtPosition(long position) override;
    bool GetScrollRange(long context, long& first, long& last) override;
    long GetScrollPosition(Doc_item* item, long context) override;
    Doc_item* GetItemAtScrollPosition(long position, long context) override;
    bool MoveWindowTo(Doc_item* item) override;
    // With search_whole_list a search goes over the whole tree, not only the window.
    Doc_item* SearchNext(Doc_item* from, int flags, const vq_string& text) override;
    Doc_item* SearchPrev(Doc_item* from, int flags, const vq_string& text) override;

    // The grid part that shows the port, by observer reference (null once it is gone).
    void SetGridServer(CFitServer* server);
    CFitServer* GetGridServer() const noexcept;

    // The port's two view numbers (0 and 1) that views compare to find their port again.
    long GetViewNo(int which) const noexcept { return which == 0 ? m_nView0 : which == 1 ? m_nView1 : 0; }
    void SetViewNo(int which, long view) noexcept;
    // The kernel type the port's rows are mainly of; empty when mixed.
    const std::string& GetMainTypeName() const noexcept { return m_mainType; }
    void SetMainTypeName(std::string name) { m_mainType = std::move(name); }

    // ---- What the view the port was made for asked of it; a later request for the same answers it
    // through GetViewPortKey.
    void SetFlag(unsigned long flags, bool on) noexcept {
        m_nFlags = on ? (m_nFlags | flags) : (m_nFlags & ~flags);
    }
    unsigned long GetFlags() const noexcept { return m_nFlags; }
    bool IsFlagSet(unsigned long flag) const noexcept { return (m_nFlags & flag) != 0; }
    void SetReadMode(long mode) noexcept { m_nReadMode = mode; }

    // ---- Around an addition or a removal. The insertion sibling is the node a new element goes
    // before (null: after the last node of its level); the refresh fields name the parent whose
    // subtree changed and the node the change started from. All are observer references.
    void SetInsertionSibling(Doc_item* sibling);
    Doc_item* GetInsertionSibling() const;
    void SetRefreshItems(Doc_item* parent, Doc_item* item);
    Doc_item* GetRefreshParent() const;
    Doc_item* GetRefreshItem() const;
    // Set by KickAllSensors when the refresh fields' parent is listed again after the re-read.
    bool IsRefreshConfirmed() const noexcept { return m_bRefreshConfirmed; }
    // Empties the refresh fields, the confirmation and the insertion sibling.
    void ClearRefreshFields() noexcept;
    // Reads the tree again and makes every client of the port, and the grid part that shows it,
    // evaluate its sensors now; `mode` 1 follows a removal, 0 an addition.
    void KickAllSensors(long mode);

    // What a context menu opened on a tree's row is about: the node under the mouse and the row's
    // item, kept program-wide until the next right press (observer references: null once gone).
    static void SetMenuInfo(CSuperDocItem* node, qItem* item);
    static CSuperDocItem* GetMenuInfoNode();
    static qItem* GetMenuInfoItem();
    long GetReadMode() const noexcept { return m_nReadMode; }
    void SetAutoExpandExpression(std::string expression) { m_autoExpand = std::move(expression); }
    const std::string& GetAutoExpandExpression() const noexcept { return m_autoExpand; }
    // The container the port lists: the property that holds it and its value.
    void SetContainerProperty(std::string property, long value) {
        m_containerProperty = std::move(property);
        m_nParentItem = value;
    }
    const std::string& GetContainerProperty() const noexcept { return m_containerProperty; }
    long GetParentItem() const noexcept { return m_nParentItem; }
    bool GetViewPortKey(View_port_key& key) const override;

    // ---- The records the port is described by, resolved by its document (CVQSuperDoc::
    // InterpretSuperInfos). Setting them resolves them; false when the port has no document or one of
    // them could not be resolved.
    bool SetSuperInfos(std::vector<CSuperInfo> infos);
    bool ResolveSuperInfos();
    const std::vector<CSuperInfo>& GetSuperInfos() const noexcept { return m_superInfos; }
    // The value of a record's property, read by the document: with flag 1 the record takes it.
    bool InterpretVar(CSuperInfo& info, const variant& value, int flag);

private:
    // Whether a position of the whole list is in the window.
    bool InWindow(long position);

    long m_nWindowRows = 0;
    long m_nWindowTop = 0;
    h_ptr m_gridServer;
    long m_nView0 = 0;
    long m_nView1 = 0;
    std::string m_mainType;
    unsigned long m_nFlags = 0;
    long m_nReadMode = 0;
    std::string m_autoExpand;
    std::string m_containerProperty;
    long m_nParentItem = 0;
    std::vector<CSuperInfo> m_superInfos;
    h_ptr m_insertionSibling;
    h_ptr m_refreshParent;
    h_ptr m_refreshItem;
    bool m_bRefreshConfirmed = false;
};
