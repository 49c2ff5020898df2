// Observers of the mouse over every draw area: a graphics manager tells its observers of each mouse
// move that any area's host reports (CDrawArea::NotifyMouseMove), of the end of a position that no
// longer applies (the mouse left the area, or the area went: CDrawArea::NotifyMouseReset), and of its
// idle turns.
#pragma once

#include "vqcore/h_ptr.h"
#include "win32/win32_types.h"

class CDrawArea;
class CGraphicsManager;

class CMouseObserver {
public:
    CMouseObserver() = default;
    // Disconnects from the graphics manager.
    virtual ~CMouseObserver();
    CMouseObserver(const CMouseObserver&) = delete;
    CMouseObserver& operator=(const CMouseObserver&) = delete;

    // Joins the observers of the manager set, or leaves them.
    virtual void LogIn();
    virtual void LogOut();
    // Leaves the manager observed so far and joins `pManager`'s observers; null observes none.
    virtual void SetGraphMan(CGraphicsManager* pManager);
    CGraphicsManager* GetGraphMan() const noexcept { return m_pManager; }
    // The graphics manager's idle turn. The base has nothing to do.
    virtual void OnIdle() {}
    // The position last observed no longer applies (told once per position). The base keeps the area
    // and the position it saw last: a magnifier goes on showing them.
    virtual void OnReset() {}

    // A move at (x, y) in the client pixels of the area's window. The base records both.
    virtual void OnMouseMove(int x, int y, CDrawArea* pArea);
    // The area the mouse was last over; null before the first move and once that area is gone.
    CDrawArea* GetObservedArea() const noexcept;
    POINT GetLastPosition() const noexcept { return m_position; }

private:
    friend class CGraphicsManager;
    CGraphicsManager* m_pManager = nullptr;
    h_ptr m_area;
    POINT m_position{0, 0};
    bool m_positionEnded = false;
};
