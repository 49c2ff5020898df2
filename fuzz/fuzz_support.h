// What the fuzz targets share: a private scratch folder for the readers that take a path, and a kernel
// made ready once per process and emptied after every input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class qThread;

namespace fuzz {

// A folder of this process's own, removed at exit.
const std::string& scratch_folder();
// Writes the bytes to `name` in the scratch folder and answers its path.
std::string write_scratch_file(const std::string& name, const std::uint8_t* data, std::size_t size);
// Empties a folder (the scratch folder or one below it) without removing it.
void clear_folder(const std::string& path);

// A kernel thread made current for the calling thread (once), with nothing loaded; answers the thread.
qThread* kernel_ready();
// Closes the document and the repositories and unloads every type and item.
void kernel_reset();

// Stops the run with a message: an invariant the reader promises did not hold.
[[noreturn]] void fail(const char* what);

} // namespace fuzz
