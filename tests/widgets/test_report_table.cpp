/*
 * Checks date, number and money formatting helpers first, then the report widgets that show such
 * texts. The helper tests mostly run over tables of inputs and expected texts. The widget tests
 * build a model with textTable, hand it to a ReportTable, show the window, wait until it is
 * exposed and then read back texts, visibility, sizes and grabbed pixels. Two pieces of state
 * outlive a single test: the currency configuration, which CurrencyReset restores, and the
 * application theme, which nothing restores, so the slot that applies it has to stay last.
 */
#include "core/models/row_filter_proxy.h"
#include "core/models/table_model.h"
#include "core/services/business_settings_service.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/report_table.h"

#include <QDateEdit>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QSet>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>
#include <cmath>
#include <limits>
#include <memory>

// Has to stand at global scope, because the macro specialises a Qt template and cannot do so from
// inside test_report_table.
Q_DECLARE_METATYPE(QJsonValue)

namespace test_report_table {

namespace {

// Puts the money text back to the defaults whatever a test configured.
struct CurrencyReset {
    // Runs on leaving the scope, so also when a failed QCOMPARE returns from the test early.
    // Without it a configured dollar or euro would leak into later tests that expect ₹.
    ~CurrencyReset() { CurrencyUtils::configure(QString(), QString(), QString()); }
};

// Accepts null, so a failed findChild gives false instead of a crash. isVisible also needs every
// ancestor to be shown, so call this only after the top-level widget is on screen.
bool shownOnScreen(QWidget* w) {
    return w && w->isVisible();
}

// The colour painted near the left edge of a row's first cell.
QColor cellPixel(QTableView* grid, int row) {
    // The viewport is grabbed rather than the whole grid because visualRect answers in viewport
    // coordinates; no header height has to be added to find the cell.
    const QImage shot = grid->viewport()->grab().toImage();
    const QRect cell = grid->visualRect(grid->model()->index(row, 0));
    return shot.pixelColor(cell.left() + 4, cell.center().y());
}

const Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;

// A table of texts, numeric columns at the right.
std::unique_ptr<TableModel> textTable(const QStringList& headers, const QList<QStringList>& rows,
                                      const QSet<int>& numeric = {}) {
    QList<TableColumn> columns;
    for (int c = 0; c < headers.size(); ++c)
        columns << TableColumn{headers[c],
                               numeric.contains(c) ? kRight : Qt::AlignLeft | Qt::AlignVCenter};
    QList<TableRow> table;
    // Rows are not padded to the number of headers, so a test can pass a short row and see how the
    // missing cells come out.
    for (const QStringList& row : rows) {
        TableRow out;
        for (const QString& text : row) out.add(text);
        table << out;
    }
    // The caller owns the model and ReportTable gets only the raw pointer. The tests declare the
    // model before the table, so it is destroyed after it.
    auto model = std::make_unique<TableModel>();
    model->setTable(columns, table);
    return model;
}

}  // namespace

// Qt Test calls the private slots in the order declared here and repeats a slot once for each row
// of the slot with the same name plus _data.
class TestReportTable : public QObject {
    Q_OBJECT

private slots:
    void showDate_data();
    void showDate();
    void isoDateKeepsTheDayAsHeld();
    void fyStartYear_data();
    void fyStartYear();

    void numOf_data();
    void numOf();
    void numOfVariant();
    void moneyOfServerValues();

    void format_data();
    void format();
    void groupingMatchesTheLocale();
    void configuredSymbolAndLocale();
    void settingsDefaults();

