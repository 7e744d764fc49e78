// A backup made before debit notes settled the bills they name, before notes
// kept their document's mix, before stock carried its cost and before
// numbers were unique, restored through real HTTP: what those upgrades
// derived from the documents is derived for it too, and a number it holds
// twice is given to one document only.

#include "store/migrations.h"
#include "support/test_server.h"

#include <QDate>
#include <QJsonArray>
#include <QtTest>

using test::HttpResult;
using test::TestServer;

namespace test_restore_older_figures {

namespace {

// Goes through QVariant, so an amount sent as a number or as text reads the same: 1180 and
// "1180.00" both give 1180. A missing key gives 0.
double num(const QJsonObject& o, const char* key) {
    return o.value(QLatin1String(key)).toVariant().toDouble();
}

// The rows of a table of the file, each without the columns named.
QJsonArray without(const QJsonArray& rows, const QStringList& columns) {
    // Builds a new array and leaves the given one alone, so the caller has to store the result. A
    // column that a row does not have is passed over.
    QJsonArray out;
    for (const QJsonValue& v : rows) {
        QJsonObject row = v.toObject();
        for (const QString& c : columns) row.remove(c);
        out.append(row);
    }
    return out;
}

}  // namespace

class RestoreOlderFiguresTest : public QObject {
    Q_OBJECT

    TestServer m_server;
    // Set by the first step of the test. The post() and get() helpers send it with each request,
    // so neither can be used before the login.
    QString m_token;

    HttpResult post(const QString& path, const QJsonObject& body) {
        return m_server.post(path, body, m_token);
    }
    QJsonObject get(const QString& path) { return m_server.get(path, m_token).json; }

