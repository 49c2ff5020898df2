#include "document/COperationStatistics.h"

#include "mfc/afx_archive.h"
#include "mfc/afx_file.h"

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

constexpr std::size_t header_bytes = 28; // version, five settings, record count

} // namespace

void COperationStatistics::Store(CArchive& ar) const {
    ar << m_nEnabled << m_nOptionFlag << m_nLife << m_nThreshold << m_nOptionNumber
       << static_cast<std::int32_t>(m_stats.size());
    for (const auto& [id, stat] : m_stats)
        ar << static_cast<std::int32_t>(id) << stat.uses << stat.life << stat.state;
}

void COperationStatistics::Serialize(CArchive& ar, int) {
    if (ar.IsStoring()) {
        Store(ar);
        return;
    }
    std::int32_t enabled = 0, option_flag = 0, life = 0, threshold = 0, option_number = 0, count = 0;
    ar >> enabled >> option_flag >> life >> threshold >> option_number >> count;
    if (count < 0)
        AfxThrowArchiveException(CArchiveException::badIndex);
    // Read whole into fresh records (a count larger than the blob ends the read at its end); only a
    // complete read replaces what is held.
    std::map<long, SOperationStat> stats;
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t id = 0;
        SOperationStat s;
        ar >> id >> s.uses >> s.life >> s.state;
        stats[id] = s;
    }
    m_nEnabled = enabled;
    m_nOptionFlag = option_flag != 0 ? 1 : 0;
    m_nLife = life;
    m_nThreshold = threshold;
    m_nOptionNumber = option_number;
    m_stats = std::move(stats);
}

std::vector<std::uint8_t> COperationStatistics::Save() const {
    CMemFile file(1024);
    {
        CArchive ar(&file, CArchive::store, 4096);
        ar << blob_version;
        Store(ar);
        ar.Close();
    }
    std::vector<std::uint8_t> out(static_cast<std::size_t>(file.GetLength()));
    file.SeekToBegin();
    if (!out.empty())
        file.Read(out.data(), static_cast<UINT>(out.size()));
    return out;
}

bool COperationStatistics::Load(const std::uint8_t* data, std::size_t size, std::string* error) {
    if (size == 0)
        return true;
    const auto refuse = [error](const char* text) {
        if (error != nullptr)
            *error = std::string("COperationStatistics::Load - ") + text;
        return false;
    };
    if (data == nullptr || size > 0x7FFFFFFF)
        return refuse("the statistics are cut short");
    std::vector<BYTE> bytes(data, data + size);
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    try {
        CArchive ar(&file, CArchive::load, 4096);
        std::int32_t version = 0;
        ar >> version; // written as 1 and not looked at
        // The records are emptied and read again; the settings come with them. A blob that ends too
        // soon changes nothing.
        COperationStatistics read(m_pDocument);
        read.Serialize(ar, version);
        if (!ar.IsBufferEmpty() || file.GetPosition() != file.GetLength())
            return refuse("the record count does not match the statistics' length");
        Clear();
        m_nEnabled = read.m_nEnabled;
        m_nOptionFlag = read.m_nOptionFlag;
        m_nLife = read.m_nLife;
        m_nThreshold = read.m_nThreshold;
        m_nOptionNumber = read.m_nOptionNumber;
        m_stats = std::move(read.m_stats);
        return true;
    } catch (const CException&) {
        return refuse(size < header_bytes ? "the statistics are cut short"
                                          : "the record count does not match the statistics' length");
    }
}

bool COperationStatistics::IsOperationInMoreSection(long id) const {
    if (m_stats.empty())
        return false;
    const auto it = m_stats.find(id);
    const std::int32_t state = it != m_stats.end() ? it->second.state : SOperationStat::mode_always_hidden;
    constexpr std::int32_t automatic = SOperationStat::mode_adaptive | SOperationStat::promoted;
    return (state & SOperationStat::mode_always_shown) == 0 && (state & automatic) != automatic;
}
