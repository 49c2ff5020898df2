// Loads database drivers by name from the program's folder.
#pragma once

#include <string>
#include <vector>

namespace kernel::database {

class Db_driver;

// A driver name is a plain word (letters, digits, '_' and '-'); anything that could reach another
// folder is refused before a file name is made of it.
bool is_plain_driver_name(const std::string& name);
// The library file of a driver: "libvqdb_<name>.so".
std::string driver_file_name(const std::string& name);

// The names of the drivers whose libraries stand in `folder` (the program's folder when empty), sorted;
// files whose names are not plain driver names are left out.
std::vector<std::string> available_database_drivers(const std::string& folder = {});
// Loads the driver `name` from `folder` (the program's folder when empty). The library stays loaded
// for the rest of the run. Answers null with `error` set when the name is not plain, the library is
// missing or does not export a driver of this interface version.
Db_driver* load_database_driver(const std::string& name, std::string& error, const std::string& folder = {});

} // namespace kernel::database
