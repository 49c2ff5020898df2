#include "display/html_page.h"

#include "display/qt_app.h"
#include "display/qt_detail.h"
#include "display/surface.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextLayout>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace display {
namespace detail {
namespace {

constexpr qint64 max_resource_bytes = 16 * 1024 * 1024;

// A document that takes its pictures and style sheets from local files, and only for a local page: a
// page from the network never reads the user's files and never makes a request of its own.
class Page_document : public QTextDocument {
public:
    bool local = false;

protected:
    QVariant loadResource(int, const QUrl& name) override {
        if (!local || !name.isLocalFile())
            return QVariant();
        QFile in(name.toLocalFile());
        if (QFileInfo(in).isDir() || in.size() > max_resource_bytes || !in.open(QIODevice::ReadOnly))
            return QVariant();
        return in.read(max_resource_bytes);
    }
};

QString from_utf8(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace

struct HtmlPageImpl {
    Page_document doc;
};

} // namespace detail

Html_page::Html_page() : impl_(std::make_unique<detail::HtmlPageImpl>()) {
    detail::ensure_fonts();
    impl_->doc.setDocumentMargin(12);
    impl_->doc.setTextWidth(600);
}

Html_page::~Html_page() = default;

namespace {
void set_address(detail::Page_document& doc, const std::string& address) {
    const QUrl url(QString::fromStdString(address));
    doc.local = url.isLocalFile();
    doc.setBaseUrl(url);
    doc.setMetaInformation(QTextDocument::DocumentUrl, url.toString());
}
} // namespace

void Html_page::set_html(std::string_view utf8, const std::string& address) {
    set_address(impl_->doc, address);
    impl_->doc.setHtml(detail::from_utf8(utf8));
}

void Html_page::set_plain_text(std::string_view utf8, const std::string& address) {
    set_address(impl_->doc, address);
    impl_->doc.setPlainText(detail::from_utf8(utf8));
}

void Html_page::set_width(int width) {
    impl_->doc.setTextWidth(std::max(width, 50));
}

int Html_page::height() const {
    return static_cast<int>(std::lround(impl_->doc.size().height()));
}

std::string Html_page::title() const {
    return impl_->doc.metaInformation(QTextDocument::DocumentTitle).trimmed().toStdString();
}

std::string Html_page::text() const {
    return impl_->doc.toPlainText().toStdString();
}

void Html_page::draw(Surface& target, int scroll_y) const {
    QImage& image = target.impl()->image;
    if (image.isNull())
        return;
    QPainter p(&image);
    p.fillRect(image.rect(), Qt::white);
    p.translate(0, -scroll_y);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = QRectF(0, scroll_y, image.width(), image.height());
    context.palette.setColor(QPalette::Text, Qt::black);
    impl_->doc.documentLayout()->draw(&p, context);
}

std::string Html_page::link_at(int x, int y) const {
    return impl_->doc.documentLayout()->anchorAt(QPointF(x, y)).toStdString();
}

std::vector<Html_page::Link> Html_page::links() const {
    std::vector<Link> out;
    QAbstractTextDocumentLayout* layout = impl_->doc.documentLayout();
    for (QTextBlock b = impl_->doc.begin(); b.isValid(); b = b.next()) {
        const QRectF block = layout->blockBoundingRect(b);
        const QTextLayout* lines = b.layout();
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QString href = f.charFormat().anchorHref();
            if (href.isEmpty() || lines == nullptr)
                continue;
            const int start = f.position() - b.position();
            const QTextLine line = lines->lineForTextPosition(start);
            if (!line.isValid())
                continue;
            const int end = std::min(start + f.length(), line.textStart() + line.textLength());
            const double x1 = line.cursorToX(start), x2 = line.cursorToX(end);
            Rect box{static_cast<int>(block.left() + x1), static_cast<int>(block.top() + line.y()),
                     static_cast<int>(std::lround(block.left() + x2)),
                     static_cast<int>(std::lround(block.top() + line.y() + line.height()))};
            if (!out.empty() && out.back().href == href.toStdString() && out.back().box.top == box.top &&
                out.back().box.right >= box.left)
                out.back().box.right = box.right; // one link written in several formats
            else
                out.push_back(Link{href.toStdString(), box});
        }
    }
    return out;
}

int Html_page::anchor_top(const std::string& name) const {
    const QString wanted = QString::fromStdString(name);
    QAbstractTextDocumentLayout* layout = impl_->doc.documentLayout();
    for (QTextBlock b = impl_->doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().anchorNames().contains(wanted)) {
                double top = layout->blockBoundingRect(b).top();
                if (const QTextLayout* lines = b.layout())
                    if (const QTextLine line =
                            lines->lineForTextPosition(it.fragment().position() - b.position());
                        line.isValid())
                        top += line.y();
                return static_cast<int>(top);
            }
    return -1;
}

std::string resolve_address(const std::string& base, const std::string& reference) {
    const QUrl ref(QString::fromStdString(reference).trimmed());
    if (!ref.isValid())
        return std::string();
    const QUrl from(QString::fromStdString(base));
    const QUrl url = from.isValid() && !from.isEmpty() ? from.resolved(ref) : ref;
    return url.isValid() ? url.toString(QUrl::FullyEncoded).toStdString() : std::string();
}

std::string address_scheme(const std::string& address) {
    const QUrl url(QString::fromStdString(address).trimmed());
    return url.isValid() ? url.scheme().toLower().toStdString() : std::string();
}

std::string local_file_of(const std::string& address) {
    const QUrl url(QString::fromStdString(address));
    return url.isValid() && url.isLocalFile() ? url.toLocalFile().toStdString() : std::string();
}

std::string address_of_file(const std::string& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path)).toString(QUrl::FullyEncoded).toStdString();
}

std::string address_without_fragment(const std::string& address) {
    const QUrl url(QString::fromStdString(address));
    return url.adjusted(QUrl::RemoveFragment).toString(QUrl::FullyEncoded).toStdString();
}

std::string address_fragment(const std::string& address) {
    return QUrl(QString::fromStdString(address)).fragment(QUrl::FullyDecoded).toStdString();
}

} // namespace display
