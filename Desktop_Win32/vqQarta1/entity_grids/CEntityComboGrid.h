// Combo-style grid hosts: one cell in a grid of one row, bound to the item the control stands for.
// The entity combo shows a list cell ("ETComboGrid"), the date combo a date cell ("DateCombo").
#pragma once

#include "entity_grids/CVQGridControl.h"

#include "vqgrid/CVQGrid.h"

#include <memory>
#include <string>

class CEntityDateGridItem;
class CVQGridItem;
class CEntityListGridItem;
class CVQOneItemFactory;
class qItem;

// A host of one cell: it owns the grid and the factory of that cell.
class One_cell_grid_host : public CVQGridControl {
public:
    // The grid of the combo hosts: no title row, the one cell fills it.
    class CGrid4EntityCombo : public CVQClassicGrid {
    public:
        CGrid4EntityCombo();
    };

    ~One_cell_grid_host() override;

protected:
    explicit One_cell_grid_host(CVQGridItem* cell);
    // Creates the window of the class and puts the grid of the cell in it.
    BOOL CreateHost(const char* class_name, const char* name, DWORD style, const RECT& rect, CWnd* parent,
                    UINT id);

private:
    std::unique_ptr<CVQOneItemFactory> m_factory;
    std::unique_ptr<CGrid4EntityCombo> m_grid;
};

class CEntityComboGrid : public One_cell_grid_host {
public:
    // The value expression and the statement that writes a choice (UserInput holds it).
    CEntityComboGrid(const std::string& dataExpression, const std::string& action);
    ~CEntityComboGrid() override;
    BOOL Create(const char* name, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    CEntityListGridItem* GetGridItem() const noexcept { return m_pCell; }
    void SetPresentationData(long number, const std::string& text);
    long GetPresentationNumber() const noexcept { return m_nPresentation; }
    const std::string& GetPresentationText() const noexcept { return m_presentationText; }
    // The item the cell shows and writes.
    void SetDataItem(qItem* item);

private:
    CEntityComboGrid(CEntityListGridItem* cell, const std::string& dataExpression, const std::string& action);
    CEntityListGridItem* m_pCell;
    long m_nPresentation = 0;
    std::string m_presentationText;
};

class CDateCombo : public One_cell_grid_host {
public:
    CDateCombo();
    ~CDateCombo() override;
    BOOL Create(const char* name, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // The statement that writes a date (empty: the default action, else the data expression assigned).
    void SetExpressions(const std::string& action, const std::string& data);
    void SetDefaultAction(const std::string& text);
    CEntityDateGridItem* GetDateItem() const noexcept { return m_pCell; }
    void SetDataItem(qItem* item);

private:
    explicit CDateCombo(CEntityDateGridItem* cell);
    void ApplyExpressions();
    CEntityDateGridItem* m_pCell;
    std::string m_action;
    std::string m_data;
    std::string m_defaultAction;
};