    void tableWithRows();
    void tableWithoutRows();
    void tableTakesCellsAsPlainText();
    void summaryTile();
    void dateRangeButtonLabel();
    void dateRangePickerConfirmAndDismiss();
    void tableUnderTheAppTheme();  // last: applies the theme for good
};

// Pairs of input and expected text. An ISO date, with or without a valid time, turns into
// day-month-year; text that does not parse as a whole comes back exactly as given.
void TestReportTable::showDate_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    QTest::newRow("date") << "2024-03-05"
                          << "05-03-2024";
    QTest::newRow("date and time") << "2024-03-05 14:20:00"
                                   << "05-03-2024";
    QTest::newRow("T and fractions") << "2024-03-05T14:20:00.123"
                                     << "05-03-2024";
    // The day as written in its own zone, never moved to the local day.
    QTest::newRow("UTC late evening") << "2024-03-05T23:30:00Z"
                                      << "05-03-2024";
    // In UTC this moment is already 04:59:59 on 1 January 2025, so 31-12-2024 proves that the
    // offset is not applied.
    QTest::newRow("offset") << "2024-12-31T23:59:59-05:00"
                            << "31-12-2024";
    QTest::newRow("basic form") << "20240305"
                                << "05-03-2024";
    QTest::newRow("hours only") << "2024-03-05T14"
                                << "05-03-2024";
    QTest::newRow("slashes unchanged") << "05/03/2024"
                                       << "05/03/2024";
    QTest::newRow("no padding unchanged") << "2024-3-5"
                                          << "2024-3-5";
    // 2024 is a leap year, so 29 February would exist but the 30th does not. The date must be
    // checked against the calendar, not just by its pattern.
    QTest::newRow("no such day unchanged") << "2024-02-30"
                                           << "2024-02-30";
    // The date part alone is valid here. A bad time still rejects the whole text, rather than
    // showing the date and dropping the rest.
    QTest::newRow("no such hour unchanged") << "2024-03-05 25:00"
                                            << "2024-03-05 25:00";
    QTest::newRow("trailing text unchanged") << "2024-03-05abc"
                                             << "2024-03-05abc";
    QTest::newRow("words unchanged") << "Opening"
                                     << "Opening";
    QTest::newRow("empty") << ""
                           << "";
    // A null QString compares equal to an empty one, so this row asks only that nothing is shown.
    QTest::newRow("none") << QString() << "";
}

void TestReportTable::showDate() {
    QFETCH(QString, text);
    QFETCH(QString, shown);
    // The leading :: reaches the free function; without it the name would find this slot, which
    // takes no arguments. The fyStartYear and numOf tests need it for the same reason.
    QCOMPARE(::showDate(text), shown);
}

void TestReportTable::isoDateKeepsTheDayAsHeld() {
    // Both times sit at the edge of a day to expose a zone conversion. West of Greenwich, 23:59
    // local time turned into UTC would give 6 March, and midnight UTC turned into local time would
    // give 4 March.
    QCOMPARE(isoDate(QDateTime(QDate(2024, 3, 5), QTime(23, 59))), QStringLiteral("2024-03-05"));
    QCOMPARE(isoDate(QDateTime(QDate(2024, 3, 5), QTime(0, 0), Qt::UTC)),
             QStringLiteral("2024-03-05"));
    // The year is padded to four digits, so 987 becomes 0987 and the text keeps its fixed width.
    QCOMPARE(isoDate(QDate(987, 1, 9)), QStringLiteral("0987-01-09"));
    QCOMPARE(::showDate(isoDate(QDate(2025, 3, 31))), QStringLiteral("31-03-2025"));
}

// The year runs from 1 April to 31 March and is named by the calendar year it starts in. 31 March
// 2025 therefore still gives 2024 and the next day 2025, while the turn from December to January
// changes nothing.
void TestReportTable::fyStartYear_data() {
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("year");

    QTest::newRow("31 March") << QDate(2025, 3, 31) << 2024;
    QTest::newRow("1 April") << QDate(2025, 4, 1) << 2025;
    QTest::newRow("1 January") << QDate(2025, 1, 1) << 2024;
    QTest::newRow("31 December") << QDate(2024, 12, 31) << 2024;
}

void TestReportTable::fyStartYear() {
    QFETCH(QDate, today);
    QFETCH(int, year);
    QCOMPARE(::fyStartYear(today), year);
}

