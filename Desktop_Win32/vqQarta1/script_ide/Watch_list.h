// A watch list of script expressions: each watch keeps its value at the last stop and the one before,
// so that a changed value can be shown in red; values are shown as the list shows them (items by their
// type name, dates as "yyyy.mm.dd  hh:nn").
#pragma once

#include "vqkernel/script_value.h"

#include <memory>
#include <string>
#include <vector>

namespace kernel::script {
class Script_machine;
}

class CFitBasicWatchSetServer;

// What a cell of the list may do with a data index.
enum class Watch_access { base, read_only, writable };

class CFitBasicWatchServer {
public:
    CFitBasicWatchServer(CFitBasicWatchSetServer* set, kernel::script::Script_machine* interpreter, int row,
                         std::string expression)
        : m_nRow(row), m_pInterpreter(interpreter), m_pSet(set), m_strExpression(std::move(expression)) {}

    int row() const { return m_nRow; }
    void set_row(int row) { m_nRow = row; }
    CFitBasicWatchSetServer* set() const { return m_pSet; }
    void SetInterpreter(kernel::script::Script_machine* interpreter) { m_pInterpreter = interpreter; }
    const std::string& GetExpression() const { return m_strExpression; }
    void SetExpression(std::string e) { m_strExpression = std::move(e); }
    const kernel::script::Value& GetValue() const { return m_current; }
    // The current value becomes the previous one.
    void SetValue(const kernel::script::Value& v);
    // 255 when the value differs from the one before, else 0.
    int GetChangeColour() const;
    std::string value_text() const;
    std::int16_t GetShortValue() const { return m_nShort; }
    void SetShortValue(std::int16_t v) { m_nShort = v; }
    std::int32_t GetLongValue() const { return m_nLong; }

    static int GetClassId() { return 0xF0008; }
    int GetObjectId() const { return m_nRow; }
    static Watch_access GetDataInfo(int data_index);
    static bool GetVData(const std::string&, kernel::script::Value&) { return false; }
    static bool SetVData(const std::string&, const kernel::script::Value&) { return false; }
    // 115000 and 115101 of a row take the value's text as the expression.
    bool SetVData(const kernel::script::Value& value, int data_index, int row);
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

class CFitBasicWatchSetServer {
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

    CFitBasicWatchSetServer(kernel::script::Script_machine* interpreter, long value = 0)
        : m_pInterpreter(interpreter), m_nValue(value) {}

    void SetInterpreter(kernel::script::Script_machine* interpreter);
    long GetValue() const { return m_nValue; }
    void SetFlag(bool flag) { m_bFlag = flag; }

    // Inserts a watch at a position (at most the count; -1 appends); rows are renumbered 1, 2, ...
    bool AddWatch(const std::string& expression, bool, int position);
    // Removes the watch of a one-based row; false when there is none.
    bool RemoveWatch(int row);
    // The position of the first watch of the same expression (same length, collating equal), or -1.
    int FindWatch(const std::string& expression) const;
    int GetPropertiesCount() const { return static_cast<int>(m_watches.size()); }
    CFitBasicWatchServer* GetProperty(int index) const;
    CFitBasicWatchServer* watch(int index) const { return GetProperty(index); }
    static int GetClassId() { return 0xF0007; }
    static int GetObjectId() { return 1; }
    static Watch_access GetDataInfo(int data_index);
    static bool GetVData(const std::string&, kernel::script::Value&) { return true; }
    static bool SetVData(const std::string&, const kernel::script::Value&) { return false; }
    // The expression of a zero-based row (115000, 115101) goes to that watch; row -1 answers true.
    bool SetVData(const kernel::script::Value& value, int data_index, int row);
    // Evaluates every watch where the machine stands now (at a break): errors show as their text.
    void Evaluate();
    // What a cell of a zero-based row shows (row -1 is the header), converted into the kind `value`
    // has on entry: the expression, the value text, its colour, or 9.
    bool GetVData(kernel::script::Value& value, int data_index, int row) const;
    // 0xB0000000: whether the level is 1; 0xE00000 and 0xE00001: the selected row's watch answers,
    // or the set adds the watch page.
    bool OnPageRequest(unsigned kind, int level, std::vector<long long>& pages, int selected_row);
    // The list's keys at a focused zero-based row (-1 for none): Delete removes that watch, F3 adds an
    // empty one there. False for any other key.
    bool OnKeyDown(unsigned key, int focused_row);

private:
    void renumber();
    kernel::script::Script_machine* m_pInterpreter;
    std::vector<std::unique_ptr<CFitBasicWatchServer>> m_watches;
    bool m_bFlag = false;
    long m_nValue;
};

// The layout of a grid of the call stack: the calls in one wide column, the row server's second value
// in a hidden one, both as text items linked to the row's server.
class CCallStackFactory {
public:
    static constexpr int link_mode = 4;
    static const char* GetProfileKeyName() { return "CallStack"; }
    static std::string GetColumnTitle(int column) { return column == 0 ? "Call Stack" : std::string(); }
    static int GetDocPortMode() { return 0; }
    static int GetHeaderColumns() { return 0; }
    static int GetHeaderRows() { return 0; }
    // Column 0 is 3000 wide; column 1 is hidden (0).
    static int GetColumnWidth(int column) { return column == 0 ? 3000 : 0; }
    // The data index a column's cells are bound to.
    static int GetColumnData(int column) { return column == 0 ? 115000 : 115200; }
};

// A client link to the script editor: two values it is made with and a third, each with its setter;
// running it does nothing.
class CBasicEditorConnection {
public:
    CBasicEditorConnection(void* first, void* second) : m_pFirst(first), m_pSecond(second) {}
    void SetFirst(void* v) { m_pFirst = v; }
    void SetSecond(void* v) { m_pSecond = v; }
    void SetThird(void* v) { m_pThird = v; }
    void* GetFirst() const { return m_pFirst; }
    void* GetSecond() const { return m_pSecond; }
    void* GetThird() const { return m_pThird; }
    void Run() {}

private:
    void* m_pFirst;
    void* m_pSecond;
    void* m_pThird = nullptr;
};
