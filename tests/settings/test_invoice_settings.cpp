// The invoice settings screen, its template preview and thermal test print,
// and the hub's backup, restore and settings files, against a scripted
// server: what is shown, what is sent, what is stored on this computer and
// what the user is told.

#include "core/config/preference_keys.h"
#include "core/models/invoice_settings.h"
#include "core/pdf/document_output.h"
#include "core/platform/file_dialogs.h"
#include "core/platform/share_sheet.h"
#include "core/services/auth_service.h"
#include "core/services/settings_file_service.h"
#include "core/utils/app_error.h"
#include "features/settings/invoice_settings_screen.h"
#include "features/settings/settings_files_flow.h"
#include "pdf/pdf_probe.h"
#include "support/coro.h"
#include "support/fake_http_server.h"
#include "support/test_env.h"
#include "ui_base/app_stores.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/widgets/confirm_dialog.h"
#include "ui_base/widgets/image_card.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/pdf_preview_page.h"
#include "ui_base/widgets/toggle_switch.h"

#include <zlib.h>

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QStackedWidget>
#include <QTemporaryFile>
#include <QTimer>
#include <QtTest>
#include <mutex>
#include <thread>

namespace test_invoice_settings {

namespace {

// Upper limit in milliseconds for the waits on signals, screens and dialogs, and for how long a
// held request stays unanswered on the server's thread. A wait ends as soon as its condition
// holds, so a generous limit costs time just when something has gone wrong.
constexpr int kWaitMs = 30000;

// A wait made from inside a zero-time single shot, which runs as a posted
// call: under load, an event another thread posted after that call began (a
// background file listing's wake-up) was not delivered until the call
// returned, so the wait gave up and the flow then stood on a dialog nobody
// answered. Posted events are handed over by hand before each turn.
template <typename Pred>
bool waitInsideCall(Pred pred, int timeoutMs = kWaitMs) {
    return test::waitUntil(
        [&] {
            // Without arguments this delivers what is posted to objects of the calling thread, so
            // the helper belongs on the GUI thread. The condition is read after the delivery and
            // sees the state those events left.
            QCoreApplication::sendPostedEvents();
            return pred();
        },
        timeoutMs);
}
using Screen = InvoiceSettingsScreen;

std::string text(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
}

// The bar's colours are plain colour numbers. fromRgba keeps their alpha, which QColor's own
// constructor from such a number drops, so the result can be compared directly with
// MessageBar::currentColour().
QColor red() {
    return QColor::fromRgba(MessageBar::kRed);
}
QColor green() {
    return QColor::fromRgba(MessageBar::kGreen);
}

// Stands in for the printer. printRoll() keeps what it was given so that a test can look at the
// PDF, the job name and the roll's measures; the other calls succeed and do nothing. One instance
// serves the whole run, and init() empties it before each test.
class RollOutput final : public DocumentOutput {
public:
    struct Roll {
        QByteArray pdf;
        QString job;
        double widthMm = 0, marginMm = 0;
    };
    QList<Roll> rolls;
    // While this is not empty, printRoll() throws it as an AppError and records no roll.
    QString failure;
    QCoro::Task<> print(QByteArray, QString) override { co_return; }
    QCoro::Task<> printRoll(QByteArray pdf, QString job, double widthMm, double marginMm) override {
        // Thrown inside a coroutine, the error is held in the task and surfaces where the caller
        // awaits it, so the screen meets it at its own co_await.
        if (!failure.isEmpty())
            throw AppError(failure);
        rolls << Roll{pdf, job, widthMm, marginMm};
        co_return;
    }
    bool open(const QString&) override { return true; }
    QCoro::Task<> share(QByteArray, QString) override { co_return; }
};

// Unpacks one complete gzip stream in a single call. The output buffer is a fixed 1 MiB (1 << 20
// bytes), so cut or damaged input, or content larger than that, does not reach Z_STREAM_END and
// gives an empty array. Callers compare the result with known content, which turns that into a
// failed check.
QByteArray gunzip(const QByteArray& zipped) {
    z_stream z{};
    // Adding 16 to the window bits makes zlib expect a gzip header and trailer; a bare zlib stream
    // would be refused.
    inflateInit2(&z, 16 + MAX_WBITS);
    QByteArray out(1 << 20, Qt::Uninitialized);
    // zlib declares its input pointer as non-const by default. inflate() reads through it without
    // writing, so casting the const away leaves the caller's array unchanged.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zipped.constData()));
    z.avail_in = uInt(zipped.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int rc = inflate(&z, Z_FINISH);
    // The buffer starts uninitialised, so it is cut to the bytes really produced, or to nothing
    // when the stream did not end properly.
    out.truncate(rc == Z_STREAM_END ? qsizetype(z.total_out) : 0);
    inflateEnd(&z);
    return out;
}

QString prefText(const QLatin1String& key) {
    return Preferences::instance().value(QString(key)).toString();
}

}  // namespace

class InvoiceSettingsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<test::FakeHttpServer> m_fake;
    std::unique_ptr<AppStores> m_stores;
    std::unique_ptr<QStackedWidget> m_stack;
    std::unique_ptr<Navigator> m_nav;
    // Borrowed, like m_share below: initTestCase() hands the object over to FileDialogs, and the
    // pointer is good until cleanupTestCase() installs null in its place.
    MemoryFileDialogs* m_dialogs = nullptr;
    MemoryShareSheet* m_share = nullptr;
    RollOutput m_output;
    // How many requests the server had recorded when the current test began. sent() starts
    // counting there, so requests of earlier tests do not show.
    size_t m_seen = 0;
    // Set by a test that stops the server, so that cleanup() starts it again for the next one.
    bool m_stopped = false;
    // Guards m_replies and m_held, which the test changes while the server's thread reads them.
    // Hold it briefly: a test that waits for an answer while holding it blocks the very handler it
    // waits for.
    std::mutex m_mutex;
    // The scripted answers, by action (read on the server's thread).
    QHash<QString, QJsonObject> m_replies;
    // Actions whose requests wait, unanswered, until taken out.
    QSet<QString> m_held;