void TestReportTable::numOf_data() {
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<double>("number");

    // A grouping comma makes the whole text unreadable as a number. The result is 0, neither
    // 1200.5 nor the 1 that stands before the comma.
    QTest::newRow("grouping comma") << QJsonValue("1,200.50") << 0.0;
    QTest::newRow("numeric text") << QJsonValue("1200.50") << 1200.5;
    QTest::newRow("spaces around") << QJsonValue(" -12.5 ") << -12.5;
    QTest::newRow("number") << QJsonValue(7) << 7.0;
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << 0.0;
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << 0.0;
    // A boolean counts as no number, so true gives 0 and not 1.
    QTest::newRow("true") << QJsonValue(true) << 0.0;
    QTest::newRow("words") << QJsonValue("n/a") << 0.0;
    QTest::newRow("list") << QJsonValue(QJsonArray{5}) << 0.0;
}

void TestReportTable::numOf() {
    QFETCH(QJsonValue, value);
    QFETCH(double, number);
    QCOMPARE(::numOf(value), number);
}

void TestReportTable::numOfVariant() {
    QCOMPARE(::numOf(QVariant()), 0.0);
    QCOMPARE(::numOf(QVariant(7)), 7.0);
    QCOMPARE(::numOf(QVariant(QStringLiteral("1200.50"))), 1200.5);
    QCOMPARE(::numOf(QVariant(true)), 0.0);
}

// Values that numOf reads as 0 show as a zero amount, not as a blank or an error. Numeric text and
// numbers go through the same rounding and grouping as CurrencyUtils::format.
void TestReportTable::moneyOfServerValues() {
    QCOMPARE(money(QJsonValue(QJsonValue::Null)), QStringLiteral("₹0.00"));
    QCOMPARE(money(QJsonValue("abc")), QStringLiteral("₹0.00"));
    QCOMPARE(money(QJsonValue("123456.789")), QStringLiteral("₹1,23,456.79"));
    QCOMPARE(money(QJsonValue(1.005)), QStringLiteral("₹1.01"));
    QCOMPARE(money(QVariant(QStringLiteral("-2500.25"))), QStringLiteral("-₹2,500.25"));
}

// Each amount has two expected texts, one with two decimals and one rounded to whole units. They
// hold for the default symbol and locale only.
void TestReportTable::format_data() {
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("twoDecimals");
    QTest::addColumn<QString>("whole");

    QTest::newRow("0") << 0.0 << "₹0.00"
                       << "₹0";
    QTest::newRow("7.5") << 7.5 << "₹7.50"
                         << "₹8";
    QTest::newRow("1234.5") << 1234.5 << "₹1,234.50"
                            << "₹1,235";
    QTest::newRow("123456.789") << 123456.789 << "₹1,23,456.79"
                                << "₹1,23,457";
    // Indian grouping takes the last three digits first and then pairs: 10000000 splits into 1,
    // 00, 00 and 000.
    QTest::newRow("1 crore") << 10000000.0 << "₹1,00,00,000.00"
                             << "₹1,00,00,000";
    QTest::newRow("-2500.25") << -2500.25 << "-₹2,500.25"
                              << "-₹2,500";
    // A zero is ₹0: an amount that rounds to it has no sign.
    QTest::newRow("-0.001 is a zero") << -0.001 << "₹0.00"
                                      << "₹0";
    QTest::newRow("negative zero") << -0.0 << "₹0.00"
                                   << "₹0";
    // The sign depends on the rounded result, not on the amount. At two decimals -0.40 is still
    // below zero and keeps its minus; as a whole number it becomes 0 and loses it.
    QTest::newRow("-0.40, a round-off") << -0.40 << "-₹0.40"
                                        << "₹0";
    QTest::newRow("-0.004") << -0.004 << "₹0.00"
                            << "₹0";
    // Halves of the written decimal round away from zero, not by binary value.
    QTest::newRow("1.005") << 1.005 << "₹1.01"
                           << "₹1";
    // The nearest double to 2.675 lies slightly below it, so rounding the binary value would give
    // 2.67. The expected 2.68 comes from rounding the decimal as it is written.
    QTest::newRow("2.675") << 2.675 << "₹2.68"
                           << "₹3";
    QTest::newRow("-1.005") << -1.005 << "-₹1.01"
                            << "-₹1";
    // Rounding half to even would give 0 here; halves go away from zero, so the whole amount is
    // -1.
    QTest::newRow("-0.5") << -0.5 << "-₹0.50"
                          << "-₹1";
    // The carry runs through all the nines and adds a digit, so grouping has to come after
    // rounding: 99999.995 becomes 100000.00 and then 1,00,000.00.
    QTest::newRow("carry into a new group") << 99999.995 << "₹1,00,000.00"
                                            << "₹1,00,000";
    QTest::newRow("999") << 999.0 << "₹999.00"
                         << "₹999";
    QTest::newRow("1000") << 1000.0 << "₹1,000.00"
                          << "₹1,000";
    QTest::newRow("9.2 trillion") << 9223372036854.0 << "₹92,23,37,20,36,854.00"
                                  << "₹92,23,37,20,36,854";
    // Larger than a 64-bit integer can hold, which ends at about 9.2e18, so the digits cannot be
    // produced by way of a qlonglong.
    QTest::newRow("1e20") << 1e20 << "₹10,00,00,00,00,00,00,00,00,000.00"
                          << "₹10,00,00,00,00,00,00,00,00,000";
    QTest::newRow("-1e15") << -1e15 << "-₹1,00,00,00,00,00,00,000.00"
                           << "-₹1,00,00,00,00,00,00,000";
    // NaN shows as a plain zero, so no "nan" reaches a report.
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "₹0.00"
                                  << "₹0";
}

