#include "display/pdf.h"

#include "display/paint.h"
#include "display/qt_app.h"
#include "display/qt_detail.h"
#include "display/surface.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>
#include <QSaveFile>

#include <algorithm>

namespace display {

namespace detail {
struct PdfImpl {
    std::unique_ptr<QSaveFile> file;
    std::unique_ptr<QPdfWriter> writer;
    std::unique_ptr<QPainter> painter;
    int pages = 0;
    int dpi = 96;
};
} // namespace detail

PdfDocument::PdfDocument() : impl_(std::make_unique<detail::PdfImpl>()) {}

PdfDocument::~PdfDocument() {
    if (impl_->painter)
        impl_->painter->end();
    impl_->painter.reset();
    impl_->writer.reset();
    if (impl_->file)
        impl_->file->cancelWriting();
}

bool PdfDocument::begin(const std::string& path, double width_mm, double height_mm, int dpi) {
    if (impl_->file || width_mm <= 0 || height_mm <= 0 || dpi <= 0 || dpi > 2400)
        return false;
    detail::ensure_fonts();
    auto file = std::make_unique<QSaveFile>(QString::fromStdString(path));
    if (!file->open(QIODevice::WriteOnly))
        return false;
    auto writer = std::make_unique<QPdfWriter>(file.get());
    writer->setResolution(dpi);
    writer->setPageSize(QPageSize(QSizeF(width_mm, height_mm), QPageSize::Millimeter));
    writer->setPageMargins(QMarginsF(0, 0, 0, 0));
    impl_->dpi = dpi;
    impl_->file = std::move(file);
    impl_->writer = std::move(writer);
    return true;
}

namespace {

bool next_page(detail::PdfImpl& impl) {
    if (!impl.painter) {
        impl.painter = std::make_unique<QPainter>();
        if (!impl.painter->begin(impl.writer.get())) {
            impl.painter.reset();
            return false;
        }
        return true;
    }
    return impl.writer->newPage();
}

QColor colour_of(unsigned rgb) {
    return QColor(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                  static_cast<int>(rgb & 0xFF));
}

} // namespace

bool PdfDocument::add_page(const std::vector<PdfMark>& marks) {
    if (!impl_->writer || !next_page(*impl_))
        return false;
    QPainter& p = *impl_->painter;
    QFont font("Liberation Sans");
    bool font_set = false;
    unsigned pen_rgb = 0xFFFFFFFF;
    for (const PdfMark& m : marks) {
        switch (m.kind) {
        case PdfMark::draw_text: {
            // Pixel sizes are the writer's own units: the font is set in them, not in points. Most
            // marks of a page share one font and colour: they are set only when they change.
            const int px = std::max(1, static_cast<int>(m.font_px + 0.5));
            if (px != font.pixelSize() || m.bold != font.bold() || !font_set) {
                font.setPixelSize(px);
                font.setBold(m.bold);
                p.setFont(font);
                font_set = true;
            }
            if (m.rgb != pen_rgb) {
                p.setPen(colour_of(m.rgb));
                pen_rgb = m.rgb;
            }
            if (m.w > 0) // cut at the cell's right edge
                p.drawText(QRectF(m.x, m.y, m.w, m.font_px * 1.6),
                           Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, QString::fromStdString(m.text));
            else
                p.drawText(QPointF(m.x, m.y + QFontMetricsF(font, impl_->writer.get()).ascent()),
                           QString::fromStdString(m.text));
            break;
        }
        case PdfMark::draw_line:
            pen_rgb = 0xFFFFFFFF;
            p.setPen(QPen(colour_of(m.rgb), std::max(1.0, impl_->dpi / 150.0)));
            p.drawLine(QPointF(m.x, m.y), QPointF(m.x + m.w, m.y + m.h));
            break;
        case PdfMark::fill_box:
            p.fillRect(QRectF(m.x, m.y, m.w, m.h), colour_of(m.rgb));
            break;
        }
    }
    ++impl_->pages;
    return true;
}

bool PdfDocument::add_page(const Surface& page) {
    if (!impl_->writer || page.empty() || !next_page(*impl_))
        return false;
    impl_->painter->drawImage(QPoint(0, 0), page.impl()->image);
    ++impl_->pages;
    return true;
}

bool PdfDocument::add_page(const Vector_page& page) {
    if (!impl_->writer || !next_page(*impl_))
        return false;
    detail::replay(*impl_->painter, *page.impl());
    ++impl_->pages;
    return true;
}

void draw_vector_page(Surface& target, const Vector_page& page, double scale, int x, int y,
                      const Rect& clip) {
    if (target.empty() || scale <= 0 || clip.right <= clip.left || clip.bottom <= clip.top)
        return;
    QPainter p;
    if (!p.begin(&target.impl()->image))
        return;
    p.setClipRect(QRect(clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top));
    p.translate(x, y);
    p.scale(scale, scale);
    // The page's own clips, each inside the one given.
    QPainter::RenderHints hints = QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing;
    p.setRenderHints(hints);
    const QRegion outer = QRegion(QRect(clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top));
    const QTransform back = p.transform().inverted();
    const QRegion limit = back.map(outer);
    detail::VectorPageImpl bounded;
    bounded.ops.reserve(page.impl()->ops.size());
    std::shared_ptr<const QRegion> last_in, last_out;
    for (const detail::Vector_op& op : page.impl()->ops) {
        if (op.clip != last_in) {
            last_in = op.clip;
            last_out = std::make_shared<const QRegion>(op.clip ? op.clip->intersected(limit) : limit);
        }
        bounded.ops.push_back(detail::Vector_op{last_out, op.draw});
    }
    detail::replay(p, bounded);
}

int PdfDocument::pages() const {
    return impl_->pages;
}

bool PdfDocument::finish() {
    if (!impl_->file || impl_->pages == 0)
        return false;
    const bool painted = impl_->painter->end();
    impl_->painter.reset();
    impl_->writer.reset();
    const bool ok = painted && impl_->file->commit();
    impl_->file.reset();
    return ok;
}

} // namespace display
