// The column preset of a Gantt presentation made straight from the Gantt data object's settings item,
// without the object's own setup script: the line-number column when it is shown, a text column per
// column item of the settings when the text panel is shown, and the graphics column that hosts the
// Gantt draw manager, before or after them as the tree stands.
#pragma once

#include "vqkernel/presentation/presentation_components.h"

#include "vqcore/vq_string.h"
#include "win32/win32_types.h"

#include <memory>

class qItem;

namespace gantt_columns {
inline constexpr const char* graphics_caption = "Graphics";
inline constexpr const char* shape_manager = "VorelGanttShapeManager";
inline constexpr const char* shape_manager_template = "GanttDrawContainer";
// The narrowest default width of the Gantt column, HIMETRIC.
inline constexpr std::int32_t min_gantt_width = 1000;
} // namespace gantt_columns

// What a build gives: the preset it filled (the one it was handed, or the new one it made, which
// `made` then holds), or none when the settings lack a property the build reads. A failed build
// leaves a preset it was handed as it was.
struct Gantt_preset_build {
    Column_preset_definition* preset = nullptr;
    std::unique_ptr<Column_preset_definition> made;
};

// Builds the columns in the calling thread's kernel context. The view rectangle's width, less the
// tree's size, is the Gantt column's width unless the preset's last graphics column had one.
Gantt_preset_build build_gantt_column_preset(qItem* gantt_item, const vq_string& presentation,
                                             const RECT& view, Column_preset_definition* preset);

// Builds the columns of the named presentation into its active preset (a default made active, or a
// base repository's, when it has none active yet); a preset made anew goes into the presentation.
// Answers 0.
int put_gantt_column_preset(qItem* gantt_item, const vq_string& presentation, const RECT& view);
