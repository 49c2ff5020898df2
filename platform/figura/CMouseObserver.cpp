#include "figura/CMouseObserver.h"

#include "figura/CDrawArea.h"
#include "figura/CGraphicsManager.h"

CMouseObserver::~CMouseObserver() {
    SetGraphMan(nullptr);
}

void CMouseObserver::LogIn() {
    if (m_pManager)
        m_pManager->AddMouseObserver(this);
}

void CMouseObserver::LogOut() {
    if (m_pManager)
        m_pManager->RemoveMouseObserver(this);
}

void CMouseObserver::SetGraphMan(CGraphicsManager* pManager) {
    if (pManager == m_pManager)
        return;
    LogOut();
    m_pManager = pManager;
    LogIn();
}

void CMouseObserver::OnMouseMove(int x, int y, CDrawArea* pArea) {
    m_area = pArea;
    m_position = POINT{x, y};
    m_positionEnded = false;
}

CDrawArea* CMouseObserver::GetObservedArea() const noexcept {
    // The handle goes empty when the area is destroyed.
    return static_cast<CDrawArea*>(m_area.get());
}
