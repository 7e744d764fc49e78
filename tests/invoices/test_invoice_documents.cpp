// The detail screen's documents through a stand-in output that receives the
// PDF bytes: preview (and the preview page's own print and share), print,
// share, WhatsApp and the thermal roll; the busy state that hides the
// actions; failures with their prefixes.

#include "core/config/preference_keys.h"
#include "core/pdf/document_output.h"
#include "core/platform/preferences.h"
#include "core/providers/invoices_provider.h"
#include "core/services/item_field_defs.h"
#include "core/utils/app_error.h"
#include "core/utils/currency_utils.h"
#include "features/invoices/invoice_detail_screen.h"
#include "pdf/pdf_probe.h"
#include "support/coro.h"
#include "support/test_env.h"
#include "ui_base/app_stores.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/pdf_preview_page.h"

#include <QBuffer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>

namespace test_invoice_documents {

namespace {

// One job as FakeOutput received it. Page printing fills only the bytes and the job name, so a
// width and margin of 0 mean the job did not come as a roll.
struct Printed {
    QByteArray pdf;
    QString job;
    double widthMm = 0;
    double marginMm = 0;
};

// Keeps what it is handed instead of passing it to a printer or another program. None of its
// coroutines waits for anything, so by the time a call returns, the job is on record and the
// caller can go straight on.
class FakeOutput final : public DocumentOutput {
public:
    QList<Printed> printed;
    QList<Printed> rolls;
    QStringList opened;
    QList<QPair<QString, QByteArray>> shared;
    // When set, print() fails and records nothing, so a test can look at the error alone.
    bool failPrint = false;
    // These two flags are the answers of canPrint() and canShare(); the preview page leaves out
    // the button of whichever is false.
    bool printing = true;
    bool sharing = true;

    QCoro::Task<> print(QByteArray pdf, QString jobName) override {
        // Thrown inside a coroutine, so the error is kept in the task and reaches the caller when
        // it awaits the result, as a real printing failure found midway would.
        if (failPrint)
            throw AppError(QStringLiteral("No printer is installed."));
        printed << Printed{pdf, jobName};
        co_return;
    }
    QCoro::Task<> printRoll(QByteArray pdf, QString jobName, double widthMm,
                            double marginMm) override {
        rolls << Printed{pdf, jobName, widthMm, marginMm};
        co_return;
    }
    bool open(const QString& path) override {
        // The path is recorded, not the bytes, so a test that wants the content has to read the
        // file from disk.
        opened << path;
        return true;
    }
    QCoro::Task<> share(QByteArray pdf, QString fileName) override {
        shared << qMakePair(fileName, pdf);
        co_return;
    }
    bool canPrint() const override { return printing; }
    bool canShare() const override { return sharing; }
};

// An unpaid invoice whose sums agree: 2 lamps at 500 make 1000, 18% tax on that is 180, split into
// 90 and 90, and 1000 + 180 gives the 1180 that is both the total and the amount due.
Invoice sample() {
    Invoice inv;
    inv.id = 7;
    inv.invoiceNumber = QStringLiteral("INV-0007");
    inv.date = QStringLiteral("2024-04-01");
    inv.partyName = QStringLiteral("Ravi Kumar");
    inv.subtotal = 1000;
    inv.totalCgst = 90;
    inv.totalSgst = 90;
    inv.totalAmount = 1180;
    inv.dueAmount = 1180;
    InvoiceItem item;
    item.productName = QStringLiteral("Lamp");
    item.quantity = 2;
    item.rate = 500;
    item.gstRate = 18;
    item.totalAmount = 1180;
    inv.items << item;
    return inv;
}

// The first page's width in points, as pdfinfo reads it; none without pdfinfo.
std::optional<double> pageWidth(const QByteArray& pdf) {
    // The directory is deleted with its content on return, so it has to live until pdfinfo has
    // read the file.
    QTemporaryDir dir;
    const auto info =
        test::pdfprobe::run(QStringLiteral("pdfinfo"), {test::pdfprobe::saved(dir, pdf)});
    if (!info)
        return std::nullopt;
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x")).match(*info);
    // Output without a page size gives 0.0 rather than nothing: a missing tool lets the caller
    // skip its check, but a document that pdfinfo cannot measure still fails it.
    return m.hasMatch() ? std::optional(m.captured(1).toDouble()) : std::optional(0.0);
}

// What a test holds while the detail screen is up. Members are destroyed last to first, so the
// navigator goes before the stack it was built on, and the store goes after both. The screen is
// only watched here: its pointer turns null if the screen is deleted.
struct Shown {
    std::unique_ptr<InvoicesProvider> store;  // outlives the screen that reads it
    std::unique_ptr<QStackedWidget> stack;
    std::unique_ptr<Navigator> nav;
    QPointer<InvoiceDetailScreen> screen;
};

}  // namespace

class InvoiceDocumentsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<AppStores> m_stores;
    // One object for the whole run. DocumentOutput holds its address, so init() assigns fresh
    // content to it and never replaces the object itself.
    FakeOutput m_output;

