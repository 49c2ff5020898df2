#include "figura/CGraphicsManager.h"

#include "figura/CDrawArea.h"
#include "figura/CMouseObserver.h"
#include "figura/CShape.h"
#include "figura/CTimeLocShapeManager.h"
#include "figura/CTool.h"
#include "figura/CTrackTool.h"
#include "figura/Printer_commander.h"

#include "figura/gdi_objects.h"
#include "vqcore/qvm_plugin.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <mutex>

namespace {

CTool* make_standard_pointer_tool() {
    return new CPointerTool(CDrawArea::pointer_tool_id);
}

CTool* make_standard_track_tool() {
    return new CTrackTool(CDrawArea::track_tool_id);
}

} // namespace

CGraphicsManager::CGraphicsManager(CZadIvoruDoc* pOwner) : m_pOwner(pOwner) {
    m_toolCreators[CDrawArea::pointer_tool_id] = make_standard_pointer_tool;
    m_toolCreators[CDrawArea::track_tool_id] = make_standard_track_tool;
}

CGraphicsManager::~CGraphicsManager() {
    for (CMouseObserver* observer : m_mouseObservers)
        observer->m_pManager = nullptr;
}

void CGraphicsManager::AddMouseObserver(CMouseObserver* pObserver) {
    if (pObserver &&
        std::find(m_mouseObservers.begin(), m_mouseObservers.end(), pObserver) == m_mouseObservers.end())
        m_mouseObservers.push_back(pObserver);
}

void CGraphicsManager::RemoveMouseObserver(CMouseObserver* pObserver) {
    m_mouseObservers.erase(std::remove(m_mouseObservers.begin(), m_mouseObservers.end(), pObserver),
                           m_mouseObservers.end());
}

void CGraphicsManager::NotifyMouseMove(int x, int y, CDrawArea* pArea) {
    // An observer may disconnect itself or another one while it is told.
    const std::vector<CMouseObserver*> observers = m_mouseObservers;
    for (CMouseObserver* observer : observers)
        if (std::find(m_mouseObservers.begin(), m_mouseObservers.end(), observer) != m_mouseObservers.end())
            observer->OnMouseMove(x, y, pArea);
}

void CGraphicsManager::NotifyMouseReset(CDrawArea* pArea) {
    const std::vector<CMouseObserver*> observers = m_mouseObservers;
    for (CMouseObserver* observer : observers)
        if (std::find(m_mouseObservers.begin(), m_mouseObservers.end(), observer) != m_mouseObservers.end() &&
            observer->GetObservedArea() == pArea && !observer->m_positionEnded) {
            observer->m_positionEnded = true;
            observer->OnReset();
        }
}

void CGraphicsManager::add_tool_creator(long nId, Tool_creator pCreator) {
    m_toolCreators[nId] = pCreator;
}

void CGraphicsManager::add_custom_tool(long nId, Custom_tool_creator pCreator) {
    m_customCreators[nId] = pCreator;
}

void CGraphicsManager::add_collection_tool(long nId, Collection_tool_creator pCreator) {
    m_collectionCreators[nId] = pCreator;
}

void CGraphicsManager::add_tracker_creator(long nKind, Tracker_creator pCreator) {
    m_trackerCreators[nKind] = pCreator;
}

bool CGraphicsManager::AddTool(std::unique_ptr<CTool> pTool) {
    if (!pTool)
        return false;
    const long id = pTool->GetToolId();
    auto [it, inserted] = m_tools.try_emplace(id, nullptr);
    if (!inserted)
        return false; // pTool dies here; the held tool stays
    it->second = std::move(pTool);
    return true;
}

CTool* CGraphicsManager::GetTool(long nId) {
    if (auto it = m_tools.find(nId); it != m_tools.end())
        return it->second.get();
    auto creator = m_toolCreators.find(nId);
    if (creator == m_toolCreators.end() || !creator->second)
        return nullptr;
    std::unique_ptr<CTool> tool(creator->second());
    if (!tool)
        return nullptr;
    // Kept under the id asked for, whatever id the creator gave the tool.
    CTool* result = tool.get();
    m_tools.emplace(nId, std::move(tool));
    return result;
}

bool CGraphicsManager::SelectTool(long nId) {
    CTool* tool = GetTool(nId);
    if (!tool)
        return false;
    if (tool != m_pSelectedTool) {
        if (m_pSelectedTool)
            m_pSelectedTool->OnUnselect();
        m_pSelectedTool = tool;
        tool->OnSelect();
    }
    return true;
}

long CGraphicsManager::GetSelectedToolId() const noexcept {
    for (const auto& [id, tool] : m_tools)
        if (tool.get() == m_pSelectedTool && m_pSelectedTool)
            return id;
    return 0;
}

