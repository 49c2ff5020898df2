#include "controls/CExtMenu.h"

#include "figura/menu_manager.h"

CExtMenu::CExtMenu(CVQMenuManager* manager, int option) : CVQMenu(nullptr, option), m_manager(manager) {
    // A fresh menu starts with no context menu of an earlier window pending in the manager.
    if (m_manager != nullptr)
        m_manager->ResetPopupContextMenus();
}

void CExtMenu::MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) {
    if (m_manager == nullptr || !m_manager->MeasureItem(lpMeasureItemStruct))
        CVQMenu::MeasureItem(lpMeasureItemStruct);
}

void CExtMenu::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
    if (m_manager == nullptr || !m_manager->DrawItem(lpDrawItemStruct))
        CVQMenu::DrawItem(lpDrawItemStruct);
}
