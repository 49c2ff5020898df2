// The one-cell combo grids that run-time pages place for references and dates: a grid of one row whose
// only cell shows the page item's value and writes the user's choice back. The entity combo offers the
// elements of a collection in a list cell ("ETComboGrid"); the date combo edits a date in a date cell
// ("DateCombo").
#pragma once

#include "entity_grids/CFitDlgControl.h"
#include "entity_grids/CGrid4EntityCombo.h"

#include <string>

class CEntityDateGridItem;
class CEntityListGridItem;
class qItem;

class CEntityComboGrid : public One_cell_grid_host {
public:
    static constexpr const char* window_class = "ETComboGrid";
    // The value expression and the statement that writes a choice (empty: the value expression assigned
    // the choice, which UserInput holds).
    CEntityComboGrid(const std::string& dataExpression, const std::string& action);
    ~CEntityComboGrid() override;
    BOOL Create(const char* name, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // The list cell of the factory.
    CEntityListGridItem* GetGridItem() const noexcept { return m_pCell; }
    void SetPresentationData(long number, const std::string& text);
    long GetPresentationNumber() const noexcept { return m_nPresentation; }
    const std::string& GetPresentationText() const noexcept { return m_presentationText; }
    // The item the cell shows and writes (the page's item).
    void SetDataItem(qItem* item);
    HWND GetControlHwnd() const override { return m_hWnd; }

protected:
    void on_data_server_changed(CFitServer* server, long a, long b) override;
    int OnRun(long code, long index, CFitFace* sender, long extra) override;

private:
    CEntityComboGrid(CEntityListGridItem* cell, const std::string& dataExpression, const std::string& action);
    CEntityListGridItem* m_pCell;
    long m_nPresentation = 0;
    std::string m_presentationText;
};

class CDateCombo : public One_cell_grid_host {
public:
    static constexpr const char* window_class = "DateCombo";
    CDateCombo();
    ~CDateCombo() override;
    BOOL Create(const char* name, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // The statement that writes a date and the value expression, handed to the date cell. An empty
    // statement leaves the writing to the default action, and without that to the value expression
    // assigned.
    void SetExpressions(const std::string& action, const std::string& data);
    void SetDefaultAction(const std::string& text);
    CEntityDateGridItem* GetDateItem() const noexcept { return m_pCell; }
    void SetDataItem(qItem* item);
    HWND GetControlHwnd() const override { return m_hWnd; }

protected:
    void on_data_server_changed(CFitServer* server, long a, long b) override;
    int OnRun(long code, long index, CFitFace* sender, long extra) override;

private:
    explicit CDateCombo(CEntityDateGridItem* cell);
    void ApplyExpressions();
    CEntityDateGridItem* m_pCell;
    std::string m_action;
    std::string m_data;
    std::string m_defaultAction;
};