Custom_tool* CGraphicsManager::get_custom_tool(long nId) {
    if (auto it = m_customTools.find(nId); it != m_customTools.end())
        return it->second.get();
    auto creator = m_customCreators.find(nId);
    if (creator == m_customCreators.end() || !creator->second)
        return nullptr;
    std::unique_ptr<Custom_tool> tool(creator->second());
    if (!tool)
        return nullptr;
    Custom_tool* result = tool.get();
    m_customTools.emplace(nId, std::move(tool));
    return result;
}

std::unique_ptr<Shapes_collection_tool> CGraphicsManager::create_collection_tool(long nId) const {
    auto creator = m_collectionCreators.find(nId);
    if (creator == m_collectionCreators.end() || !creator->second)
        return nullptr;
    return std::unique_ptr<Shapes_collection_tool>(creator->second());
}

CTracker* CGraphicsManager::get_tracker(long nKind) {
    if (auto it = m_trackers.find(nKind); it != m_trackers.end())
        return it->second.get();
    auto creator = m_trackerCreators.find(nKind);
    if (creator == m_trackerCreators.end() || !creator->second)
        return nullptr;
    std::unique_ptr<CTracker> tracker(creator->second());
    if (!tracker)
        return nullptr;
    CTracker* result = tracker.get();
    m_trackers.emplace(nKind, std::move(tracker));
    return result;
}

CShapeManager* CGraphicsManager::RegisterShapeManager(long nId, std::unique_ptr<CShapeManager> pManager) {
    if (!pManager || nId == 0 || nId == -1 || GetShapeManager(nId))
        return nullptr;
    m_sharedManagers.push_back({nId, 1, std::move(pManager)});
    return m_sharedManagers.back().manager.get();
}

CShapeManager* CGraphicsManager::GetShapeManager(long nId) const {
    for (const auto& shared : m_sharedManagers)
        if (shared.id == nId)
            return shared.manager.get();
    return nullptr;
}

CShapeManager* CGraphicsManager::AddShapeManRef(long nId) {
    for (auto& shared : m_sharedManagers)
        if (shared.id == nId) {
            ++shared.refs;
            return shared.manager.get();
        }
    return nullptr;
}

long CGraphicsManager::DeleteShapeManRef(CShapeManager* pManager, bool bDelete) {
    auto it =
        std::find_if(m_sharedManagers.begin(), m_sharedManagers.end(),
                     [pManager](const Shared_manager& shared) { return shared.manager.get() == pManager; });
    if (!pManager || it == m_sharedManagers.end())
        return -1;
    const long left = --it->refs;
    if (left > 0)
        return left;
    std::unique_ptr<CShapeManager> last = std::move(it->manager);
    m_sharedManagers.erase(it);
    if (!bDelete)
        (void)last.release(); // the caller keeps it
    return 0;
}

CShapeManager* CGraphicsManager::GetShapeManagerByPos(int nPos) const {
    if (nPos < 0 || nPos >= GetShapeManagerCount())
        return nullptr;
    return m_sharedManagers[static_cast<std::size_t>(nPos)].manager.get();
}

void CGraphicsManager::OnIdle() {
    // A manager's idle work may release a manager: walk by id, not by position.
    std::vector<long> ids;
    ids.reserve(m_sharedManagers.size());
    for (const auto& shared : m_sharedManagers)
        ids.push_back(shared.id);
    for (long id : ids)
        if (CShapeManager* manager = GetShapeManager(id))
            manager->OnIdle();
    const std::vector<CMouseObserver*> observers = m_mouseObservers;
    for (CMouseObserver* observer : observers)
        if (std::find(m_mouseObservers.begin(), m_mouseObservers.end(), observer) != m_mouseObservers.end())
            observer->OnIdle();
}

Graph_resources::Graph_resources() : m_pGraphicsManager(new CGraphicsManager(nullptr)) {}

Graph_resources* Graph_resources::get_instance() {
    // Kept for the whole process: plug-ins may still hold its tools while static objects go away.
    static Graph_resources* instance = new Graph_resources();
    return instance;
}

namespace figura::detail {
namespace {

struct Creator_registries {
    // The library's own managers are known from the start.
    Creator_registries() {
        drawManagers[time_location_manager_name] = [](CGraphicsManager* g) -> CShapeManager* {
            return new CTimeLocShapeManager(g);
        };
    }
    std::mutex lock;
    std::map<long, Draw_object_creator> drawObjects;
    std::map<std::string, Draw_manager_creator> drawManagers;
};

Creator_registries& registries() {
    static Creator_registries* instance = new Creator_registries();
    return *instance;
}

Draw_object_creator find_draw_object(long nId) {
    auto& r = registries();
    std::lock_guard guard(r.lock);
    const auto it = r.drawObjects.find(nId);
    return it != r.drawObjects.end() ? it->second : nullptr;
}

Draw_manager_creator find_draw_manager(const char* pszName) {
    auto& r = registries();
    std::lock_guard guard(r.lock);
    const auto it = r.drawManagers.find(pszName);
    return it != r.drawManagers.end() ? it->second : nullptr;
}

// The creator registered under the key; while there is none, the next plug-in library waiting for a
// first need is loaded. Looked up outside the registries' lock: the plug-ins register as they load.
template <class Key, class Find> auto find_or_load(Key key, Find find) {
    auto creator = find(key);
    while (creator == nullptr && qvm_service.need_plugins())
        creator = find(key);
    return creator;
}

} // namespace
} // namespace figura::detail

