// A private folder per test, removed afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

struct Temp_dir {
    Temp_dir() {
        std::string templ = (std::filesystem::temp_directory_path() / "vqkernel-XXXXXX").string();
        path = ::mkdtemp(templ.data());
    }
    ~Temp_dir() { std::filesystem::remove_all(path); }
    std::string file(const char* name) const { return (std::filesystem::path(path) / name).string(); }
    std::string path;
};

inline void write_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}
