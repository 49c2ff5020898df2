// The editors a spreadsheet opens on its presentation from its menu: the column editor and its small
// form for the sheet's settings. Each runs modally and answers what "OK" changed: 0 nothing (or the
// editor was left with "Anuluj"), 1 the presentation, 2 its data collection as well.
#pragma once

class Presentation_contract;
class Presentation_header;
struct Source_descriptor;

// The full column editor over the presentation, read through the contract that shows it.
// `shown`, the presentation the calling sheet shows, lends its columns to one that has none.
int edit_presentation_columns(Presentation_contract* contract, Presentation_header* header,
                              const Source_descriptor* descriptor, int source_kind,
                              Presentation_header* shown = nullptr);
int edit_presentation_settings(Presentation_header* header, int source_kind);

// Removes the presentation's saved column presets and saved settings, its own and the ones of the same
// name in its base repositories; what it shows now stays, but for its active column preset with
// drop_active_columns (the sheet showing it must have let go of it).
void remove_presentation_presets(Presentation_header* header, bool drop_active_columns = false);
// Removes the saved presets and the columns and settings the presentation shows now: it shows its
// defaults again the next time it is opened.
void reset_presentation_defaults(Presentation_header* header);

// The charts' column editors: the small one and the full one over a chart's presentations.
void install_chart_column_editors();
