#include "vqcore/date_time_span.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>

namespace vqcore::detail {
namespace {

struct span_words {
    const char* language;
    const char* day[2]; // singular, plural
    const char* hour[2];
    const char* minute[2];
};

constexpr span_words english = {"English", {"day", "days"}, {"hour", "hours"}, {"minute", "minutes"}};
constexpr span_words languages[] = {
    english,
    {"Italian", {"giorno", "giorni"}, {"ora", "ore"}, {"minuto", "minuti"}},
    {"German", {"Tag", "Tage"}, {"Stunde", "Stunden"}, {"Minute", "Minuten"}},
    {"French", {"jour", "jours"}, {"heure", "heures"}, {"minute", "minutes"}},
    {"Spanish",
     {"d\xC3\xAD"
      "a",
      "d\xC3\xAD"
      "as"},
     {"hora", "horas"},
     {"minuto", "minutos"}},
};

// Other spellings of the language names a locale may give.
struct alias {
    const char* name;
    int index;
};
constexpr alias aliases[] = {{"English", 0},
                             {"Italian", 1},
                             {"Italiano", 1},
                             {"German", 2},
                             {"Deutsch", 2},
                             {"French", 3},
                             {"Fran\xC3\xA7"
                              "ais",
                              3},
                             {"Spanish", 4},
                             {"Espa\xC3\xB1ol", 4}};

std::mutex g_lock;
int g_language = 0;

const span_words& current() {
    std::lock_guard<std::mutex> guard(g_lock);
    return languages[g_language];
}

bool iequal(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Minutes per unit for a word of w, or 0.
int unit_of(std::string_view word, const span_words& w) {
    if (iequal(word, w.day[0]) || iequal(word, w.day[1]))
        return 24 * 60;
    if (iequal(word, w.hour[0]) || iequal(word, w.hour[1]))
        return 60;
    if (iequal(word, w.minute[0]) || iequal(word, w.minute[1]))
        return 1;
    return 0;
}

} // namespace
} // namespace vqcore::detail

using namespace vqcore::detail;

date_time_span::date_time_span(int days, int hours, int minutes) noexcept
    : m_nMinutes(static_cast<std::int32_t>(static_cast<std::int64_t>(days) * 24 * 60 +
                                           static_cast<std::int64_t>(hours) * 60 + minutes)) {}

vq_string date_time_span::GetFormattedSpan() const {
    const span_words& w = current();
    std::int64_t total = m_nMinutes;
    std::string out;
    if (total < 0) {
        out.push_back('-');
        total = -total;
    }
    const std::int64_t parts[3] = {total / (24 * 60), total / 60 % 24, total % 60};
    const char* const* words[3] = {w.day, w.hour, w.minute};
    bool any = false;
    for (int i = 0; i < 3; ++i) {
        if (parts[i] == 0 && !(i == 2 && !any))
            continue;
        if (any)
            out.push_back(' ');
        out += std::to_string(parts[i]);
        out.push_back(' ');
        out += words[i][parts[i] == 1 ? 0 : 1];
        any = true;
    }
    return vq_string(std::string_view(out));
}

bool date_time_span::SetFromString(const char* text) {
    if (!text)
        return false;
    const span_words& w = current();
    const char* p = text;
    auto skip = [&] {
        while (*p == ' ' || *p == '\t' || *p == ',')
            ++p;
    };
    skip();
    bool negative = false;
    if (*p == '-' || *p == '+') {
        negative = *p == '-';
        ++p;
        skip();
    }
    std::int64_t total = 0;
    int parts = 0;
    while (*p) {
        if (!std::isdigit(static_cast<unsigned char>(*p)))
            return false;
        std::int64_t n = 0;
        while (std::isdigit(static_cast<unsigned char>(*p))) {
            n = n * 10 + (*p - '0');
            if (n > std::numeric_limits<std::int32_t>::max())
                return false;
            ++p;
        }
        while (*p == ' ')
            ++p;
        const char* word_start = p;
        while (*p && *p != ' ' && *p != ',' && !std::isdigit(static_cast<unsigned char>(*p)))
            ++p;
        const std::string_view word(word_start, static_cast<std::size_t>(p - word_start));
        int unit = 1;
        if (!word.empty()) {
            unit = unit_of(word, w);
            if (!unit)
                unit = unit_of(word, english);
            if (!unit) {
                if (iequal(word, "d"))
                    unit = 24 * 60;
                else if (iequal(word, "h"))
                    unit = 60;
                else if (iequal(word, "m") || iequal(word, "min"))
                    unit = 1;
                else
                    return false;
            }
        } else if (parts > 0 || *p) {
            // A bare number is accepted only as the whole text.
            return false;
        }
        total += n * unit;
        if (total > std::numeric_limits<std::int32_t>::max())
            return false;
        ++parts;
        skip();
    }
    if (parts == 0)
        return false;
    m_nMinutes = static_cast<std::int32_t>(negative ? -total : total);
    return true;
}

bool date_time_span::SetLanguage(const char* language) {
    int found = -1;
    if (language)
        for (const alias& a : aliases)
            if (iequal(language, a.name))
                found = a.index;
    std::lock_guard<std::mutex> guard(g_lock);
    g_language = found < 0 ? 0 : found;
    return found >= 0;
}

vq_string date_time_span::GetLanguage() {
    std::lock_guard<std::mutex> guard(g_lock);
    return vq_string(languages[g_language].language);
}
