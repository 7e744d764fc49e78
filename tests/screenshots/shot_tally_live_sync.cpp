// Draws the Live Sync tab of the Tally page at 1366 × 768 in the light and
// the dark theme: as it opens, and after a sync from a stand-in Tally (the
// log in view), and saves each as a PNG into the folder given on the command
// line.
//
//   QT_QPA_PLATFORM=offscreen ./shot_tally_live_sync /tmp/shots

#include "core/platform/clock.h"
#include "features/tally/tally_live_sync_tab.h"
#include "features/tally/tally_screen.h"
#include "shot_support.h"
#include "support/program_pages.h"
#include "support/tally_stand_in.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>

namespace {

using shots::settle;

QByteArray envelope(const QByteArray& inner) {
    return "<ENVELOPE><BODY><DATA>" + inner + "</DATA></BODY></ENVELOPE>";
}

// Two ledgers, one Sales voucher and one Receipt a month, no stock items.
test::TallyStandIn::Reply smallTally(const test::TallyStandIn::Request& request) {
    const QString body = request.text();
    if (body.contains(QLatin1String("List of Accounts")))
        return {200, envelope("<TALLYMESSAGE><LEDGER NAME=\"Sharma Traders\"><PARENT>Sundry "
                              "Debtors</PARENT></LEDGER><LEDGER NAME=\"Mehta Supplies\"><PARENT>"
                              "Sundry Creditors</PARENT></LEDGER></TALLYMESSAGE>")};
    // The tag is 12 characters long and the date is the 8 after it: "<SVFROMDATE>20240401" gives
    // 20240401, and the sales voucher becomes S-20240401. Echoing the requested date keeps the
    // voucher inside the period asked for and gives each start date its own number. Without the
    // tag the date stays empty, since -1 + 12 would cut out unrelated text.
    const int from = body.indexOf(QLatin1String("<SVFROMDATE>"));
    const QByteArray date = from < 0 ? QByteArray() : body.mid(from + 12, 8).toUtf8();
    // The closing "<" makes the whole type name count, so a type that merely begins with Sales
    // does not match. The entries add up to zero: -1180.00 for the party, 1000.00 for sales and
    // 180.00 for IGST, which is 18% of 1000.
    if (body.contains(QLatin1String("<VOUCHERTYPENAME>Sales<")))
        return {200,
                envelope("<VOUCHER><DATE>" + date +
                         "</DATE><VOUCHERTYPENAME>Sales</VOUCHERTYPENAME><VOUCHERNUMBER>S-" + date +
                         "</VOUCHERNUMBER><PARTYLEDGERNAME>Sharma Traders</PARTYLEDGERNAME>"
                         "<ALLLEDGERENTRIES.LIST><LEDGERNAME>Sharma Traders</LEDGERNAME>"
                         "<ISDEEMEDPOSITIVE>Yes</ISDEEMEDPOSITIVE><AMOUNT>-1180.00</AMOUNT>"
                         "</ALLLEDGERENTRIES.LIST><ALLLEDGERENTRIES.LIST><LEDGERNAME>Sales"
                         "</LEDGERNAME><ISDEEMEDPOSITIVE>No</ISDEEMEDPOSITIVE><AMOUNT>1000.00"
                         "</AMOUNT></ALLLEDGERENTRIES.LIST><ALLLEDGERENTRIES.LIST>"
                         "<LEDGERNAME>IGST</LEDGERNAME><AMOUNT>180.00</AMOUNT>"
                         "</ALLLEDGERENTRIES.LIST></VOUCHER>")};
    if (body.contains(QLatin1String("<VOUCHERTYPENAME>Receipt<")))
        return {200, envelope("<VOUCHER><DATE>" + date +
                              "</DATE><VOUCHERTYPENAME>Receipt</VOUCHERTYPENAME><VOUCHERNUMBER>"
                              "R-" +
                              date +
                              "</VOUCHERNUMBER><PARTYLEDGERNAME>Sharma Traders</PARTYLEDGERNAME>"
                              "<ALLLEDGERENTRIES.LIST><LEDGERNAME>HDFC Bank</LEDGERNAME><AMOUNT>"
                              "-500.00</AMOUNT></ALLLEDGERENTRIES.LIST></VOUCHER>")};
    // Whatever matched nothing above, stock items included, gets a successful reply with an empty
    // DATA element instead of an error.
    return {200, envelope({})};
}

bool shootAll(const QDir& out, const QString& suffix, int tallyPort) {
    const auto name = [&](const char* base) {
        return QString::fromLatin1(base) + suffix + QStringLiteral(".png");
    };
    TallyScreen screen;
    screen.resize(shots::kLaptop);
    screen.show();
    TallyLiveSyncTab* tab = screen.liveSyncTab();
    screen.tabs()->setCurrentWidget(tab);
    // The fields are filled only once loading is over, so that loading can't run on after the
    // test's host and port are typed in.
    shots::waitFor([&] { return !tab->loading(); });
    tab->findChild<QLineEdit*>(QStringLiteral("hostField"))->setText(QStringLiteral("127.0.0.1"));
    tab->findChild<QLineEdit*>(QStringLiteral("portField"))->setText(QString::number(tallyPort));
    settle(250);
    bool ok = shots::save(&screen, out, name("tally_live_sync"));

    screen.findChild<QPushButton*>(QStringLiteral("syncButton"))->click();
    // waitFor checks its condition before it runs any events, so this relies on syncing() being
    // true by the time click() returns.
    shots::waitFor([&] { return !tab->syncing(); });
    settle(250);
    if (auto* scroll = tab->findChild<QScrollArea*>())
        scroll->ensureWidgetVisible(tab->findChild<QWidget*>(QStringLiteral("logBox")));
    // Scrolling changes what is in view, so the events run once more before the grab.
    settle(250);
    ok = shots::save(&screen, out, name("tally_live_sync_log")) && ok;
    return ok;
}

}  // namespace

static int shotPage(int argc, char** argv) {
    QApplication app(argc, argv);
    QDir out;
    if (const int failed = shots::prepare(argc, argv, "shot_tally_live_sync", &out))
        return failed;
    shots::Shop shop(QStringLiteral("Ravi Kumar"), QStringLiteral("ravi@example.in"),
                     QStringLiteral("Kumar Kirana Stores"));
    if (!shop.signIn())
        return 1;
    // Code that asks Clock for the time gets 5 April 2024, 09:05:07, on every run, so the pictures
    // don't change with the day they are taken.
    Clock::setForTesting([] { return QDateTime(QDate(2024, 4, 5), QTime(9, 5, 7)); });
    test::TallyStandIn tally;
    tally.setHandler(smallTally);

    if (shop.theme().isDark())
        shop.theme().toggle();
    settle(150);
    bool ok = shootAll(out, QString(), tally.port());
    // The first pass is light whatever the theme was at the start, so one toggle is enough to make
    // this one dark.
    shop.theme().toggle();
    settle(150);
    ok = shootAll(out, QStringLiteral("_dark"), tally.port()) && ok;
    Clock::setForTesting({});
    return ok ? 0 : 1;
}

VELTRONA_PROGRAM_PAGE(shotPage)
