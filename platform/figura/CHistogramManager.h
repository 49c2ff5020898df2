// The histograms that scripts feed, and the manager of a document's histograms: each histogram keeps
// the values given to it over date or number intervals, the ids of the values it holds and a way to
// redraw the chart that shows it; the manager hands out handles, knows its current histogram and
// keeps the histograms whose charts are to be redrawn.
#pragma once

#include "vqcore/dynamic_array.h"

#include <cstdint>
#include <functional>
#include <vector>

// One change of a histogram's values: a value (with its count) over an interval of dates (kind 0,
// the dates' internal numbers) or of numbers (kind 1), for the series of `index`.
struct SHistDataChange {
    // The size of the record in words; 13 is the one the histograms read.
    explicit SHistDataChange(int nSize = 13) noexcept : m_nSize(nSize) {}
    int m_nSize;
    double m_dStart = 0;
    double m_dEnd = 0;
    double m_dValue = 0;
    long m_nCount = 0;
    long m_nIndex = 0;
    long m_nNext = 0;
    int m_nIntervalKind = 0;
};

class CXHistogram {
public:
    CXHistogram(long nId, std::uint8_t nNumber, bool bTime) noexcept
        : m_nId(nId), m_nNumber(nNumber), m_bTime(bTime) {}
    CXHistogram(const CXHistogram&) = delete;
    CXHistogram& operator=(const CXHistogram&) = delete;

    long GetHistogramId() const noexcept { return m_nId; }
    std::uint8_t GetNumber() const noexcept { return m_nNumber; }
    // Set when the histogram runs over time, clear when it runs over a range of numbers.
    bool IsTimeHistogram() const noexcept { return m_bTime; }
    // The ids of the values given to the histogram, ascending.
    dynamic_array<long>& GetValueIds() noexcept { return m_valueIds; }
    const dynamic_array<long>& GetValueIds() const noexcept { return m_valueIds; }

    // Adds the value over the change's interval: to the entry of the same interval, kind and index,
    // else as a new entry.
    void AddDataChange(const SHistDataChange& change);
    // Takes the value out of the entry of the same interval, kind and index; an entry whose count
    // comes to 0 goes. False, nothing changed, when there is no such entry.
    bool RemoveDataChange(const SHistDataChange& change);
    void Clear() noexcept { m_data.clear(); }
    // The entries, in the order their intervals were first given.
    const std::vector<SHistDataChange>& GetData() const noexcept { return m_data; }
    // The histogram's values in the order of its intervals: over every day (calendar mode 0) or over
    // the working time of the project's calendar (any other mode).
    std::vector<double>& GetValueSeries(int nCalendarMode) noexcept {
        return m_series[nCalendarMode != 0 ? 1 : 0];
    }
    const std::vector<double>& GetValueSeries(int nCalendarMode) const noexcept {
        return m_series[nCalendarMode != 0 ? 1 : 0];
    }

    // What redraws the chart that shows the histogram.
    void SetRedraw(std::function<void()> redraw) { m_redraw = std::move(redraw); }
    void Redraw() const {
        if (m_redraw)
            m_redraw();
    }

private:
    long m_nId;
    std::uint8_t m_nNumber;
    bool m_bTime;
    dynamic_array<long> m_valueIds;
    std::vector<SHistDataChange> m_data;
    std::vector<double> m_series[2];
    std::function<void()> m_redraw;
};

class CHistogramManager {
public:
    // Each manager takes its own tag (1 to 255, then round again).
    CHistogramManager();
    ~CHistogramManager();
    CHistogramManager(const CHistogramManager&) = delete;
    CHistogramManager& operator=(const CHistogramManager&) = delete;

    std::uint8_t GetTag() const noexcept { return m_nTag; }
    // A new histogram of the manager (owned by it), numbered after the last one.
    CXHistogram* CreateHistogram(bool bTime);
    // The histogram goes, from the list and the refresh list; the current index stays on the one it
    // addressed, or goes out of range.
    void DeleteHistogram(CXHistogram* pHistogram);
    // The handle of a histogram: the tag in bits 16 to 23, its number in bits 0 to 7.
    long GetHandle(const CXHistogram& histogram) const noexcept {
        return (static_cast<long>(m_nTag) << 16) | histogram.GetNumber();
    }
    bool IsHandleOfManager(long nHandle) const noexcept {
        return ((nHandle >> 16) & 0xFF) == static_cast<long>(m_nTag);
    }

    const dynamic_array<CXHistogram*>& GetHistograms() const noexcept { return m_histograms; }
    int GetCurrentIndex() const noexcept { return m_nCurrent; }
    void SetCurrentIndex(int nIndex) noexcept { m_nCurrent = nIndex; }
    // Makes the histogram current; false when it is not one of the manager's.
    bool SetCurrent(const CXHistogram* pHistogram) noexcept;
    // The histogram at the current index; null when the index is out of range or the entry empty.
    CXHistogram* GetCurrent() const noexcept;

    // Puts the histogram in the refresh list at its place by id, unless one of its id is there.
    void MarkForRefresh(CXHistogram* pHistogram);
    const dynamic_array<CXHistogram*>& GetRefreshList() const noexcept { return m_refresh; }
    // Redraws the charts of the refresh list, in its order, and empties it.
    void refresh_active_charts();

private:
    int IndexOf(const CXHistogram* pHistogram) const noexcept;

    std::uint8_t m_nTag;
    std::uint8_t m_nLastNumber = 0;
    long m_nLastId = 0;
    int m_nCurrent = -1;
    dynamic_array<CXHistogram*> m_histograms;
    dynamic_array<CXHistogram*> m_refresh;
};
