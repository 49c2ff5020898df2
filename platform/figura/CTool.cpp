#include "figura/CTool.h"

#include "figura/CDrawArea.h"
#include "figura/Quad_index.h"

#include "win32/win32_user.h"

long tool_message_loop_semaphore = 0;

IToolMessageSource::~IToolMessageSource() = default;

CTool::~CTool() = default;

void CTool::Delete() {
    delete this;
}

void CTool::InitContext(const SToolInitInfo& context) {
    m_context = context;
    OnInitContext();
}

int CTool::OnLButtonDown(int, int, int) {
    return tool_result::none;
}

int CTool::OnLButtonUp(int, int, int) {
    return tool_result::none;
}

int CTool::OnLButtonDblClk(int, int, int) {
    return tool_result::none;
}

int CTool::OnRButtonDown(int, int, int) {
    return tool_result::none;
}

int CTool::OnRButtonUp(int, int, int) {
    return tool_result::none;
}

int CTool::OnMouseMove(int, int, int) {
    return tool_result::none;
}

int CTool::OnKeyDown(UINT, UINT) {
    return tool_result::none;
}

int CTool::OnKeyUp(UINT, UINT) {
    return tool_result::none;
}

int CTool::BuildContextMenu(int, int, CMenu*, long) {
    return 0;
}

int CTool::RunTool(int, int, CTool*, CTracker*, CShape*) {
    return 0;
}

short CTool::TestKeyState(long nCode) const {
    int key = 0;
    switch (nCode) {
    case tool_key::shift:
        key = VK_SHIFT;
        break;
    case tool_key::ctrl:
        key = VK_CONTROL;
        break;
    case tool_key::alt:
        key = VK_MENU;
        break;
    default:
        return 0;
    }
    return ::GetKeyState(key) < 0 ? static_cast<short>(-1) : static_cast<short>(0);
}

POINT CTool::Convert(int x, int y, int convert) const {
    const POINT p{x, y};
    if (!convert || !m_context.area)
        return p;
    return m_context.area->Medium2AreaLP(p);
}

CTracker::~CTracker() = default;

void CTracker::Delete() {
    delete this;
}

POINT STrackItem::position(const RECT& r) const noexcept {
    POINT p{(anchor & anchor_left) || !(anchor & anchor_right) ? r.left : r.right,
            (anchor & anchor_top) || !(anchor & anchor_bottom) ? r.top : r.bottom};
    if (anchor & percent_x)
        p.x = r.left + static_cast<LONG>(static_cast<long long>(r.right - r.left) * dx / 100);
    if (anchor & percent_y)
        p.y = r.top + static_cast<LONG>(static_cast<long long>(r.bottom - r.top) * dy / 100);
    if (anchor & offset_x)
        p.x += dx;
    if (anchor & offset_y)
        p.y += dy;
    return p;
}

void CTracker::AddTrackItem(const STrackItem& item, int nSet) {
    if (nSet < 0)
        return;
    if (m_items.size() <= static_cast<std::size_t>(nSet))
        m_items.resize(static_cast<std::size_t>(nSet) + 1);
    m_items[static_cast<std::size_t>(nSet)].push_back(item);
}

void CTracker::RemoveAllTrackItems(int nSet) {
    if (nSet >= 0 && static_cast<std::size_t>(nSet) < m_items.size())
        m_items[static_cast<std::size_t>(nSet)].clear();
}

const std::vector<STrackItem>& CTracker::GetActiveTrackItemSet(const CDrawArea*) const {
    static const std::vector<STrackItem> none;
    return m_items.empty() ? none : m_items.front();
}

Custom_tool::~Custom_tool() = default;

Shapes_collection_tool::~Shapes_collection_tool() = default;

CShape* Shapes_collection_tool::shape_of(Quad_element_info& element) {
    return element.info.shape;
}
