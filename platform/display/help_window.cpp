#include "display/help_window.h"

#include "display/drawn_texts.h"
#include "display/native_window.h"

#include <QAbstractTextDocumentLayout>
#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRasterWindow>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QUrl>
#include <QWheelEvent>
#include <algorithm>

namespace display {
namespace {

class HelpWindow : public QRasterWindow {
public:
    HelpWindow() { resize(720, 640); }

    bool load(const QString& file) {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            return false;
        doc_.setBaseUrl(QUrl::fromLocalFile(QFileInfo(file).absolutePath() + "/"));
        doc_.setDocumentMargin(16);
        doc_.setHtml(QString::fromUtf8(in.readAll()));
        const QString title = doc_.metaInformation(QTextDocument::DocumentTitle);
        setTitle(title.isEmpty() ? QFileInfo(file).fileName() : title);
        // Its headings are told as the texts the other windows draw are.
        for (QTextBlock b = doc_.begin(); b.isValid(); b = b.next())
            if (b.blockFormat().headingLevel() > 0)
                detail::note_drawn_text(b.text().toStdString());
        scroll_ = 0;
        lay_out();
        update();
        return true;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(QRect(0, 0, width(), height()), Qt::white);
        p.translate(0, -scroll_);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = QRectF(0, scroll_, width(), height());
        doc_.documentLayout()->draw(&p, context);
    }
    void resizeEvent(QResizeEvent*) override { lay_out(); }
    void wheelEvent(QWheelEvent* e) override {
        scroll_to(scroll_ - e->angleDelta().y() / 120.0 * 3 * line());
    }
    void keyPressEvent(QKeyEvent* e) override {
        switch (e->key()) {
        case Qt::Key_Up:
            scroll_to(scroll_ - line());
            break;
        case Qt::Key_Down:
            scroll_to(scroll_ + line());
            break;
        case Qt::Key_PageUp:
            scroll_to(scroll_ - page());
            break;
        case Qt::Key_PageDown:
        case Qt::Key_Space:
            scroll_to(scroll_ + page());
            break;
        case Qt::Key_Home:
            scroll_to(0);
            break;
        case Qt::Key_End:
            scroll_to(doc_.size().height());
            break;
        case Qt::Key_Escape:
            hide();
            break;
        default:
            QRasterWindow::keyPressEvent(e);
        }
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        setCursor(anchor_at(e->position()).isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        const QString anchor = anchor_at(e->position());
        // Links within the page go to their section; the page has no other kind.
        if (anchor.startsWith('#'))
            go_to(anchor.mid(1), link_text_at(e->position()));
    }

private:
    void lay_out() {
        doc_.setTextWidth(std::max(width(), 200));
        scroll_to(scroll_);
    }
    double line() const { return QFontMetricsF(doc_.defaultFont()).lineSpacing(); }
    double page() const { return std::max(height() - 2 * line(), line()); }
    void scroll_to(double y) {
        const double last = std::max(0.0, doc_.size().height() - height());
        const double now = std::clamp(y, 0.0, last);
        if (now != scroll_) {
            scroll_ = now;
            update();
        }
    }
    QString anchor_at(QPointF at) const { return doc_.documentLayout()->anchorAt(at + QPointF(0, scroll_)); }
    QString link_text_at(QPointF at) const {
        const int position = doc_.documentLayout()->hitTest(at + QPointF(0, scroll_), Qt::ExactHit);
        const QTextBlock b = doc_.findBlock(position);
        for (auto it = b.begin(); position >= 0 && !it.atEnd(); ++it)
            if (it.fragment().contains(position))
                return it.fragment().text().trimmed();
        return QString();
    }
    // The section a link names: the heading that carries the anchor, else the heading that reads as
    // the link does (a table of contents).
    void go_to(const QString& name, const QString& link_text) {
        QTextBlock by_text;
        for (QTextBlock b = doc_.begin(); b.isValid(); b = b.next()) {
            for (auto it = b.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().anchorNames().contains(name)) {
                    scroll_to(doc_.documentLayout()->blockBoundingRect(b).top());
                    return;
                }
            if (!by_text.isValid() && b.blockFormat().headingLevel() > 0 && !link_text.isEmpty() &&
                b.text().trimmed() == link_text)
                by_text = b;
        }
        if (by_text.isValid())
            scroll_to(doc_.documentLayout()->blockBoundingRect(by_text).top());
    }

    QTextDocument doc_;
    double scroll_ = 0;
};

HelpWindow*& help_window() {
    static HelpWindow* window = nullptr; // lives as long as the application once made
    return window;
}

} // namespace

bool show_help_page(const std::string& html_file) {
    if (!has_display())
        return false;
    HelpWindow*& window = help_window();
    if (!window)
        window = new HelpWindow;
    if (!window->load(QString::fromStdString(html_file)))
        return false;
    window->show();
    window->raise();
    window->requestActivate();
    return true;
}

} // namespace display
