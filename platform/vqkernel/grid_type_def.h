// Grid type definitions: the column layout that every grid of one kind shares, kept in a kernel
// "GridType" item so that it travels with the project. A definition reads its columns from the item
// (their places, widths and visibility, header and footer cell texts, fixed columns, header and
// footer rows) and writes back what the user changes in a grid that uses it. Definitions kept under
// a name for a context (a grid's "_ppPresetExpression" chooses one) are made on first use.
#pragma once

#include "vqkernel/kernel_handles.h"

#include "vqcore/dynamic_array.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class qItem;

// The text of one header or footer cell of a column: `pos` counts the column's header (or footer)
// rows from 0.
struct CColumnFooterDef {
    int pos = 0;
    std::string expression;

    int getPos() const noexcept { return pos; }
    const std::string& getExpression() const noexcept { return expression; }
};

struct CGridColumnDef {
    long id = 0;  // the saved element's instance number: the column's key in presets
    int pos = -1; // its place among the definition's columns; negative when it is left out
    std::string name;
    std::string caption;
    std::string source; // the value expression
    std::string dest;   // the expression a changed value is written through; empty for the value's own
    std::string format;
    std::string presentation; // the column's "_pp" script
    long flags = 0;
    int width = 90;
    bool visible = true;
    std::vector<CColumnFooterDef> headers;
    std::vector<CColumnFooterDef> footers;

    const std::string& getName() const noexcept { return name; }
    const std::string& getCaption() const noexcept { return caption; }
    const std::string& getSourceExpr() const noexcept { return source; }
    const std::string& getDestExpr() const noexcept { return dest; }
    const std::string& getFormat() const noexcept { return format; }
    const std::string& getPresentation() const noexcept { return presentation; }
    int getPos() const noexcept { return pos; }
};

class CGridTypeDef {
public:
    // What a control definition says of its grid type.
    std::int32_t id = 0; // the grid type (or, for named settings, the context) the definition is for
    std::uint32_t grid_flags = 0;
    std::int32_t context = 0; // the context a grid of the type lists in; 0 for none
    // A grid of the type works with the user-interface server (where its form does too).
    bool works_with_ui_server = false;
    bool server_mode = false;

    CGridTypeDef() = default;
    CGridTypeDef(const CGridTypeDef&) = default;
    CGridTypeDef& operator=(const CGridTypeDef&) = default;

    // A definition over a "GridType" item (null when the item is none or of another type). Its id and
    // name are the item's "SpecialRows" and "GridName".
    static std::shared_ptr<CGridTypeDef> FromItem(qItem* item);

    // The definition's kernel object: the handle of its item, 0 for a definition without one.
    kernel::handle_t GetKernelObject() const noexcept { return m_item; }
    // Its item while that lives and is not deleted.
    qItem* GetItem() const noexcept;
    // The definition can be used: its item still lives.
    bool isWorking() const noexcept { return GetItem() != nullptr; }
    std::int32_t getID() const noexcept { return id; }
    const std::string& GetName() const noexcept { return m_name; }

    // ---- Names of settings kept for a context: "#" and the name a preset expression gave.
    static bool IsContextSettingsName(const std::string& name);
    // The context-settings name of a text (already one stays as it is); empty for an empty text.
    static std::string ConvertToContextSettingsName(const std::string& text);
    // New settings for the context under a context-settings name, in a new "GridType" item of the
    // project: a copy of `base`'s columns and rows when given, else none. Registered with the
    // user-interface storage. Null when the name is empty or the kernel has no "GridType" type.
    static std::shared_ptr<CGridTypeDef>
    GenerateContextSettings(std::int32_t contextId, const std::string& name, const CGridTypeDef* base);

    // A copy of the definition's item in the project under the same name for the context, which the
    // definition uses from then on (its item came from a repository, whose items the project does not
    // change). Null when the definition has no working item.
    qItem* Recreate(std::int32_t contextId);
    // The definition reads the item from now on (its id and name stay); false, and nothing changed,
    // for an item that is no live "GridType" one or whose layout is damaged.
    bool ReadFrom(qItem* item);

    // ---- Columns. Reading them from the item is what "the default preset" is: a definition that has
    // no columns yet reads them; false when it still has none.
    bool ReadDefaultPresetFromDef();
    // Reads every column and row count from the item again; false when the item is gone or its
    // layout is damaged (the definition then keeps what it had).
    bool Reload();
    const std::string& GetLastError() const noexcept { return m_error; }
    // Every column read, in the item's order (left-out ones too).
    const std::vector<CGridColumnDef>& GetColumnDefs() const noexcept { return m_columns; }
    // The number of places, and the column at a place (null outside).
    int GetColumnCount() const noexcept { return static_cast<int>(m_byPos.size()); }
    const CGridColumnDef* _getColumnInfoByPos(int pos) const noexcept;
    int _getFixedColumns() const noexcept { return m_fixedColumns; }
    int GetHeaderRows() const noexcept { return m_headerRows; }
    int GetFooterRows() const noexcept { return m_footerRows; }

    // ---- What the user does in a grid that uses the definition, written back to its item. Each
    // answers false (and changes nothing) for a place it does not have or without a working item.
    bool setColumnSize(int pos, int width);
    // The column at the place is hidden; the last one shown stays.
    bool userColumnDragOut(int pos);
    // The column at `pos` goes to `newPos`; the ones between move up or down by one.
    bool moveColToPosition(int pos, int newPos);

    // The grid factory the definition was generated for; the definition only keeps it.
    void SetFactory(void* factory) noexcept { m_factory = factory; }
    void* GetFactory() const noexcept { return m_factory; }

    // A count the saved presets of a kernel type go up by whenever a grid of the type saves its
    // layout, so that other grids of the type can tell they are to read theirs again.
    static long GetPresetCounter(std::uint32_t typeCode) noexcept;
    static void PresetsSaved(std::uint32_t typeCode) noexcept;

private:
    void IndexPlaces();
    bool WritePlaces(qItem* item, const std::map<long, long>& newPlace);
    qItem* ColumnElement(qItem* item, long id) const;

    kernel::handle_t m_item = 0;
    std::string m_name;
    std::vector<CGridColumnDef> m_columns;
    std::vector<int> m_byPos; // index into m_columns per place
    int m_fixedColumns = 0;
    int m_headerRows = 0;
    int m_footerRows = 0;
    bool m_read = false;
    std::string m_error;
    void* m_factory = nullptr;
};

// The program's grid type definitions made for scripts, in the order of their type ids: each joins at
// its place by id (in front of those with the same id).
class Grid_definitions_helper {
public:
    static Grid_definitions_helper& instance();

    // Answers the place the definition took.
    int insert(const std::shared_ptr<CGridTypeDef>& def);
    const dynamic_array<std::shared_ptr<CGridTypeDef>>& definitions() const noexcept { return m_definitions; }
    void clear() noexcept { m_definitions.remove_all(); }

private:
    dynamic_array<std::shared_ptr<CGridTypeDef>> m_definitions;
};