    // Sets or replaces the reply for an action. It is not used up by a request: it stands until
    // replaced or until the next init(), and may be changed in the middle of a test, as
    // failedLoadRetries() does before pressing retry.
    void answer(const QString& action, const QJsonObject& reply) {
        std::lock_guard lock(m_mutex);
        m_replies.insert(action, reply);
    }

    // The requests of the current test for one action, oldest first. The name is looked for as a
    // substring of the target, so an action whose name merely begins with this one would be
    // counted too.
    QList<test::RecordedRequest> sent(const char* action) const {
        QList<test::RecordedRequest> out;
        const std::vector<test::RecordedRequest> all = m_fake->requests();
        for (size_t i = m_seen; i < all.size(); ++i) {
            if (all[i].targetText().contains(QLatin1String("action=") + QLatin1String(action)))
                out << all[i];
        }
        return out;
    }

    // Builds a fresh stack and navigator with a placeholder hub underneath, pushes the screen and
    // waits for its first load to end, whether it succeeded or failed. Replies and preferences the
    // load should see must be set before the call. The returned screen belongs to the new stack,
    // so the pointer is stale after the next open() or after cleanup().
    Screen* open() {
        // The navigator holds a plain pointer to the old stack, so it has to go before the next
        // line destroys that stack.
        m_nav.reset();
        m_stack = std::make_unique<QStackedWidget>();
        m_stack->resize(1366, 768);
        m_stack->show();
        m_nav = std::make_unique<Navigator>(m_stack.get(), RouteTable{});
        m_nav->setRootPage(new QLabel("hub"), {QStringLiteral("/settings"), {}});
        auto* screen = new Screen;
        const QCoro::Task<QVariant> pushed = m_nav->pushPage(screen, {"/settings/invoice", {}});
        // QVERIFY expands to a bare return, which would not compile in a function that returns a
        // pointer, hence the lambda. If the wait runs out, the failure is recorded and the screen
        // is still returned.
        [&] {
            QVERIFY(test::waitUntil(
                {screen}, [&] { return !screen->isLoading(); }, kWaitMs));
        }();
        return screen;
    }

    // These two read the message bar laid over the stack. The backup and restore tests use a bare
    // widget as their hub and ask MessageBar about that widget instead.
    QString bar() const { return MessageBar::currentText(m_stack.get()); }
    QColor barColour() const { return MessageBar::currentColour(m_stack.get()); }

    // Starts an action and waits for the screen's signal that it has ended. The spy is made before
    // start(), so a signal emitted while start() is still running is counted.
    template <typename Signal>
    void runAndWait(Screen* screen, Signal signal, const std::function<void()>& start) {
        QSignalSpy done(screen, signal);
        start();
        // QSignalSpy::wait() waits for a further emission, so the count is checked first;
        // otherwise an action that finished at once would wait the full time and fail.
        QVERIFY(done.count() > 0 || done.wait(kWaitMs));
    }

    // Writes a 40 by 40 pixel PNG into the test's own folder and returns its path. The logo test
    // compares the uploaded picture with that size.
    QString logoImage(const QString& name) {
        QImage image(QSize(40, 40), QImage::Format_ARGB32);
        image.fill(Qt::darkCyan);
        const QString path = QDir(m_env->dir()).filePath(name);
        image.save(path, "PNG");
        return path;
    }

    // Puts a file where the flows look for saved backups and settings. The bytes are written
    // without newline translation, as restoreSendsOnlyAfterYes() compares them exactly, and the
    // file is flushed and closed when it goes out of scope on return.
    QString writeFile(const QString& name, const QByteArray& content) {
        const QString path = QDir(SettingsFileService::dir()).filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(content);
        return path;
    }

private slots:
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        m_fake = std::make_unique<test::FakeHttpServer>();
        // Runs on the server's thread for each request: wait while the action is held, then pick
        // the scripted reply, then send it.
        m_fake->setHandler([this](const httplib::Request& req, httplib::Response& res) {
            const QString target = QString::fromStdString(req.target);
            // The answer for an action no test has scripted. A scripted reply replaces it whole
            // and is not merged, so a script without "success" sends none.
            QJsonObject reply{{"success", true}, {"message", "OK"}};
            // Takes the lock afresh on each look and releases it before the sleep, so a test can
            // clear m_held meanwhile.
            const auto held = [&] {
                std::lock_guard lock(m_mutex);
                for (const QString& action : std::as_const(m_held))
                    if (target.contains(QStringLiteral("action=") + action))
                        return true;
                return false;
            };
            // Looks again every 5 ms, at most 30000 / 5 = 6000 times, so a test that failed before
            // releasing its hold cannot block this thread for good.
            for (int waited = 0; held() && waited < kWaitMs; waited += 5)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            {
                // The reply is chosen after the hold has ended, so one scripted while the request
                // was waiting is the one sent.
                std::lock_guard lock(m_mutex);
                for (auto it = m_replies.cbegin(); it != m_replies.cend(); ++it) {
                    // The name must be followed by '&' or end the target. A reply scripted for
                    // "backup" is therefore not given to an action that merely starts with that
                    // word.
                    if (target.contains(QStringLiteral("action=") + it.key() + QLatin1Char('&')) ||
                        target.endsWith(QStringLiteral("action=") + it.key()))
                        reply = it.value();
                }
            }
            // A refusal also travels with status 200; it is told by "success": false in the body.
            res.status = 200;
            res.set_content(text(reply), "application/json");
        });
        m_env->connectClient(m_fake->baseUrl());
        m_stores = std::make_unique<AppStores>();
        auto* auth = new AuthService;
        m_stores->add(auth);
        // Runs to its end here, so that a business is stored before the first test opens a screen
        // or starts a flow.
        test::run(auth->saveBusiness(QJsonObject{{"id", 7}, {"name", "Iyer Traders"}}, std::nullopt,
                                     std::nullopt));
        auto dialogs = std::make_unique<MemoryFileDialogs>();
        // Taken before the move below, which leaves the unique_ptr empty.
        m_dialogs = dialogs.get();
        FileDialogs::install(std::move(dialogs));
        auto share = std::make_unique<MemoryShareSheet>();
        m_share = share.get();
        ShareSheet::install(std::move(share));
        // The output is a member of this object and is only lent, which is why cleanupTestCase()
        // takes it back before the object is destroyed.
        DocumentOutput::setForTesting(&m_output);
    }