void TestReportTable::format() {
    QFETCH(double, amount);
    QFETCH(QString, twoDecimals);
    QFETCH(QString, whole);
    QCOMPARE(CurrencyUtils::format(amount), twoDecimals);
    QCOMPARE(CurrencyUtils::formatNoDecimal(amount), whole);
}

void TestReportTable::groupingMatchesTheLocale() {
    // Every length of whole number, both signs, against the platform's own
    // grouping for en_IN and en_US.
    CurrencyReset reset;
    for (const QString& name : {QStringLiteral("en_IN"), QStringLiteral("en_US")}) {
        CurrencyUtils::configure(QStringLiteral("INR"), name, QStringLiteral("₹"));
        const QLocale loc(name);
        qlonglong n = 0;
        for (int digits = 1; digits <= 15; ++digits) {
            // Appends one digit per round and never a zero: 2, 23, 234, up to 23456789, then
            // 234567891. Each length from 1 to 15 digits is thus met once.
            n = n * 10 + (digits % 9) + 1;
            for (const qlonglong v : {n, -n}) {
                // The minus belongs before the symbol, so the locale groups only the absolute
                // value and the sign is put in front by hand.
                const QString expected = (v < 0 ? QStringLiteral("-₹") : QStringLiteral("₹")) +
                                         loc.toString(std::llabs(v));
                // Fifteen digits stay below 2^53, about 9.0e15, so the conversion to double is
                // exact and a mismatch can only come from the formatting.
                QCOMPARE(CurrencyUtils::formatNoDecimal(double(v)), expected);
            }
        }
    }
}

