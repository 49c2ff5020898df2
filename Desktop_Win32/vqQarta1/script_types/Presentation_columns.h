// The system object's column set-up of presentations: the column editor opened over a presentation by
// its name.
#pragma once

#include <cstdint>

class Presentation_header;
class qItem;

namespace kernel::script {
class Name_table;
}

namespace script_types {

// A root type id as the presentation settings keep it, made a kernel type id: ids whose bits 18 to 21
// are clear stay; those bits holding 2 clear bits 17 to 21 and 31; any other value gives 0.
std::uint32_t normalised_root_type_id(std::uint32_t type_id);
// The item the presentation's settings root it at; `fallback` (the project) when they name none, null
// when the item they name is gone.
qItem* presentation_root_item(Presentation_header& header, qItem* fallback);

// Makes sure the user-interface storage has a grid type definition of the id with no name: an earlier
// one stays, else a new "GridType" item of the project stands for it. False when the model has no
// grid types.
bool register_grid_type(std::int32_t type_id);

void install_presentation_columns(kernel::script::Name_table& system);

} // namespace script_types
