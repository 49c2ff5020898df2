#include "histograms/Histogram_tool_ext.h"

#include "histograms/Histogram_frame.h"

#include "figura/CGraphicsManager.h"

namespace histograms {

namespace {
// Made among the static objects, so the plug-in service activates it with the others.
Histogram_tool_ext the_tool;
} // namespace

int Histogram_tool_ext::setup(Presentation_contract* pContract) {
    return run_column_editor(pContract) ? 1 : 0;
}

Histogram_tool_ext& histogram_tool() {
    return the_tool;
}

Histogram_tool& active_histogram_tool() {
    Graph_resources* r = Graph_resources::get_instance();
    Histogram_tool* t = r && r->m_pGraphicsManager ? r->m_pGraphicsManager->get_histogram_tool() : nullptr;
    return t != nullptr ? *t : the_tool;
}

} // namespace histograms
