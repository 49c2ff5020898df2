// The graphics manager and the creator registries through which the program and its plug-ins give the
// library their tools, shapes and managers. Registrations are made by registration objects when the
// plug-in service activates them, so nothing is found before that.
#pragma once

#include "vqcore/dynamic_array.h"
#include "win32/win32_gdi.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CDrawArea;
class CGraphicsManager;
class CMouseObserver;
class CShape;
class CShapeManager;
class CTool;
class CTracker;
class CVQGridItem;
class CZadIvoruDoc;
class Custom_tool;
class Histogram_tool;
class Shapes_collection_tool;

// Each creator makes a new object that its caller owns; null is a legal answer and makes nothing.
using Tool_creator = CTool* (*)();
using Custom_tool_creator = Custom_tool* (*)();
using Collection_tool_creator = Shapes_collection_tool* (*)();
using Tracker_creator = CTracker* (*)();
using Draw_object_creator = CShape* (*)(CShapeManager*);
using Draw_manager_creator = CShapeManager* (*)(CGraphicsManager*);

class CGraphicsManager {
public:
    explicit CGraphicsManager(CZadIvoruDoc* pOwner = nullptr);
    ~CGraphicsManager();
    CGraphicsManager(const CGraphicsManager&) = delete;
    CGraphicsManager& operator=(const CGraphicsManager&) = delete;

    // The size a text takes in a font, measured on the device context (a screen one when null).
    static SIZE CalcTextSize(HDC dc, const std::string& text, const LOGFONT& font);

    // The current project document.
    void SetOwner(CZadIvoruDoc* pOwner) noexcept { m_pOwner = pOwner; }
    CZadIvoruDoc* GetOwner() const noexcept { return m_pOwner; }

    // Creator registries: a repeated id replaces the creator; objects already made stay as they are.
    void add_tool_creator(long nId, Tool_creator pCreator);
    void add_custom_tool(long nId, Custom_tool_creator pCreator);
    void add_collection_tool(long nId, Collection_tool_creator pCreator);
    void add_tracker_creator(long nKind, Tracker_creator pCreator);
    bool has_tool_creator(long nId) const { return m_toolCreators.count(nId) != 0; }

    // Installs a tool under its own id. A tool whose id is held already is destroyed and the held
    // one kept, so that installing the same table again leaves every live area's tool valid.
    bool AddTool(std::unique_ptr<CTool> pTool);
    // The tool of that id: an installed one, else one made by its creator on first request and kept.
    // Null when neither exists. Not owned by the caller. The library's standard pointer (60000) and
    // track tool (60001) have creators from the start.
    CTool* GetTool(long nId);
    // Makes the tool of that id the selected one; false (selection unchanged) when there is none.
    bool SelectTool(long nId);
    CTool* GetSelectedTool() const noexcept { return m_pSelectedTool; }
    long GetSelectedToolId() const noexcept;
    int GetToolCount() const noexcept { return static_cast<int>(m_tools.size()); }

    // One instance per id, made on first request; null when no creator is registered.
    Custom_tool* get_custom_tool(long nId);
    // A new tool for one chart area; the caller owns it.
    std::unique_ptr<Shapes_collection_tool> create_collection_tool(long nId) const;
    // One shared instance per kind, made on first request.
    CTracker* get_tracker(long nKind);
    // The program's histogram tool, once activated; null before (not owned).
    Histogram_tool* get_histogram_tool() const noexcept { return m_pHistogramTool; }
    void set_histogram_tool(Histogram_tool* pTool) noexcept { m_pHistogramTool = pTool; }

    // Shape managers shared by id. Ids 0 and -1 are never shared. Registering takes the manager with
    // one reference; an id held already refuses (the new manager is destroyed) and answers null.
    CShapeManager* RegisterShapeManager(long nId, std::unique_ptr<CShapeManager> pManager);
    CShapeManager* GetShapeManager(long nId) const;
    // Raises the count of the manager of that id; null when there is none.
    CShapeManager* AddShapeManRef(long nId);
    // Lowers the manager's count; at zero it leaves the table and, with bDelete, is destroyed.
    // Answers the references left, -1 for a manager that is not shared.
    long DeleteShapeManRef(CShapeManager* pManager, bool bDelete);
    int GetShapeManagerCount() const noexcept { return static_cast<int>(m_sharedManagers.size()); }
    CShapeManager* GetShapeManagerByPos(int nPos) const;