void TestReportTable::configuredSymbolAndLocale() {
    CurrencyReset reset;
    // The arguments are code, locale and symbol, in that order. The locale decides separators and
    // grouping, while the symbol is taken as passed in.
    CurrencyUtils::configure(QStringLiteral("USD"), QStringLiteral("en_US"), QStringLiteral("$"));
    QCOMPARE(CurrencyUtils::format(1234567.5), QStringLiteral("$1,234,567.50"));
    QCOMPARE(CurrencyUtils::format(-3), QStringLiteral("-$3.00"));

    CurrencyUtils::configure(QStringLiteral("EUR"), QStringLiteral("de_DE"), QStringLiteral("€"));
    QCOMPARE(CurrencyUtils::format(1234567.5), QStringLiteral("1.234.567,50\u00A0€"));

    // Blank settings fall back to the defaults.
    CurrencyUtils::configure(QStringLiteral("INR"), QStringLiteral("  "), QStringLiteral("   "));
    QCOMPARE(CurrencyUtils::symbol(), QStringLiteral("₹"));
    QCOMPARE(CurrencyUtils::locale(), QStringLiteral("en_IN"));
    QCOMPARE(CurrencyUtils::format(1234.5), QStringLiteral("₹1,234.50"));

    // A symbol with digits, and a locale the platform does not know.
    CurrencyUtils::configure(QStringLiteral("INR"), QStringLiteral("zz_QQ"),
                             QStringLiteral(" Rs1 "));
    // The spaces around the symbol are trimmed, and its own digit stays out of the grouping: "Rs1"
    // followed by "1,23,456.50" reads "Rs11,23,456.50". The unknown locale ends up with Indian
    // grouping.
    QCOMPARE(CurrencyUtils::format(123456.5), QStringLiteral("Rs11,23,456.50"));
    CurrencyUtils::configure(QStringLiteral("INR"), QStringLiteral("en_IN"), QStringLiteral("Rs."));
    QCOMPARE(money(QJsonValue(5)), QStringLiteral("Rs.5.00"));
}

void TestReportTable::settingsDefaults() {
    const BusinessSettingsService& s = BusinessSettingsService::instance();
    QCOMPARE(s.currencyCode(), QStringLiteral("INR"));
    QCOMPARE(s.currencySymbol(), QStringLiteral("₹"));
    QCOMPARE(s.currencyLocale(), QStringLiteral("en_IN"));
    // A key without a value answers Undefined rather than null or an empty text, so callers can
    // tell that it is not set.
    QVERIFY(s[QStringLiteral("upi_id")].isUndefined());
}

