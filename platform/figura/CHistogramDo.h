// The library's histogram draw object: bars, each over the values of a script-fed histogram or a table
// of dated values of its own, divided into value intervals that give the bar's shown value; and the
// bar point primitive those bars are turned into.
#pragma once

#include "figura/CEntityDrawObject.h"
#include "figura/CTimeLocShapeManager.h"
#include "vqcore/vq_date.h"
#include "vqcore/vq_number.h"

#include <cstddef>
#include <string>
#include <vector>

class CXHistogram;

// A value of a bar's table: an amount over dates.
struct CHistogramValueData {
    vq_date start, end;
    vq_number value;
};

// What a bar shows: where its values come from, the factor they are divided by, the value intervals
// the quotients fall into (interval i holds quotients up to its bound, the last one every greater
// quotient) and the value each interval shows, and the number format of the shown values.
class CHistogramBarData {
public:
    bool GetValuesFromTable() const noexcept { return m_bFromTable; }
    void SetValuesFromTable(bool on) noexcept { m_bFromTable = on; }
    int GetTabelValuesNo() const noexcept { return static_cast<int>(m_table.size()); }
    const CHistogramValueData& GetTabelValue(int i) const { return m_table.at(static_cast<std::size_t>(i)); }
    void AddTabelValue(const CHistogramValueData& value) { m_table.push_back(value); }

    double GetFactor() const noexcept { return m_factor; }
    // A factor of 0 or below divides as 1.
    void SetFactor(double factor) noexcept { m_factor = factor > 0 ? factor : 1.0; }
    void AddValueInterval(double bound, const vq_number& shown) {
        m_bounds.push_back(bound);
        m_shown.push_back(shown);
    }
    // The interval the quotient falls into; -1 without intervals.
    int GetValueIntervalId(double quotient) const noexcept;
    vq_number GetIntervalValue(int id) const;
    const char* GetNumberFormatA() const noexcept { return m_format.c_str(); }
    void SetNumberFormat(std::string format) { m_format = std::move(format); }
    bool GetAreValueInBar() const noexcept { return m_bValueInBar; }
    void SetAreValueInBar(bool on) noexcept { m_bValueInBar = on; }

private:
    bool m_bFromTable = false;
    std::vector<CHistogramValueData> m_table;
    double m_factor = 1.0;
    std::vector<double> m_bounds;
    std::vector<vq_number> m_shown;
    std::string m_format;
    bool m_bValueInBar = false;
};

// One run of a bar: from a start to an end along the axis (date data or locations), the bar's index as
// its id, the shown value and its text.
class CHistogramBarPoint : public CGPrimitive, public CGHighPrecPoint {
public:
    // Charts make and drop many points at every fill: the freed ones are kept for the next (under a
    // lock, so any thread may make them). A class derived from it takes the general heap.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;
    // Freed points kept for reuse now.
    static std::size_t GetCachedCount() noexcept;

    void SetPointData(double start, double end, long id, const std::string& text) {
        m_start = start;
        m_end = end;
        m_id = id;
        m_text = text;
    }
    void SetValue(const vq_number& value) noexcept { m_value = value; }
    double GetStart() const noexcept { return m_start; }
    double GetEnd() const noexcept { return m_end; }
    long GetId() const noexcept { return m_id; }
    const std::string& GetText() const noexcept { return m_text; }
    const vq_number& GetValue() const noexcept { return m_value; }

private:
    double m_start = 0, m_end = 0;
    long m_id = 0;
    std::string m_text;
    vq_number m_value;
};

// The draw object: its bars, each with the histogram it reads (null: none) and its data, and the range
// of its axis: dates for a time histogram, else locations.
class CHistogramDo : public CEntityDrawObject {
public:
    explicit CHistogramDo(CShapeManager* pManager, bool bTime = true);
    ~CHistogramDo() override;

    bool IsTimeHistogram() const noexcept { return m_bTime; }
    // The bars; the argument is the library's and counts every bar alike.
    int GetHistogramBarsNo(bool) const noexcept { return static_cast<int>(m_bars.size()); }
    CXHistogram* GetHistogram(int i) const noexcept;
    CHistogramBarData* GetHistogramBar(int i) noexcept;
    void AddHistogramBar(CXHistogram* pHistogram, CHistogramBarData data);

    const vq_date& GetStartDate() const noexcept { return m_start; }
    const vq_date& GetEndDate() const noexcept { return m_end; }
    void SetDateRange(vq_date start, vq_date end) noexcept {
        m_start = start;
        m_end = end;
    }
    double GetStartLoc() const noexcept { return m_startLoc; }
    double GetEndLoc() const noexcept { return m_endLoc; }
    void SetLocationRange(double from, double to) noexcept {
        m_startLoc = from;
        m_endLoc = to;
    }

private:
    struct Bar {
        CXHistogram* histogram;
        CHistogramBarData data;
    };
    bool m_bTime;
    std::vector<Bar> m_bars;
    vq_date m_start, m_end;
    double m_startLoc = 0, m_endLoc = 0;
};
