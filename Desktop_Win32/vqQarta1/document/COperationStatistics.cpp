#include "document/COperationStatistics.h"

#include "vqkernel/kernel_bytes.h"

#include "vqkernel/operations/User_operation_info.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"

#include <algorithm>

using CTypeRecentOperations = COperationStatistics::CTypeRecentOperations;

qItem* find_user_operation_item(long id) {
    qType* type = qEngine_resources::instance().get_qtype("UserOperation");
    qCollection* all = type != nullptr ? type->GetQAllItemCollection() : nullptr;
    if (all == nullptr)
        return nullptr;
    for (int i = 0; i < all->GetElementsNo(); ++i)
        if (qItem* it = all->GetAt(i); it != nullptr && !it->is_deleted() && it->getQLong("Id") == id)
            return it;
    return nullptr;
}

void CTypeRecentOperations::AddOperation(long id) {
    RemoveOperation(id);
    m_ids.insert(m_ids.begin(), id);
    if (m_ids.size() > static_cast<std::size_t>(GetMaxCount()))
        m_ids.resize(GetMaxCount());
}

bool CTypeRecentOperations::HasOperation(long id) const {
    return std::find(m_ids.begin(), m_ids.end(), id) != m_ids.end();
}

void CTypeRecentOperations::RemoveOperation(long id) {
    std::erase(m_ids, id);
}

// ---------------------------------------------------------------------------------------------------

void COperationStatistics::SetSettings(long enabled, long option_flag, long life, long option_number,
                                       long threshold) {
    m_nEnabled = static_cast<std::uint8_t>(enabled);
    if (option_flag != -1)
        m_nOptionFlag = option_flag != 0 ? 1 : 0;
    if (life != -1)
        m_nLife = static_cast<std::int32_t>(life);
    if (option_number != -1)
        m_nOptionNumber = static_cast<std::int32_t>(option_number);
    if (threshold != -1)
        m_nThreshold = static_cast<std::int32_t>(threshold);
}

long COperationStatistics::GetSetting(int index) const noexcept {
    switch (index) {
    case 0:
        return m_nEnabled;
    case 1:
        return m_nOptionFlag;
    case 2:
        return m_nLife;
    case 3:
        return m_nOptionNumber;
    case 4:
        return m_nThreshold;
    default:
        return 0;
    }
}

bool COperationStatistics::GetOperationStat(long id, SOperationStat& stat) {
    if (const auto it = m_stats.find(id); it != m_stats.end()) {
        stat = it->second;
        return true;
    }
    stat = SOperationStat{};
    qItem* model = find_user_operation_item(id);
    if (model == nullptr)
        return false;
    if ((static_cast<std::uint32_t>(model->getQLong("Flags")) & User_operation_info::flag_always_shown) != 0)
        stat.state = SOperationStat::mode_always_shown;
    m_stats[id] = stat;
    return true;
}

bool COperationStatistics::IsOperationEnabled(long id) {
    if (m_nEnabled == 0)
        return false;
    SOperationStat stat;
    const std::int32_t state = GetOperationStat(id, stat) ? stat.state : SOperationStat::mode_always_hidden;
    if ((state & SOperationStat::mode_always_shown) != 0)
        return false;
    const std::int32_t promoted_adaptive = SOperationStat::mode_adaptive | SOperationStat::promoted;
    return (state & promoted_adaptive) != promoted_adaptive;
}

void COperationStatistics::OnOperationExecuted(long id) {
    if (m_nExecuteMode != 0)
        RecordOperation(id, true, true);
}

std::uint32_t COperationStatistics::owner_type_of(long id) const {
    qItem* model = find_user_operation_item(id);
    if (model == nullptr)
        return 0;
    const qType* owner = qEngine_resources::instance().get_qtype(model->getQString("OwnerType").view());
    return owner != nullptr ? owner->get_type_code() : 0;
}

