#include "display/pdf.h"

#include "display/qt_app.h"
#include "display/qt_detail.h"
#include "display/surface.h"

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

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
    detail::ensure_app();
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

bool PdfDocument::add_page(const Surface& page) {
    if (!impl_->writer || page.empty())
        return false;
    if (!impl_->painter) {
        impl_->painter = std::make_unique<QPainter>();
        if (!impl_->painter->begin(impl_->writer.get())) {
            impl_->painter.reset();
            return false;
        }
    } else if (!impl_->writer->newPage()) {
        return false;
    }
    impl_->painter->drawImage(QPoint(0, 0), page.impl()->image);
    ++impl_->pages;
    return true;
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