    // Called by QtTest before each test and before each row of a data-driven one, so rows do not
    // see each other's replies, files or print jobs.
    void init() {
        std::lock_guard lock(m_mutex);
        m_replies.clear();
        m_held.clear();
        m_seen = m_fake->requests().size();
        // Clears the template, logo and thermal printer choices, which open() would otherwise load
        // from the test before. Other preferences stay.
        for (const QString& key : Preferences::instance().keys()) {
            if (key.startsWith(QLatin1String("thermal_")) ||
                key == QLatin1String("invoice_template") ||
                key == QLatin1String("business_logo_path"))
                Preferences::instance().remove(key);
        }
        // Files left from another test would be offered by the picker and counted by
        // listBackups(), where the backup tests expect exactly one.
        QDir(SettingsFileService::dir()).removeRecursively();
        m_output.rolls.clear();
        m_output.failure.clear();
    }

    // QtTest also calls this after a failed check, so restarting the server here works even when a
    // test stopped half-way. The client is connected once for the whole run and needs the server
    // back.
    void cleanup() {
        m_nav.reset();
        m_stack.reset();
        if (m_stopped) {
            m_fake->start();
            m_stopped = false;
        }
    }

    void cleanupTestCase() {
        DocumentOutput::setForTesting(nullptr);
        FileDialogs::install(nullptr);
        ShareSheet::install(nullptr);
        m_nav.reset();
        m_stack.reset();
        m_stores.reset();
    }

    // ---- Loading ----------------------------------------------------------

    void loadShowsTheServersSettings_data() {
        // The template has two expected values because they can differ: what the box shows and
        // what is stored on this computer.
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("shownTemplate");
        QTest::addColumn<QString>("storedTemplate");
        QTest::newRow("no settings") << QJsonObject{{"success", true}} << "INV"
                                     << "Classic"
                                     << "classic";
        // Settings of the wrong type count as missing and bring the defaults. A wrong type inside
        // the settings object is an error instead, as failedLoadRetries() shows.
        QTest::newRow("settings not an object")
            << QJsonObject{{"success", true}, {"settings", "x"}} << "INV"
            << "Classic"
            << "classic";
        // The spaces around the prefix are shown as the server sent them; trimming happens on
        // saving. The reply has no "success" field and still counts as a good load.
        QTest::newRow("violet") << QJsonObject{{"settings",
                                                QJsonObject{{"invoice_template", "violet"},
                                                            {"invoice_prefix", " GST- "}}}}
                                << " GST- "
                                << "Violet"
                                << "violet";
        // Template ids are matched with their case. "Violet" is not the known "violet", so the box
        // falls back to Classic, while the stored preference keeps the server's text unchanged.
        QTest::newRow("Violet in capitals")
            << QJsonObject{{"settings", QJsonObject{{"invoice_template", "Violet"}}}} << "INV"
            << "Classic"
            << "Violet";
    }
    void loadShowsTheServersSettings() {
        QFETCH(QJsonObject, reply);
        QFETCH(QString, prefix);
        QFETCH(QString, shownTemplate);
        QFETCH(QString, storedTemplate);
        // A value that no row expects, so the final check proves that the load itself wrote the
        // preference.
        Preferences::instance().setValue(QString(PreferenceKeys::invoiceTemplate), "tally");
        answer("get_invoice_settings", reply);
        Screen* screen = open();
        QCOMPARE(screen->errorText(), QString());
        QCOMPARE(screen->fieldText(Screen::InvoicePrefix), prefix);
        if (!reply.value("settings").isObject()) {
            QCOMPARE(screen->fieldText(Screen::QuotationPrefix), QStringLiteral("QUO"));
            QCOMPARE(screen->fieldText(Screen::ProformaPrefix), QStringLiteral("PRO"));
            QCOMPARE(screen->fieldText(Screen::Terms),
                     QStringLiteral("Payment due within 30 days."));
            QCOMPARE(screen->fieldText(Screen::Footer),
                     QStringLiteral("Thank you for your business!"));
            for (auto f :
                 {Screen::BankName, Screen::BankAccount, Screen::BankIfsc, Screen::BankBranch})
                QCOMPARE(screen->fieldText(f), QString());
        }
        QCOMPARE(screen->templateBox()->currentText(), shownTemplate);
        QVERIFY(screen->templateStrip()->text().startsWith(shownTemplate + QStringLiteral(" — ")));
        QCOMPARE(prefText(PreferenceKeys::invoiceTemplate), storedTemplate);
        // The thermal panel with nothing stored.
        QCOMPARE(screen->paperBox()->currentText(), QStringLiteral("3-inch (80mm)"));
        QCOMPARE(screen->copiesLabel()->text(), QStringLiteral("1"));
        QVERIFY(screen->autoCutSwitch()->isChecked());
    }

