// Draws the Tally page at 1366 × 768 in the light and the dark theme: as it
// opens, and after a small export was picked and imported (the counts and
// the log), and saves each as a PNG into the folder given on the command line.
//
//   QT_QPA_PLATFORM=offscreen ./shot_tally /tmp/shots

#include "core/platform/file_dialogs.h"
#include "features/tally/tally_screen.h"
#include "features/tally/tally_xml_import_tab.h"
#include "shot_support.h"
#include "support/program_pages.h"
#include "support/tally_export_sample.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>

namespace {

using shots::settle;

// Takes one theme's pictures by driving a real Tally screen through a pick and then an import.
// shotPage calls it twice and owns what both passes share: the signed-in shop, the sample export
// on disk and the file dialogs that answer from memory. Each pass builds a new screen, so the
// second starts from the opening state again. A picture that can't be saved makes the result false
// without stopping the ones after it.
bool shootAll(const QDir& out, const QString& suffix, MemoryFileDialogs& dialogs,
              const QString& file) {
    const auto name = [&](const char* base) {
        return QString::fromLatin1(base) + suffix + QStringLiteral(".png");
    };
    TallyScreen screen;
    screen.resize(shots::kLaptop);
    screen.show();
    settle(250);
    bool ok = shots::save(&screen, out, name("tally"));

    TallyXmlImportTab* tab = screen.xmlImportTab();
    // The answer is queued first, because the click is what asks for a file.
    dialogs.answerNext(file);
    screen.findChild<QPushButton*>(QStringLiteral("pickButton"))->click();
    // A tab that has not begun to read is not reading() either, so the counts must be there too
    // before the wait may end.
    shots::waitFor([&] { return !tab->reading() && tab->counts().has_value(); });
    settle(250);
    ok = shots::save(&screen, out, name("tally_found")) && ok;

    screen.findChild<QPushButton*>(QStringLiteral("importButton"))->click();
    shots::waitFor([&] { return !tab->importing(); });
    settle(250);
    if (auto* scroll = tab->findChild<QScrollArea*>())
        scroll->ensureWidgetVisible(tab->findChild<QWidget*>(QStringLiteral("logBox")));
    settle(250);
    ok = shots::save(&screen, out, name("tally_imported")) && ok;
    return ok;
}

}  // namespace

static int shotPage(int argc, char** argv) {
    QApplication app(argc, argv);
    QDir out;
    if (const int failed = shots::prepare(argc, argv, "shot_tally", &out))
        return failed;
    shots::Shop shop(QStringLiteral("Ravi Kumar"), QStringLiteral("ravi@example.in"),
                     QStringLiteral("Kumar Kirana Stores"));
    if (!shop.signIn())
        return 1;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("DayBook April.xml"));
    QFile xml(file);
    if (!xml.open(QIODevice::WriteOnly) || xml.write(test::tallyExportSample().toUtf8()) < 0) {
        QTextStream(stderr) << "cannot write " << file << "\n";
        return 1;
    }
    // Closing flushes QFile's buffer, so the tab finds the whole export on disk.
    xml.close();
    auto dialogs = std::make_unique<MemoryFileDialogs>();
    // Moving the unique_ptr passes on ownership but leaves the object where it is, so this
    // reference still reaches the installed dialogs.
    MemoryFileDialogs& answers = *dialogs;
    FileDialogs::install(std::move(dialogs));

    if (shop.theme().isDark())
        shop.theme().toggle();
    settle(150);
    bool ok = shootAll(out, QString(), answers, file);
    shop.theme().toggle();
    settle(150);
    ok = shootAll(out, QStringLiteral("_dark"), answers, file) && ok;
    FileDialogs::install(nullptr);
    return ok ? 0 : 1;
}

VELTRONA_PROGRAM_PAGE(shotPage)
