#include "desktop/Desktops.h"

#include <map>
#include <utility>

namespace desktops {

namespace {

bool on = false;

Notices& notices() {
    static Notices installed;
    return installed;
}

} // namespace

bool enabled() noexcept {
    return on;
}

void set_enabled(bool value) noexcept {
    on = value;
}

void install(Notices n) {
    notices() = std::move(n);
}

const Notices& installed_notices() {
    return notices();
}

void history_changed() {
    if (on && notices().history_changed)
        notices().history_changed();
}

void activate_history_entry(long entry_id) {
    if (on && notices().activate_entry)
        notices().activate_entry(entry_id);
}

void close_item(long entry_id) {
    if (on && notices().close_item)
        notices().close_item(entry_id);
}

namespace {

std::map<const void*, Texts>& texts_by_document() {
    static std::map<const void*, Texts> texts;
    return texts;
}

} // namespace

void set_texts(const void* document, Texts texts) {
    if (texts.source.empty() && texts.presentation.empty())
        texts_by_document().erase(document);
    else
        texts_by_document()[document] = std::move(texts);
}

Texts texts_of(const void* document) {
    const auto at = texts_by_document().find(document);
    return at != texts_by_document().end() ? at->second : Texts{};
}

void reset() {
    if (notices().reset)
        notices().reset();
}

} // namespace desktops