bool RegisterDrawObjectCreator(Draw_object_creator pCreator, long nId) {
    auto& r = figura::detail::registries();
    std::lock_guard guard(r.lock);
    r.drawObjects[nId] = pCreator;
    return true;
}

bool RegisterDOManagerCreator(Draw_manager_creator pCreator, const char* pszName) {
    if (!pszName)
        return false;
    auto& r = figura::detail::registries();
    std::lock_guard guard(r.lock);
    r.drawManagers[pszName] = pCreator;
    return true;
}

bool IsDrawObjectCreatorRegistered(long nId) {
    return figura::detail::find_or_load(nId, figura::detail::find_draw_object) != nullptr;
}

bool IsDOManagerCreatorRegistered(const char* pszName) {
    return pszName != nullptr &&
           figura::detail::find_or_load(pszName, figura::detail::find_draw_manager) != nullptr;
}

std::unique_ptr<CShape> CreateRegisteredDrawObject(long nId, CShapeManager* pManager) {
    const Draw_object_creator creator = figura::detail::find_or_load(nId, figura::detail::find_draw_object);
    // Called outside the lock: a creator may register further creators.
    return std::unique_ptr<CShape>(creator ? creator(pManager) : nullptr);
}

std::unique_ptr<CShapeManager> CreateRegisteredDOManeger(const char* pszName,
                                                         CGraphicsManager* pGraphicsManager, long) {
    if (!pszName)
        return nullptr;
    const Draw_manager_creator creator =
        figura::detail::find_or_load(pszName, figura::detail::find_draw_manager);
    return std::unique_ptr<CShapeManager>(creator ? creator(pGraphicsManager) : nullptr);
}

Grid_item_creators& Grid_item_creators::instance() {
    static Grid_item_creators* instance = new Grid_item_creators();
    return *instance;
}

void Grid_item_creators::register_creator(long nKind, Grid_item_creator pCreator) {
    const int n = m_entries.get_count();
    int found = 0;
    if (n > 0) {
        int lo = 0;
        int hi = n - 1;
        while (hi - lo > 1) {
            const int mid = lo + (hi - lo) / 2;
            if (m_entries[mid].kind < nKind)
                lo = mid;
            else
                hi = mid;
        }
        found = m_entries[lo].kind < nKind ? hi : lo;
        if (m_entries[found].kind == nKind) {
            m_entries[found].creator = pCreator;
            return;
        }
    }
    int at;
    if (n == 0)
        at = -1;
    else if (n == 1)
        at = m_entries[0].kind > nKind ? 0 : 1;
    else
        at = m_entries[found].kind < nKind ? found + 1 : found;
    m_entries.insert_at(Entry{pCreator, nKind}, at);
}

Grid_item_creator Grid_item_creators::find_for_making(long nKind) const {
    return figura::detail::find_or_load(nKind, [this](long kind) { return find(kind); });
}

Grid_item_creator Grid_item_creators::find(long nKind) const {
    int lo = 0;
    int hi = m_entries.get_count() - 1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        const long kind = m_entries[mid].kind;
        if (kind == nKind)
            return m_entries[mid].creator;
        if (kind < nKind)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return nullptr;
}

Printer_commander* GetPrinterCommander() {
    Custom_tool* tool = Graph_resources::get_instance()->m_pGraphicsManager->get_custom_tool(
        Printer_commander::custom_tool_id);
    return dynamic_cast<Printer_commander*>(tool);
}

SIZE CGraphicsManager::CalcTextSize(HDC dc, const std::string& text, const LOGFONT& font) {
    SIZE size{0, 0};
    HDC screen = dc ? nullptr : ::GetDC(nullptr);
    HDC target = dc ? dc : screen;
    if (!target)
        return size;
    const int saved = ::SaveDC(target);
    ::SelectObject(target, gdi.GetFont(font));
    if (!text.empty())
        ::GetTextExtentPoint32(target, text.c_str(), static_cast<int>(text.size()), &size);
    else {
        TEXTMETRIC metric{};
        ::GetTextMetrics(target, &metric);
        size.cy = metric.tmHeight;
    }
    ::RestoreDC(target, saved);
    if (screen)
        ::ReleaseDC(nullptr, screen);
    return size;
}
