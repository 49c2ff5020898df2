// Shared by the shell's tests: a fresh folder per test and an informer that records message boxes.
#pragma once

#include "figura/menu_manager.h"
#include "vqcore/informer.h"
#include "vqcore/vq_string.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

// Sets an environment variable for as long as it lives, then puts back what was there.
class Scoped_env {
public:
    Scoped_env(const char* name, const std::string& value) : m_name(name) {
        if (const char* old = std::getenv(name))
            m_old = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~Scoped_env() {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    Scoped_env(const Scoped_env&) = delete;
    Scoped_env& operator=(const Scoped_env&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

class Shell_temp_dir : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "shell_test_XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        m_dir = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    std::string path(const std::string& name) const { return (m_dir / name).string(); }
    // The folder with a trailing separator, as the program keeps folders.
    vq_string folder(const std::string& name = "") const {
        std::filesystem::path p = name.empty() ? m_dir : m_dir / name;
        return vq_string(p.string() + "/");
    }
    static void write(const std::string& file, const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    static std::string read(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::filesystem::path m_dir;
};

// Collects message boxes instead of showing them, for as long as it lives.
class Recording_informer : public Stderr_informer {
public:
    Recording_informer() : m_pPrevious(informer) { informer = this; }
    ~Recording_informer() override { informer = m_pPrevious; }
    long MessageBoxA(const char* text, long) override {
        boxes.emplace_back(text ? text : "");
        return 1;
    }
    std::vector<std::string> boxes;

private:
    User_informer* m_pPrevious;
};

inline std::string test_data(const char* name) {
    return std::string(VQ_TEST_DATA_DIR) + "/" + name;
}

// The project's menus become one "&Finestra" popup that lists the windows.
inline void use_window_menu() {
    std::vector<Menu_entry> entries(1);
    entries[0].kind = Menu_entry::popup;
    entries[0].caption = "&Finestra";
    entries[0].window_menu = true;
    menu_manager.SetMenuEntries(entries);
    menu_manager.create_menus();
}