    // Builds a list page with the detail screen of invoice 7 on top, and waits for the body to
    // reach Shown, so that the callers can look up actions at once.
    Shown open() {
        Shown s;
        s.stack = std::make_unique<QStackedWidget>();
        s.nav = std::make_unique<Navigator>(s.stack.get());
        s.nav->setRootPage(new QLabel("list"), {QStringLiteral("/invoices"), {}});
        InvoicesSource source;
        // Answers from memory and ignores the id; the screen is opened with 7, which is also the
        // id that sample() sets.
        source.invoice = [](int) -> QCoro::Task<Invoice> {
            co_return sample();
        };
        s.store = std::make_unique<InvoicesProvider>(source);
        InvoiceDetailScreen::Deps deps;
        deps.store = s.store.get();
        deps.role = [] {
            return std::optional<QString>(QStringLiteral("owner"));
        };
        deps.business = [] {
            return std::optional<QJsonObject>(QJsonObject{{"name", "Asha Traders"}});
        };
        s.screen = new InvoiceDetailScreen(7, deps);
        // The task is kept but not awaited: that the screen is ready is read from its body state
        // below.
        const QCoro::Task<QVariant> pushed =
            s.nav->pushPage(s.screen, {QStringLiteral("/invoices/detail"), 7});
        s.stack->resize(1000, 740);
        s.stack->show();
        test::waitUntil(
            [&] { return s.screen->bodyState() == InvoiceDetailScreen::BodyState::Shown; });
        return s;
    }

