// A watch list of script expressions: a data server of the list that owns one data server per watch.
// Each watch keeps its value at the last stop and the one before, so that a changed value can be shown
// in red; values are shown as the list shows them (items by their type name, dates as
// "yyyy.mm.dd  hh:nn"), and a watch whose value is a kernel item lists the item's own properties.
#pragma once

#include "vqgrid/CVQItemFactory.h"
#include "vqkernel/fit_binding.h"
#include "vqkernel/script_value.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kernel::script {
class Script_machine;
}

class CEntityDocItem;
class CFitBasicWatchSetServer;

class CFitBasicWatchServer : public CFitServer {
public:
    CFitBasicWatchServer(CFitBasicWatchSetServer* set, kernel::script::Script_machine* interpreter, int row,
                         std::string expression);
    ~CFitBasicWatchServer() override;

    int row() const { return m_nRow; }
    void set_row(int row) { m_nRow = row; }
    CFitBasicWatchSetServer* set() const { return m_pSet; }
    void SetInterpreter(kernel::script::Script_machine* interpreter) { m_pInterpreter = interpreter; }
    const std::string& GetExpression() const { return m_strExpression; }
    void SetExpression(std::string e) { m_strExpression = std::move(e); }
    const kernel::script::Value& GetValue() const { return m_current; }
    const kernel::script::Value& GetPreviousValue() const { return m_previous; }
    // The current value becomes the previous one.
    void SetValue(const kernel::script::Value& v);
    // 255 when the value differs from the one before, else 0.
    int GetChangeColour() const;
    // The value as the list shows it: items by their type's name, dates with two blanks before the
    // time, everything else as it is.
    variant shown_value() const;
    std::int16_t GetShortValue() const { return m_nShort; }
    void SetShortValue(std::int16_t v) { m_nShort = v; }
    std::int32_t GetLongValue() const { return m_nLong; }

    long GetClassId() override { return 0xF0008; }
    long GetObjectId() override { return m_nRow; }
    // The expression and the value take edits; the rest is the base's.
    int GetDataInfo(CFitDataInfo& info, long index) override;
    static bool GetVData(const std::string&, variant&) { return false; }
    static bool SetVData(const std::string&, const variant&) { return false; }
    // 115000 and 115101 of a row take the value's text as the expression.
    bool SetVData(const variant& value, long data_index, long row);
    // The expansion of an item-valued watch: what the item's communicator answers (the members of the
    // item's type, each known by its member number; 115000 and 115101 ask it for 115101); nothing for
    // any other value.
    int GetPropertiesCount();
    long GetProperty(int index);
    int GetVData(variant& out, long index) override;
    // The communicator of the item the watch's value is, or null.
    CEntityDocItem* expanded_item() const;
    // 0xB0000000: whether the level is 1 or 2; 0xE00000 and 0xE00001 add the watch page.
    bool OnPageRequest(unsigned kind, int level, std::vector<long long>& pages);

private:
    int m_nRow;
    kernel::script::Script_machine* m_pInterpreter;
    CFitBasicWatchSetServer* m_pSet;
    std::string m_strExpression;
    kernel::script::Value m_current;
    kernel::script::Value m_previous;
    std::int16_t m_nShort = 0;
    std::int32_t m_nLong = 0;
};

class CFitBasicWatchSetServer : public CFitServer {
public:
    enum : int {
        data_expression = 115000,
        data_title = 115101,
        data_value = 142165,
        data_colour = 142167,
        data_nine = 200060
    };
    // The watch page of a sheet.
    static constexpr long long watch_page = -25;
    static constexpr unsigned request_level = 0xB0000000;

    explicit CFitBasicWatchSetServer(kernel::script::Script_machine* interpreter, long value = 0);
    ~CFitBasicWatchSetServer() override;

