// The library's figure insertion set up with a template: a drag in a chart inserts the figure that the
// template describes. The library's tool draws the feedback and makes the figure; this one adds a
// hook that runs after an insertion given up, which does nothing of its own.
#pragma once

#include "figura/edit_tools.h"

class Insert_task_tool : public CInsertFigureTool {
public:
    Insert_task_tool(long tool_id, long template_id) noexcept;
    ~Insert_task_tool() override;

    int OnBeginTracking(int x, int y, int flags) override;
    CShape* OnEndTracking() override;
    int ResetTracking() override;
    void OnCancelTracking() override;
    int TracksShapes() const override { return 0; }

protected:
    // Runs after the library's tool gave an insertion up.
    virtual void insertion_cancelled() {}
};
