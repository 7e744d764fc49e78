// Draws the import screen at 1366 × 768 in the light and the dark theme: as
// it opens, and after a small workbook was picked and imported (its mapping,
// preview and the result with its counts), and saves each as a PNG
// into the folder given on the command line.
//
//   QT_QPA_PLATFORM=offscreen ./shot_import /tmp/shots

#include "core/export/xlsx_writer.h"
#include "core/platform/file_dialogs.h"
#include "features/tools/import_excel_screen.h"
#include "shot_support.h"
#include "support/program_pages.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>

namespace {

using shots::settle;

// Two rows with a name and one without, which the import leaves out.
QByteArray workbook() {
    XlsxWriter book(QStringLiteral("Sheet1"));
    book.writeHeader({QStringLiteral("Item Name"), QStringLiteral("Sale Price"),
                      QStringLiteral("Unit"), QStringLiteral("HSN")});
    const QList<QStringList> rows = {{"Basmati Rice 5kg", "525", "Bag", "1006"},
                                     {"Toor Dal", "142", "Kg", "0713"},
                                     {"", "99", "Pcs", ""}};
    for (const QStringList& row : rows) {
        for (const QString& text : row) book.text(text);
        book.endRow();
    }
    return book.finish();
}

bool shootAll(const QDir& out, const QString& suffix, MemoryFileDialogs& dialogs,
              const QString& file) {
    const auto name = [&](const char* base) {
        return QString::fromLatin1(base) + suffix + QStringLiteral(".png");
    };
    ImportExcelScreen screen;
    screen.resize(shots::kLaptop);
    screen.show();
    settle(250);
    bool ok = shots::save(&screen, out, name("import"));

    auto* browse = screen.findChild<QPushButton*>(QStringLiteral("browseButton"));
    dialogs.answerNext(file);
    browse->click();
    shots::waitFor([&] {
        return browse->isEnabled() && browse->text() != QStringLiteral("Browse Excel File (.xlsx)");
    });
    screen.findChild<QPushButton*>(QStringLiteral("importButton"))->click();
    shots::waitFor([&] {
        auto* title = screen.findChild<QLabel*>(QStringLiteral("resultTitle"));
        return title && title->isVisibleTo(&screen);
    });
    // The result sits below the mapping and the preview.
    settle(250);
    if (auto* scroll = screen.findChild<QScrollArea*>())
        scroll->ensureWidgetVisible(screen.findChild<QWidget*>(QStringLiteral("importButton")));
    settle(250);
    ok = shots::save(&screen, out, name("import_result")) && ok;
    return ok;
}

}  // namespace

static int shotPage(int argc, char** argv) {
    QApplication app(argc, argv);
    QDir out;
    if (const int failed = shots::prepare(argc, argv, "shot_import", &out))
        return failed;
    shots::Shop shop(QStringLiteral("Ravi Kumar"), QStringLiteral("ravi@example.in"),
                     QStringLiteral("Kumar Kirana Stores"));
    if (!shop.signIn())
        return 1;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("stock list.xlsx"));
    QFile xlsx(file);
    if (!xlsx.open(QIODevice::WriteOnly) || xlsx.write(workbook()) < 0) {
        QTextStream(stderr) << "cannot write " << file << "\n";
        return 1;
    }
    xlsx.close();
    auto dialogs = std::make_unique<MemoryFileDialogs>();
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
