#include "script_types/Ext_items_picker.h"

#include "script_types/Ext_items_browse_server.h"

#include "controls/Modal_counter_guard.h"
#include "entity_grids/CSuperExplorerIF.h"
#include "forms/CGridToolForGridItem.h"

#include "mfc/afx_wnd.h"
#include "vqgrid/CFitGrid.h"
#include "vqkernel/ports/CVQTreeDocPort.h"
#include "vqkernel/ports/Vector_doc_port.h"
#include "vqkernel/qItem.h"

#include "vqcore/variant.h"

#include <memory>
#include <vector>

namespace {

CGridToolForGridItem* running_tool = nullptr;

// One member of an external object, as a row of the picker's grid: its tree cell reads the member's
// display text through the browse server.
class Ext_member_item : public CSuperDocItem {
public:
    Ext_member_item(CExtItemsBrowseServer* server, long entry)
        : CSuperDocItem(nullptr, 0, nullptr), m_server(server), m_entry(entry) {}

    int GetVData(variant& out, long index) override {
        return m_server->GetVData(out, index, nullptr, m_entry, nullptr, nullptr, 0);
    }
    // The member's name.
    vq_string GetSourcePath() const {
        variant name;
        long flags = 0;
        m_server->GetProperty(m_entry, name, flags, 0, nullptr);
        return name.ToString();
    }

private:
    CExtItemsBrowseServer* m_server;
    long m_entry;
};

// The members of a browse server, one row each, in the server's order.
class Ext_members_port : public Vector_doc_port<CSuperDocPort, Ext_member_item> {
public:
    Ext_members_port(CDocument* document, CExtItemsBrowseServer* server) : Vector_doc_port(document) {
        const long count = server->GetPropertiesCount(0, nullptr);
        for (long i = 0; i < count; ++i)
            add_row(std::make_unique<Ext_member_item>(server, i));
    }

    bool GetScrollRange(long, long&, long&) override { return false; }
    long GetScrollPosition(Doc_item*, long) override { return -1; }
    Doc_item* GetItemAtScrollPosition(long, long) override { return nullptr; }
    bool MoveWindowTo(Doc_item*) override { return false; }
};

// The names of the items from the top node down to this one, joined by dots.
vq_string tree_source_path(const CSuperDocItem* node) {
    std::vector<vq_string> parts;
    for (const CSuperDocItem* n = node; n; n = n->GetParentNode())
        parts.push_back(n->GetQItem() ? n->GetQItem()->GetDisplayText() : vq_string());
    vq_string path;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        if (!path.IsEmpty())
            path += ".";
        path += *it;
    }
    return path;
}

vq_string source_path_of(Doc_item* row) {
    if (auto* member = dynamic_cast<Ext_member_item*>(row))
        return member->GetSourcePath();
    if (auto* node = dynamic_cast<CSuperDocItem*>(row))
        return tree_source_path(node);
    return vq_string();
}

} // namespace

CExtItemsPicker::~CExtItemsPicker() {
    delete m_server;
}

CGridToolForGridItem* CExtItemsPicker::GetRunningTool() {
    return running_tool;
}

vq_string CExtItemsPicker::LastPathPart(const vq_string& path) {
    const std::string text = path.str();
    const std::size_t dot = text.rfind('.');
    if (dot == std::string::npos)
        return path;
    if (dot + 1 == text.size())
        return vq_string(text.substr(0, dot).c_str());
    return vq_string(text.substr(dot + 1).c_str());
}

void CExtItemsPicker::PickExternalItem(CWnd* parent, const RECT& cell, CDocument* document, qItem* root,
                                       std::uint32_t kind, std::uint32_t value) {
    Modal_counter_guard guard;
    m_path = vq_string();
    CFitServer* server = nullptr;
    if (!root) {
        // The picker keeps one server, that of its last pick.
        delete m_server;
        m_server = new CExtItemsBrowseServer(kind, value);
        server = m_server;
    }
    pick(parent, cell, document, root, server, Mode::external);
}

void CExtItemsPicker::PickItem(CWnd* parent, const RECT& cell, CDocument* document, CFitServer* server) {
    m_path = vq_string();
    pick(parent, cell, document, nullptr, server, Mode::item);
    m_path = LastPathPart(m_path);
}

void CExtItemsPicker::pick(CWnd* parent, const RECT& cell, CDocument* document, qItem* root,
                           CFitServer* server, Mode mode) {
    // The port: the members of a browse server, else the tree under the root (or the server's item).
    CSuperDocPort* port = nullptr;
    if (auto* members = dynamic_cast<CExtItemsBrowseServer*>(server)) {
        port = new Ext_members_port(document, members);
    } else {
        port = new CSuperDocPort(document);
        qItem* top = root ? root : server ? server->GetServerItem() : nullptr;
        if (top)
            port->SetRootItem(top, false);
    }
    port->SetViewNo(0, 0);
    port->SetAutoDelete(true);

    // Neither the grid nor the tool owns what it shows: the factory goes last, and lets the
    // self-deleting port go.
    auto factory = std::make_unique<CSuperExplorerIF>();
    auto grid = std::make_unique<CFitGrid>();
    grid->EnableFocus(false);
    grid->SetISearchMode(2);
    grid->Init(factory.get());
    factory->SetHideHeader(false);
    if (mode == Mode::external)
        factory->SetOptions(CSuperExplorerIF::option_tree_0x10, true);
    factory->SetDocPortMode(0);
    factory->SetDocPort(port);
    grid->SetHeaderColumnsNo(0);
    grid->SetHeaderRowsNo(1);
    grid->SetRowSize(-1, 1);

    auto tool = std::make_unique<CGridToolForGridItem>(nullptr, parent);
    RECT screen = cell;
    if (parent && parent->GetSafeHwnd()) {
        parent->ClientToScreen(&screen);
        parent->UpdateWindow();
    }
    tool->SetCellRect(screen);
    tool->SetGrid(grid.get());
    CGridToolForGridItem* const outer = running_tool;
    running_tool = tool.get();
    const INT_PTR result = tool->DoModal();
    running_tool = outer;
    if (result == IDOK) {
        const long row = grid->GetFocusDataRow();
        if (Doc_item* focused = row >= 0 ? port->GetItemAtPosition(row) : nullptr)
            m_path = source_path_of(focused);
    }
    tool.reset();
    grid.reset();
    factory.reset();
}