    // Reads the figure from the balance sheet, as a user would see it, and not from the stock
    // tables. It gives 0 if the assets have no such row.
    double closingStock() {
        for (const QJsonValue& a :
             get(QStringLiteral("/accounting.php?action=balance_sheet")).value("assets").toArray())
            if (a.toObject().value("name").toString() == QLatin1String("Closing Stock"))
                return num(a.toObject(), "debit");
        return 0;
    }

private slots:
    void anOlderBackupGetsWhatTheUpgradesDerived() {
        m_token = m_server.registerAndLogin(QStringLiteral("Old"), QStringLiteral("old@example.in"),
                                            QStringLiteral("secret1"), QStringLiteral("Old"));
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        // The bill and its note the day before the sales: a note's cost move
        // the upgrade makes afresh stands after the day's other moves.
        const QString yesterday = QDate::currentDate().addDays(-1).toString(Qt::ISODate);
        const qint64 vendor = m_server.addParty(m_token, QStringLiteral("vendor"), "Vikram");
        const qint64 customer = m_server.addParty(m_token, QStringLiteral("customer"), "Asha");
        // Ten lamps at 50 are there at the start, and the bill below adds four at 250. With two
        // different costs, stock valued at the wrong cost gives another closing figure.
        const qint64 product = m_server.addProduct(
            m_token, {{"name", "Lamp"}, {"purchase_price", "50"}, {"opening_stock", "10"}});
        // The same line serves the bill and both sales: 4 at 250 is 1000, and 18 percent GST makes
        // it 1180.
        const QJsonObject item{{"product_id", QString::number(product)},
                               {"quantity", "4"},
                               {"price", "250"},
                               {"gst_rate", "18"}};
        const QJsonObject bill = post(QStringLiteral("/purchase.php?action=create_invoice"),
                                      {{"vendor_id", QString::number(vendor)},
                                       {"date", yesterday},
                                       {"payment_mode", "Credit"},
                                       {"items", QJsonArray{item}}})
                                     .json.value("invoice")
                                     .toObject();
        // The note names the bill by its number, not its id, and takes 500 back. This is the link
        // that the restore has to work out again from the older file.
        QCOMPARE(post(QStringLiteral("/purchase.php?action=create_debit_note"),
                      {{"vendor_id", QString::number(vendor)},
                       {"date", yesterday},
                       {"amount", "500"},
                       {"invoice_ref", bill.value("invoice_number")}})
                     .status,
                 200);
        QStringList numbers;
        // Two sales on the same day, alike except for their numbers. The TCS of 1 percent gives
        // the credit note below a share of that tax to carry, one of the figures later cut from
        // the file.
        for (int i = 0; i < 2; ++i) {
            QJsonObject sale{{"customer_id", QString::number(customer)},
                             {"date", today},
                             {"invoice_type", "TAX_INVOICE"},
                             {"payment_mode", "Credit"},
                             {"tcs_section", "206C(1H)"},
                             {"tcs_rate", "1"},
                             {"items", QJsonArray{item}}};
            numbers << post(QStringLiteral("/sales.php?action=create_invoice"), sale)
                           .json.value("invoice")
                           .toObject()
                           .value("invoice_number")
                           .toString();
        }
        // The credit note goes to whichever invoice the list gives first. The test does not depend
        // on which of the two it is.
        const QJsonArray invoices =
            get(QStringLiteral("/sales.php?action=invoices")).value("data").toArray();
        QCOMPARE(post(QStringLiteral("/sales.php?action=create_credit_note"),
                      {{"invoice_id", invoices.first().toObject().value("id")}})
                     .status,
                 200);
        // The bill's 1180 less the note's 500 leaves 680 due. It is worked out here by hand, so
        // the check after the restore does not rest on an earlier answer of the server.
        const double due = 1180 - 500;
        const double stock = closingStock();
        const QJsonObject tb = get(QStringLiteral("/accounting.php?action=trial_balance"));

        // The file as a server before those upgrades wrote it, the second
        // invoice under the first one's number.
        QJsonObject file = m_server.get(QStringLiteral("/settings.php?action=backup"), m_token)
                               .json.value(QStringLiteral("backup"))
                               .toObject();
        // One below the step that brought what debit notes take back, so the restore has to run
        // that step and the later ones on this file.
        file.insert(QStringLiteral("schema_version"),
                    srv::Migrations::versionWith("what debit notes take back on bills") - 1);
        QJsonObject tables = file.value(QStringLiteral("tables")).toObject();
        // This table is removed whole, while the tables below lose only some columns. The link
        // between a note and its bill is then left only in the documents themselves.
        tables.remove(QStringLiteral("debit_note_bills"));
        // Each table with the columns the file must not hold. Their values can then only come from
        // what the restore derives, not from the backup.
        const QList<std::pair<const char*, QStringList>> newColumns{
            {"purchase_bills", {"debited_paise"}},
            {"debit_note_items", {"bill_id"}},
            {"debit_notes", {"round_off_paise"}},
            {"credit_notes", {"tcs_paise", "round_off_paise", "discount_paise"}},
            {"stock_moves", {"cost_paise"}}};
        for (const auto& [table, columns] : newColumns)
            tables.insert(QLatin1String(table),
                          without(tables.value(QLatin1String(table)).toArray(), columns));
        // Each sale gets the first invoice's number. The first one keeps its own and the second
        // becomes its duplicate. The row is a copy, so it has to be written back into the array.
        QJsonArray sales = tables.value(QStringLiteral("sales_invoices")).toArray();
        for (qsizetype i = 0; i < sales.size(); ++i) {
            QJsonObject row = sales[i].toObject();
            row.insert(QStringLiteral("invoice_number"), numbers.first());
            sales[i] = row;
        }
        tables.insert(QStringLiteral("sales_invoices"), sales);
        file.insert(QStringLiteral("tables"), tables);

        const HttpResult restored =
            post(QStringLiteral("/settings.php?action=restore"), {{"backup", file}});
        // Shows the server's reply on failure, because the status alone would not tell which part
        // of the edited file was refused.
        QVERIFY2(restored.status == 200, restored.body.constData());
        // The restore gives every row an id of this server: the bill is
        // found again as the business's only one.
        const QJsonArray bills =
            get(QStringLiteral("/purchase.php?action=invoices")).value("data").toArray();
        QCOMPARE(bills.size(), 1);
        // The same number as before shows that this is the bill made above, although its id has
        // changed.
        QCOMPARE(bills.first()["invoice_number"], bill["invoice_number"]);
        const QJsonObject after = get(QStringLiteral("/purchase.php?action=invoice_detail&id=%1")
                                          .arg(bills.first()["id"].toInteger()))
                                      .value("invoice")
                                      .toObject();
        // Comes to 680 only if the note was tied to the bill again. Without that the bill would
        // show its full 1180.
        QCOMPARE(num(after, "due_amount"), due);
        // The file's stock moves carried no cost, so an equal closing stock means that the costs
        // were worked out again to the same value.
        QCOMPARE(closingStock(), stock);
        const QJsonObject tbAfter = get(QStringLiteral("/accounting.php?action=trial_balance"));
        QCOMPARE(tbAfter.value("balanced").toBool(), true);
        // Guards against books that balance only because postings are missing: the total has to be
        // the one from before the backup.
        QCOMPARE(tbAfter.value("total_debit"), tb.value("total_debit"));
        // Three things are checked: both invoices are still there, one has the number the file
        // gave to both, and the other has a different one. Which document keeps the number is left
        // open.
        QStringList restoredNumbers;
        for (const QJsonValue& v :
             get(QStringLiteral("/sales.php?action=invoices")).value("data").toArray())
            restoredNumbers << v.toObject().value("invoice_number").toString();
        QCOMPARE(restoredNumbers.size(), 2);
        QVERIFY2(restoredNumbers.contains(numbers.first()), qPrintable(restoredNumbers.join(' ')));
        QVERIFY2(restoredNumbers.first() != restoredNumbers.last(),
                 qPrintable(restoredNumbers.join(' ')));
    }
};

QTEST_GUILESS_MAIN(RestoreOlderFiguresTest)

}  // namespace test_restore_older_figures

#include "test_restore_older_figures.moc"
