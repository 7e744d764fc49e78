// render_document --template NAME [--upi-id ID] INPUT.json OUTPUT.pdf
//
// Renders {"business": {…}, "document": {…}, "items": [{…}, …]} as a sales
// invoice with the named layout (classic, modern, minimal, executive,
// compact, tally, gstPro, violet), for looking at the layouts.
#include "core/pdf/pdf_service.h"

#include <qcoro/qcorotask.h>
#include <QCommandLineParser>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTextStream>
#include <exception>

namespace {

// Outcome of one rendering: a non-empty error means failure, and main looks at pdf only after
// finding error empty.
struct Result {
    QByteArray pdf;
    QString error;
};

// Takes the input by value so that the coroutine frame owns it while suspended. Exceptions become
// text here, so main has a single error path.
QCoro::Task<Result> renderTask(DocumentInput in) {
    Result r;
    try {
        // The sales-invoice entry point adds the item extras and the title.
        QVariantList items = PdfService::withItemExtras(in.items);
        in.items = items;
        in.title = QStringLiteral("TAX INVOICE");
        // Awaited inside the try block, so a failure raised after a suspension still reaches the
        // handlers below.
        r.pdf = co_await PdfService::render(std::move(in));
    } catch (const std::exception& e) {
        r.error = QString::fromUtf8(e.what());
    } catch (...) {
        r.error = QStringLiteral("unknown failure");
    }
    co_return r;
}

int fail(const QString& message) {
    QTextStream(stderr) << "render_document: " << message << Qt::endl;
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Has to come before QGuiApplication is built, because its constructor picks the platform
    // plugin. Offscreen needs no display; a value set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Renders a sales invoice to PDF."));
    parser.addHelpOption();
    const QCommandLineOption layoutOption(QStringLiteral("template"),
                                          QStringLiteral("Layout name."), QStringLiteral("NAME"));
    const QCommandLineOption upiOption(QStringLiteral("upi-id"),
                                       QStringLiteral("Business UPI id for the payment QR code."),
                                       QStringLiteral("ID"));
    parser.addOption(layoutOption);
    parser.addOption(upiOption);
    parser.addPositionalArgument(QStringLiteral("input"), QStringLiteral("INPUT.json"));
    parser.addPositionalArgument(QStringLiteral("output"), QStringLiteral("OUTPUT.pdf"));
    // Ends the program itself for --help or an unknown option, so the checks below see only
    // well-formed options.
    parser.process(app);
    const QStringList args = parser.positionalArguments();
    if (args.size() != 2 || !parser.isSet(layoutOption))
        return fail(
            QStringLiteral("usage: render_document --template NAME [--upi-id ID] "
                           "INPUT.json OUTPUT.pdf"));
    const QString name = parser.value(layoutOption);
    // Compares the name with the known layouts first, so fromName further down is reached only
    // with a listed name.
    bool known = false;
    for (InvoiceTemplate t : InvoiceTemplates::all())
        known = known || InvoiceTemplates::name(t) == name;
    if (!known)
        return fail(QStringLiteral("unknown template \"%1\"").arg(name));

    QFile input(args[0]);
    if (!input.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1: %2").arg(args[0], input.errorString()));
    QJsonParseError parseError;
    const QJsonDocument json = QJsonDocument::fromJson(input.readAll(), &parseError);
    // False for text that does not parse and also for valid JSON with another top level, such as
    // an array.
    if (!json.isObject())
        return fail(
            QStringLiteral("%1 is not a JSON object: %2").arg(args[0], parseError.errorString()));
    const QJsonObject root = json.object();

    DocumentInput in;
    // A missing key, or one of another type, yields an empty map or list here and not an error.
    in.business = root.value(QStringLiteral("business")).toObject().toVariantMap();
    in.document = root.value(QStringLiteral("document")).toObject().toVariantMap();
    in.items = root.value(QStringLiteral("items")).toArray().toVariantList();
    in.layout = InvoiceTemplates::fromName(name);
    in.upiId = parser.value(upiOption);

    // Runs a local event loop until the coroutine finishes; in is moved from and must not be used
    // afterwards.
    const Result r = QCoro::waitFor(renderTask(std::move(in)));
    if (!r.error.isEmpty())
        return fail(r.error);
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed
    // write leaves an existing PDF as it was.
    QSaveFile out(args[1]);
    if (!out.open(QIODevice::WriteOnly) || out.write(r.pdf) != r.pdf.size() || !out.commit())
        return fail(QStringLiteral("cannot write %1: %2").arg(args[1], out.errorString()));
    return 0;
}
