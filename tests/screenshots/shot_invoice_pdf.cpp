// Renders the sample sales invoice with each classic-family layout and saves
// the PDF and a PNG of its first page (pdftoppm) into the folder given on the
// command line.
//
//   ./shot_invoice_pdf /tmp/shots

#include "core/pdf/pdf_service.h"
#include "core/utils/app_fonts.h"
#include "support/coro.h"
#include "support/sample_documents.h"
#include "support/program_pages.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTextStream>

// Renders one sample invoice in five layouts, writing a PDF for each and having pdftoppm turn its
// first page into a PNG of the same base name. It needs no window or shop, only a QGuiApplication.
// A PDF that cannot be written in full ends the run with status 1, leaving the remaining layouts
// undone.
static int shotPage(int argc, char** argv) {
    // Set before the application object exists, because its constructor picks the platform plugin.
    // A value from the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        QTextStream(stderr) << "usage: shot_invoice_pdf OUTPUT_FOLDER\n";
        return 1;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());
    const QList<InvoiceTemplate> layouts{InvoiceTemplate::classic, InvoiceTemplate::modern,
                                         InvoiceTemplate::minimal, InvoiceTemplate::executive,
                                         InvoiceTemplate::compact};
    for (InvoiceTemplate t : layouts) {
        DocumentInput in;
        in.business = test::sampleBusiness();
        in.document = test::sampleInvoice(9);
        in.items = PdfService::withItemExtras(test::sampleItems(9));
        in.layout = t;
        in.title = QStringLiteral("TAX INVOICE");
        in.upiId = QStringLiteral("shreeganesh@okaxis");
        const QByteArray pdf = test::run(PdfService::render(in));
        const QString name = QStringLiteral("invoice_") + InvoiceTemplates::name(t);
        QFile file(out.filePath(name + QStringLiteral(".pdf")));
        if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
            return 1;
        // pdftoppm is a separate process, so the data must be on disk before it starts.
        file.close();
        // Both -f and -l are 1, which limits the output to the first page, and -singlefile keeps a
        // page number out of the PNG's name.
        QProcess::execute(
            QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QStringLiteral("110"), QStringLiteral("-f"), QStringLiteral("1"),
             QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-singlefile"),
             QStringLiteral("-png"), file.fileName(), out.filePath(name)});
    }
    return 0;
}

VELTRONA_PROGRAM_PAGE(shotPage)
