#include "display/shaped_text.h"

#include "display/paint.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QString>
#include <QTextLayout>
#include <QThread>
#include <QVarLengthArray>

#include <atomic>
#include <cmath>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

namespace display {

namespace {

// Characters the painter's one-line layout treats otherwise than a laid-out paragraph does: controls and
// format characters (tabs, soft hyphens, joiners, line separators), marks placed on their base, and
// right-to-left text. Lines holding one are laid out as they are drawn.
bool shapes_alike(const QString& s) {
    for (qsizetype i = 0; i < s.size(); ++i) {
        char32_t c = s[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(s[i].unicode(), s[i + 1].unicode());
            ++i;
        }
        switch (QChar::category(c)) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
            return false;
        default:
            break;
        }
        switch (QChar::direction(c)) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirAN:
            return false;
        default:
            break;
        }
    }
    return true;
}

std::atomic<std::uint64_t> shaped_units{0};

std::shared_ptr<detail::Shaped_line> shape(const QFont& font, const QString& s) {
    auto out = std::make_shared<detail::Shaped_line>();
    out->direct = true;
    if (!shapes_alike(s))
        return out;
    detail::count_shaped(static_cast<std::size_t>(s.size()));
    QTextLayout layout(s, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid())
        return out;
    const qreal baseline = line.ascent();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    const bool decorated = font.underline() || font.strikeOut();
    // An underline or strike-out drawn with glyphs spans them from the first to the end of the last; the
    // painter's own spans the line's advance. Only a line of one run where the two agree is kept.
    if (decorated && runs.size() != 1)
        return out;
    for (const QGlyphRun& run : runs) {
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> at = run.positions();
        if (glyphs.size() != at.size())
            return out;
        detail::Shaped_run kept;
        kept.font = run.rawFont();
        kept.glyphs.assign(glyphs.begin(), glyphs.end());
        kept.x64.reserve(static_cast<size_t>(at.size()));
        for (const QPointF& p : at) {
            const double x64 = p.x() * 64;
            if (p.y() != baseline || x64 != std::nearbyint(x64) || std::abs(x64) > (1 << 30))
                return out;
            kept.x64.push_back(static_cast<std::int32_t>(x64));
        }
        if (decorated && !glyphs.isEmpty()) {
            const QList<QPointF> last = kept.font.advancesForGlyphIndexes(QList<quint32>{glyphs.back()});
            const qreal span = at.back().x() + (last.isEmpty() ? 0 : last.front().x()) - at.front().x();
            if (span != QFontMetricsF(font).horizontalAdvance(s))
                return out;
        }
        if (!kept.glyphs.empty())
            out->runs.push_back(std::move(kept));
    }
    out->direct = false;
    return out;
}

// The shaped lines, least recently drawn last, within a budget of bytes.
class Shaped_lines {
public:
    std::shared_ptr<const detail::Shaped_line> find(std::uint64_t serial, const QFont& font,
                                                    std::string_view utf8) {
        // What a line of this length may take at most; lines beyond a sixteenth of the table are not kept.
        if (bytes_for(utf8.size(), utf8.size(), 1) > limit() / 16)
            return nullptr;
        m_probe.font = serial;
        m_probe.text.assign(utf8);
        if (const auto it = m_lines.find(m_probe); it != m_lines.end()) {
            m_order.splice(m_order.begin(), m_order, it->second.place);
            return it->second.line;
        }
        const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
        Entry e;
        e.line = shape(font, text);
        size_t glyphs = 0;
        for (const detail::Shaped_run& r : e.line->runs)
            glyphs += r.glyphs.size();
        e.bytes = bytes_for(utf8.size(), glyphs, e.line->runs.size());
        auto [it, added] = m_lines.emplace(m_probe, std::move(e));
        m_order.push_front(&it->first);
        it->second.place = m_order.begin();
        m_bytes += it->second.bytes;
        std::shared_ptr<const detail::Shaped_line> found = it->second.line;
        trim();
        return found;
    }

    // One budget for every thread's lines.
    static std::size_t limit() noexcept { return s_limit.load(std::memory_order_relaxed); }
    static void set_limit(std::size_t bytes) noexcept { s_limit.store(bytes, std::memory_order_relaxed); }

    std::size_t bytes() const noexcept { return m_bytes; }

    void trim() {
        while (m_bytes > limit() && !m_order.empty()) {
            const auto it = m_lines.find(*m_order.back());
            m_order.pop_back();
            m_bytes -= it->second.bytes;
            m_lines.erase(it);
        }
    }

private:
    using Key = detail::Font_text;
    struct Entry {
        std::shared_ptr<const detail::Shaped_line> line;
        std::size_t bytes = 0;
        std::list<const Key*>::iterator place;
    };

    // An estimate of the heap a kept line holds: its key, glyphs and places, and the bookkeeping around them
    // (table and list nodes, shared counts, allocation headers).
    static std::size_t bytes_for(std::size_t text, std::size_t glyphs, std::size_t runs) {
        return 192 + text + glyphs * (sizeof(quint32) + sizeof(std::int32_t)) +
               runs * (sizeof(detail::Shaped_run) + 64);
    }

    static inline std::atomic<std::size_t> s_limit{512 * 1024};
    std::size_t m_bytes = 0;
    Key m_probe;
    std::unordered_map<Key, Entry, detail::Font_text_hash> m_lines;
    std::list<const Key*> m_order;
};

// A font engine serves the thread that made it only: each thread keeps the lines it shaped. The main
// thread's live for the whole process, as the application object does (the fonts its lines hold must not
// be let go after Qt's font caches at exit); another thread's go when it ends.
Shaped_lines& shaped_lines() {
    thread_local std::unique_ptr<Shaped_lines> own;
    thread_local Shaped_lines* lines = nullptr;
    if (!lines) {
        const QCoreApplication* app = QCoreApplication::instance();
        if (app && QThread::currentThread() == app->thread()) {
            lines = new Shaped_lines;
        } else {
            own = std::make_unique<Shaped_lines>();
            lines = own.get();
        }
    }
    return *lines;
}

} // namespace

void set_shaped_text_limit(std::size_t bytes) {
    Shaped_lines::set_limit(bytes);
    shaped_lines().trim();
}

std::size_t shaped_text_bytes() {
    return shaped_lines().bytes();
}

std::uint64_t shaped_characters() {
    return shaped_units.load(std::memory_order_relaxed);
}

namespace detail {

void count_shaped(std::size_t units) noexcept {
    shaped_units.fetch_add(units, std::memory_order_relaxed);
}

std::shared_ptr<const Shaped_line> shaped_line(std::uint64_t serial, const QFont& font,
                                               std::string_view utf8) {
    return shaped_lines().find(serial, font, utf8);
}

void draw_shaped_line(QPainter& p, const Shaped_line& line, const QFont& font, QPointF baseline) {
    QVarLengthArray<QPointF, 64> at;
    for (const Shaped_run& r : line.runs) {
        at.resize(static_cast<qsizetype>(r.glyphs.size()));
        for (size_t i = 0; i < r.glyphs.size(); ++i)
            at[static_cast<qsizetype>(i)] = QPointF(r.x64[i] / 64.0, 0);
        QGlyphRun run;
        run.setRawFont(r.font);
        run.setRawData(r.glyphs.data(), at.data(), static_cast<int>(r.glyphs.size()));
        run.setUnderline(font.underline());
        run.setStrikeOut(font.strikeOut());
        p.drawGlyphRun(baseline, run);
    }
}

} // namespace detail

} // namespace display
