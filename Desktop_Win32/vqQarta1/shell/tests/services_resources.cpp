// The services' resources are compiled into the test program with the program's own.
#include "services_test_support.h"

#include "mfc/afx_resource.h"

#include <chrono>
#include <cstdlib>
#include <thread>
#include <unistd.h>

bool register_services_resources() {
    return mfc::rc::module_handle("vq_services") != nullptr;
}

std::string shot_folder() {
    const char* dir = std::getenv("VQ_SHOT_DIR");
    return dir != nullptr && *dir != '\0' ? std::string(dir) : std::string();
}

void wait_until_collected(unsigned long pid) {
    const std::string entry = "/proc/" + std::to_string(pid);
    for (int i = 0; i < 500 && ::access(entry.c_str(), F_OK) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}