    void failedLoadRetries() {
        // A number where text belongs fails the whole load with a message; the field is not just
        // left blank.
        answer("get_invoice_settings", QJsonObject{{"settings", QJsonObject{{"bank_name", 5}}}});
        Screen* screen = open();
        QCOMPARE(screen->errorText(),
                 QStringLiteral("Received an unexpected response from the server."));
        QVERIFY(screen->errorView());
        answer("get_invoice_settings",
               QJsonObject{{"settings", QJsonObject{{"bank_name", "SBI"}}}});
        runAndWait(screen, &Screen::loadFinished, [&] {
            // Presses the first push button inside the error view, so a further button placed
            // before it would change what this clicks.
            QTest::mouseClick(screen->errorView()->findChild<QPushButton*>(), Qt::LeftButton);
        });
        QCOMPARE(screen->errorText(), QString());
        QCOMPARE(screen->fieldText(Screen::BankName), QStringLiteral("SBI"));
    }

    void copiesStayBetweenOneAndFive() {
        Screen* screen = open();
        QVERIFY(!screen->minusButton()->isEnabled());
        // With nothing stored the count starts at 1, so four clicks reach the upper end, 5. The
        // ends are kept by disabling the button that would pass them.
        for (int i = 0; i < 4; ++i) QTest::mouseClick(screen->plusButton(), Qt::LeftButton);
        QCOMPARE(screen->copiesLabel()->text(), QStringLiteral("5"));
        QVERIFY(!screen->plusButton()->isEnabled());
        QVERIFY(screen->minusButton()->isEnabled());
    }

    // ---- Saving -----------------------------------------------------------

    void saveSendsTrimmedTextsAndStoresPreferences() {
        // The save is refused on purpose, so one test covers both what is sent and what is stored
        // despite the refusal.
        answer("save_invoice_settings", QJsonObject{{"success", false}, {"message", "No way"}});
        Screen* screen = open();
        screen->setFieldText(Screen::InvoicePrefix, QStringLiteral("  gst-  "));
        screen->setFieldText(Screen::BankName, QStringLiteral(" State Bank "));
        screen->setFieldText(Screen::BankIfsc, QStringLiteral(" sbin0001234 "));
        // Entries are picked by position: 7 is Violet here and 0 below is the 58 mm paper.
        // Reordering either list changes what this test chooses.
        screen->templateBox()->setCurrentIndex(7);
        screen->paperBox()->setCurrentIndex(0);
        QTest::mouseClick(screen->plusButton(), Qt::LeftButton);
        screen->autoCutSwitch()->click();
        runAndWait(screen, &Screen::saveFinished,
                   [&] { QTest::mouseClick(screen->saveButton(), Qt::LeftButton); });
        const QList<test::RecordedRequest> saves = sent("save_invoice_settings");
        QCOMPARE(saves.size(), 1);
        const QJsonObject body = saves.first().json();
        // The prefix loses its outer spaces and keeps its small letters, whereas the IFSC below is
        // trimmed and also put in capitals: " sbin0001234 " is sent as "SBIN0001234".
        QCOMPARE(body.value("invoice_prefix").toString(), QStringLiteral("gst-"));
        QCOMPARE(body.value("bank_name").toString(), QStringLiteral("State Bank"));
        QCOMPARE(body.value("bank_ifsc").toString(), QStringLiteral("SBIN0001234"));
        // A field nobody touched is sent as well, here with its default text.
        QCOMPARE(body.value("invoice_terms").toString(),
                 QStringLiteral("Payment due within 30 days."));
        QCOMPARE(body.value("invoice_template").toString(), QStringLiteral("violet"));
        // No logo was picked, so the key is left out altogether instead of being sent empty.
        QVERIFY(!body.contains("logo_base64"));
        // Refused, yet this computer follows the choices.
        QCOMPARE(bar(), QStringLiteral("No way"));
        QCOMPARE(barColour(), red());
        QCOMPARE(prefText(PreferenceKeys::invoiceTemplate), QStringLiteral("violet"));
        QCOMPARE(prefText(PreferenceKeys::thermalPaperSize), QStringLiteral("58mm"));
        // One click on plus took the count from 1 to 2.
        QCOMPARE(Preferences::instance().value(QString(PreferenceKeys::thermalCopies)).toInt(), 2);
        QCOMPARE(Preferences::instance().value(QString(PreferenceKeys::thermalAutoCut)).toBool(),
                 false);
    }

    void offlineSaveStoresNothing() {
        Screen* screen = open();
        screen->templateBox()->setCurrentIndex(3);
        // Stopped after the screen has loaded, so it is the save that fails and not the load.
        m_fake->stop();
        m_stopped = true;
        runAndWait(screen, &Screen::saveFinished,
                   [&] { QTest::mouseClick(screen->saveAction(), Qt::LeftButton); });
        QCOMPARE(barColour(), red());
        QVERIFY(!bar().isEmpty());
        // "classic" was stored by the load, whose reply held no settings. The new choice is not
        // kept, unlike after a refusal, where the server did answer.
        QCOMPARE(prefText(PreferenceKeys::invoiceTemplate), QStringLiteral("classic"));
        QVERIFY(!Preferences::instance().contains(QString(PreferenceKeys::thermalPaperSize)));
        // The button must be usable again, so that the user can retry without leaving the screen.
        QVERIFY(screen->saveButton()->isEnabled());
    }

