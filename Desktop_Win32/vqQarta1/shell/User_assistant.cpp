#include "shell/User_assistant.h"

#include "win32/win32_kernel.h"

#include <atomic>

namespace {
// Keys reach the filter on the user-interface thread; scripts of other threads may switch it.
std::atomic<iUser_assistant*> filtering_assistant{nullptr};
} // namespace

iUser_assistant::~iUser_assistant() {
    iUser_assistant* self = this;
    filtering_assistant.compare_exchange_strong(self, nullptr);
}

void iUser_assistant::set_keyboard_filter(int from_key, int to_key, int /*mask*/) {
    if (from_key == 0) {
        filtering_assistant = nullptr;
        return;
    }
    m_badKeys = 0;
    m_fromKey = from_key;
    m_toKey = to_key != 0 ? to_key : from_key;
    filtering_assistant = this;
}

iUser_assistant* iUser_assistant::key_filter_assistant() noexcept {
    return filtering_assistant.load();
}

bool iUser_assistant::process_key_down(int key, short state) {
    iUser_assistant* assistant = filtering_assistant.load();
    if (assistant == nullptr)
        return false;
    const unsigned tick = ::GetTickCount();
    if (assistant->m_fromKey <= key && key <= assistant->m_toKey)
        return assistant->m_onRightKey && assistant->m_onRightKey(key, tick, state);
    if (assistant->m_fromKey < 1)
        return false;
    ++assistant->m_badKeys;
    return assistant->m_onBadKey && assistant->m_onBadKey(key, tick, state);
}

bool iUser_assistant::pretranslate_key_down(int key, short state) {
    if (filtering_assistant.load() == nullptr)
        return false;
    return process_key_down(key, state);
}
