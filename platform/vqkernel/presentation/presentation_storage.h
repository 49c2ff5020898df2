// Presentations in the archive: the base content arrays of the headers of one origin (a repository or
// the project), written as records beside the items and read back with every record checked.
#pragma once

#include <string>
#include <vector>

namespace kernel::storage {
struct Archive_image;
}

namespace kernel::presentation_storage {

// The version of the component records this program writes; newer ones are refused.
inline constexpr int component_record_version = 1;

// Adds the presentations of the origin to the image. Current-only components are never written.
void export_presentations(int origin, kernel::storage::Archive_image& image);

// Loads the image's presentations under the origin. A damaged record is refused alone, with an error
// naming the source and the record (also kept in the library's load errors); the rest is loaded.
// Answers the number of records refused.
int import_presentations(const kernel::storage::Archive_image& image, int origin, const std::string& source,
                         std::vector<std::string>* errors = nullptr);

} // namespace kernel::presentation_storage
