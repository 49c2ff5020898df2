#include "vqcore/activity_register.h"

#include "vqcore/vq_string.h"

#include <cstdio>
#include <ctime>
#include <map>
#include <mutex>

namespace {

std::mutex& registers_mutex() {
    static std::mutex m;
    return m;
}

std::map<int, std::string>& register_files() {
    static auto* files = new std::map<int, std::string>; // outlives every static record writer
    return *files;
}

} // namespace

Activity_register::Activity_register(int register_number, int level)
    : m_nRegister(register_number), m_nLevel(level) {}

Activity_register::~Activity_register() {
    std::lock_guard<std::mutex> lock(registers_mutex());
    auto it = register_files().find(m_nRegister);
    if (it == register_files().end() || it->second.empty())
        return;
    std::FILE* f = std::fopen(it->second.c_str(), "ab");
    if (!f)
        return;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof(stamp), "%Y-%m-%d %H:%M:%S", &local);
    std::fprintf(f, "%s [%d] ", stamp, m_nLevel);
    std::fwrite(m_strRecord.data(), 1, m_strRecord.size(), f);
    if (m_strRecord.empty() || m_strRecord.back() != '\n')
        std::fputc('\n', f);
    std::fclose(f);
}

Activity_register& Activity_register::operator<<(const vq_string& text) {
    m_strRecord.append(text.view());
    return *this;
}

Activity_register& Activity_register::operator<<(const char* text) {
    if (text)
        m_strRecord.append(text);
    return *this;
}

Activity_register& Activity_register::operator<<(long value) {
    m_strRecord.append(std::to_string(value));
    return *this;
}

void Activity_register::set_registry_file_name(int register_number, const vq_string& path) {
    set_registry_file_name(register_number, path.c_str());
}

void Activity_register::set_registry_file_name(int register_number, const char* path) {
    std::lock_guard<std::mutex> lock(registers_mutex());
    register_files()[register_number] = path ? path : "";
}

std::string Activity_register::get_registry_file_name(int register_number) {
    std::lock_guard<std::mutex> lock(registers_mutex());
    auto it = register_files().find(register_number);
    return it == register_files().end() ? std::string() : it->second;
}
