#include "vqcore/ini_settings.h"

#include <atomic>

namespace {
std::atomic<CAbstractIniSettings*> g_settings{nullptr};
}

Qarta_config qarta_config;

void SetIniSettings(CAbstractIniSettings* settings) {
    g_settings.store(settings, std::memory_order_release);
}

CAbstractIniSettings* GetIniSettings() {
    return g_settings.load(std::memory_order_acquire);
}

bool IsIniFileParsed() {
    CAbstractIniSettings* settings = GetIniSettings();
    return settings && settings->IsLoaded();
}
