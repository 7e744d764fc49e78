// The e-invoice workflow as a person meets it, against a stand-in server
// whose replies each test chooses: the exports with their problems dialog
// and saved files, the IRN and e-way bill entries, and the GST tools' first
// tab with its period, filter, selection and reloads.

#include "core/platform/clock.h"
#include "core/platform/file_dialogs.h"
#include "core/utils/currency_utils.h"
#include "features/business/einvoice_actions.h"
#include "features/business/einvoice_dialogs.h"
#include "features/gst_tools/einvoice_tab.h"
#include "support/coro.h"
#include "support/fake_http_server.h"
#include "support/test_env.h"
#include "ui_base/widgets/message_bar.h"

#include <QCheckBox>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrlQuery>
#include <QtTest>
#include <memory>
#include <mutex>

namespace test_einvoice_screen {

namespace {

// The rows differ on purpose. Id 12 and its total arrive as text while the others are numbers, row
// 13 has no `gstin` key and row 14 has an empty one, and rows 13 and 14 carry no date. With the
// B2B filter on, only 11 and 12 should be listed.
const char* kCandidates = R"({"success": true, "total": 4, "data": [
  {"id": 11, "invoice_number": "INV-11", "customer": "Asha", "date": "2026-03-02",
   "total": 1180, "gstin": "27AAPFU0939F1ZV", "irn": "abc", "ewb_no": "341009876512"},
  {"id": "12", "invoice_number": "INV-12", "customer": "Metro", "date": "2026-03-03",
   "total": "236", "gstin": "29AABCM5678D1Z9"},
  {"id": 13, "invoice_number": "INV-13", "customer": "Walk-in", "total": 50},
  {"id": 14, "invoice_number": "INV-14", "customer": "Cash", "total": 20, "gstin": ""}]})";

// The visible dialog of type D over `host`, once it shows.
template <typename D>
D* dialogOver(QWidget* host) {
    D* found = nullptr;
    // Closed dialogs can still be children of the host, so visibility is what counts. If several
    // are visible, the last one found wins. When the wait runs out the result is null, which
    // callers check with QVERIFY before using it.
    test::waitUntil({host}, [&] {
        for (D* d : host->findChildren<D*>())
            if (d->isVisible())
                found = d;
        return found != nullptr;
    });
    return found;
}

void click(QDialog* dialog, const char* button) {
    QPushButton* b = dialog->findChild<QPushButton*>(QLatin1String(button));
    // QVERIFY returns from this helper only: a missing button marks the test as failed, but the
    // calling test carries on.
    QVERIFY(b);
    b->click();
}

}  // namespace

// Most tests here follow one order: choose the server's reply, start the action as a coroutine,
// find the dialog it opens, fill and click it, then run the task to its end and check requests,
// files and the message bar. QCoro tasks start at once, so the dialog can appear before test::run
// is called. The environment and the server last for the whole suite, while the host widget, file
// dialogs, replies and recorded requests are renewed before each test.
class EInvoiceScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<test::FakeHttpServer> m_fake;
    // Borrowed pointer: init() hands the owning pointer to FileDialogs::install and refreshes this
    // one, so the recorded questions start empty in each test.
    MemoryFileDialogs* m_dialogs = nullptr;
    std::unique_ptr<QWidget> m_host;
    // Guards m_replies, which the tests write while the server's handler reads it.
    std::mutex m_mutex;
    QHash<QString, QPair<int, QByteArray>> m_replies;  // per action

    void answer(const QString& action, const QByteArray& body, int status = 200) {
        std::lock_guard lock(m_mutex);
        // A second answer for the same action replaces the first and stays until replaced, so a
        // test can change the server's mind halfway through.
        m_replies.insert(action, {status, body});
    }

    // Matches by substring, in the order recorded. An action name that is the beginning of another
    // would collect both, so pass full names such as `einvoice_json`.
    QList<test::RecordedRequest> sent(const QString& action) const {
        QList<test::RecordedRequest> out;
        for (const auto& r : m_fake->requests())
            if (r.targetText().contains(QStringLiteral("action=") + action))
                out << r;
        return out;
    }

    // The decoded `ids` of the first e-invoice request.
    QString idsSent() const {
        // QUrlQuery wants only the part after the first '?'. Full decoding turns an escaped
        // `3%2C7%2C10` into `3,7,10`, so tests need not care how the commas were sent. At least
        // one such request must exist, because first() is called on the list.
        const QUrlQuery q(
            sent(QStringLiteral("einvoice_json")).first().targetText().section('?', 1));
        return q.queryItemValue(QStringLiteral("ids"), QUrl::FullyDecoded);
    }

    QString path(const char* name) const { return m_env->dir() + QLatin1Char('/') + name; }

    static QByteArray read(const QString& file) {
        QFile f(file);
        // A file that cannot be opened reads as empty, so a missing export shows up as a failed
        // comparison.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    std::unique_ptr<EInvoiceTab> openTab() {
        auto tab = std::make_unique<EInvoiceTab>();
        tab->resize(1366, 700);
        tab->show();
        // QVERIFY expands to a plain `return;`, which would not compile in a function that returns
        // a value, hence the void lambda. If loading never ends the failure is recorded and the
        // tab is still returned.
        [&] {
            QVERIFY(test::waitUntil([&] { return !tab->isLoading(); }));
        }();
        return tab;
    }

