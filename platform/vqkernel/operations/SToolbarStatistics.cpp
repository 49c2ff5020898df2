#include "vqkernel/operations/SToolbarStatistics.h"

#include "vqkernel/kernel_bytes.h"

namespace {

using kernel::storage::get_word;
using kernel::storage::put_word;

constexpr std::size_t settings_words = 5; // four settings and the page count

} // namespace

void SToolbarStatistics::Reset() {
    const std::int32_t k = key;
    *this = SToolbarStatistics{};
    key = k;
}

void SToolbarStatistics::RecordPageUse(std::int32_t page_id) {
    ++page_uses[page_id];
}

bool SToolbarStatistics::GetPageInfo(std::int32_t page_id, int, SPageStat& out) const {
    const auto it = page_states.find(page_id);
    if (it == page_states.end())
        return false;
    out.flags = it->second;
    return true;
}

void SToolbarStatistics::SetPageInfo(std::int32_t page_id, int, const SPageStat& stat) {
    page_states[page_id] = stat.flags;
    ApplyAutomaticRules(page_id);
}

void SToolbarStatistics::AddPageActive(std::int32_t page_instance_id) {
    RecordPageUse(page_instance_id);
    page_idle[page_instance_id] = 0;
    ApplyAutomaticRules(page_instance_id);
}

void SToolbarStatistics::AddPageAccessible(std::int32_t page_id) {
    ++page_accessible[page_id];
    ++page_idle[page_id];
    ApplyAutomaticRules(page_id);
}

void SToolbarStatistics::ApplyAutomaticRules(std::int32_t page_id) {
    const auto it = page_states.find(page_id);
    if (it == page_states.end() || (it->second & SPageStat::AUTO) == 0)
        return;
    const auto idle = page_idle.find(page_id);
    const bool offered = !IsCollecting() || idle == page_idle.end() || idle->second < hide_after;
    it->second = offered ? (it->second | SPageStat::AUTO_OFFERED) : (it->second & ~SPageStat::AUTO_OFFERED);
}

void SToolbarStatistics::ApplyAutomaticRules() {
    for (const auto& [page, flags] : page_states)
        ApplyAutomaticRules(page);
}

std::uint64_t SToolbarStatistics::GetActivePageForType(long type_id) const {
    const auto it = active_by_type.find(type_id);
    return it != active_by_type.end() ? it->second : 0;
}

void SToolbarStatistics::SetActivePageForType(std::uint64_t page_instance_id, long type_id) {
    active_by_type[type_id] = page_instance_id;
}

void SToolbarStatistics::Serialize(std::vector<std::uint8_t>& out, std::int32_t version) const {
    put_word(out, autodetect);
    put_word(out, hide_after);
    put_word(out, show_after);
    put_word(out, personalize);
    put_word(out, static_cast<std::int32_t>(page_uses.size()));
    for (const auto& [page, uses] : page_uses) {
        put_word(out, page);
        put_word(out, uses);
    }
    if (version < states_version)
        return;
    put_word(out, static_cast<std::int32_t>(page_states.size()));
    for (const auto& [page, state] : page_states) {
        put_word(out, page);
        put_word(out, state);
    }
}

std::size_t SToolbarStatistics::Deserialize(const std::uint8_t* data, std::size_t size,
                                            std::int32_t version) {
    if (data == nullptr || size < settings_words * 4)
        return 0;
    const std::int32_t count = get_word(data + 16);
    // The count must fit in the bytes that follow, or the record is damaged.
    if (count < 0 || static_cast<std::size_t>(count) > (size - settings_words * 4) / 8)
        return 0;
    SToolbarStatistics read;
    read.key = key;
    read.autodetect = get_word(data);
    read.hide_after = get_word(data + 4);
    read.show_after = get_word(data + 8);
    read.personalize = get_word(data + 12);
    const std::uint8_t* p = data + settings_words * 4;
    for (std::int32_t i = 0; i < count; ++i, p += 8)
        read.page_uses[get_word(p)] = get_word(p + 4);
    std::size_t used = settings_words * 4 + static_cast<std::size_t>(count) * 8;
    if (version >= states_version) {
        if (size - used < 4)
            return 0;
        const std::int32_t states = get_word(p);
        p += 4;
        used += 4;
        if (states < 0 || static_cast<std::size_t>(states) > (size - used) / 8)
            return 0;
        for (std::int32_t i = 0; i < states; ++i, p += 8)
            read.page_states[get_word(p)] = get_word(p + 4);
        used += static_cast<std::size_t>(states) * 8;
    }
    *this = std::move(read);
    return used;
}