    void logoGoesWithEverySaveUntilRemoved() {
        Screen* screen = open();
        m_dialogs->answerNext(logoImage(QStringLiteral("shop.png")));
        // The task object dies at the end of the lambda while the coroutine may still be running.
        // QCoro lets it run on, and logoFinished tells when it has ended.
        runAndWait(screen, &Screen::logoFinished, [&] { QCoro::Task<> t = screen->pickLogo(); });
        QVERIFY(screen->logoFile());
        QCOMPARE(prefText(PreferenceKeys::businessLogoPath), *screen->logoFile());
        QCOMPARE(screen->logoCard()->upload->text(), QStringLiteral("Change Logo"));
        // Saved twice to show that the logo is sent again and not just the first time after it was
        // picked.
        for (int i = 0; i < 2; ++i) {
            runAndWait(screen, &Screen::saveFinished, [&] { QCoro::Task<> t = screen->save(); });
            QCOMPARE(barColour(), green());
        }
        QList<test::RecordedRequest> saves = sent("save_invoice_settings");
        QCOMPARE(saves.size(), 2);
        for (const auto& s : saves) {
            QImage logo;
            // Decoding the text back into an image shows that a whole, readable picture was sent;
            // its size ties it to the file made by logoImage().
            QVERIFY(logo.loadFromData(
                QByteArray::fromBase64(s.json().value("logo_base64").toString().toLatin1())));
            QCOMPARE(logo.size(), QSize(40, 40));
        }
        // Copied before the removal, so the test can still ask afterwards whether the file is
        // gone.
        const QString file = *screen->logoFile();
        screen->removeLogo();
        QVERIFY(!QFile::exists(file));
        QVERIFY(!Preferences::instance().contains(QString(PreferenceKeys::businessLogoPath)));
        runAndWait(screen, &Screen::saveFinished, [&] { QCoro::Task<> t = screen->save(); });
        // sent() returns the two earlier saves too, so the one made after the removal is the last.
        saves = sent("save_invoice_settings");
        QVERIFY(!saves.last().json().contains("logo_base64"));
    }

    void leavingUnsavedChangesStoresNothing() {
        answer("get_invoice_settings",
               QJsonObject{{"settings", QJsonObject{{"invoice_template", "modern"}}}});
        Screen* screen = open();
        QVERIFY(!screen->hasUnsavedChanges());
        screen->templateBox()->setCurrentIndex(5);
        QVERIFY(screen->hasUnsavedChanges());
        QVERIFY(m_nav->remove(screen));
        // Gives the event loop a turn, so that work queued by the removal has run before the test
        // claims that nothing was sent.
        QTest::qWait(1);
        QVERIFY(sent("save_invoice_settings").isEmpty());
        // This value comes from the load; the template chosen at index 5 was dropped together with
        // the page.
        QCOMPARE(prefText(PreferenceKeys::invoiceTemplate), QStringLiteral("modern"));
        Screen* again = open();
        QCOMPARE(again->templateBox()->currentText(), QStringLiteral("Modern"));
    }

    // ---- Preview and thermal test ----------------------------------------

    void sampleBusinessTakesTheTypedBank() {
        Screen* screen = open();
        // With the bank fields empty the sample fills in details of its own. They are checked by
        // shape: a code of four capitals, a zero and six digits, such as SBIN0001234, and an
        // account of 14 characters.
        QVariantMap business = test::run(screen->buildSampleBusiness());
        QCOMPARE(business.value("bank_branch").toString(), QStringLiteral("Andheri Branch"));
        QVERIFY(!business.value("bank_name").toString().isEmpty());
        QVERIFY(QRegularExpression(QStringLiteral("^[A-Z]{4}0\\d{6}$"))
                    .match(business.value("bank_ifsc").toString())
                    .hasMatch());
        QCOMPARE(business.value("bank_account").toString().size(), 14);
        QVERIFY(!business.contains("logo_bytes"));
        screen->setFieldText(Screen::BankName, QStringLiteral("Canara bank "));
        screen->setFieldText(Screen::BankIfsc, QStringLiteral("cnrb0000001"));
        business = test::run(screen->buildSampleBusiness());
        // The sample takes typed text as it stands, including the trailing space and the small
        // letters, although saving would trim the first and capitalise the second.
        QCOMPARE(business.value("bank_name").toString(), QStringLiteral("Canara bank "));
        QCOMPARE(business.value("bank_ifsc").toString(), QStringLiteral("cnrb0000001"));
    }

    void previewOpensAPageWithoutActionsAndBackKeepsEdits() {
        Screen* screen = open();
        screen->setFieldText(Screen::BankName, QStringLiteral("Unsaved Bank"));
        screen->templateBox()->setCurrentIndex(6);  // GST Pro
        runAndWait(screen, &Screen::previewFinished,
                   [&] { QTest::mouseClick(screen->previewButton(), Qt::LeftButton); });
        // The cast gives null when another page is on top, for instance when the preview did not
        // open, and the next check reports that.
        auto* page = qobject_cast<PdfPreviewPage*>(m_stack->currentWidget());
        QVERIFY(page);
        QCOMPARE(page->title(), QStringLiteral("GST Pro Template Preview"));
        QVERIFY(!page->actionBar());
        QVERIFY(m_nav->pop());
        // Going back reveals the same screen object, not a newly loaded one, which is why the
        // unsaved edits below are still there.
        QCOMPARE(m_stack->currentWidget(), screen);
        QCOMPARE(screen->fieldText(Screen::BankName), QStringLiteral("Unsaved Bank"));
        QCOMPARE(screen->templateBox()->currentText(), QStringLiteral("GST Pro"));
    }

