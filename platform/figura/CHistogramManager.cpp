#include "figura/CHistogramManager.h"

#include <atomic>

namespace {

bool same_entry(const SHistDataChange& a, const SHistDataChange& b) noexcept {
    return a.m_dStart == b.m_dStart && a.m_dEnd == b.m_dEnd && a.m_nIntervalKind == b.m_nIntervalKind &&
           a.m_nIndex == b.m_nIndex;
}

std::uint8_t next_tag() noexcept {
    static std::atomic<unsigned> last{0};
    const unsigned n = last.fetch_add(1) % 255U;
    return static_cast<std::uint8_t>(n + 1);
}

} // namespace

void CXHistogram::AddDataChange(const SHistDataChange& change) {
    for (SHistDataChange& d : m_data)
        if (same_entry(d, change)) {
            d.m_dValue += change.m_dValue;
            d.m_nCount += change.m_nCount;
            return;
        }
    m_data.push_back(change);
}

bool CXHistogram::RemoveDataChange(const SHistDataChange& change) {
    for (auto it = m_data.begin(); it != m_data.end(); ++it)
        if (same_entry(*it, change)) {
            it->m_dValue -= change.m_dValue;
            it->m_nCount -= change.m_nCount;
            if (it->m_nCount <= 0)
                m_data.erase(it);
            return true;
        }
    return false;
}

CHistogramManager::CHistogramManager() : m_nTag(next_tag()) {}

CHistogramManager::~CHistogramManager() {
    for (CXHistogram* h : m_histograms)
        delete h;
}

CXHistogram* CHistogramManager::CreateHistogram(bool bTime) {
    // Numbers go round the byte, never 0, and skip any still held.
    std::uint8_t number = m_nLastNumber;
    for (int tries = 0; tries < 255; ++tries) {
        number = static_cast<std::uint8_t>(number % 255U + 1U);
        bool held = false;
        for (const CXHistogram* h : m_histograms)
            held = held || h->GetNumber() == number;
        if (!held)
            break;
    }
    m_nLastNumber = number;
    auto* histogram = new CXHistogram(++m_nLastId, number, bTime);
    m_histograms.insert_at(histogram);
    return histogram;
}

int CHistogramManager::IndexOf(const CXHistogram* pHistogram) const noexcept {
    for (int i = 0; i < m_histograms.get_count(); ++i)
        if (m_histograms[i] == pHistogram)
            return i;
    return -1;
}

void CHistogramManager::DeleteHistogram(CXHistogram* pHistogram) {
    const int at = IndexOf(pHistogram);
    if (at < 0)
        return;
    for (int i = m_refresh.get_count() - 1; i >= 0; --i)
        if (m_refresh[i] == pHistogram)
            m_refresh.remove_at(i);
    m_histograms.remove_at(at);
    if (m_nCurrent == at)
        m_nCurrent = -1;
    else if (m_nCurrent > at)
        --m_nCurrent;
    delete pHistogram;
}

bool CHistogramManager::SetCurrent(const CXHistogram* pHistogram) noexcept {
    const int at = IndexOf(pHistogram);
    if (at < 0)
        return false;
    m_nCurrent = at;
    return true;
}

CXHistogram* CHistogramManager::GetCurrent() const noexcept {
    if (m_nCurrent < 0 || m_nCurrent >= m_histograms.get_count())
        return nullptr;
    return m_histograms[m_nCurrent];
}

void CHistogramManager::MarkForRefresh(CXHistogram* pHistogram) {
    if (pHistogram == nullptr)
        return;
    const auto id_of = [](const CXHistogram* h) { return h->GetHistogramId(); };
    const long id = id_of(pHistogram);
    if (const int at = m_refresh.lower_bound_by_key(static_cast<int>(id), id_of);
        at >= 0 && id_of(m_refresh[at]) == id)
        return;
    m_refresh.insert_sorted_by_key(pHistogram, id_of);
}

void CHistogramManager::refresh_active_charts() {
    // A redraw may mark again: the list is taken first.
    std::vector<CXHistogram*> due(m_refresh.begin(), m_refresh.end());
    m_refresh.remove_all();
    for (CXHistogram* h : due)
        if (IndexOf(h) >= 0)
            h->Redraw();
}
