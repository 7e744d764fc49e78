/*
 * Checks the way of a finished PDF out of the program and the way of logo and signature images
 * into a document. For output, a test registers a FakeOutput in place of the real one, runs a
 * PdfService coroutine to its end and looks at what the fake recorded. For images, it resolves
 * addresses against a server's base URL, or fetches from a local HTTP server and reads files in a
 * temporary environment. The registered output is shared by the whole process, so a test that sets
 * it takes it back before its fake goes out of scope.
 */
#include "core/config/app_config.h"
#include "core/pdf/document_output.h"
#include "core/pdf/pdf_printer.h"
#include "core/pdf/pdf_service.h"
#include "core/platform/app_folders.h"
#include "core/platform/app_modules.h"
#include "core/services/invoice_documents.h"
#include "support/coro.h"
#include "support/local_http_server.h"
#include "support/test_env.h"

#include <httplib.h>
#include <QBuffer>
#include <QImage>
#include <QtTest>

namespace test_pdf_output {

namespace {

// Records what the service hands on; opening succeeds unless told otherwise.
class FakeOutput final : public DocumentOutput {
public:
    QStringList opened;
    QStringList shared;
    QStringList printed;
    bool canOpen = true;

    // Keeps the job name and drops the bytes. The co_return makes this a coroutine, so the body
    // ends in a finished task the service can await.
    QCoro::Task<> print(QByteArray, QString jobName) override {
        printed << jobName;
        co_return;
    }
    bool open(const QString& path) override {
        opened << path;
        // False plays a system on which no program opens PDFs; the path is recorded either way, so
        // an attempt can be told from no attempt.
        return canOpen;
    }
    QCoro::Task<> share(QByteArray, QString fileName) override {
        shared << fileName;
        co_return;
    }
};

// The same size gives the same bytes on each call, so a test may write one result to a file and
// compare what comes back with a second call.
QByteArray pngBytes(int w = 8, int h = 4) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

}  // namespace

class PdfOutputTest : public QObject {
    Q_OBJECT
private slots:
    void fileNamesAreSafeEverywhere_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stem");
        QTest::newRow("slashes") << "INV/24/7"
                                 << "INV_24_7";
        QTest::newRow("backslash") << "INV\\7"
                                   << "INV_7";
        // Each reserved character becomes one underscore of its own: the seven between the eight
        // letters give seven underscores, and none are merged or dropped.
        QTest::newRow("reserved characters") << "a<b>c:d\"e|f?g*h"
                                             << "a_b_c_d_e_f_g_h";
        QTest::newRow("control characters") << "A\tB\nC"
                                            << "A_B_C";
        QTest::newRow("trailing dots and blanks") << "INV-1. . "
                                                  << "INV-1";
        QTest::newRow("device name") << "CON"
                                     << "_CON";
        // A device name counts in small letters and with an extension behind it; the underscore
        // goes in front and the extension stays. CONSOLE below shows that a name merely beginning
        // with a device name is left alone.
        QTest::newRow("device name with extension") << "nul.txt"
                                                    << "_nul.txt";
        QTest::newRow("numbered device") << "COM1"
                                         << "_COM1";
        QTest::newRow("not a device") << "CONSOLE"
                                      << "CONSOLE";
        // Dots at the end are dropped, as in INV-1 above, so this name has nothing left and takes
        // the same fallback as an empty one.
        QTest::newRow("parent folder") << ".."
                                       << "Document";
        QTest::newRow("empty") << ""
                               << "Document";
        QTest::newRow("Hindi stays") << "बिल-7"
                                     << "बिल-7";
    }
    void fileNamesAreSafeEverywhere() {
        QFETCH(QString, name);
        QFETCH(QString, stem);
        QCOMPARE(PdfService::safeFileStem(name), stem);
    }