    void thermalTestPrintsOnTheChosenRoll_data() {
        QTest::addColumn<QString>("paper");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("margin");
        QTest::newRow("58mm") << "58mm" << 58.0 << 3.0;
        QTest::newRow("112mm") << "112mm" << 112.0 << 5.0;
        // A stored paper size that is not recognised prints as the 80 mm roll with a 4 mm margin.
        QTest::newRow("unknown") << "xx" << 80.0 << 4.0;
    }
    void thermalTestPrintsOnTheChosenRoll() {
        QFETCH(QString, paper);
        QFETCH(double, width);
        QFETCH(double, margin);
        // Stored before open(), because the screen takes its thermal choices from the preferences
        // when it loads.
        Preferences::instance().setValue(QString(PreferenceKeys::thermalPaperSize), paper);
        Preferences::instance().setValue(QString(PreferenceKeys::thermalCopies), 3);
        Screen* screen = open();
        runAndWait(screen, &Screen::printFinished,
                   [&] { QTest::mouseClick(screen->testPrintButton(), Qt::LeftButton); });
        QCOMPARE(m_output.rolls.size(), 1);
        QCOMPARE(m_output.rolls.first().job, QStringLiteral("Thermal Test Print"));
        QCOMPARE(m_output.rolls.first().widthMm, width);
        QCOMPARE(m_output.rolls.first().marginMm, margin);
        // One roll page holding the sample three times.
        const std::optional<QStringList> pages = test::pdfprobe::pages(m_output.rolls.first().pdf);
        // Reading the PDF needs an outside tool. The checks on the job and the roll stand above
        // this, so they still count where the tool is missing, and the skip affects just the
        // current row.
        if (!pages)
            QSKIP("pdftotext is not installed");
        QCOMPARE(pages->size(), 1);
        QCOMPARE(pages->first().count(QStringLiteral("INV-2024-0001")), 3);
    }

    void printFailureIsTold() {
        m_output.failure = QStringLiteral("No printer is installed.");
        Screen* screen = open();
        runAndWait(screen, &Screen::printFinished,
                   [&] { QCoro::Task<> t = screen->testThermalPrint(); });
        QCOMPARE(bar(), QStringLiteral("Print error: No printer is installed."));
        QCOMPARE(barColour(), red());
    }

    // ---- Backup, restore and settings files -------------------------------

    void noSavedFileShowsAmberAndMakesTheFolder() {
        QWidget hub;
        hub.show();
        QDir(SettingsFileService::dir()).removeRecursively();
        // The flag asks for backups as opposed to settings files. With none there, the call
        // returns without a choice and leaves no dialog on the hub.
        const std::optional<QString> picked =
            test::run(settings_files::pickSavedFile(QPointer<QWidget>(&hub), true));
        QVERIFY(!picked);
        QCOMPARE(MessageBar::currentText(&hub), QStringLiteral("No saved backup files found"));
        QCOMPARE(MessageBar::currentColour(&hub), QColor::fromRgba(MessageBar::kAmber));
        QVERIFY(QDir(SettingsFileService::dir()).exists());
        QVERIFY(!hub.findChild<SavedFileDialog*>());
    }

    void restoreOffersBackupsNewestFirst() {
        writeFile("veltrona_backup_20250101_080000.json", "{}");
        writeFile("veltrona_backup_20250102_070000.json", "{}");
        // The newest of the three by its date, but a settings file. It must not be offered, so the
        // list holds two entries and begins with the backup of 2 January.
        writeFile("veltrona_settings_20250103_070000.json", "{}");
        QWidget hub;
        hub.show();
        // pickSavedFile() does not return until its dialog is answered. The answer is therefore
        // queued beforehand and runs from the event loop that test::run() turns.
        QTimer::singleShot(0, [&] {
            QVERIFY(waitInsideCall([&] { return hub.findChild<SavedFileDialog*>(); }, kWaitMs));
            auto* dialog = hub.findChild<SavedFileDialog*>();
            QCOMPARE(dialog->list()->count(), 2);
            QCOMPARE(dialog->list()->item(0)->text(),
                     QStringLiteral("veltrona_backup_20250102_070000.json"));
            dialog->list()->setCurrentRow(0);
            // Emits what the list would emit on a double click or Enter, with the row made current
            // just above.
            emit dialog->list()->activated(dialog->list()->currentIndex());
        });
        const std::optional<QString> picked =
            test::run(settings_files::pickSavedFile(QPointer<QWidget>(&hub), true));
        QVERIFY(picked);
        QCOMPARE(SettingsFileService::fileName(*picked),
                 QStringLiteral("veltrona_backup_20250102_070000.json"));
    }

