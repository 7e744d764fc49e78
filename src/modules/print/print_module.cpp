// The print module: the system print dialog for a finished PDF, opened on
// first use. Printed to a PDF file, the document is written as it is (its
// text stays text); sent to a printer, pages are rasterised by Qt Pdf at 300
// dots per inch, as Qt Pdf renders pages only as images.
#include "core/pdf/pdf_printer.h"
#include "core/platform/module_entry.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>
#include <algorithm>
#include <cstring>

namespace {

// Shows the print dialog for `printer` (set up by the caller) and prints the
// chosen pages, rasterised. Empty on success or cancel, else the reason.
// `savedTo` gets the file written, when the pages went to one.
QString printPages(const QByteArray& pdf, QPrinter& printer, QString* savedTo = nullptr) {
    QBuffer buffer;
    buffer.setData(pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument doc;
    doc.load(&buffer);
    if (doc.status() != QPdfDocument::Status::Ready || doc.pageCount() < 1)
        return QStringLiteral("The document could not be read for printing.");

    QPrintDialog dialog(&printer);
    dialog.setMinMax(1, doc.pageCount());
    if (dialog.exec() != QDialog::Accepted)
        return {};  // cancelled
    const bool toFile = !printer.outputFileName().isEmpty();

    int first = 1, last = doc.pageCount();
    if (printer.printRange() == QPrinter::PageRange) {
        first = std::max(1, printer.fromPage());
        last = std::min(doc.pageCount(), printer.toPage());
    }
    // "Print to file" as PDF with every page: the document itself is the file.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty() &&
        first == 1 && last == doc.pageCount()) {
        QFile file(printer.outputFileName());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(pdf) != pdf.size() || !file.flush())
            return QStringLiteral("The PDF could not be written to %1: %2")
                .arg(printer.outputFileName(), file.errorString());
        if (savedTo)
            *savedTo = printer.outputFileName();
        return {};
    }
    QPainter painter;
    if (!painter.begin(&printer))
        return QStringLiteral("The printer could not be started.");
    for (int page = first; page <= last; ++page) {
        if (page > first)
            printer.newPage();
        const QSizeF points = doc.pagePointSize(page - 1);
        const QSize pixels = (points * (300.0 / 72.0)).toSize();
        const QImage image = doc.render(page - 1, pixels);
        if (image.isNull()) {
            painter.end();
            return QStringLiteral("Page %1 could not be prepared for printing.").arg(page);
        }
        const QRect area = painter.viewport();
        QSize fitted = image.size().scaled(area.size(), Qt::KeepAspectRatio);
        painter.drawImage(QRect(area.topLeft(), fitted), image);
    }
    if (!painter.end())
        return QStringLiteral("The document could not be sent to the printer.");
    if (toFile && savedTo)
        *savedTo = printer.outputFileName();
    return {};
}

class DialogPrinter final : public PdfPrinter {
public:
    // The dialog's "print to file" takes its name from the document's: the
    // invoice's number, not "Document".
    QString print(const QByteArray& pdf, const QString& jobName) override {
        m_saved.clear();
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(jobName);
        printer.setPageSize(QPageSize(QPageSize::A4));
        return printPages(pdf, printer, &m_saved);
    }
    QString savedFile() const override { return m_saved; }

private:
    QString m_saved;
};

class RollPrinter final : public RollPdfPrinter {
public:
    QString print(const QByteArray& pdf, const QString& jobName, double widthMm,
                  double marginMm) override {
        double lengthMm = 297;
        {
            QBuffer buffer;
            buffer.setData(pdf);
            buffer.open(QIODevice::ReadOnly);
            QPdfDocument doc;
            doc.load(&buffer);
            if (doc.status() == QPdfDocument::Status::Ready && doc.pageCount() > 0)
                lengthMm = doc.pagePointSize(0).height() * 25.4 / 72.0;
        }
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(jobName);
        printer.setPageSize(QPageSize(QSizeF(widthMm, lengthMm), QPageSize::Millimeter,
                                      QStringLiteral("Roll %1 mm").arg(widthMm)));
        printer.setPageMargins(QMarginsF(marginMm, marginMm, marginMm, marginMm),
                               QPageLayout::Millimeter);
        // The receipt's page already holds its margins: it goes onto the whole roll width.
        printer.setFullPage(true);
        return printPages(pdf, printer);
    }
};

}  // namespace

extern "C" VELTRONA_MODULE_EXPORT void* veltrona_module_entry(const char* interfaceId) {
    static DialogPrinter printer;
    static RollPrinter roll;
    if (std::strcmp(interfaceId, PdfPrinter::kInterfaceId) == 0)
        return static_cast<PdfPrinter*>(&printer);
    if (std::strcmp(interfaceId, RollPdfPrinter::kInterfaceId) == 0)
        return static_cast<RollPdfPrinter*>(&roll);
    return nullptr;
}
