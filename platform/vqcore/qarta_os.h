// The operating-system services the platform's libraries ask for: fetching a URL into a file and
// running a program to its end. The application supplies the one implementation and sets `qarta_os`.
#pragma once

#include "vqcore/vq_string.h"

#include <cstdint>

class Qarta_os {
public:
    Qarta_os() = default;
    virtual ~Qarta_os() = default;
    Qarta_os(const Qarta_os&) = delete;
    Qarta_os& operator=(const Qarta_os&) = delete;

    // The result of the download (0 when the file holds the resource).
    virtual long url_download_to_file(const vq_string& url, const vq_string& file) = 0;
    // Runs the program (flags bit 0: hidden) in the directory and waits for it: 0, or the error of the
    // failed start.
    virtual std::uint32_t start_process(vq_string program, vq_string directory, std::uint32_t flags) = 0;
};

// The branch of the system family the program runs on.
class Qarta_os_win32 : public Qarta_os {};

// Null until the application sets it.
extern Qarta_os* qarta_os;