    // The backup goes in gzip pieces, then the server is asked how the
    // restore goes until it ends: done (green, settings reloaded) or failed
    // (red, with the server's reason).
    void restoreSendsOnlyAfterYes_data() {
        // The last column is how many times the restore is expected to start: once when the user
        // agreed and the content is an object, otherwise not at all.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QString>("ending");  // restore_status's state
        QTest::addColumn<int>("sends");
        const QByteArray backup("{\"format\":\"veltrona-backup\"}");
        QTest::newRow("declined") << backup << false << "done" << 0;
        // Valid JSON, but a list and not an object. The user has agreed, and it must still be
        // turned down before anything is sent.
        QTest::newRow("a list") << QByteArray("[1, 2]") << true << "done" << 0;
        QTest::newRow("taken") << backup << true << "done" << 1;
        QTest::newRow("refused by the server") << backup << true << "failed" << 1;
    }
    void restoreSendsOnlyAfterYes() {
        QFETCH(QByteArray, content);
        QFETCH(bool, confirm);
        QFETCH(QString, ending);
        QFETCH(int, sends);
        answer("restore_upload", QJsonObject{{"success", true}, {"upload_id", "u1"}});
        // The reason is in the reply for the "done" rows as well, where it must be ignored: a
        // finished restore reports success.
        answer("restore_status",
               QJsonObject{{"success", true},
                           {"state", ending},
                           {"error", "This backup belongs to another business."}});
        writeFile("veltrona_backup_20250101_080000.json", content);
        QWidget hub;
        hub.show();
        QTimer::singleShot(0, [&] {
            QVERIFY(waitInsideCall([&] { return hub.findChild<SavedFileDialog*>(); }, kWaitMs));
            auto* files = hub.findChild<SavedFileDialog*>();
            emit files->list()->activated(files->list()->model()->index(0, 0));
            // The file dialog may still exist after the choice, so the question is recognised as a
            // visible dialog that is not the file dialog. The row with a list must get here too,
            // which means its content is turned down after the answer.
            QVERIFY(waitInsideCall(
                [&] {
                    for (QDialog* d : hub.findChildren<QDialog*>())
                        if (d->isVisible() && !qobject_cast<SavedFileDialog*>(d))
                            return true;
                    return false;
                },
                kWaitMs));
            for (QDialog* d : hub.findChildren<QDialog*>()) {
                if (d->isVisible() && !qobject_cast<SavedFileDialog*>(d))
                    confirm ? d->accept() : d->reject();
            }
        });
        test::run(settings_files::restoreData(QPointer<QWidget>(&hub)));
        QCOMPARE(sent("restore_start").size(), sends);
        if (sends) {
            QByteArray zipped;
            const QList<test::RecordedRequest> pieces = sent("restore_upload");
            QCOMPARE(pieces.first().json().value("encoding").toString(), QStringLiteral("gzip"));
            for (const test::RecordedRequest& piece : pieces) {
                // Pieces must arrive in order and without gaps. An offset counts gzip bytes, not
                // base64 characters: the first is 0, and each later one equals the sum of the
                // decoded lengths before it.
                QCOMPARE(piece.json().value("offset").toInteger(), zipped.size());
                zipped += QByteArray::fromBase64(piece.json().value("data").toString().toLatin1());
            }
            QCOMPARE(gunzip(zipped), content);
            // The size announced at the start is that of the gzip data, so the server can check
            // the upload it has put together.
            QCOMPARE(sent("restore_start").first().json().value("size").toInteger(), zipped.size());
            QVERIFY(!sent("restore_status").isEmpty());
            // The progress dialog has closed.
            for (QDialog* d : hub.findChildren<QDialog*>()) QVERIFY(!d->isVisible());
            if (ending == QLatin1String("done")) {
                QCOMPARE(MessageBar::currentText(&hub),
                         QStringLiteral("Data restored successfully"));
                // The settings are fetched again exactly once after a finished restore, and below
                // not at all after a failed one, where nothing new is to be shown.
                QCOMPARE(sent("get_general_settings").size(), 1);
            } else {
                QCOMPARE(MessageBar::currentText(&hub),
                         QStringLiteral("This backup belongs to another business."));
                QCOMPARE(MessageBar::currentColour(&hub), red());
                QVERIFY(sent("get_general_settings").isEmpty());
            }
        } else {
            QVERIFY(sent("restore_upload").isEmpty());
            // The row that was confirmed has to explain in red why nothing was sent. After a plain
            // No, the test expects no particular message.
            if (confirm) {
                QCOMPARE(MessageBar::currentColour(&hub), red());
                QVERIFY(!MessageBar::currentText(&hub).isEmpty());
            }
        }
    }

