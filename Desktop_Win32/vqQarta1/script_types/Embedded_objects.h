// The system object's operations on embedded objects held as data. The program embeds no objects: no
// server here makes one, so a block never yields a client item. Opening one for editing raises the
// creation error, as a cancelled insertion does; the measures and facts answer as for "no object".
#pragma once

namespace kernel::script {
class Name_table;
}

namespace script_types {

void install_embedded_objects(kernel::script::Name_table& system);

} // namespace script_types
