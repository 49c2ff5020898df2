// Steps of the application's start-up that stand on their own: the environment switches for profiling
// and consistency checks, the crash record, and the decisions start-up takes on the command line.
#pragma once

#include "vqcore/vq_string.h"

#include <cstdint>
#include <string>

class CDocument;
class CRureVevApp;
class CVQCommandLineInfo;

// The kernel's warning level for system messages ("Settings", "WarningLevel").
extern int system_warning_level;

namespace shell::detail {

// True when nobody can answer a dialog: no display, or the offscreen platform.
bool running_headless();
// Where a run without a display draws a window: the file in the folder $VQ_SHOT_DIR (made when
// missing); empty when no picture is asked for (the variable unset or empty).
std::string picture_path(const char* file_name);
// The full path of the running program.
vq_string running_program_path();
// A path as the file system wants it.
std::string native_path_of(const vq_string& path);

void set_system_warning_level(int level);

// Bits 8 to 15 of `flags` replaced by those of the hexadecimal text (all cleared when it does not
// parse). Start-up applies "InfoMask" so to the kernel's consistency switches.
std::uint32_t apply_info_mask(std::uint32_t flags, const char* text);
// "Profile" and "ProfileMask" of the environment: the profiler starts when the profile is not empty.
void start_profiling_from_environment();
void apply_info_mask_from_environment();

// Whether the command line asks for work on a project after start-up.
bool has_batch_work(const CVQCommandLineInfo& cmd);
// A new untitled project from the project template; null when it could not be made.
CDocument* create_new_project(CRureVevApp& app);
// The folders the start-up settings read, handed to the frame library's application.
void copy_folders_to_frame_app(CRureVevApp& app);

// A fatal signal writes one line to error register 8 and ends the process.
void install_unhandled_exception_filter();
// The line written for a fatal signal.
std::string unhandled_exception_line(long code, long flags, const void* address);

} // namespace shell::detail
