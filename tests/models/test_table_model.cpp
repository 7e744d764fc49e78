// The item models lists and reports read: typed cells with their display,
// sort and export roles, paging in place, and local filtering. Each test
// runs Qt's model tester over its models, which checks every change they
// announce against what they then answer.

#include "core/models/paged_list_model.h"
#include "core/models/row_filter_proxy.h"
#include "core/models/table_model.h"
#include "core/utils/currency_utils.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

namespace test_table_model {

namespace {

// The rows hold two kinds of missing value: Zoya's date is a date cell with an invalid date, while
// the last row has an empty Amount cell and no Qty cell at all. The sorting tests depend on that
// difference.
QList<QList<TableCell>> sampleRows() {
    return {
        {QStringLiteral("Asha"), Money(1000), QDate(2026, 12, 1), 3.0},
        {QStringLiteral("Ravi"), Money(200), QDate(2026, 1, 15), 12.5},
        {QStringLiteral("Zoya"), Money::fromString(QStringLiteral("-50.25")), QDate(), 0.0},
        {QString(), TableCell(), QDate(2025, 6, 30)},  // a short row
    };
}

QList<TableColumn> sampleColumns() {
    return {{QStringLiteral("Party")},
            {QStringLiteral("Amount"), Qt::AlignRight | Qt::AlignVCenter},
            {QStringLiteral("Date")},
            {QStringLiteral("Qty"), Qt::AlignRight | Qt::AlignVCenter, [](const TableCell& c) {
                 // The cell may hold another type or nothing, and get_if then returns null. Such a
                 // cell is shown as empty text, not as 0.0.
                 const auto* n = std::get_if<double>(&c);
                 return n ? QString::number(*n, 'f', 1) : QString();
             }}};
}

// Checks `model` as long as it lives, failing the running test on a fault.
struct ModelTester : QAbstractItemModelTester {
    explicit ModelTester(QAbstractItemModel* model)
        : QAbstractItemModelTester(model, FailureReportingMode::QtTest) {}
};

// Reads the top-level rows in the order the given model presents them, so through a proxy it shows
// the effect of sorting and filtering. Invalid data comes out as an empty string.
QStringList column(const QAbstractItemModel& m, int col, int role = Qt::DisplayRole) {
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r) out << m.index(r, col).data(role).toString();
    return out;
}

struct Row {
    int id;
    QString name;
};

// Builds one page with ids counting up from firstId and stopping at total, so the last page can be
// short: page(3, 3, 7, 7) holds only row 7, and page(1, 3, 2, 1) holds two rows.
PaginatedResult<Row> page(int number, int size, int total, int firstId) {
    PaginatedResult<Row> p;
    p.page = number;
    p.limit = size;
    p.total = total;
    for (int i = 0; i < size && firstId + i <= total; ++i)
        p.data.append({firstId + i, QStringLiteral("Row %1").arg(firstId + i)});
    return p;
}

}  // namespace

class TableModelTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the other slots. The currency settings are shared by the whole program, and
    // the money texts compared below go through them.
    void initTestCase() {
        CurrencyUtils::configure(QStringLiteral("INR"), QStringLiteral("en_IN"),
                                 QStringLiteral("₹"));
    }

    void rolesOfTypedCells() {
        TableModel model(sampleColumns());
        // Attached before the rows are set, so the change made by setRows is checked too, and kept
        // as a named variable so that it lives until the test ends.
        const ModelTester tester(&model);
        // Only the first two of the four rows get attached data. The others must answer
        // RowDataRole with an invalid value, as row 3 is asked to below.
        model.setRows(sampleRows(), {QVariant(11), QVariant(12)});
        QCOMPARE(model.rowCount(), 4);
        QCOMPARE(model.columnCount(), 4);
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Amount"));
        QCOMPARE(model.headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>(),
                 Qt::AlignRight | Qt::AlignVCenter);

        // Shown as the reports show them; a column's own formatter wins.
        QCOMPARE(column(model, 1),
                 (QStringList{CurrencyUtils::format(1000), CurrencyUtils::format(200),
                              CurrencyUtils::format(-50.25), QString()}));
        QCOMPARE(column(model, 2),
                 (QStringList{"01-12-2026", "15-01-2026", QString(), "30-06-2025"}));
        QCOMPARE(column(model, 3), (QStringList{"3.0", "12.5", "0.0", QString()}));

        // Export gives the typed value, not its text.
        const QVariant amount = model.index(2, 1).data(TableModel::ExportRole);
        // Comparing the type first makes sure the cell was not turned into text or a plain number
        // on its way out.
        QCOMPARE(amount.metaType(), QMetaType::fromType<Money>());
        QCOMPARE(amount.value<Money>(), Money::fromString(QStringLiteral("-50.25")));
        QCOMPARE(model.index(0, 2).data(TableModel::ExportRole).toDate(), QDate(2026, 12, 1));
        QCOMPARE(model.index(1, 3).data(TableModel::ExportRole).toDouble(), 12.5);
        // An explicitly empty cell and a cell the short row lacks must look the same to an export:
        // both give an invalid value.
        QVERIFY(!model.index(3, 1).data(TableModel::ExportRole).isValid());
        QVERIFY(!model.index(3, 3).data(TableModel::ExportRole).isValid());

        QCOMPARE(model.index(1, 0).data(TableModel::RowDataRole).toInt(), 12);
        QVERIFY(!model.index(3, 0).data(TableModel::RowDataRole).isValid());
    }

    // Sorting by the raw value: "₹1,000.00" comes after "₹200.00", dates by
    // date, not by their dd-MM-yyyy text.
    void sortsByRawValue_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<QStringList>("ascending");
        // An empty cell has no value and goes after every value.
        QTest::newRow("amount") << 1 << QStringList{"Zoya", "Ravi", "Asha", ""};
        // Zoya's invalid date is still a date value and sorts before 2025-06-30, so it comes first
        // instead of going last like an empty cell.
        QTest::newRow("date") << 2 << QStringList{"Zoya", "", "Ravi", "Asha"};
        // By text "12.5" would come before "3.0". By value the order is 0.0, 3.0, 12.5, and the
        // row without a Qty cell ends up last.
        QTest::newRow("number") << 3 << QStringList{"Zoya", "Asha", "Ravi", ""};
    }
    void sortsByRawValue() {
        QFETCH(int, column);
        QFETCH(QStringList, ascending);
        TableModel model(sampleColumns());
        model.setRows(sampleRows());
        RowFilterProxy proxy;
        proxy.setSourceModel(&model);
        const ModelTester tester(&proxy);
        proxy.sort(column, Qt::AscendingOrder);
        // The fetched variable named column hides the helper function, hence the qualified call.
        QCOMPARE(test_table_model::column(proxy, 0), ascending);
        proxy.sort(column, Qt::DescendingOrder);
        // No two rows share a value in the sorted columns, so descending must be the exact
        // reverse. The empty cell therefore moves to the front.
        std::reverse(ascending.begin(), ascending.end());
        QCOMPARE(test_table_model::column(proxy, 0), ascending);
    }

    void filtersLoadedRowsLocally() {
        TableModel model(sampleColumns());
        model.setRows(sampleRows());
        RowFilterProxy proxy;
        proxy.setSourceModel(&model);
        const ModelTester tester(&proxy);
        // The predicate receives a row number of the source model, not of the proxy, which is why
        // it can ask the model for the cell directly. A cell without money gives a null pointer
        // and is rejected, as are negative amounts and zero.
        proxy.setPredicate([&model](int row) {
            const auto* m = std::get_if<Money>(&model.cell(row, 1));
            return m && m->isPositive();
        });
        QCOMPARE(column(proxy, 0), (QStringList{"Asha", "Ravi"}));
        // Rows appended later pass through the same predicate.
        model.appendRows({{QStringLiteral("Neel"), Money(5)}, {QStringLiteral("Om"), Money(0)}});
        QCOMPARE(column(proxy, 0), (QStringList{"Asha", "Ravi", "Neel"}));
        // An empty predicate removes the filter, so the four sample rows and the two appended ones
        // all show.
        proxy.setPredicate({});
        QCOMPARE(proxy.rowCount(), 6);
    }

    void appendingAnnouncesOnlyNewRows() {
        TableModel model(sampleColumns());
        const ModelTester tester(&model);
        model.setRows(sampleRows());
        // The spies start after setRows, so they count only what the appends announce.
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        model.appendRows({{QStringLiteral("Neel")}, {QStringLiteral("Om")}});
        QCOMPARE(reset.size(), 0);
        QCOMPARE(inserted.size(), 1);
        // The signal carries the parent, the first and the last new row. Two rows after the
        // existing four are 4 and 5, both inclusive.
        QCOMPARE(inserted[0][1].toInt(), 4);
        QCOMPARE(inserted[0][2].toInt(), 5);
        // Appending nothing must stay silent, because a range of inserted rows cannot be empty.
        model.appendRows({});
        QCOMPARE(inserted.size(), 1);
    }

    void pagesAppendInPlace() {
        PagedListModel<Row> model([](const Row& row, int role) -> QVariant {
            if (role == Qt::DisplayRole)
                return row.name;
            return role == Qt::UserRole ? QVariant(row.id) : QVariant();
        });
        const ModelTester tester(&model);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

        model.setFirstPage(page(1, 3, 7, 1));
        QCOMPARE(reset.size(), 1);
        QCOMPARE(model.rowCount(), 3);
        QVERIFY(model.hasMore());
        QCOMPARE(model.nextPage(), 2);
        // A persistent index follows its row through insertions but becomes invalid on a reset.
        // Still reading "Row 3" after the next page proves that the loaded rows were left in
        // place, which is what lets a view keep its selection.
        const QPersistentModelIndex kept = model.index(2);

        model.appendPage(page(2, 3, 7, 4));
        QCOMPARE(reset.size(), 1);
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(inserted[0][1].toInt(), 3);
        QCOMPARE(inserted[0][2].toInt(), 5);
        QVERIFY(kept.isValid());
        QCOMPARE(kept.data().toString(), QStringLiteral("Row 3"));

        model.appendPage(page(3, 3, 7, 7));
        QCOMPARE(inserted.size(), 2);
        // The third page brings a single row, so first and last are both 6. With 7 of 7 rows
        // loaded there is nothing more to fetch.
        QCOMPARE(inserted[1][1].toInt(), 6);
        QCOMPARE(inserted[1][2].toInt(), 6);
        QVERIFY(!model.hasMore());
        QCOMPARE(model.rowCount(), 7);
        QCOMPARE(model.index(6).data(Qt::UserRole).toInt(), 7);
        QCOMPARE(model.total(), 7);

        // A new first page starts over.
        model.setFirstPage(page(1, 3, 2, 1));
        // The second reset replaces all seven rows, and the total comes from the new page: 2 rows
        // of 2, so no further page is expected.
        QCOMPARE(reset.size(), 2);
        QCOMPARE(model.rowCount(), 2);
        QVERIFY(!model.hasMore());
    }
};

QTEST_MAIN(TableModelTest)

}  // namespace test_table_model

#include "test_table_model.moc"