    // The progress dialog follows the upload, then the server's restore
    // record by record; a server gone half-way closes it and says why in red.
    void restoreShowsItsProgressAndWhyItStopped() {
        // A file of 1.5 MB.
        const QByteArray head("{\"format\":\"veltrona-backup\",\"note\":\"");
        const QByteArray tail("\"}");
        // Head, filler and tail add up to 3 * 512 * 1024 = 1572864 bytes, exactly 1.5 times
        // 1048576. The filler compresses to very little, so the "1.5 MB" expected below shows that
        // the dialog counts the backup's own size and not the gzip bytes.
        writeFile("veltrona_backup_20250101_080000.json",
                  head + QByteArray(3 * 512 * 1024 - head.size() - tail.size(), 'x') + tail);
        answer("restore_upload", QJsonObject{{"success", true}, {"upload_id", "u1"}});
        // This reply repeats for as long as the server is asked, so the restore stays at the
        // half-way mark until the server is stopped.
        answer(
            "restore_status",
            QJsonObject{{"success", true}, {"state", "restoring"}, {"done", 500}, {"total", 1000}});
        {
            std::lock_guard lock(m_mutex);
            // Held before the flow begins. Otherwise the upload could finish before the dialog was
            // seen at 0.0 MB.
            m_held.insert("restore_upload");
        }
        QWidget hub;
        hub.resize(1366, 768);
        hub.show();
        // Looked up anew each time, since the dialog does not exist at first and may be gone at
        // the end.
        const auto progress = [&] {
            return hub.findChild<RestoreProgressDialog*>();
        };
        // Waits until the text and the bar's value match in the same look, and returns false when
        // time runs out, leaving it to the caller what to do then.
        const auto shows = [&](const QString& text, int bar) {
            return waitInsideCall(
                [&] {
                    return progress() && progress()->isVisible() && progress()->text() == text &&
                           progress()->barValue() == bar;
                },
                kWaitMs);
        };
        // Filled in when the expected state has been seen and checked after the flow has ended. A
        // failed check between the two states would leave the lambda before it stops the server,
        // and the restore would go on waiting.
        QString sending;
        QString restoring;
        QTimer::singleShot(0, [&] {
            QVERIFY(waitInsideCall([&] { return hub.findChild<SavedFileDialog*>(); }, kWaitMs));
            auto* files = hub.findChild<SavedFileDialog*>();
            emit files->list()->activated(files->list()->model()->index(0, 0));
            const auto question = [&]() -> QDialog* {
                for (QDialog* d : hub.findChildren<QDialog*>())
                    if (d->isVisible() && !qobject_cast<SavedFileDialog*>(d))
                        return d;
                return nullptr;
            };
            QVERIFY(waitInsideCall([&] { return question(); }, kWaitMs));
            question()->accept();
            if (shows(QStringLiteral("Sending the backup… 0.0 of 1.5 MB"), 0))
                sending = progress()->text();
            {
                // The lock is confined to this block: the handler needs it to notice the release,
                // and the wait that follows depends on the handler's answer.
                std::lock_guard lock(m_mutex);
                m_held.clear();
            }
            if (shows(QStringLiteral("Restoring… 500 of 1,000 records"), 500))
                restoring = progress()->text();
            m_fake->stop();
            m_stopped = true;
        });
        test::run(settings_files::restoreData(QPointer<QWidget>(&hub)));
        QVERIFY(!sending.isEmpty());
        QVERIFY(!restoring.isEmpty());
        // The dialog may already be deleted or merely hidden; either counts as closed.
        QVERIFY(!progress() || !progress()->isVisible());
        QCOMPARE(MessageBar::currentText(&hub), QStringLiteral("Cannot connect to server."));
        QCOMPARE(MessageBar::currentColour(&hub), red());
    }

    void backupWithoutObjectWritesAnEmptyOne() {
        // The reply says success but holds no "backup" object. The flow still writes a file, with
        // an empty object in it.
        answer("backup", QJsonObject{{"success", true}});
        QWidget hub;
        hub.show();
        test::run(settings_files::backupData(QPointer<QWidget>(&hub)));
        const QStringList files = test::run(SettingsFileService::instance().listBackups());
        QCOMPARE(files.size(), 1);
        QFile file(files.first());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("{}"));
        QCOMPARE(m_share->shared().last().second, SettingsFileService::fileName(files.first()));
        QCOMPARE(MessageBar::currentText(&hub),
                 QStringLiteral("Backup saved: ") + SettingsFileService::fileName(files.first()));
        QCOMPARE(MessageBar::currentColour(&hub), QColor::fromRgba(MessageBar::kGreen));
    }

    // A machine where nothing can open a folder: the backup is saved all the
    // same, in green, and the text says where it is.
    void backupWhoseFolderCannotBeShownIsSaved() {
        answer("backup", QJsonObject{{"success", true}, {"backup", QJsonObject{{"a", 1}}}});
        m_share->setFolderNotShown(true);
        const auto back = qScopeGuard([this] { m_share->setFolderNotShown(false); });
        QWidget hub;
        hub.show();
        test::run(settings_files::backupData(QPointer<QWidget>(&hub)));
        const QStringList files = test::run(SettingsFileService::instance().listBackups());
        QCOMPARE(files.size(), 1);
        // Passing both values in one arg() call fills the places in a single pass, so a percent
        // sign followed by a digit in the folder's path is not taken for another place.
        QCOMPARE(MessageBar::currentText(&hub),
                 QStringLiteral("Backup saved: %1 (in %2)")
                     .arg(SettingsFileService::fileName(files.first()),
                          QFileInfo(files.first()).absolutePath()));
        QCOMPARE(MessageBar::currentColour(&hub), QColor::fromRgba(MessageBar::kGreen));
    }

    void refusedImportDoesNotReload() {
        writeFile("veltrona_settings_20250101_080000.json", "{\"upi_id\":\"a@upi\"}");
        answer("import_settings", QJsonObject{{"success", false}, {"message", "Unknown setting"}});
        QWidget hub;
        hub.show();
        // Choosing the file is the only answer given; this flow is expected to send the import
        // without a further question.
        QTimer::singleShot(0, [&] {
            QVERIFY(waitInsideCall([&] { return hub.findChild<SavedFileDialog*>(); }, kWaitMs));
            auto* files = hub.findChild<SavedFileDialog*>();
            emit files->list()->activated(files->list()->model()->index(0, 0));
        });
        test::run(settings_files::importSettings(QPointer<QWidget>(&hub)));
        QCOMPARE(sent("import_settings").size(), 1);
        // The file's content is sent as a JSON object under "config", not as text.
        QCOMPARE(sent("import_settings").first().json().value("config").toObject().value("upi_id"),
                 QJsonValue("a@upi"));
        QCOMPARE(MessageBar::currentText(&hub), QStringLiteral("Unknown setting"));
        QCOMPARE(MessageBar::currentColour(&hub), red());
        // A refused import has changed nothing on the server, so the settings are not fetched
        // again.
        QVERIFY(sent("get_general_settings").isEmpty());
    }
};

QTEST_MAIN(InvoiceSettingsTest)

}  // namespace test_invoice_settings

#include "test_invoice_settings.moc"