void COperationStatistics::RecordOperation(long id, bool executed, bool pass_over_siblings,
                                           std::set<long>* visited) {
    std::set<long> own;
    if (visited == nullptr)
        visited = &own;
    if (!visited->insert(id).second)
        return;
    SOperationStat stat;
    GetOperationStat(id, stat);
    const std::uint32_t owner = owner_type_of(id);
    const bool promoted = (stat.state & SOperationStat::promoted) != 0;
    const auto reset_mode = [&stat] {
        if ((stat.state & SOperationStat::mode_mask) == 0)
            stat.state |= SOperationStat::mode_adaptive;
    };
    if (executed) {
        if (promoted) {
            ++stat.life;
        } else if (++stat.uses >= m_nThreshold) {
            reset_mode();
            stat.state = (stat.state & ~SOperationStat::expired) | SOperationStat::promoted;
            stat.uses = 0;
            stat.life = m_nLife;
        }
        AddRecentOperation(owner, id);
    } else if (promoted) {
        if (--stat.life <= 0) {
            stat.state = (stat.state & ~SOperationStat::promoted) | SOperationStat::expired;
            stat.uses = 0;
        }
    } else {
        reset_mode();
        if (stat.uses > 0)
            --stat.uses;
    }
    m_stats[id] = stat;

    // The submenu an operation sits in counts as executed with it.
    if (qItem* model = find_user_operation_item(id)) {
        const long upper_id = model->getQLong("UpperOperationId");
        qItem* upper = upper_id != 0 && upper_id != id ? find_user_operation_item(upper_id) : nullptr;
        if (upper != nullptr && upper->getQLong("KindKey") == User_operation_info::kind_submenu)
            RecordOperation(upper_id, true, false, visited);
    }
    if (pass_over_siblings) {
        // Copied: a recording never changes the offer, but keep the walk independent of it.
        const std::vector<Offered> offered = m_lastOffered;
        for (const Offered& o : offered)
            if (o.id != id && o.owner_type == owner && o.state == 0)
                RecordOperation(o.id, false, false, visited);
    }
}

void COperationStatistics::Clear() {
    m_stats.clear();
    m_recent.clear();
}

const CTypeRecentOperations* COperationStatistics::GetRecentOperations(std::uint32_t owner_type) const {
    const auto it = m_recent.find(owner_type);
    return it != m_recent.end() ? it->second.get() : nullptr;
}

bool COperationStatistics::IsRecentOperation(std::uint32_t owner_type, long id) const {
    const CTypeRecentOperations* list = GetRecentOperations(owner_type);
    return list != nullptr && list->HasOperation(id);
}

void COperationStatistics::AddRecentOperation(std::uint32_t owner_type, long id) {
    auto& list = m_recent[owner_type];
    if (!list)
        list = std::make_unique<CTypeRecentOperations>(owner_type);
    list->AddOperation(id);
}

// ---------------------------------------------------------------------------------------------------

namespace {

using kernel::storage::get_word;
using kernel::storage::put_word;

constexpr std::size_t header_words = 7; // version, five settings, record count
constexpr std::size_t record_words = 4; // id, uses, life, state

bool refuse(std::string* error, const char* text) {
    if (error != nullptr)
        *error = std::string("COperationStatistics::Load - ") + text;
    return false;
}

} // namespace

std::vector<std::uint8_t> COperationStatistics::Save() const {
    std::vector<std::uint8_t> out;
    out.reserve((header_words + record_words * m_stats.size()) * 4);
    put_word(out, blob_version);
    put_word(out, m_nEnabled);
    put_word(out, m_nOptionFlag);
    put_word(out, m_nLife);
    put_word(out, m_nThreshold);
    put_word(out, m_nOptionNumber);
    put_word(out, static_cast<std::int32_t>(m_stats.size()));
    for (const auto& [id, stat] : m_stats) {
        put_word(out, static_cast<std::int32_t>(id));
        put_word(out, stat.uses);
        put_word(out, stat.life);
        put_word(out, stat.state);
    }
    return out;
}

bool COperationStatistics::Load(const std::uint8_t* data, std::size_t size, std::string* error) {
    if (size == 0)
        return true;
    if (data == nullptr || size < header_words * 4)
        return refuse(error, "the statistics are cut short");
    if (get_word(data) != blob_version)
        return refuse(error, "unknown statistics version");
    const std::int32_t count = get_word(data + 24);
    const std::size_t rest = size - header_words * 4;
    if (count < 0 || rest % (record_words * 4) != 0 || rest / (record_words * 4) != std::size_t(count))
        return refuse(error, "the record count does not match the statistics' length");
    // Read whole into a fresh map; only a complete read replaces what is held.
    std::map<long, SOperationStat> stats;
    const std::uint8_t* p = data + header_words * 4;
    for (std::int32_t i = 0; i < count; ++i, p += record_words * 4) {
        SOperationStat s;
        s.uses = get_word(p + 4);
        s.life = get_word(p + 8);
        s.state = get_word(p + 12);
        stats[get_word(p)] = s;
    }
    m_nEnabled = get_word(data + 4);
    m_nOptionFlag = get_word(data + 8) != 0 ? 1 : 0;
    m_nLife = get_word(data + 12);
    m_nThreshold = get_word(data + 16);
    m_nOptionNumber = get_word(data + 20);
    m_stats = std::move(stats);
    m_recent.clear();
    return true;
}