void TestReportTable::tableWithRows() {
    auto model = textTable({"Item", "Qty", "Amount"},
                           {{"Pens", "12", money(QJsonValue(1234.5))},
                            {"Ink", "3", money(QJsonValue(90))},
                            {"Short row"}},
                           {1, 2});
    // A typed cell with the text the screen shows for it, a loss row in the
    // danger tone and a column meant only for files.
    QList<TableColumn> columns = model->columns();
    // Becomes column 3. It stays in the model with its cells and is hidden only in the view, as
    // the checks on isColumnHidden show.
    TableColumn hidden{QStringLiteral("Code")};
    hidden.onScreen = false;
    columns << hidden;
    QList<TableRow> rows;
    for (int r = 0; r < model->rowCount(); ++r) {
        TableRow row;
        // Asks for all three columns of the short row as well, so cell() has to answer for cells
        // that row was never given.
        for (int c = 0; c < 3; ++c) row.add(model->cell(r, c));
        row.add(QStringLiteral("X%1").arg(r));
        rows << row;
    }
    rows[0].tone = StatusTone::Danger;
    rows[1].cellTones.insert(0, StatusTone::Success);
    model->setTable(columns, rows);
    ReportTable table(model.get());
    table.resize(600, 300);
    table.show();
    // Visibility, row heights and grabbed pixels mean something only once the window is up and
    // laid out, so the checks wait for it.
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    QVERIFY(!table.grab().isNull());

    QTableView* grid = table.view();
    QVERIFY(shownOnScreen(grid));
    // The text for an empty table is the label found inside the widget. It exists from the start
    // and is merely hidden while there are rows.
    auto* empty = table.findChild<QLabel*>();
    QVERIFY(empty && !empty->isVisible());
    QVERIFY(!table.showsEmptyText());

    QAbstractItemModel* shown = grid->model();
    QCOMPARE(shown->rowCount(), 3);
    QVERIFY(grid->isColumnHidden(3) && !grid->isColumnHidden(2));
    QCOMPARE(shown->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Amount"));
    QCOMPARE(shown->index(0, 2).data().toString(), QStringLiteral("₹1,234.50"));
    QCOMPARE(shown->index(1, 0).data().toString(), QStringLiteral("Ink"));
    QCOMPARE(shown->index(2, 1).data().toString(), QString());  // missing cells stay blank

    // Numeric columns, titles included, sit at the right.
    const auto alignment = [&](const QVariant& v) {
        // The alignment role arrives as a number in the QVariant. It is turned back into flags so
        // that a single one, such as AlignRight, can be tested without fixing the vertical part.
        return Qt::Alignment(v.toInt());
    };
    QVERIFY(alignment(shown->index(0, 1).data(Qt::TextAlignmentRole)) & Qt::AlignRight);
    QVERIFY(alignment(shown->headerData(2, Qt::Horizontal, Qt::TextAlignmentRole)) &
            Qt::AlignRight);
    QVERIFY(alignment(shown->index(0, 0).data(Qt::TextAlignmentRole)) & Qt::AlignLeft);

    // Only the row in a tone is tinted, towards that tone's colour.
    const QColor tinted = cellPixel(grid, 0), plain = cellPixel(grid, 1);
    QVERIFY2(tinted != plain, qPrintable(tinted.name()));
    // Only the direction of the tint is checked, red above blue, so its exact strength may change
    // without breaking the test.
    QVERIFY2(tinted.red() > tinted.blue(), qPrintable(tinted.name()));

    QCOMPARE(grid->horizontalHeader()->height(), 40);
    QVERIFY(grid->horizontalHeader()->isVisible());
    for (int r = 0; r < shown->rowCount(); ++r) {
        QVERIFY(grid->rowHeight(r) >= 36 && grid->rowHeight(r) <= 52);
    }
    // Read-only: nothing can be edited or selected.
    QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(grid->selectionMode(), QAbstractItemView::NoSelection);

    // A new period without rows turns it into the empty text, and back.
    model->setTableRows({});
    QVERIFY(shownOnScreen(empty));
    QVERIFY(!grid->isVisible());
    // Goes from four columns to one, with one row. The table has to follow the model by itself,
    // since no method of the table is called between the change and the checks.
    model->setTable({TableColumn{QStringLiteral("Item")}}, {TableRow{QStringLiteral("Pens")}});
    QVERIFY(shownOnScreen(grid));
    QCOMPARE(grid->model()->rowCount(), 1);
    QCOMPARE(grid->model()->columnCount(), 1);
    QVERIFY(!grid->isColumnHidden(0));

    // A search narrows what shows through a filter over the same model.
    RowFilterProxy proxy;
    proxy.setSourceModel(model.get());
    table.setModel(&proxy);
    // The predicate refuses every row while the source still holds "Pens". The empty text must
    // therefore depend on the rows of the model being shown, here the proxy, and not on the
    // source.
    proxy.setPredicate([](int) { return false; });
    QVERIFY(table.showsEmptyText());
    // An empty predicate means no filter, so the row comes back.
    proxy.setPredicate({});
    QVERIFY(!table.showsEmptyText());
}

void TestReportTable::tableWithoutRows() {
    auto model = textTable({"Date", "Amount"}, {}, {1});
    ReportTable table(model.get());
    table.resize(400, 200);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    QVERIFY(!table.grab().isNull());

    auto* empty = table.findChild<QLabel*>();
    QVERIFY(shownOnScreen(empty));
    QCOMPARE(empty->text(), QStringLiteral("Nothing to show for this period."));
    QCOMPARE(empty->palette().color(QPalette::WindowText), QColor::fromRgba(0xFF7A8FA6));
    // No column titles either.
    QVERIFY(!table.view()->isVisible());
    // Changing the text while the label is on screen must update it at once, not at the next model
    // change.
    table.setEmptyText(QStringLiteral("No batches"));
    QCOMPARE(empty->text(), QStringLiteral("No batches"));
}

void TestReportTable::tableTakesCellsAsPlainText() {
    // Texts from the server must show as typed, markup included.
    const QString markup = QStringLiteral("<b>Bold</b> & <i>co</i>");
    auto model = textTable({markup}, {{markup}});
    ReportTable table(model.get());
    table.resize(400, 200);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    QTableView* grid = table.view();
    // The model returning the text unchanged does not tell how the view paints it, which is why
    // the column width is measured as well.
    QCOMPARE(grid->model()->index(0, 0).data().toString(), markup);
    QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(), markup);
    // The column is wide enough for the tags themselves, so they were not
    // swallowed as formatting.
    const int tagsWidth = grid->fontMetrics().horizontalAdvance(markup);
    QVERIFY2(grid->columnWidth(0) >= tagsWidth,
             qPrintable(QStringLiteral("%1 < %2").arg(grid->columnWidth(0)).arg(tagsWidth)));
}