    void SetInterpreter(kernel::script::Script_machine* interpreter);
    kernel::script::Script_machine* GetInterpreter() const { return m_pInterpreter; }
    long GetValue() const { return m_nValue; }
    void SetFlag(bool flag) { m_bFlag = flag; }

    // Inserts a watch at a position (at most the count; -1 appends); rows are renumbered 1, 2, ...
    bool AddWatch(const std::string& expression, bool, int position);
    // Removes the watch of a one-based row; false when there is none.
    bool RemoveWatch(int row);
    // The position of the first watch of the same expression (same length, collating equal), or -1.
    int FindWatch(const std::string& expression) const;
    int GetPropertiesCount() const { return static_cast<int>(m_watches.size()); }
    static long GetProperty(int index) { return index; }
    CFitBasicWatchServer* watch(int index) const;
    long GetClassId() override { return 0xF0007; }
    long GetObjectId() override { return 1; }
    // The expression takes edits, the value is read-only; the rest is the base's.
    int GetDataInfo(CFitDataInfo& info, long index) override;
    static bool GetVData(const std::string&, variant&) { return true; }
    static bool SetVData(const std::string&, const variant&) { return false; }
    // The expression of a zero-based row (115000, 115101) goes to that watch; row -1 answers true.
    bool SetVData(const variant& value, long data_index, long row);
    // Evaluates every watch where the machine stands now (at a break): errors show as their text.
    void Evaluate();
    // What a cell of a zero-based row shows (row -1 is the header), converted into the kind `value`
    // has on entry: the expression, the value, its colour, or 9. A text that cannot take the kind
    // raises the variant error 50.
    bool GetVData(variant& value, long data_index, long row) const;
    using CFitServer::GetVData;
    // 0xB0000000: whether the level is 1; 0xE00000 and 0xE00001: the selected row's watch answers,
    // or the set adds the watch page.
    bool OnPageRequest(unsigned kind, int level, std::vector<long long>& pages, int selected_row);

private:
    void renumber();
    kernel::script::Script_machine* m_pInterpreter;
    std::vector<std::unique_ptr<CFitBasicWatchServer>> m_watches;
    bool m_bFlag = false;
    long m_nValue;
};

// The columns of a grid of the call stack: the calls in one wide column, the row server's second value
// in a hidden one, both as text items linked to the row's server.
class CCallStackFactory : public CVQPortItemFactory {
public:
    static constexpr int link_mode = 4;
    CCallStackFactory();
    // No header columns or rows, column 0 3000 wide, column 1 hidden; the grid reads its rows again.
    void Init(CVQGrid* grid) override;
    static const char* GetProfileKeyName() { return "CallStack"; }
    std::string GetColumnTitle(int column) const override;
    int GetDocPortMode() const override { return 0; }
    long QueryColumnOption(long) const override { return 0; }
    // The dialog of the factory's columns.
    static long GetColumnsDialogId() { return 5020; }
    // The data index a column's cells are bound to.
    static long GetColumnData(int column) { return column == 0 ? 115000 : 115200; }
    CVQGridItem* CreateCellItem(int shown, long row, Doc_item* item) override;
    bool UpdateCellItem(int shown, CVQGridItem* cell, Doc_item* item) override;
};

// A client link to the script editor: two values it is made with and a third, each with its setter;
// running it does nothing.
class CBasicEditorConnection : public CFitClient {
public:
    CBasicEditorConnection(void* first, void* second)
        : CFitClient(1, -1, 0, 0), m_pFirst(first), m_pSecond(second) {}
    void SetFirst(void* v) { m_pFirst = v; }
    void SetSecond(void* v) { m_pSecond = v; }
    void SetThird(void* v) { m_pThird = v; }
    void* GetFirst() const { return m_pFirst; }
    void* GetSecond() const { return m_pSecond; }
    void* GetThird() const { return m_pThird; }
    int OnRun(long, long, CFitFace*, long) override { return 0; }

private:
    void* m_pFirst;
    void* m_pSecond;
    void* m_pThird = nullptr;
};
