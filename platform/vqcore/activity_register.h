#pragma once

#include <string>

class vq_string;

// Numbered record registers. A record is built with the stream operators and written when the
// Activity_register object ends: one line per record, appended to the file the register was
// directed to. A register that has no file drops its records.
class Activity_register {
public:
    Activity_register(int register_number, int level);
    ~Activity_register();
    Activity_register(const Activity_register&) = delete;
    Activity_register& operator=(const Activity_register&) = delete;

    Activity_register& operator<<(const vq_string& text);
    Activity_register& operator<<(const char* text);
    Activity_register& operator<<(long value);
    Activity_register& operator<<(int value) { return *this << static_cast<long>(value); }

    // Directs a register to a file (an empty path stops writing it).
    static void set_registry_file_name(int register_number, const vq_string& path);
    static void set_registry_file_name(int register_number, const char* path);
    static std::string get_registry_file_name(int register_number);

private:
    int m_nRegister;
    int m_nLevel;
    std::string m_strRecord;
};
