#include "vqcore/qvm_plugin.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <vector>

// Constant-initialised, so registration objects of any unit may link themselves in before main.
constinit Qvm_service qvm_service;

namespace {
std::mutex g_error_mutex;
std::string g_last_error;

// The libraries waiting for a first need. The lock is recursive: what a library registers while it
// loads may look itself up, and that look finds the load under way instead of waiting for it.
std::recursive_mutex g_deferred_mutex;
std::vector<std::string> g_deferred;
std::atomic<bool> g_deferred_waiting{false};
bool g_deferred_loading = false;
} // namespace

Qvm_plugin::Qvm_plugin() noexcept {
    qvm_service.add_plugin(this, 0);
}

Qvm_plugin::~Qvm_plugin() {
    qvm_service.remove_plugin(this);
}

int Qvm_plugin::activate() {
    return 0;
}

void Qvm_plugin::deactivate() {}

void Qvm_plugin::shut_down() {}

void Qvm_service::add_plugin(Qvm_plugin* plugin, int) {
    if (!plugin)
        return;
    Sync_list_lock_guard guard(m_lock);
    for (Qvm_plugin* p = m_pHead; p; p = p->m_pNext)
        if (p == plugin)
            return;
    plugin->m_pNext = nullptr;
    if (m_pTail)
        m_pTail->m_pNext = plugin;
    else
        m_pHead = plugin;
    m_pTail = plugin;
    m_nState2 = static_cast<std::uint8_t>((m_nState2 & 0x7E) | 1);
    if (m_nState1)
        m_nState2 |= 0x10;
}

void Qvm_service::remove_plugin(Qvm_plugin* plugin) {
    if (!plugin)
        return;
    Sync_list_lock_guard guard(m_lock);
    Qvm_plugin* prev = nullptr;
    for (Qvm_plugin* p = m_pHead; p; prev = p, p = p->m_pNext) {
        if (p != plugin)
            continue;
        (prev ? prev->m_pNext : m_pHead) = p->m_pNext;
        if (m_pTail == p)
            m_pTail = prev;
        p->m_pNext = nullptr;
        return;
    }
}

int Qvm_service::activate_plugins(int) {
    int activated = 0;
    for (;;) {
        // An activation may register further objects, so the lock is not held while it runs.
        Qvm_plugin* next = nullptr;
        {
            Sync_list_lock_guard guard(m_lock);
            for (Qvm_plugin* p = m_pHead; p; p = p->m_pNext)
                if (!(p->m_nState & Qvm_plugin::plugin_active)) {
                    p->m_nState |= Qvm_plugin::plugin_active;
                    next = p;
                    break;
                }
            if (!next) {
                m_nState1 = 1;
                m_nState2 &= static_cast<std::uint8_t>(~0x10);
            }
        }
        if (!next)
            return activated;
        next->activate();
        ++activated;
    }
}

int Qvm_service::plugin_count() const noexcept {
    Sync_list_lock_guard guard(m_lock);
    int n = 0;
    for (Qvm_plugin* p = m_pHead; p; p = p->m_pNext)
        ++n;
    return n;
}

std::string Qvm_service::program_folder() {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0)
        return "./";
    std::string s(path, static_cast<std::size_t>(n));
    return s.substr(0, s.rfind('/') + 1);
}

std::string Qvm_service::data_folder_of(const std::string& folder, const std::string& program_name) {
    std::string name = program_name.substr(program_name.rfind('/') + 1);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (folder.empty() || name.empty())
        return folder;
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const char* up : {"../share/", "../../share/"}) {
        const fs::path candidate = fs::path(folder) / up / name;
        if (fs::is_directory(candidate, ec)) {
            const fs::path sound = fs::weakly_canonical(candidate, ec);
            return (ec ? candidate.lexically_normal() : sound).string() + "/";
        }
    }
    return folder;
}

std::string Qvm_service::data_folder() {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0)
        return "./";
    const std::string s(path, static_cast<std::size_t>(n));
    return data_folder_of(s.substr(0, s.rfind('/') + 1), s);
}

bool Qvm_service::load_plugin_library(const std::string& file_name) {
    std::string path = file_name.find('/') == std::string::npos ? program_folder() + file_name : file_name;
    // Kept loaded for the rest of the run: the registrations it made stay in use.
    if (dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL))
        return true;
    const char* why = dlerror();
    std::lock_guard<std::mutex> lock(g_error_mutex);
    g_last_error = "Qvm_service::load_plugin_library - " + path + ": " + (why ? why : "cannot load");
    return false;
}

void Qvm_service::defer_plugin_library(const std::string& file_name) {
    std::lock_guard<std::recursive_mutex> lock(g_deferred_mutex);
    if (std::find(g_deferred.begin(), g_deferred.end(), file_name) == g_deferred.end())
        g_deferred.push_back(file_name);
    g_deferred_waiting.store(true, std::memory_order_release);
}

bool Qvm_service::need_plugins() {
    if (!g_deferred_waiting.load(std::memory_order_acquire))
        return false;
    std::lock_guard<std::recursive_mutex> lock(g_deferred_mutex);
    if (g_deferred_loading)
        return false;
    g_deferred_loading = true;
    bool loaded = false;
    while (!loaded && !g_deferred.empty()) {
        const std::string library = g_deferred.front();
        g_deferred.erase(g_deferred.begin());
        loaded = load_plugin_library(library);
        if (loaded)
            activate_plugins(0);
        else
            std::fprintf(stderr, "%s\n", last_error().c_str());
    }
    g_deferred_loading = false;
    g_deferred_waiting.store(!g_deferred.empty(), std::memory_order_release);
    return loaded;
}

int Qvm_service::deferred_plugin_count() const {
    std::lock_guard<std::recursive_mutex> lock(g_deferred_mutex);
    return static_cast<int>(g_deferred.size());
}

std::string Qvm_service::last_error() const {
    std::lock_guard<std::mutex> lock(g_error_mutex);
    return g_last_error;
}
