#pragma once

#include <QByteArray>
#include <QString>

// The interface the print module implements (it links Qt's printing and PDF
// libraries, which the first page does not need).
class PdfPrinter {
public:
    static constexpr char kInterfaceId[] = "veltrona.PdfPrinter/2";
    static constexpr char kModule[] = "print";

    virtual ~PdfPrinter() = default;
    // Shows the print dialog (modal) and prints the document's pages when it
    // is accepted. Empty on success or cancel, else the reason it failed.
    // The dialog's "print to file" proposes `jobName` as the file's name.
    virtual QString print(const QByteArray& pdf, const QString& jobName) = 0;
    // The file the last print() wrote ("print to file"); empty when it went
    // to a printer or was cancelled.
    virtual QString savedFile() const = 0;
};

// The print module's dialog for roll paper (receipts): the page format is the
// roll's width with the same margin on every side and the document page's
// length, so the dialog offers the roll rather than A4.
class RollPdfPrinter {
public:
    static constexpr char kInterfaceId[] = "veltrona.RollPdfPrinter/1";
    static constexpr char kModule[] = "print";

    virtual ~RollPdfPrinter() = default;
    // As PdfPrinter::print, on a roll `widthMm` wide with `marginMm` margins.
    virtual QString print(const QByteArray& pdf, const QString& jobName, double widthMm,
                          double marginMm) = 0;
};
