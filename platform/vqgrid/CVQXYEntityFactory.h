// XY grids bound to kernel data: a named template lays out the raster and the cells, each cell made by
// the grid-item creator registered for its kind and bound to the grid's data item, its sensor
// expressions taken from the template and prefixed with the data path.
#pragma once

#include "vqgrid/CVQXYItemFactory.h"

#include "vqkernel/qItem.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CDocument;
class CFitServer;
class CVQGridItem;
class qItem;

// One cell of an XY template: the creator kind, its place and span, and its sensor expressions by id.
struct Xy_cell_template {
    long kind = 0;
    int col = 0;
    int row = 0;
    int col_span = 1;
    int row_span = 1;
    std::map<long, std::string> sensors;
};

// The layout of an XY grid: raster in design units and the cells on it.
struct Xy_grid_template {
    std::string name;
    std::vector<int> col_widths;
    std::vector<int> row_heights;
    std::vector<Xy_cell_template> cells;
};

// The templates XY grids are made from: those registered here by exact name (a repeated name replaces
// the template held), then the template items the kernel holds from repositories and projects.
class Xy_grid_templates {
public:
    static Xy_grid_templates& instance();
    void Register(Xy_grid_template tmpl);
    bool Remove(const std::string& name);
    // A copy of the named template; false when there is none, or when the kernel's item is malformed,
    // with the reason in `error` when given.
    bool Find(const std::string& name, Xy_grid_template& out, std::string* error = nullptr) const;

private:
    Xy_grid_templates() = default;
    mutable std::mutex m_mutex;
    std::map<std::string, Xy_grid_template> m_templates;
};

class CVQXYEntityFactory : public CVQXYItemFactory {
public:
    CVQXYEntityFactory();
    ~CVQXYEntityFactory() override;

    // Lays the grid out from the named template, with `dataPath` prefixed to every sensor expression.
    // An unknown name empties the grid and answers false.
    bool SetTemplate(CDocument* document, const std::string& name, const std::string& dataPath);
    const std::string& GetTemplateName() const noexcept { return m_templateName; }
    const std::string& GetDataPath() const noexcept { return m_dataPath; }
    // Why the last template asked for could not be laid out; empty when it was.
    const std::string& GetTemplateError() const noexcept { return m_templateError; }
    // The item the cells' expressions start from ("self"); the cells link to its communicator.
    void SetDataItem(qItem* item);
    qItem* GetDataItem() const;
    // The expression a cell's sensor got from the template (after the prefix); empty for none.
    std::string GetCellExpression(const CVQGridItem* item, long sensorId) const;
    // The creator kind a cell was made for; -1 for an item the factory did not make.
    long GetCellKind(const CVQGridItem* item) const;

    // `self.Name` under the path `self.Project` reads `self.Project.Name`; expressions that do not start
    // from self (system calls, literals) are left as they are.
    static std::string PrefixExpression(const std::string& dataPath, const std::string& expression);

    // Prints the grid's raster to the printer: with mode 0 on the printer set up last, with any other
    // mode after the print dialog. False without a grid, when cancelled or when nothing was written.
    bool Print(long mode);

    long GetFactoryId() const override { return 0x58594547; }

private:
    struct Cell_info {
        const CVQGridItem* item;
        long kind;
        std::map<long, std::string> sensors;
    };
    void LinkCells();

    std::string m_templateName;
    std::string m_dataPath;
    std::string m_templateError;
    std::vector<Cell_info> m_cells;
    qItemPtr m_dataItem;
};
