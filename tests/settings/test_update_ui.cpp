// The update dialog (texts, progress, the verified install), the automatic
// check of UpdatePrompt with its real check and dialog, and the settings
// hub's "Check for Updates", all against loopback endpoints.

#include "core/platform/app_folders.h"
#include "core/services/update_service.h"
#include "features/settings/update_check_flow.h"
#include "support/coro.h"
#include "support/fake_http_server.h"
#include "support/test_env.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/update_dialog.h"
#include "ui_base/widgets/update_prompt.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <atomic>

using test::FakeHttpServer;

namespace test_update_ui {

namespace {

// Any trouble with the digest gives this text, whether it does not match, is absent or has the
// wrong length. A transfer that breaks off gives the next one instead.
const QString kDamaged = QStringLiteral("The downloaded update is damaged. Please try again.");
const QString kDownloadFailed = QStringLiteral("Download failed. Please try again.");
const QString kUnreachable =
    QStringLiteral("Could not reach update server. Check your internet connection.");

// Gives 64 lower-case hex digits. The install test also sends them in capitals, which the dialog
// has to accept.
QString sha256Of(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Empty when the label is missing, hidden or blank, so comparing with an empty string reads as
// "the user sees no such text". isVisibleTo wants a non-const ancestor, hence the cast; nothing is
// changed through it.
QString textOf(const QWidget* root, const char* name) {
    const auto* label = root->findChild<QLabel*>(QLatin1String(name));
    return label && label->isVisibleTo(const_cast<QWidget*>(root)) ? label->text() : QString();
}

bool shown(const QWidget* root, const char* name) {
    const auto* w = root->findChild<QWidget*>(QLatin1String(name));
    return w && w->isVisibleTo(const_cast<QWidget*>(root));
}

// Downloaded update files still in the app's temporary folder, recognised by the start of their
// names.
QStringList leftovers() {
    return QDir(AppFolders::temporary())
        .entryList({QStringLiteral("veltrona-update-*")}, QDir::AllEntries);
}

// Holds a served body at `gateAt` bytes until opened.
struct Gate {
    // Set by the test and read on the server's thread, while reached goes the other way. Both are
    // atomic because the two threads share no lock.
    std::atomic<bool> open{false};
    mutable std::atomic<bool> reached{false};
    // Blocks only the server's thread, so the test's event loop and the dialog keep running. It
    // has no time limit: whoever uses the gate must open it, and cleanup does so in any case.
    void wait() const {
        reached = true;
        while (!open.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
};

}  // namespace

// The update code runs for real up to its edges. The endpoint comes from an environment variable,
// the installed build number is pinned, and the launcher is replaced by one that takes notes, so
// no installer starts and the test process does not quit. init sets this up and cleanup undoes it,
// because these settings are static and would leak into the next test.
class UpdateUiTest : public QObject {
    Q_OBJECT
private:
    // Made anew for each test, unlike the server below, which serves all of them with whichever
    // handler was set last.
    std::unique_ptr<test::TestEnv> m_env;
    Gate m_gate;  // before the server, which may wait on it until it goes
    FakeHttpServer m_server;
    struct Launch {
        QString program;
        QStringList arguments;
        QByteArray bytes;  // the file as it was when started
    };
    QList<Launch> m_launches;
    QList<int> m_exits;

    // An offer as if a check had already found it, so a dialog can be tested without one. Only the
    // digest and the mandatory mark vary; the file comes from whatever m_server is serving.
    UpdateInfo offer(const QString& sha256, bool mandatory = false) const {
        UpdateInfo info;
        info.latestVersion = QStringLiteral("1.2.0");
        info.mandatory = mandatory;
        info.changelog = QStringLiteral("Faster reports\nNew GST tools");
        info.downloadUrl = m_server.baseUrl() + QStringLiteral("/setup.exe");
        info.releasedAt = QStringLiteral("2026-12-01");
        info.updateAvailable = true;
        info.sha256 = sha256;
        return info;
    }
    void serve(const QByteArray& bytes) {
        // The handler runs later on the server's thread, so it holds its own copy of the bytes.
        m_server.setHandler([bytes](const httplib::Request&, httplib::Response& res) {
            res.set_content(bytes.toStdString(), "application/octet-stream");
        });
    }
    // 512 bytes, then the rest once the gate opens; with or without a size.
    void serveHeld(bool withSize) {
        m_server.setHandler([this, withSize](const httplib::Request&, httplib::Response& res) {
            // Called again and again with the number of bytes sent so far. At 0 it sends 512
            // bytes, at 512 it waits for the gate and sends the rest, and at 1024 it ends the
            // body.
            const auto provide = [this](size_t offset, httplib::DataSink& sink) {
                if (offset >= 1024) {
                    sink.done();
                    return true;
                }
                if (offset >= 512)
                    m_gate.wait();
                const std::string half(512, 'z');
                sink.write(half.data(), half.size());
                return true;
            };
            if (withSize) {
                // A known length lets the client work out a percentage. The chunked form in the
                // other branch announces none, though the bytes are the same.
                res.set_content_provider(1024, "application/octet-stream",
                                         [provide](size_t offset, size_t, httplib::DataSink& sink) {
                                             return provide(offset, sink);
                                         });
            } else {
                res.set_chunked_content_provider("application/octet-stream", provide);
            }
        });
    }
    // UpdateService takes its address from this variable, so it has to be set before a check
    // starts. cleanup removes it.
    void pointAt(const QString& url) { qputenv(UpdateService::kEndpointVariable, url.toUtf8()); }
    void answerCheck(int status, const QJsonObject& reply) {
        m_server.reply(status, reply);
        pointAt(m_server.baseUrl() + QStringLiteral("/update.php"));
    }
    // Only the build number varies. The version text is 1.2.0 even in replies that are no newer,
    // which is why the "latest version" messages name it.
    static QJsonObject checkReply(int build) {
        return {{QStringLiteral("success"), true},
                {QStringLiteral("build_number"), build},
                {QStringLiteral("latest_version"), QStringLiteral("1.2.0")},
                {QStringLiteral("download_url"), QStringLiteral("https://example.in/x.exe")}};
    }

private slots:
    void init() {
        m_env = std::make_unique<test::TestEnv>();
        // The gate and its flag are shared by all tests, so they are closed again here; cleanup
        // left the gate open.
        m_gate.open = false;
        m_gate.reached = false;
        m_launches.clear();
        m_exits.clear();
        // The build that offers are measured against: a reply with 58 is an update, while 57 and
        // 56 are not.
        UpdateService::setInstalledBuildForTesting(QStringLiteral("57"));
        UpdateService::setLauncherForTesting(
            {[this](const QString& program, const QStringList& arguments) {
                 // The file is read at the moment of the launch, so the test compares what would
                 // have been run even if the file is removed afterwards.
                 QFile file(program);
                 (void)file.open(QIODevice::ReadOnly);
                 m_launches.append({program, arguments, file.readAll()});
                 return true;
             },
             [this](int code) {
                 // Exit codes are collected instead of ending the process. A list also shows when
                 // the exit is requested twice.
                 m_exits.append(code);
             }});
    }
    void cleanup() {
        // Comes first: after a failed test the server's thread may still be waiting at the gate,
        // and it would wait for ever.
        m_gate.open = true;
        qunsetenv(UpdateService::kEndpointVariable);
        UpdateService::setInstalledBuildForTesting(std::nullopt);
        UpdateService::setLauncherForTesting({});
        // installUpdatePrompt registers a check and a dialog factory for the whole program. Empty
        // ones are put back so that they act only in the test that asked for them.
        UpdatePrompt::setUpdateCheck({});
        UpdatePrompt::setDialogFactory({});
        MessageBar::dismiss(nullptr);
        m_env.reset();
    }

    void texts_data() {
        QTest::addColumn<bool>("mandatory");
        QTest::newRow("optional") << false;
        QTest::newRow("mandatory") << true;
    }
    void texts() {
        QFETCH(bool, mandatory);
        QWidget window;
        window.resize(1366, 768);
        window.show();
        auto* dialog = new UpdateDialog(offer(QString(64, u'a'), mandatory), &window);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // The dialog deletes itself when closed, and the optional one does close below. The
        // guarded pointer then turns null instead of dangling.
        QPointer<UpdateDialog> alive(dialog);
        dialog->open();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QCOMPARE(textOf(dialog, "updateTitle"), mandatory ? QStringLiteral("Update Required")
                                                          : QStringLiteral("Update Available"));
        QCOMPARE(textOf(dialog, "updateVersion"), QStringLiteral("Version 1.2.0 is available."));
        QCOMPARE(textOf(dialog, "updateReleased"), QStringLiteral("Released: 2026-12-01"));
        QCOMPARE(textOf(dialog, "updateMandatoryNote"),
                 mandatory ? QStringLiteral("Mandatory update — app will not work on old version")
                           : QString());
        QCOMPARE(textOf(dialog, "updateWhatsNewTitle"), QStringLiteral("What's new:"));
        QCOMPARE(textOf(dialog, "updateChangelog"),
                 QStringLiteral("Faster reports\nNew GST tools"));
        QCOMPARE(shown(dialog, "updateLater"), !mandatory);
        auto* install = dialog->findChild<QPushButton*>(QStringLiteral("updateInstall"));
        // In a button's text a single ampersand marks a shortcut key, so the doubled one is what
        // shows as one "&".
        QCOMPARE(install->text(), QStringLiteral("Download && Install"));
        QVERIFY(!shown(dialog, "updateWait") && !shown(dialog, "updateProgressBar"));

        // Escape, the close button and a click beside it close only an optional update.
        QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::keyClick(dialog, Qt::Key_Escape);
        if (alive)
            alive->close();
        QCoreApplication::processEvents();
        // Closed, or already deleted, counts as not visible. The optional dialog must be gone
        // after the three attempts, and the mandatory one must have withstood each of them.
        QCOMPARE(alive && alive->isVisible(), mandatory);
    }

    // The served file, its digest as sent, and what the dialog must do.
    void install_data() {
        QTest::addColumn<QByteArray>("served");
        QTest::addColumn<QString>("digest");
        QTest::addColumn<QString>("error");  // empty: started
        // 13 bytes of heading and 4096 of filler. The byte changed below leaves the length at
        // 4109, so only the digest can give the damage away.
        const QByteArray file = QByteArray("MZ installer ") + QByteArray(4096, 'q');
        QByteArray changed = file;
        changed[100] = 'r';
        const QString digest = sha256Of(file);
        QTest::newRow("digest in capitals") << file << digest.toUpper() << QString();
        QTest::newRow("one byte changed") << changed << digest << kDamaged;
        QTest::newRow("no digest") << file << QString() << kDamaged;
        QTest::newRow("63 digits") << file << digest.left(63) << kDamaged;
        // Empty served bytes are the sign for install to use a handler that breaks off.
        QTest::newRow("dropped download") << QByteArray() << digest << kDownloadFailed;
    }
    void install() {
        QFETCH(QByteArray, served);
        QFETCH(QString, digest);
        QFETCH(QString, error);
        if (served.isEmpty()) {
            m_server.setHandler([](const httplib::Request&, httplib::Response& res) {
                // Announces 4096 bytes, sends 1000 and then gives up, so the client can tell that
                // the body is incomplete. This must read as a failed download, not as a damaged
                // file.
                res.set_content_provider(4096, "application/octet-stream",
                                         [](size_t, size_t, httplib::DataSink& sink) {
                                             const std::string part(1000, 'p');
                                             sink.write(part.data(), part.size());
                                             return false;  // the connection drops
                                         });
            });
        } else {
            serve(served);
        }
        UpdateDialog dialog(offer(digest));
        dialog.show();
        dialog.findChild<QPushButton*>(QStringLiteral("updateInstall"))->click();
        // Must hold as soon as the click returns, before the event loop runs again, so that a
        // second press cannot start another download.
        QVERIFY(dialog.isDownloading());
        // Waits for either outcome, a launch or an error, so that the wrong one fails at once in
        // the checks below instead of running into the time limit.
        QVERIFY(test::waitUntil(
            [&] { return !m_launches.isEmpty() || !dialog.errorText().isEmpty(); }, 20000));
        if (error.isEmpty()) {
            QCOMPARE(m_launches.size(), 1);
            QCOMPARE(m_launches[0].arguments, QStringList{QStringLiteral("/SILENT")});
            // The started file must match the served one byte for byte. The exit follows with code
            // 0, exactly once, so that the installer can take over.
            QCOMPARE(m_launches[0].bytes, served);
            QCOMPARE(m_exits, QList<int>{0});
            return;
        }
        QCOMPARE(dialog.errorText(), error);
        QCOMPARE(textOf(&dialog, "updateError"), error);
        QVERIFY(m_launches.isEmpty() && m_exits.isEmpty());
        QCOMPARE(leftovers(), QStringList());  // the file that failed is gone
        // After an error the same button returns with a new text, so the user can start over
        // without reopening the dialog.
        auto* again = dialog.findChild<QPushButton*>(QStringLiteral("updateInstall"));
        QVERIFY(again->isVisibleTo(&dialog));
        QCOMPARE(again->text(), QStringLiteral("Try again"));
        QVERIFY(!dialog.isDownloading());
    }

    void progress_data() {
        QTest::addColumn<bool>("withSize");
        QTest::newRow("512 of 1024") << true;
        QTest::newRow("no size") << false;
    }
    void progress() {
        QFETCH(bool, withSize);
        serveHeld(withSize);
        UpdateDialog dialog(offer(QString(64, u'0')));
        dialog.show();
        dialog.findChild<QPushButton*>(QStringLiteral("updateInstall"))->click();
        auto* bar = dialog.findChild<QProgressBar*>(QStringLiteral("updateProgressBar"));
        if (withSize) {
            // The server holds back after 512 of 1024 bytes, so the text stays at 50% until the
            // gate opens and the check does not depend on speed.
            QVERIFY(test::waitUntil(
                [&] { return textOf(&dialog, "updateProgressText") == "Downloading… 50%"; }));
            // Compares with half the maximum, so the bar may use any scale.
            QCOMPARE(bar->maximum() > 0 && bar->value() == bar->maximum() / 2, true);
        } else {
            // Without a size the text does not move, so there is nothing in the dialog to wait
            // for. The gate reports that the server has been asked for the second half, which
            // shows that the download is under way.
            QVERIFY(test::waitUntil([&] { return m_gate.reached.load(); }));
            QCOMPARE(textOf(&dialog, "updateProgressText"), QStringLiteral("Connecting…"));
            QCOMPARE(bar->maximum(), 0);  // running, no fraction
        }
        // While it downloads there is nothing to press.
        QVERIFY(shown(&dialog, "updateWait"));
        QCOMPARE(textOf(&dialog, "updateWait"), QStringLiteral("Please wait…"));
        QVERIFY(!shown(&dialog, "updateInstall") && !shown(&dialog, "updateLater"));

        m_gate.open = true;
        QVERIFY(test::waitUntil([&] { return !dialog.isDownloading(); }, 20000));
        QCOMPARE(dialog.errorText(), kDamaged);  // the digest was not this file's
        // Progress stays at zero when the size was never known, even after the whole body has
        // arrived.
        QCOMPARE(dialog.progress() > 0, withSize);
    }

    void promptTimers() {
        UpdatePrompt prompt(new QLabel(QStringLiteral("home")));
        QList<int> intervals;
        for (QTimer* timer : prompt.findChildren<QTimer*>()) {
            QVERIFY(timer->isActive());
            // Repeating timers are stored as negative numbers, so one list holds both the interval
            // and the kind. Sorting then gives a fixed order, whatever order the children come in.
            intervals.append(timer->isSingleShot() ? timer->interval() : -timer->interval());
        }
        std::sort(intervals.begin(), intervals.end());
        QCOMPARE(intervals, (QList<int>{-86400 * 1000, 8000}));  // once at 8 s, then every 24 h
    }

    // The real check and dialog behind the prompt: an offered update opens
    // the dialog; no network shows nothing.
    void promptChecks_data() {
        QTest::addColumn<bool>("reachable");
        QTest::newRow("update offered") << true;
        QTest::newRow("no network") << false;
    }
    void promptChecks() {
        QFETCH(bool, reachable);
        // Puts the real check and the real dialog behind the prompt, which otherwise uses what was
        // set through its static hooks.
        installUpdatePrompt();
        if (reachable)
            answerCheck(200, checkReply(58));
        else
            pointAt(QStringLiteral("http://127.0.0.1:%1/update.php").arg(test::closedPort()));
        UpdatePrompt prompt(new QLabel(QStringLiteral("home")));
        prompt.show();
        QSignalSpy finished(&prompt, &UpdatePrompt::checkFinished);
        // The first check runs at once and the repeat is an hour away, so exactly one check falls
        // within the test.
        prompt.setIntervalsForTesting(0, 3600 * 1000);
        QVERIFY(finished.wait(20000));
        auto* dialog = qobject_cast<UpdateDialog*>(prompt.openDialog());
        QCOMPARE(dialog != nullptr, reachable);
        if (dialog)
            QCOMPARE(dialog->info().latestVersion, QStringLiteral("1.2.0"));
        // Counts the dialogs in the window as well, so a second one that openDialog() does not
        // report would be noticed.
        QVERIFY(prompt.window()->findChildren<UpdateDialog*>().size() == (reachable ? 1 : 0));
    }

    void checkForUpdates_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("build");
        QTest::addColumn<QString>("message");  // empty: the dialog
        QTest::addColumn<QRgb>("colour");
        // The colour in this row is never compared: with an empty message the test ends after
        // checking the dialog.
        QTest::newRow("58") << 200 << 58 << QString() << QRgb(0);
        QTest::newRow("57") << 200 << 57 << QStringLiteral("You are on the latest version (1.2.0).")
                            << MessageBar::kGreen;
        QTest::newRow("56") << 200 << 56 << QStringLiteral("You are on the latest version (1.2.0).")
                            << MessageBar::kGreen;
        // The body offers build 58, but the status makes it void. The user is told that the server
        // could not be reached, in the plain colour and without a dialog.
        QTest::newRow("status 500") << 500 << 58 << kUnreachable << MessageBar::kPlain;
    }
    void checkForUpdates() {
        QFETCH(int, status);
        QFETCH(int, build);
        QFETCH(QString, message);
        QFETCH(QRgb, colour);
        answerCheck(status, checkReply(build));
        QWidget window;
        window.resize(1366, 768);
        auto* hub = new QWidget(&window);
        window.show();
        // Runs the whole flow to its end. It returns with the update dialog still open, so the
        // flow does not wait for the user's answer.
        test::run(runCheckForUpdates(hub));
        // The note shown during the check may be hidden or already deleted; either counts as gone.
        QVERIFY(test::waitUntil([&] {
            const auto d = window.findChild<QDialog*>(QStringLiteral("updateCheckingDialog"));
            return !d || !d->isVisible();
        }));
        auto* dialog = window.findChild<UpdateDialog*>();
        if (message.isEmpty()) {
            QVERIFY(dialog && dialog->isVisible());
            QVERIFY(dialog->isModal());
            QCOMPARE(MessageBar::current(hub), nullptr);
            return;
        }
        QCOMPARE(dialog, nullptr);
        QCOMPARE(MessageBar::currentText(hub), message);
        QCOMPARE(MessageBar::currentColour(hub).rgba(), colour);
    }

    // The check runs behind a modal note that cannot be dismissed.
    void checkingNote() {
        // Holds the reply back at the gate, so the note stays up for as long as the test needs to
        // inspect it.
        m_server.setHandler([this](const httplib::Request&, httplib::Response& res) {
            m_gate.wait();
            res.status = 200;
            res.set_content(QJsonDocument(checkReply(57)).toJson().toStdString(),
                            "application/json");
        });
        pointAt(m_server.baseUrl() + QStringLiteral("/update.php"));
        QWidget window;
        auto* hub = new QWidget(&window);
        window.show();
        // Started but not run to the end: the flow is suspended until the server answers, and that
        // happens only after the gate opens further down.
        QCoro::Task<> flow = runCheckForUpdates(hub);
        QDialog* note = nullptr;
        QVERIFY(test::waitUntil([&] {
            note = window.findChild<QDialog*>(QStringLiteral("updateCheckingDialog"));
            return note && note->isVisible();
        }));
        QVERIFY(note->isModal());
        QCOMPARE(note->findChild<QLabel*>(QStringLiteral("updateCheckingText"))->text(),
                 QStringLiteral("Checking for updates…"));
        // Escape and the close request are two separate ways to dismiss a dialog, and the note has
        // to ignore both while the check is running.
        QTest::keyClick(note, Qt::Key_Escape);
        note->close();
        QVERIFY(note->isVisible());
        m_gate.open = true;
        // The same flow is carried on and finished here, and only then is its message looked for.
        test::run(std::move(flow));
        QVERIFY(test::waitUntil([&] {
            const auto d = window.findChild<QDialog*>(QStringLiteral("updateCheckingDialog"));
            return !d || !d->isVisible();
        }));
        QCOMPARE(MessageBar::currentText(hub),
                 QStringLiteral("You are on the latest version (1.2.0)."));
    }
};

QTEST_MAIN(UpdateUiTest)

}  // namespace test_update_ui

#include "test_update_ui.moc"