void TestReportTable::summaryTile() {
    SummaryTile tile(QStringLiteral("<b>Net</b> profit"), money(QJsonValue(-2500.25)),
                     QColor::fromRgba(0xFFEF4444));
    tile.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tile));
    QVERIFY(tile.width() >= 140);

    const QList<QLabel*> labels = tile.findChildren<QLabel*>();
    // The checks below rely on order: the title label is found first, the amount second.
    QCOMPARE(labels.size(), 2);
    for (QLabel* l : labels) {
        // QLabel by default guesses the format from the text and would render the <b> in the title
        // as bold, so both labels must be set to plain text.
        QCOMPARE(l->textFormat(), Qt::PlainText);
    }
    QCOMPARE(labels.at(0)->text(), QStringLiteral("<b>Net</b> profit"));
    QCOMPARE(labels.at(1)->text(), QStringLiteral("-₹2,500.25"));
    QCOMPARE(labels.at(1)->palette().color(QPalette::WindowText), QColor::fromRgba(0xFFEF4444));
    QVERIFY(labels.at(1)->font().bold());
    // With no colour passed in, the tile uses its own default.
    QCOMPARE(SummaryTile(QString(), QString()).colour(), QColor::fromRgba(0xFF1A6EFF));

    // The box is tinted with the colour: a point inside differs from the
    // window background and leans towards red.
    const QImage img = tile.grab().toImage();
    // The point is measured from the image's own size, so it still falls near the right edge,
    // halfway down, when the screen's pixel ratio makes the grab larger than the widget.
    const QColor inside = img.pixelColor(img.width() - 4, img.height() / 2);
    const QColor background = tile.palette().color(QPalette::Window);
    QVERIFY(inside != background);
    QVERIFY(inside.red() >= inside.blue());
}

void TestReportTable::dateRangeButtonLabel() {
    DateRangeButton button({QDate(2024, 4, 1), QDate(2025, 3, 31)});
    QCOMPARE(button.text(), QStringLiteral("01-04-2024 → 31-03-2025"));
    QCOMPARE(button.iconSize(), QSize(18, 18));
    QVERIFY(!button.icon().isNull());
    button.setRange({QDate(2024, 5, 1), QDate(2024, 5, 31)});
    QCOMPARE(button.text(), QStringLiteral("01-05-2024 → 31-05-2024"));
}

