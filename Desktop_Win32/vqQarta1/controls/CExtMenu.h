// A menu whose owner-drawn entries the menu manager measures and draws; entries the manager does not
// take are drawn as the program's other menus draw them.
#pragma once

#include "vqutil/CVQMenu.h"

class CVQMenuManager;

class CExtMenu : public CVQMenu {
public:
    CExtMenu(CVQMenuManager* manager, int option);
    CVQMenuManager* GetMenuManager() const { return m_manager; }

    void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override;
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

private:
    CVQMenuManager* m_manager;
};