    // Clicks the action and checks the bar holds only the busy mark until the job ends.
    static void runAction(Shown& s, const QString& name) {
        QToolButton* button = s.screen->action(name);
        QVERIFY(button);
        // Nothing turns the event loop between the click and the next checks, so the screen has to
        // become busy within the click itself. A busy state set later would leave time for a
        // second click.
        button->click();
        QVERIFY(s.screen->isBusy());
        QVERIFY(s.screen->busyIndicator());
        QVERIFY(!s.screen->action(name));
        QVERIFY(!s.screen->action(QStringLiteral("deleteInvoice")));
        // The limit is wide because the document is made during this wait. The button is then
        // looked up anew, since action() finds none while the job runs.
        QVERIFY(test::waitUntil([&] { return !s.screen->isBusy(); }, 30000));
        QVERIFY(s.screen->action(name));
    }

private slots:
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        m_stores = std::make_unique<AppStores>();
        CurrencyUtils::configure(QStringLiteral("INR"), QStringLiteral("en_IN"),
                                 QStringLiteral("₹"));
        // An empty list of item fields, answered at once, keeps the documents free of extra fields
        // and the test away from any server.
        ItemFieldDefs::setSource(ItemFieldDefs::Source{
            []() -> QCoro::Task<QList<ItemFieldDef>> { co_return QList<ItemFieldDef>{}; }, {}});
        DocumentOutput::setForTesting(&m_output);
    }
    void cleanupTestCase() {
        // m_output dies with this test object, so the pointer to it is taken back first.
        DocumentOutput::setForTesting(nullptr);
        ItemFieldDefs::setSource(std::nullopt);
    }
    void init() {
        // Drops the recorded jobs and puts the flags back to their defaults. Without it the
        // failPrint set by one test would break printing in the next, and the size checks would
        // count old jobs.
        m_output = {};
        MessageBar::dismiss(nullptr);
    }

    void printAndShareReceiveTheBytes() {
        Shown s = open();
        runAction(s, QStringLiteral("printPdf"));
        QCOMPARE(m_output.printed.size(), 1);
        QVERIFY(m_output.printed[0].pdf.startsWith("%PDF"));

        runAction(s, QStringLiteral("sharePdf"));
        runAction(s, QStringLiteral("shareWhatsApp"));
        // Both actions are expected to end in open() with the path of a saved PDF, so two actions
        // make two entries.
        QCOMPARE(m_output.opened.size(), 2);
        QVERIFY(m_output.opened[0].endsWith(QStringLiteral("/INV-0007.pdf")));
        // The second file of the same invoice gets a number of its own, so the first one, perhaps
        // still open in another program, is not overwritten.
        QVERIFY(m_output.opened[1].endsWith(QStringLiteral("/INV-0007 (2).pdf")));
        QFile saved(m_output.opened[0]);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll().startsWith("%PDF"));
        // pages() gives no value where the text cannot be read out, and the text checks are then
        // skipped.
        if (const auto pages = test::pdfprobe::pages(m_output.printed[0].pdf)) {
            QVERIFY(pages->join(QString()).contains(QStringLiteral("TAX INVOICE")));
            QVERIFY(pages->join(QString()).contains(QStringLiteral("INV-0007")));
        }
    }

    void failuresCarryTheirPrefix() {
        Shown s = open();
        m_output.failPrint = true;
        runAction(s, QStringLiteral("printPdf"));
        // The bar shows the prefix followed by the text of the AppError thrown in print(). That
        // runAction() got through also shows that a failed job ends the busy state.
        QCOMPARE(MessageBar::currentText(s.stack.get()),
                 QStringLiteral("PDF error: No printer is installed."));
        QCOMPARE(MessageBar::currentColour(s.stack.get()), QColor::fromRgba(MessageBar::kRed));
    }

    void thermalRollWithCopies() {
        Shown s = open();
        // Set after the screen is open, so the action has to read the preferences when it runs and
        // not when the screen is built.
        Preferences::instance().setValue(QString(PreferenceKeys::thermalPaperSize),
                                         QStringLiteral("58mm"));
        Preferences::instance().setValue(QString(PreferenceKeys::thermalCopies), 2);
        runAction(s, QStringLiteral("thermalPrint"));
        // Removed before the checks, because a failed check returns at once and would leave these
        // values to the tests that follow.
        Preferences::instance().remove(QString(PreferenceKeys::thermalPaperSize));
        Preferences::instance().remove(QString(PreferenceKeys::thermalCopies));
        QCOMPARE(m_output.rolls.size(), 1);
        const Printed& roll = m_output.rolls[0];
        QCOMPARE(roll.job, QStringLiteral("INV-0007"));
        QCOMPARE(roll.widthMm, 58.0);
        QCOMPARE(roll.marginMm, 3.0);
        // 58 mm is 58 / 25.4 × 72 = 164.41 points; half a point is left for rounding.
        if (const auto width = pageWidth(roll.pdf))
            QVERIFY2(std::abs(*width - 164.41) < 0.5, qPrintable(QString::number(*width)));
        if (const auto pages = test::pdfprobe::pages(roll.pdf)) {
            // Both copies stand on one long page, so the closing line appears twice there, once
            // for each copy.
            QCOMPARE(pages->size(), 1);
            QCOMPARE(pages->first().count(QStringLiteral("Thank You!")), 2);
        }
    }

    void previewOpensThePageWithItsActions() {
        Shown s = open();
        // runAction() does not fit here: the action ends with another page on top, so the wait is
        // for that page.
        s.screen->action(QStringLiteral("previewPdf"))->click();
        QVERIFY(test::waitUntil(
            [&] { return qobject_cast<PdfPreviewPage*>(s.nav->currentPage()) != nullptr; }, 30000));
        auto* page = qobject_cast<PdfPreviewPage*>(s.nav->currentPage());
        QVERIFY(!s.screen->isBusy());  // cleared before the page opened
        QCOMPARE(page->title(), QStringLiteral("INV-0007"));
        QVERIFY(page->printButton());
        QVERIFY(page->shareButton());
        // Either outcome ends the wait, so a document that cannot be loaded fails below with its
        // own message instead of using up the full time.
        QVERIFY(test::waitUntil(
            {page}, [&] { return page->view() || page->problemLabel()->isVisible(); }, 30000));
        QVERIFY2(page->view(), qPrintable(page->problemLabel()->text()));
        QCOMPARE(page->view()->property("pageCount").toInt(), 1);

        page->printButton()->click();
        QVERIFY(test::waitUntil([&] { return m_output.printed.size() == 1; }));
        // The preview page names its job after its title with ".pdf" added, unlike the thermal
        // roll, whose job is the bare number.
        QCOMPARE(m_output.printed[0].job, QStringLiteral("INV-0007.pdf"));
        QVERIFY(m_output.printed[0].pdf.startsWith("%PDF"));
        page->shareButton()->click();
        QVERIFY(test::waitUntil([&] { return m_output.shared.size() == 1; }));
        QCOMPARE(m_output.shared[0].first, QStringLiteral("INV-0007.pdf"));
        // Sharing hands over the very bytes that were printed; the document is not made a second
        // time.
        QCOMPARE(m_output.shared[0].second, m_output.printed[0].pdf);

        page->backButton()->click();
        // The same screen object has to come back, so it stays alive beneath the preview.
        QVERIFY(test::waitUntil([&] { return s.nav->currentPage() == s.screen.data(); }));
    }

    void previewOffersOnlyWhatThePlatformCan() {
        // Set before the page is built, because the buttons are checked straight after
        // construction.
        m_output.printing = false;
        {
            PdfPreviewPage page(QStringLiteral("INV-0007"), QByteArray("%PDF"));
            QVERIFY(!page.printButton());
            QVERIFY(page.shareButton());
            QVERIFY(page.actionBar());
        }
        // With neither ability left there is no action bar at all. The bytes are no PDF either, so
        // the load ends in the problem label, and view() stays null.
        m_output.sharing = false;
        PdfPreviewPage page(QStringLiteral("INV-0007"), QByteArray("not a pdf"));
        QVERIFY(!page.actionBar());
        page.show();
        QVERIFY(test::waitUntil([&] { return page.problemLabel()->isVisible(); }, 30000));
        QVERIFY(!page.view());
    }
};

QTEST_MAIN(InvoiceDocumentsTest)

}  // namespace test_invoice_documents

#include "test_invoice_documents.moc"