void TestReportTable::dateRangePickerConfirmAndDismiss() {
    const DateRange period{QDate(2024, 4, 1), QDate(2025, 3, 31)};
    DateRangeButton button(period);
    button.show();
    QSignalSpy chosen(&button, &DateRangeButton::rangeChosen);

    // Dismissed: nothing happens.
    QTest::mouseClick(&button, Qt::LeftButton);
    // The click has already returned with the dialog open, so opening it must not block in a loop
    // of its own; otherwise the test would hang there. The dialog is found as a child of the
    // button.
    auto* dialog = button.findChild<DateRangeDialog*>();
    QVERIFY(dialog);
    QCOMPARE(dialog->range(), period);
    QCOMPARE(dialog->startEdit()->minimumDate(), QDate(2017, 7, 1));
    // 31,622,400 seconds are 366 days of 86,400 seconds, so the latest day that can be picked lies
    // 366 days ahead of now.
    QCOMPARE(dialog->endEdit()->maximumDate(),
             QDateTime::currentDateTime().addSecs(31'622'400).date());
    // Turns null when the dialog is deleted. The wait after reject() lets the event loop run until
    // then, so the next findChild cannot return this old dialog.
    QPointer<DateRangeDialog> guard(dialog);
    dialog->reject();
    QVERIFY(QTest::qWaitFor([&guard] { return guard.isNull(); }));
    QCOMPARE(chosen.count(), 0);

    // Confirmed: the new period is handed on, the button waits for the screen.
    QTest::mouseClick(&button, Qt::LeftButton);
    dialog = button.findChild<DateRangeDialog*>();
    QVERIFY(dialog);
    dialog->endEdit()->setDate(QDate(2024, 6, 30));
    // A start after the end drags the end along; the range never turns round.
    dialog->startEdit()->setDate(QDate(2024, 9, 1));
    QCOMPARE(dialog->endEdit()->date(), QDate(2024, 9, 1));
    // The start moves back before the end does, so the range stays in order at each step: 1 May to
    // 1 September, then 1 May to 31 May.
    dialog->startEdit()->setDate(QDate(2024, 5, 1));
    dialog->endEdit()->setDate(QDate(2024, 5, 31));
    dialog->accept();
    // The signal must come from within accept(), as no events are processed before this check. A
    // count of 1 also shows that the edits made before it announced nothing.
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.at(0).at(0).value<DateRange>(),
             (DateRange{QDate(2024, 5, 1), QDate(2024, 5, 31)}));
    // The label still has the old period after the choice; whoever receives rangeChosen has to
    // call setRange to change it.
    QCOMPARE(button.text(), QStringLiteral("01-04-2024 → 31-03-2025"));

    // A period before the start of GST opens clamped to the earliest day.
    button.setRange({QDate(2010, 1, 1), QDate(2010, 1, 31)});
    QTest::mouseClick(&button, Qt::LeftButton);
    // The accepted dialog may still be waiting for its deletion, so there can be more than one
    // child. Children are listed in the order they were added, which makes the last one the dialog
    // just opened.
    const auto dialogs = button.findChildren<DateRangeDialog*>();
    QVERIFY(!dialogs.isEmpty());
    QCOMPARE(dialogs.last()->range().start, QDate(2017, 7, 1));
    dialogs.last()->reject();
}

void TestReportTable::tableUnderTheAppTheme() {
    // The application style sheet styles item views too; a row in a tone
    // must still show its tint under it.
    AppTheme::apply(AppTheme::lightTheme(), 1.0);
    auto model = textTable({"Account", "Debit"}, {{"Cash", "10"}, {"Bank", "20"}}, {1});
    QList<TableRow> rows{TableRow{QStringLiteral("Cash"), QStringLiteral("10")},
                         TableRow{QStringLiteral("Bank"), QStringLiteral("20")}};
    // Only the second row gets a tone, which leaves the first as the plain one to compare with.
    rows[1].tone = StatusTone::Warning;
    model->setTableRows(rows);
    ReportTable table(model.get());
    table.resize(400, 200);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    QTableView* grid = table.view();
    const QColor tinted = cellPixel(grid, 1);
    QVERIFY2(tinted != cellPixel(grid, 0), qPrintable(tinted.name()));
    QVERIFY2(tinted.red() > tinted.blue(), qPrintable(tinted.name()));  // amber
    QCOMPARE(grid->horizontalHeader()->height(), 40);

    // A larger display scale widens the columns with their text.
    const int before = grid->columnWidth(0);
    // Nothing is called on the table after the new scale is applied, so it has to notice the
    // change and measure its columns again by itself.
    AppTheme::apply(AppTheme::lightTheme(), 2.0);
    QVERIFY(grid->columnWidth(0) > before);
}

QTEST_MAIN(TestReportTable)

}  // namespace test_report_table

#include "test_report_table.moc"
