#pragma once

#include <QByteArray>
#include <QString>

// The interface the print module implements (it links Qt's printing and PDF
// libraries, which the first page does not need).
class PdfPrinter {
public:
    static constexpr char kInterfaceId[] = "veltrona.PdfPrinter/1";
    static constexpr char kModule[] = "print";

    virtual ~PdfPrinter() = default;
    // Shows the print dialog (modal) and prints the document's pages when it
    // is accepted. Empty on success or cancel, else the reason it failed.
    virtual QString print(const QByteArray& pdf, const QString& jobName) = 0;
};
