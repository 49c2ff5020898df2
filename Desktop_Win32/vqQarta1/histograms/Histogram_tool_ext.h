// The program's histogram tool: its setup through the column editor, and the tool the painters use.
#pragma once

#include "figura/Histogram_tool.h"

namespace histograms {

// The program's histogram tool: its setup is the column editor of the contract's presentation.
class Histogram_tool_ext : public Histogram_tool {
public:
    long tool_kind() const override { return 3; }
    // The column editor's answer; 0 without a contract, a presentation or an installed editor.
    int setup(Presentation_contract* pContract) override;
};

// The process's one tool.
Histogram_tool_ext& histogram_tool();

// The tool the graphics manager holds once the plug-ins are active, else the process's own: what the
// painters fill bar patterns with.
Histogram_tool& active_histogram_tool();

} // namespace histograms
