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

class CFitBasicWatchServer {
public:
    CFitBasicWatchServer(CFitBasicWatchSetServer* set, int row, std::string expression)
        : m_pSet(set), m_nRow(row), m_strExpression(std::move(expression)) {}

    int row() const { return m_nRow; }
    void set_row(int row) { m_nRow = row; }
    const std::string& GetExpression() const { return m_strExpression; }
    void SetExpression(std::string e) { m_strExpression = std::move(e); }
    const kernel::script::Value& GetValue() const { return m_current; }
    // The current value becomes the previous one.
    void SetValue(const kernel::script::Value& v);
    // 255 when the value differs from the one before, else 0.
    int GetChangeColour() const;
    std::string value_text() const;
    static int GetClassId() { return 0xF0008; }

private:
    CFitBasicWatchSetServer* m_pSet;
    int m_nRow;
    std::string m_strExpression;
    kernel::script::Value m_current;
    kernel::script::Value m_previous;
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

    explicit CFitBasicWatchSetServer(kernel::script::Script_machine* machine) : m_pMachine(machine) {}

    // Inserts a watch at a position (at most the count; -1 appends); rows are renumbered 1, 2, ...
    bool AddWatch(const std::string& expression, bool, int position);
    // Removes the watch of a one-based row; false when there is none.
    bool RemoveWatch(int row);
    int FindWatch(const std::string& expression) const;
    int GetPropertiesCount() const { return static_cast<int>(m_watches.size()); }
    CFitBasicWatchServer* watch(int index) const;
    // Evaluates every watch where the machine stands now (at a break): errors show as their text.
    void Evaluate();
    // What a cell of a row shows (row -1 is the header): the expression, the value text, its colour.
    bool GetVData(std::string& text, int& number, int data_index, int row) const;
    static int GetClassId() { return 0xF0007; }

private:
    void renumber();
    kernel::script::Script_machine* m_pMachine;
    std::vector<std::unique_ptr<CFitBasicWatchServer>> m_watches;
};
