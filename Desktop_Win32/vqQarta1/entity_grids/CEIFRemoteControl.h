// A grid's columns kept in a script settings object: the settings' column collection gives the columns,
// their order, widths, visibility, expressions and header and footer cells, and what the user changes
// in the grid is written back to it. Each element of the collection is watched by a column remote
// control. Values always reach the scripts as bound variables, never as part of the script text.
#pragma once

#include "vqcore/memory_cache.h"
#include "vqcore/variant.h"
#include "vqkernel/fit_binding.h"

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CEIFRemoteControl;
class CEntityItemFactory;
class qCollection;

class CEIFRemoteControl : public CFitClient {
public:
    // One column element of the settings: its properties through sensors, single changes written back.
    class CEIFColumnRC : public CFitClient {
    public:
        enum Sensor : long {
            s_name = 0,
            s_id = 1,
            s_expression = 2,
            s_expression_dest = 3,
            s_flags = 4,
            s_presentation = 5,
            s_format = 6,
            s_width = 7,
            s_position = 8,
            s_visible = 9,
            s_headers = 10,
            s_footers = 11,
            s_caption = 12
        };

        CEIFColumnRC(CEIFRemoteControl* owner, qItem* element);
        ~CEIFColumnRC() override;
        static void* operator new(std::size_t size);
        static void operator delete(void* block) noexcept;
        // Null when the pool has no memory to give.
        static std::unique_ptr<CEIFColumnRC> Create(CEIFRemoteControl* owner, qItem* element);

        CEIFRemoteControl* GetOwner() const noexcept { return m_owner; }
        qItem* GetElement() const { return GetEvaluatorItem(); }

        std::string GetName() { return text(s_name); }
        long GetId() { return number(s_id); }
        std::string GetExpression() { return text(s_expression); }
        std::string GetExpressionDest() { return text(s_expression_dest); }
        long GetFlags() { return number(s_flags); }
        std::string GetPresentation() { return text(s_presentation); }
        std::string GetFormat() { return text(s_format); }
        long GetWidth() { return number(s_width); }
        long GetPosition() { return number(s_position); }
        bool IsVisible() { return number(s_visible) != 0; }
        std::string GetCaption() { return text(s_caption); }

        void SetWidth(long width);
        void Hide();
        void MoveTo(long position);
        void SetExpression(const std::string& text);
        // The expression of the header (or footer) cell at `position` of this column.
        void SetSpecialRowExpression(long position, const std::string& text, bool header);
        // The element's header and footer cell expressions become the factory's special cell texts of this
        // column.
        void ApplySpecialRows(CEntityItemFactory& factory, long headerRows, long footerRows);

        // Runs an assignment or call on the element, with `value` bound as "_rcValue" (and a position as
        // "_rcPos"); false when the script failed.
        bool Run(const std::string& text, const variant& value = variant(), long pos = 0);

    private:
        std::string text(long sensor);
        long number(long sensor);

        CEIFRemoteControl* m_owner;
    };

    enum Sensor : long {
        s_columns = 0,
        s_header_rows = 1,
        s_footer_rows = 2,
        s_fixed_columns = 3,
        s_show_settings = 10,
        s_default_preset = 11
    };

    CEIFRemoteControl();
    ~CEIFRemoteControl() override;
    static void* operator new(std::size_t size);
    static void operator delete(void* block) noexcept;
    // Null when the pool has no memory to give.
    static std::unique_ptr<CEIFRemoteControl> Create(qItem* settings);

    // Binds to the factory and its columns to the settings: the settings' columns (or, without any,
    // its default preset's) replace the factory's.
    void Init(CEntityItemFactory* factory);
    void RebuildColumns();
    void ApplyToFactory();
    void ApplySpecialRows();
    void ReadDefaultPreset();
    // The factory's columns written into the settings: the shown ones in display order, then the
    // hidden ones.
    void WriteFactoryColumns();
    void ShowGridSettings();
    bool LoadColumnsFromPresetByName(const std::string& name);

    long GetFixedColumns() { return number(s_fixed_columns); }
    long GetHeaderRows() { return number(s_header_rows); }
    long GetFooterRows() { return number(s_footer_rows); }
    long GetSpecialRows() { return GetHeaderRows() + GetFooterRows(); }
    qCollection* GetColumnCollection();
    CEntityItemFactory* GetFactory() const noexcept { return m_factory; }
    bool HasColumns() const noexcept { return !m_columns.empty(); }
    CEIFColumnRC* GetColumn(long id) const;
    // The column id at a position, -1 for a hole or a position past the table.
    long GetColumnIdAt(long position);
    void InvalidatePositions() noexcept { m_ordered = false; }
    bool ArePositionsCurrent() const noexcept { return m_ordered; }
    void MarkColumnsChanged() noexcept { m_columnsChanged = true; }

    // Changes the user made in the grid, by position.
    void SetColumnWidth(long position, long width);
    void HideColumn(long position);
    void MoveColumn(long position, long newPosition);
    void SetColumnExpression(long position, const std::string& text);
    // `specialRow` counts from 1: header rows first, then footer rows.
    void SetSpecialCellExpression(long position, long specialRow, const std::string& text);

    // Runs a script on the settings object with `value` bound as "_rcValue"; false when it failed.
    bool Run(const std::string& text, const variant& value = variant());

private:
    long number(long sensor);
    void UpdatePositions();
    CEIFColumnRC* ColumnAt(long position);
    void AddColumnToFactory(CEIFColumnRC& column);

    bool m_ordered = false;
    bool m_columnsChanged = false;
    CEntityItemFactory* m_factory = nullptr;
    std::vector<long> m_positions;
    std::map<long, std::unique_ptr<CEIFColumnRC>> m_columns;
};

// Pools of remote controls: 500 objects to a block (the pools' names are the memory report's).
using CEIFRemoteControl__MemoryCache = Memory_cache<"CEIFRemoteControl", sizeof(CEIFRemoteControl), 500>;
// NOLINTNEXTLINE(bugprone-reserved-identifier): the pool's name, as its pair above
using CEIFColumnRC__MemoryCache = Memory_cache<"CEIFColumnRC", sizeof(CEIFRemoteControl::CEIFColumnRC), 500>;