    // Idle turn: each shared manager's deferred work.
    void OnIdle();

    // Observers of the mouse over every draw area (not owned; they disconnect themselves).
    void AddMouseObserver(CMouseObserver* pObserver);
    void RemoveMouseObserver(CMouseObserver* pObserver);
    int GetMouseObserverCount() const noexcept { return static_cast<int>(m_mouseObservers.size()); }
    // Tells the observers last over `pArea` that their position no longer applies.
    void NotifyMouseReset(CDrawArea* pArea);
    // Tells every observer of a mouse move over an area (client pixels of the area's window).
    void NotifyMouseMove(int x, int y, CDrawArea* pArea);

private:
    struct Shared_manager {
        long id;
        long refs;
        std::unique_ptr<CShapeManager> manager;
    };

    CZadIvoruDoc* m_pOwner;
    std::map<long, Tool_creator> m_toolCreators;
    std::map<long, Custom_tool_creator> m_customCreators;
    std::map<long, Collection_tool_creator> m_collectionCreators;
    std::map<long, Tracker_creator> m_trackerCreators;
    std::map<long, std::unique_ptr<CTool>> m_tools;
    std::map<long, std::unique_ptr<Custom_tool>> m_customTools;
    std::map<long, std::unique_ptr<CTracker>> m_trackers;
    std::vector<Shared_manager> m_sharedManagers;
    std::vector<CMouseObserver*> m_mouseObservers;
    CTool* m_pSelectedTool = nullptr;
    Histogram_tool* m_pHistogramTool = nullptr;
};

// The process's graphics resources; its first member is the graphics manager.
class Graph_resources {
public:
    static Graph_resources* get_instance();

    CGraphicsManager* m_pGraphicsManager;

private:
    Graph_resources();
};

// Draw-object creators by number and draw-manager creators by exact name (case and spelling count).
// Registering answers true; a repeated key replaces the creator. A number or name not registered yet
// loads the plug-in libraries still waiting for a first need, one after the other, until one brings it.
bool RegisterDrawObjectCreator(Draw_object_creator pCreator, long nId);
bool RegisterDOManagerCreator(Draw_manager_creator pCreator, const char* pszName);
// A new object of the registered creator, owned by the caller; null when the id or name is unknown
// or the creator made nothing.
std::unique_ptr<CShape> CreateRegisteredDrawObject(long nId, CShapeManager* pManager);
std::unique_ptr<CShapeManager>
CreateRegisteredDOManeger(const char* pszName, CGraphicsManager* pGraphicsManager, long nReserved = 0);
bool IsDrawObjectCreatorRegistered(long nId);
bool IsDOManagerCreatorRegistered(const char* pszName);

// Grid-item creators: the first argument is unused, the second the grid item a cell has already (may
// be null); the answer is the item the cell is to use.
using Grid_item_creator = CVQGridItem* (*)(void*, CVQGridItem*);

class Grid_item_creators {
public:
    struct Entry {
        Grid_item_creator creator;
        long kind;
    };

    static Grid_item_creators& instance();

    // Ascending by kind, one entry per kind: a kind held already gets the new creator.
    void register_creator(long nKind, Grid_item_creator pCreator);
    // Binary search; null for an unknown kind.
    Grid_item_creator find(long nKind) const;
    // The creator an item of the kind is made with: for an unknown kind the plug-in libraries still
    // waiting for a first need are loaded, one after the other, until one brings it.
    Grid_item_creator find_for_making(long nKind) const;
    int get_count() const noexcept { return m_entries.get_count(); }
    const Entry& get_at(int nIndex) const noexcept { return m_entries[nIndex]; }
    void remove_all() noexcept { m_entries.remove_all(); }

    dynamic_array<Entry> m_entries;

    Grid_item_creators() = default;
};