private slots:
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        m_fake = std::make_unique<test::FakeHttpServer>();
        m_fake->setHandler([this](const httplib::Request& req, httplib::Response& res) {
            const QString action = QString::fromStdString(req.get_param_value("action"));
            // Used for any action without a chosen reply. Saving an IRN or e-way bill therefore
            // succeeds by default, and a candidates request gets a reply with no `data` at all.
            QPair<int, QByteArray> reply{200, QByteArrayLiteral("{\"success\":true}")};
            {
                // Held only for the lookup; the reply is copied out before the response is filled.
                std::lock_guard lock(m_mutex);
                reply = m_replies.value(action, reply);
            }
            res.status = reply.first;
            res.set_content(reply.second.toStdString(), "application/json");
        });
        // Needs the server's address, so the server has to exist first.
        m_env->connectClient(m_fake->baseUrl());
        CurrencyUtils::configure(QStringLiteral("INR"), QStringLiteral("en_IN"),
                                 QStringLiteral("₹"));
    }
    void init() {
        // Fixes the time that the proposed file names carry: 2 March 2026, 09:05:03 becomes
        // `20260302T090503`. Setting it before each test also undoes a test that moved the clock.
        Clock::setForTesting([] { return QDateTime(QDate(2026, 3, 2), QTime(9, 5, 3)); });
        auto dialogs = std::make_unique<MemoryFileDialogs>();
        // Taken before the move, after which `dialogs` is empty.
        m_dialogs = dialogs.get();
        FileDialogs::install(std::move(dialogs));
        m_host = std::make_unique<QWidget>();
        m_host->resize(800, 600);
        m_host->show();
        // Old replies and requests must go, since tests count requests and look at the first one
        // of an action.
        std::lock_guard lock(m_mutex);
        m_replies.clear();
        m_fake->clearRequests();
    }
    void cleanup() { m_host.reset(); }
    void cleanupTestCase() {
        Clock::setForTesting({});
        FileDialogs::install(nullptr);
    }

    // Problems first, then a file of the two documents and the count.
    void exportsTheIrpDocuments() {
        answer(QStringLiteral("einvoice_json"),
               R"({"data": [{"No": "INV-3"}, {"No": "INV-7"}], "errors": ["INV-10: no GSTIN"]})");
        // The save path is queued before the export starts, so it is ready when the coroutine asks
        // for it after the problems dialog closes.
        m_dialogs->answerNext(path("einvoice.json"));
        QCoro::Task<> task = EInvoiceActions::exportEInvoiceJson(m_host.get(), {3, 7, 10});
        ProblemsDialog* problems = dialogOver<ProblemsDialog>(m_host.get());
        QVERIFY(problems);
        QCOMPARE(problems->windowTitle(), QStringLiteral("Fix before e-invoicing"));
        QCOMPARE(problems->findChild<QLabel*>(QStringLiteral("problemLine"))->text(),
                 QStringLiteral("INV-10: no GSTIN"));
        QVERIFY(m_dialogs->questions().isEmpty());  // nothing saved before it closes
        click(problems, "okButton");
        test::run(std::move(task));

        QCOMPARE(idsSent(), QStringLiteral("3,7,10"));
        QCOMPARE(m_dialogs->questions().first().proposedName,
                 QStringLiteral("einvoice_20260302T090503.json"));
        const QByteArray bytes = read(path("einvoice.json"));
        // Only the `data` array is saved, without the `errors` around it. The indent is two
        // spaces, whereas QJsonDocument's own indented format uses four.
        QVERIFY(bytes.startsWith("[\n  {\n    \"No\": \"INV-3\""));
        // The count is that of the returned documents, 2, not of the three ids asked for.
        QCOMPARE(MessageBar::currentText(m_host.get()),
                 QStringLiteral("2 e-invoice(s) ready. Upload on the IRP portal (Bulk Upload), "
                                "then enter the IRN here."));
        // Cleared so that the check below proves the second export showed no message of its own.
        MessageBar::dismiss(m_host.get());

        // Nothing to save and no problems: nothing happens.
        answer(QStringLiteral("einvoice_json"), R"({"data": [], "errors": []})");
        test::run(EInvoiceActions::exportEInvoiceJson(m_host.get(), {3}));
        // The one question is still that of the first export.
        QCOMPARE(m_dialogs->questions().size(), 1);
        QVERIFY(!MessageBar::current(m_host.get()));
        for (ProblemsDialog* d : m_host->findChildren<ProblemsDialog*>())
            QVERIFY(!d->isVisible());
    }

    // The typed transport goes with the ids; any problem saves no file.
    void exportsTheEwayBill() {
        answer(QStringLiteral("ewaybill_json"),
               R"({"errors": ["Distance must be 1 to 4,000 km"], "data": {"billLists": []}})");
        // The first export asks no file question, so this path stays queued and serves the second
        // export further down.
        m_dialogs->answerNext(path("ewaybill.json"));
        QCoro::Task<> task = EInvoiceActions::exportEwayBillJson(m_host.get(), {3, 7, 10});
        TransportDialog* transport = dialogOver<TransportDialog>(m_host.get());
        QVERIFY(transport);
        // Typed key by key, as a person would. The spaces around the distance must be dropped and
        // the number sent as 120, while the vehicle number turns to capitals as it is typed.
        QTest::keyClicks(transport->distanceField(), QStringLiteral(" 120 "));
        QTest::keyClicks(transport->vehicleField(), QStringLiteral("mh12ab1234"));
        QCOMPARE(transport->vehicleField()->text(), QStringLiteral("MH12AB1234"));
        click(transport, "createJsonButton");
        ProblemsDialog* problems = dialogOver<ProblemsDialog>(m_host.get());
        QVERIFY(problems);
        QCOMPARE(problems->windowTitle(), QStringLiteral("Fix before creating the e-way bill"));
        click(problems, "okButton");
        test::run(std::move(task));
        // Stricter than the e-invoice export, which still saves the good documents: here `data`
        // came back too, yet one error is enough to save nothing.
        QVERIFY(m_dialogs->questions().isEmpty());

        const QJsonObject body = sent(QStringLiteral("ewaybill_json")).first().json();
        // The ids travel as a JSON array in the body here, not as comma-separated text in the
        // address.
        QCOMPARE(body.value("ids"), QJsonValue(QJsonArray{3, 7, 10}));
        const QJsonObject t = body.value("transport").toObject();
        QCOMPARE(t.value("distance"), QJsonValue(120));
        QCOMPARE(t.value("vehicle_no").toString(), QStringLiteral("MH12AB1234"));
        // toString() gives an empty string for a missing key as well, so this holds whether the
        // untouched field is sent empty or left out.
        QCOMPARE(t.value("transporter_id").toString(), QString());

        // Without problems the file is saved and the portal named.
        answer(QStringLiteral("ewaybill_json"), R"({"errors": [], "data": {"billLists": []}})");
        task = EInvoiceActions::exportEwayBillJson(m_host.get(), {3});
        transport = dialogOver<TransportDialog>(m_host.get());
        click(transport, "createJsonButton");
        test::run(std::move(task));
        QCOMPARE(m_dialogs->questions().first().proposedName,
                 QStringLiteral("ewaybill_20260302T090503.json"));
        QCOMPARE(read(path("ewaybill.json")), QByteArray("{\n  \"billLists\": []\n}"));
        QVERIFY(MessageBar::currentText(m_host.get())
                    .startsWith(QStringLiteral("E-way bill JSON ready. Upload it on "
                                               "ewaybillgst.gov.in (Bulk Generation)")));
    }

    // The pasted response goes with the chosen id; a paste that is no JSON
    // sends nothing; the server's refusal answers false in red.
    void entersTheIrn() {
        QCoro::Task<bool> entry = EInvoiceActions::enterIrn(m_host.get(), 7);
        IrnDialog* dialog = dialogOver<IrnDialog>(m_host.get());
        QVERIFY(dialog);
        // `Data` is itself JSON held in a string and has to be parsed a second time. The paste
        // wins over the typed IRN, and the chosen invoice's id 7 replaces the 99 inside it;
        // otherwise the IRN would land on another invoice.
        dialog->pasteField()->setPlainText(
            "{\"Data\": \"{\\\"Irn\\\": \\\"x\\\", \\\"id\\\": 99}\"}");
        dialog->irnField()->setText(QStringLiteral("typed"));
        click(dialog, "saveButton");
        QVERIFY(test::run(std::move(entry)));
        QJsonObject body = sent(QStringLiteral("save_einvoice")).first().json();
        QCOMPARE(body, (QJsonObject{{"Irn", "x"}, {"id", 7}}));
        QCOMPARE(MessageBar::currentText(m_host.get()),
                 QStringLiteral("IRN saved — it now prints on the invoice"));

        entry = EInvoiceActions::enterIrn(m_host.get(), 7);
        dialog = dialogOver<IrnDialog>(m_host.get());
        dialog->pasteField()->setPlainText(QStringLiteral("{"));
        click(dialog, "saveButton");
        QVERIFY(!test::run(std::move(entry)));
        // Still the single request of the first entry, so the broken paste never reached the
        // server.
        QCOMPARE(sent(QStringLiteral("save_einvoice")).size(), 1);
        QCOMPARE(MessageBar::currentText(m_host.get()),
                 QStringLiteral("That is not valid JSON — paste the full IRP response."));

        answer(
            QStringLiteral("save_einvoice"),
            R"x({"success": false, "message": "The IRN must be 64 characters (this one has 42)"})x",
            422);
        entry = EInvoiceActions::enterIrn(m_host.get(), 7);
        dialog = dialogOver<IrnDialog>(m_host.get());
        // The 42 characters go to the server unchecked, and its message is shown word for word
        // despite the 422 status.
        dialog->irnField()->setText(QString(42, QLatin1Char('a')));
        click(dialog, "saveButton");
        QVERIFY(!test::run(std::move(entry)));
        QCOMPARE(MessageBar::currentText(m_host.get()),
                 QStringLiteral("The IRN must be 64 characters (this one has 42)"));
        QCOMPARE(MessageBar::currentColour(m_host.get()), QColor::fromRgba(MessageBar::kRed));

        // Cancelled: false, nothing sent.
        entry = EInvoiceActions::enterEwayBill(m_host.get(), 7);
        auto* ewb = dialogOver<EwayBillDialog>(m_host.get());
        click(ewb, "cancelButton");
        QVERIFY(!test::run(std::move(entry)));
        QVERIFY(sent(QStringLiteral("save_ewaybill")).isEmpty());
        entry = EInvoiceActions::enterEwayBill(m_host.get(), 7);
        ewb = dialogOver<EwayBillDialog>(m_host.get());
        // The number is sent without its surrounding spaces; the date goes exactly as typed.
        ewb->numberField()->setText(QStringLiteral(" 341009876512 "));
        ewb->validField()->setText(QStringLiteral("09/03/2026"));
        click(ewb, "saveButton");
        QVERIFY(test::run(std::move(entry)));
        QCOMPARE(
            sent(QStringLiteral("save_ewaybill")).first().json(),
            (QJsonObject{{"id", 7}, {"ewb_no", "341009876512"}, {"valid_upto", "09/03/2026"}}));
    }

    // From the 1st of the month to now; nothing picked at first.
    void tabAsksThisMonth() {
        // Must come before the tab opens, because the period asked for is worked out from this
        // time.
        Clock::setForTesting([] { return QDateTime(QDate(2026, 3, 15), QTime(10, 0)); });
        auto tab = openTab();
        QVERIFY(sent(QStringLiteral("einvoice_candidates"))
                    .first()
                    .targetText()
                    .contains(QStringLiteral("from=2026-03-01&to=2026-03-15")));
        QCOMPARE(tab->einvoiceButton()->text(), QStringLiteral("e-Invoice JSON (0)"));
        QCOMPARE(tab->ewayBillButton()->text(), QStringLiteral("e-Way Bill JSON (0)"));
        QVERIFY(!tab->einvoiceButton()->isEnabled());
        QVERIFY(!tab->ewayBillButton()->isEnabled());
        QVERIFY(tab->emptyLabel()->isVisible());
        QVERIFY(!tab->selectAllBox()->isVisible());
    }

    // B2B only hides missing and empty GSTINs; picks on hidden rows stay.
    void tabFiltersAndSelects() {
        answer(QStringLiteral("einvoice_candidates"), kCandidates);
        auto tab = openTab();
        QCOMPARE(tab->visibleRows().size(), 2);
        QVERIFY(tab->rowBox(11) && tab->rowBox(12) && !tab->rowBox(13));
        QStringList subtitles;
        // Labels of rows no longer shown may still be children of the tab, so only visible ones
        // count.
        for (QLabel* l : tab->findChildren<QLabel*>(QStringLiteral("candidateSubtitle")))
            if (l->isVisible())
                subtitles << l->text();
        QCOMPARE(subtitles.size(), 2);
        QVERIFY(
            subtitles.contains(QStringLiteral("02-03-2026 • ") + CurrencyUtils::format(1180) +
                               QStringLiteral(" • 27AAPFU0939F1ZV • IRN ✓ • EWB 341009876512")));
        // Row 12 came with its id and total as text and must read just like a numeric row.
        QVERIFY(subtitles.contains(QStringLiteral("03-03-2026 • ") + CurrencyUtils::format(236) +
                                   QStringLiteral(" • 29AABCM5678D1Z9 • No IRN")));

        tab->b2bChip()->click();
        QVERIFY(!tab->b2bOnly());
        QCOMPARE(tab->visibleRows().size(), 4);
        // 14 is clicked before 13 so that the checks below can tell picking order from list order.
        tab->rowBox(14)->click();
        tab->rowBox(13)->click();
        tab->b2bChip()->click();
        QCOMPARE(tab->einvoiceButton()->text(), QStringLiteral("e-Invoice JSON (2)"));
        QVERIFY(tab->ewayBillButton()->isEnabled());
        // The box speaks for the visible rows only: 11 and 12 are not picked, although two hidden
        // rows are.
        QVERIFY(!tab->selectAllBox()->isChecked());

        tab->selectAllBox()->click();
        QVERIFY(tab->selectAllBox()->isChecked());
        // Select all appends the visible rows to the earlier picks, and clearing it removes just
        // those, leaving 14 and 13.
        QCOMPARE(tab->selectedIds(), (QList<int>{14, 13, 11, 12}));
        tab->selectAllBox()->click();
        QCOMPARE(tab->selectedIds(), (QList<int>{14, 13}));

        answer(QStringLiteral("einvoice_json"), R"({"data": []})");
        tab->einvoiceButton()->click();
        // The button gives back no task to run, so the test waits for the request itself.
        QVERIFY(test::waitUntil([&] { return !sent(QStringLiteral("einvoice_json")).isEmpty(); }));
        QCOMPARE(idsSent(), QStringLiteral("14,13"));

        // A cancelled entry keeps rows and picks; a saved one loads again.
        const int loads = int(sent(QStringLiteral("einvoice_candidates")).size());
        QCoro::Task<> entry = tab->enterEwayBill(11);
        click(dialogOver<EwayBillDialog>(tab.get()), "cancelButton");
        test::run(std::move(entry));
        QCOMPARE(sent(QStringLiteral("einvoice_candidates")).size(), loads);
        QCOMPARE(tab->selectedIds(), (QList<int>{14, 13}));
        entry = tab->enterEwayBill(11);
        auto* ewb = dialogOver<EwayBillDialog>(tab.get());
        ewb->numberField()->setText(QStringLiteral("341009876512"));
        click(ewb, "saveButton");
        test::run(std::move(entry));
        // Both conditions are needed: isLoading() alone could be false before the reload has
        // begun.
        QVERIFY(test::waitUntil([&] {
            return sent(QStringLiteral("einvoice_candidates")).size() == loads + 1 &&
                   !tab->isLoading();
        }));
        // A reload drops every pick, even those whose rows come back in the new reply.
        QVERIFY(tab->selectedIds().isEmpty());
        QCOMPARE(tab->einvoiceButton()->text(), QStringLiteral("e-Invoice JSON (0)"));
    }

    void tabWithOnlyB2cRows() {
        // The only row has no GSTIN, so the default filter hides it and the tab looks empty
        // although an invoice was loaded. Turning the filter off brings the row and the select-all
        // box back.
        answer(QStringLiteral("einvoice_candidates"),
               R"({"data": [{"id": 13, "invoice_number": "INV-13", "total": 50}]})");
        auto tab = openTab();
        QVERIFY(tab->emptyLabel()->isVisible());
        QCOMPARE(tab->emptyLabel()->text(), QStringLiteral("No invoices in this period."));
        QVERIFY(!tab->selectAllBox()->isVisible());
        tab->setB2bOnly(false);
        QVERIFY(!tab->emptyLabel()->isVisible());
        QVERIFY(tab->selectAllBox()->isVisible());
    }
};

QTEST_MAIN(EInvoiceScreenTest)

}  // namespace test_einvoice_screen

#include "test_einvoice_screen.moc"
