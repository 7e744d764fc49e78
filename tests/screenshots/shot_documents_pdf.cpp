// Renders the sample sales invoice with the Tally-style, GST Pro and Violet
// layouts, a delivery challan and a three-page account statement, and saves
// each PDF and a PNG of its first page (pdftoppm) into the folder given on
// the command line.
//
//   ./shot_documents_pdf /tmp/shots

#include "core/pdf/pdf_service.h"
#include "support/coro.h"
#include "support/sample_documents.h"
#include "support/program_pages.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTextStream>

namespace {

// Builds sample documents in memory, renders them to PDF bytes and writes each one beside a
// picture of its first page, with no server or window involved. shotPage prepares one business
// record shared by all the documents and passes each finished PDF to save. The true or false that
// save returns speaks for the PDF file alone, not for the picture, and shotPage stops with exit
// code 1 at the first false.
bool save(const QDir& out, const QString& name, const QByteArray& pdf) {
    QFile file(out.filePath(name + QStringLiteral(".pdf")));
    // A short write counts as a failure, so a cut-off PDF is not reported as saved.
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
        return false;
    // Closing flushes the buffered bytes to disk; pdftoppm opens the file by name and could
    // otherwise read an incomplete one.
    file.close();
    // Waits for the tool to end. With -singlefile the output name gets no page number, so
    // invoice_x.pdf sits next to invoice_x.png.
    QProcess::execute(
        QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QStringLiteral("110"), QStringLiteral("-f"), QStringLiteral("1"),
         QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-singlefile"),
         QStringLiteral("-png"), file.fileName(), out.filePath(name)});
    return true;
}

// Makes 80 entries in a repeating pattern of two sales and one payment, with a running balance.
// From 12500 the first three give 13680, 14895 and, after the 2000 payment, 12895. The start must
// equal the opening figure passed to generateStatement.
QVariantList sampleLedger() {
    QVariantList entries;
    double balance = 12500;
    for (int i = 0; i < 80; ++i) {
        const bool sale = i % 3 != 2;
        const double amount = sale ? 1180 + 35 * i : 2000;
        balance += sale ? amount : -amount;
        // Counting 28 days to a month keeps each date valid: entry 27 is 2024-04-28, entry 28 is
        // 2024-05-01 and the last, 79, is 2024-06-24.
        const QString day = QStringLiteral("2024-%1-%2")
                                .arg(4 + i / 28, 2, 10, QLatin1Char('0'))
                                .arg(1 + i % 28, 2, 10, QLatin1Char('0'));
        QVariantMap e{{"date", day},
                      {"type", sale ? "debit" : "credit"},
                      {"amount", amount},
                      {"balance", balance}};
        if (sale) {
            e["reference_type"] = "invoice";
            e["reference_id"] = 100 + i;
        } else {
            e["description"] = QStringLiteral("Payment received - UPI");
        }
        entries.append(e);
    }
    return entries;
}

}  // namespace

static int shotPage(int argc, char** argv) {
    // Must be set before QGuiApplication is constructed, which is when Qt picks its platform
    // plugin. A value already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        QTextStream(stderr) << "usage: shot_documents_pdf OUTPUT_FOLDER\n";
        return 1;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());

    QVariantMap business = test::sampleBusiness();
    business.insert("bank_name", "State Bank of India");
    business.insert("bank_account", "30211456789");
    business.insert("bank_ifsc", "SBIN0001234");
    for (InvoiceTemplate t :
         {InvoiceTemplate::tally, InvoiceTemplate::gstPro, InvoiceTemplate::violet}) {
        // A fresh input for each layout, so nothing carries over and the pictures differ by layout
        // alone.
        DocumentInput in;
        in.business = business;
        in.document = test::sampleInvoice(6);
        in.items = PdfService::withItemExtras(test::sampleItems(6));
        in.layout = t;
        in.title = QStringLiteral("TAX INVOICE");
        in.upiId = QString();
        if (!save(out, QStringLiteral("invoice_") + InvoiceTemplates::name(t),
                  test::run(PdfService::render(in))))
            return 1;
    }

    const QByteArray challan = test::run(PdfService::generateSimpleDocument(
        business, QStringLiteral("2024-11-20"), QStringLiteral("DC/24-25/0007"),
        {{QStringLiteral("Status"), QStringLiteral("Dispatched")},
         {QStringLiteral("Vehicle"), QStringLiteral("MH 12 AB 3456")},
         {QStringLiteral("Notes"), QStringLiteral("Handle with care")}},
        {{"party_name", "Patil Kirana Stores"}}, QStringLiteral("DELIVERY CHALLAN")));
    if (!save(out, QStringLiteral("delivery_challan"), challan))
        return 1;

    // The summary figures are fixed and agree among themselves (12500 + 150000 - 54000 = 108500);
    // changing sampleLedger does not change them.
    const QByteArray stmt = test::run(PdfService::generateStatement(
        business, sampleLedger(), QStringLiteral("Patil Kirana Stores"), QStringLiteral("customer"),
        {{"opening", 12500}, {"debit", 150000}, {"credit", 54000}, {"closing", 108500}}));
    if (!save(out, QStringLiteral("account_statement"), stmt))
        return 1;
    return 0;
}

VELTRONA_PROGRAM_PAGE(shotPage)
