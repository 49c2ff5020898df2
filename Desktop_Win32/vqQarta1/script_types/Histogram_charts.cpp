#include "script_types/Histogram_charts.h"

#include "script_types/Histogram_values.h"

#include "histograms/Histogram_frame.h"

#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"

#include <algorithm>
#include <vector>

namespace script_types {

int refresh_histogram_charts(const qItem* project) {
    if (project == nullptr)
        return 0;
    // A refresh may make or drop histograms (a page laid out again): the walk keeps to those alive.
    const std::vector<histograms::Histogram_frame*> frames = histograms::Histogram_frame::live_frames();
    int refreshed = 0;
    for (histograms::Histogram_frame* frame : frames) {
        const auto& live = histograms::Histogram_frame::live_frames();
        if (std::find(live.begin(), live.end(), frame) == live.end() || frame->project() != project)
            continue;
        frame->refresh(true);
        ++refreshed;
    }
    return refreshed;
}

void install_histogram_charts(kernel::script::Name_table& system) {
    install_histogram_values(system);
}

} // namespace script_types