    void savedFilesLandInDownloadsWithoutOverwriting() {
        test::TestEnv env;
        FakeOutput out;
        // The output is given the address of a local object, so it must be unset before this
        // function returns. A failed QCOMPARE or QVERIFY returns at once, which is why the checks
        // come after the pointer is set back to nullptr.
        DocumentOutput::setForTesting(&out);
        const auto first = test::run(PdfService::saveAndOpen("%PDF-1", QStringLiteral("INV/24/7")));
        const auto second =
            test::run(PdfService::saveAndOpen("%PDF-2", QStringLiteral("INV/24/7")));
        DocumentOutput::setForTesting(nullptr);
        const QDir downloads(AppFolders::downloads());
        QCOMPARE(first, downloads.filePath(QStringLiteral("INV_24_7.pdf")));
        // The second save finds INV_24_7.pdf taken and puts (2) before the extension.
        QCOMPARE(second, downloads.filePath(QStringLiteral("INV_24_7 (2).pdf")));
        QCOMPARE(out.opened, (QStringList{*first, *second}));
        // Reading the first file again shows that the second save left its content as it was, not
        // just that two names came back.
        QFile kept(*first);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("%PDF-1"));
        QVERIFY(out.shared.isEmpty());
    }

    // Saved, but nothing here opens PDFs: the user is told where the file is,
    // and it is not handed on a second time.
    void aSavedFileNoProgramOpensIsReportedWhereItIs() {
        test::TestEnv env;
        FakeOutput out;
        out.canOpen = false;
        DocumentOutput::setForTesting(&out);
        const QString note = test::run(PdfService::sharePdf("%PDF", QStringLiteral("INV/24/7")));
        DocumentOutput::setForTesting(nullptr);
        const QString path = QDir(AppFolders::downloads()).filePath(QStringLiteral("INV_24_7.pdf"));
        QVERIFY(QFile::exists(path));
        // The message shows the path with the separators of the platform, backslashes on Windows,
        // so the expected path is converted before the search.
        QVERIFY2(note.contains(QDir::toNativeSeparators(path)), qPrintable(note));
        QVERIFY(out.shared.isEmpty());
    }

    void anUnwritableFolderFallsBackToSharing() {
        test::TestEnv env;
        // A file where the Downloads folder should be: nothing can be saved.
        QDir(env.dir()).rmdir(QStringLiteral("downloads"));
        // rmdir removes the folder only when it is empty. If the folder were still there, opening
        // a file of the same name would fail and stop the test here, before the fake is
        // registered.
        QFile blocker(env.dir() + QStringLiteral("/downloads"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        FakeOutput out;
        DocumentOutput::setForTesting(&out);
        test::run(PdfService::sharePdf("%PDF", QStringLiteral("INV/24/7")));
        DocumentOutput::setForTesting(nullptr);
        // Sharing gets a whole file name with its extension, made from the cleaned number; open is
        // not tried because no file was saved.
        QCOMPARE(out.shared, QStringList{QStringLiteral("INV_24_7.pdf")});
        QVERIFY(out.opened.isEmpty());
    }

    void printingGoesToThePrintOutput() {
        FakeOutput out;
        DocumentOutput::setForTesting(&out);
        test::run(PdfService::printPdf("%PDF"));
        // A document's print job (and a print to file) is named by its number.
        test::run(PdfService::printPdf("%PDF", QStringLiteral("INV/0002")));
        DocumentOutput::setForTesting(nullptr);
        // Without a name the job is called Document. A given number is cleaned as for a file,
        // INV/0002 to INV_0002, but gets no .pdf extension.
        QCOMPARE(out.printed,
                 (QStringList{QStringLiteral("Document"), QStringLiteral("INV_0002")}));
    }

    void thePrintModuleProvidesThePrinter() {
        // The dialog itself needs a person; the module must load and answer.
        PdfPrinter* printer =
            test::run(AppModules::load<PdfPrinter>(QString::fromLatin1(PdfPrinter::kModule)));
        QVERIFY(printer);
    }

    void logoAddressesStayOnTheServer_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("url");  // empty: none
        // The trailing api part is not kept: uploads lie beside it, under /erp/. The second row
        // shows the same for capitals and a closing slash.
        const QString b = QStringLiteral("http://shop.example:8080/erp/api");
        QTest::newRow("relative with backslashes")
            << b << "uploads\\logos\\7.png"
            << "http://shop.example:8080/erp/uploads/logos/7.png";
        QTest::newRow("API in capitals, blank encoded") << "https://x.in/API/"
                                                        << "/logo 1.png"
                                                        << "https://x.in/logo%201.png";
        // An absolute address is accepted when scheme, host and port all match the base, with the
        // host compared without regard to case. Its path need not lie under /erp/. The next three
        // rows each change one of these parts and get no address.
        QTest::newRow("same server absolute") << b << "http://SHOP.example:8080/u/l.png"
                                              << "http://shop.example:8080/u/l.png";
        QTest::newRow("another host") << b << "http://evil.example/l.png"
                                      << "";
        QTest::newRow("another port") << b << "http://shop.example:9090/l.png"
                                      << "";
        QTest::newRow("another scheme") << b << "https://shop.example:8080/l.png"
                                        << "";
        QTest::newRow("local file") << b << "file:///etc/passwd"
                                    << "";
        QTest::newRow("climbing out") << b << "../../etc/passwd"
                                      << "";
        QTest::newRow("blank") << b << "   "
                               << "";
    }
    void logoAddressesStayOnTheServer() {
        QFETCH(QString, base);
        QFETCH(QString, path);
        QFETCH(QString, url);
        const auto got = InvoiceDocuments::resolveLogoUrl(path, QUrl(base));
        // No result becomes a null QString, which equals the empty text of the row. FullyEncoded
        // keeps %20 in the address; the default form would turn it back into a blank.
        QCOMPARE(got ? got->toString(QUrl::FullyEncoded) : QString(), url);
    }

    void logoIsFetchedOnlyWhenItIsAnImage_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("added");
        QTest::newRow("image") << "uploads/logo.png" << true;
        QTest::newRow("not found") << "uploads/missing.png" << false;
        QTest::newRow("not an image") << "uploads/text.png" << false;
        QTest::newRow("too large") << "uploads/huge.png" << false;
        QTest::newRow("redirect elsewhere") << "uploads/moved.png" << false;
    }
    void logoIsFetchedOnlyWhenItIsAnImage() {
        QFETCH(QString, path);
        QFETCH(bool, added);
        const QByteArray png = pngBytes();
        // The rows name paths without /erp/, so the base URL has to supply that part for the first
        // branch to match. The lambda holds its own copy of the image.
        test::LocalHttpServer server([png](const httplib::Request& req, httplib::Response& res) {
            if (req.path == "/erp/uploads/logo.png") {
                res.set_content(png.toStdString(), "image/png");
            } else if (req.path == "/erp/uploads/text.png") {
                // The reply claims to be a PNG and succeeds, so only a look at the content can
                // tell that it is no image.
                res.set_content("hello", "image/png");
            } else if (req.path == "/erp/uploads/huge.png") {
                res.set_content(std::string(InvoiceDocuments::kMaxImageBytes + 10, 'x'),
                                "image/png");
            } else if (req.path == "/erp/uploads/moved.png") {
                // The redirect points to another host; the expected outcome is a map without a
                // logo, not an error.
                res.status = 302;
                res.set_header("Location", "http://example.com/logo.png");
            } else {
                res.status = 404;
            }
        });
        server.start();
        test::TestEnv env;
        test::run(AppConfig::setBaseUrl(server.baseUrl()));
        const QVariantMap business{{"name", "Acme"}, {"logo_path", path}};
        // No local logo is given, so the logo_path of the business is what gets used.
        const QVariantMap out = test::run(InvoiceDocuments::withLogo(business, QString()));
        QCOMPARE(out.contains("logo_bytes"), added);
        // The bytes must be those the server sent, which rules out decoding the picture and
        // encoding it again.
        if (added)
            QCOMPARE(out.value("logo_bytes").toByteArray(), png);
        server.stop();
    }

    void localImagesComeFirstAndBadOnesAreSkipped() {
        test::TestEnv env;
        const QString logo = env.dir() + QStringLiteral("/logo.png");
        const QString bad = env.dir() + QStringLiteral("/bad.png");
        QFile f(logo);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(pngBytes());
        // Closing writes out what is still buffered, so the code under test reads a complete file.
        f.close();
        QFile b(bad);
        QVERIFY(b.open(QIODevice::WriteOnly));
        b.write("not an image");
        b.close();
        // There is no logo_path here, so the two local files are the only sources.
        const QVariantMap business{{"name", "Acme"}};
        QVariantMap out = test::run(InvoiceDocuments::withLogoAndSignature(business, logo, bad));
        QCOMPARE(out.value("logo_bytes").toByteArray(), pngBytes());
        QVERIFY(!out.contains("signature_bytes"));
        // The same files with their roles exchanged: an unreadable image leaves out its own key
        // and does not keep the other one from being added.
        out = test::run(InvoiceDocuments::withLogoAndSignature(business, bad, logo));
        QVERIFY(!out.contains("logo_bytes"));
        QCOMPARE(out.value("signature_bytes").toByteArray(), pngBytes());
        // A map that already has its logo comes back as it is.
        const QVariantMap has{{"logo_bytes", QByteArray("x")}};
        QCOMPARE(test::run(InvoiceDocuments::withLogo(has, logo)), has);
    }
};

QTEST_MAIN(PdfOutputTest)

}  // namespace test_pdf_output

#include "test_pdf_output.moc"
