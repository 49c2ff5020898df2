// Shared by the tests of the application's services: their resources, a window thread helper and the
// folder for pictures.
#pragma once

#include <string>

// Registers the resources of shell/services.rc for the test program, unless the build compiled them in
// already. Answers false when the file could not be read.
bool register_services_resources();

// Waits until a child process has ended and been collected, so that the platform's watcher of that
// process has finished with it before the test program ends.
void wait_until_collected(unsigned long pid);

// The folder pictures of windows go to ($VQ_SHOT_DIR), or empty when none was asked for.
std::string shot_folder();
