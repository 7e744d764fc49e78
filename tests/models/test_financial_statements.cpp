// The financial statements read from the server's replies and laid out for
// their screens and files, without widgets: lenient figures, the matched
// flag, what the trial balance shows and exports, the balance sheet's
// sections and file, the cash flow table as sent, and the lines of the
// profit and loss statement.

#include "core/models/financial_statements.h"
#include "core/models/table_model.h"
#include "core/utils/currency_utils.h"
#include "core/utils/error_utils.h"

#include <QJsonDocument>
#include <QtTest>

namespace test_financial_statements {

namespace {

QJsonObject json(const char* text) {
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

QString money(double v) {
    return CurrencyUtils::format(v);
}

// The cells a file writes, row by row, of the exported columns.
QList<QVariantList> exported(const TableModel& model) {
    QList<QVariantList> rows;
    for (int r = 0; r < model.rowCount(); ++r) {
        QVariantList row;
        for (int c = 0; c < model.columnCount(); ++c)
            if (model.columns()[c].exported)
                row << TableModel::exportValue(model.cell(r, c));
        rows << row;
    }
    return rows;
}

}  // namespace

class FinancialStatementsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        CurrencyUtils::configure(QStringLiteral("INR"), QStringLiteral("en_IN"),
                                 QStringLiteral("₹"));
    }

    // Only the boolean true is matched, whatever the totals say.
    void trialBalanceMatchedFlag_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("matched");
        QTest::newRow("number 1") << QByteArray(
                                         R"({"balanced":1,"total_debit":5,"total_credit":5})")
                                  << false;
        QTest::newRow("text") << QByteArray(R"({"balanced":"true"})") << false;
        QTest::newRow("missing") << QByteArray(R"({"total_debit":5,"total_credit":5})") << false;
        QTest::newRow("false, equal")
            << QByteArray(R"({"balanced":false,"total_debit":5,"total_credit":5})") << false;
        QTest::newRow("true, unequal")
            << QByteArray(R"({"balanced":true,"total_debit":5,"total_credit":9})") << true;
    }
    void trialBalanceMatchedFlag() {
        QFETCH(QByteArray, reply);
        QFETCH(bool, matched);
        QCOMPARE(TrialBalance::fromJson(json(reply.constData())).balanced, matched);
    }

    void trialBalanceTable() {
        const TrialBalance tb = TrialBalance::fromJson(json(R"({
            "accounts": [
              {"name": "Cash in Hand", "account_code": "1001", "account_type": "ASSET",
               "debit": "186.00", "credit": 0},
              {"name": "Suspense", "debit": -20, "credit": "abc"}],
            "total_debit": "166", "total_credit": 0, "balanced": true})"));
        TableModel model;
        StatementDisplay::trialBalanceTable(model, tb);
        QCOMPARE(model.rowCount(), 3);
        // On screen: "code • type", and "–" for 0 or below.
        int both = -1, debit = -1, credit = -1;
        for (int c = 0; c < model.columnCount(); ++c) {
            const QString h = model.columns()[c].header;
            if (h == QStringLiteral("Code • Type"))
                both = c;
            if (h == QLatin1String("Debit"))
                debit = c;
            if (h == QLatin1String("Credit"))
                credit = c;
        }
        QCOMPARE(model.text(0, both), QStringLiteral("1001 • ASSET"));
        QCOMPARE(model.text(1, both), QStringLiteral(" • "));
        QCOMPARE(model.text(0, debit), money(186));
        QCOMPARE(model.text(0, credit), QStringLiteral("–"));
        QCOMPARE(model.text(1, debit), QStringLiteral("–"));
        // The file: numbers as they are, the total row last.
        const QList<QVariantList> rows = exported(model);
        QCOMPARE(rows[0], (QVariantList{"Cash in Hand", "1001", "ASSET", 186.0, 0.0}));
        QCOMPARE(rows[1], (QVariantList{"Suspense", "", "", -20.0, 0.0}));
        QCOMPARE(rows[2], (QVariantList{"Total", "", "", 166.0, 0.0}));

        // Nothing loaded yet, or no accounts: the total row alone.
        StatementDisplay::trialBalanceTable(model, TrialBalance());
        QCOMPARE(exported(model), (QList<QVariantList>{{"Total", "", "", 0.0, 0.0}}));
        // A list that is not a list of objects is unreadable.
        QVERIFY_THROWS_EXCEPTION(ParseError,
                                 TrialBalance::fromJson(json(R"({"accounts": [1, 2]})")));
        QVERIFY_THROWS_EXCEPTION(ParseError, TrialBalance::fromJson(json(R"({"accounts": {}})")));
    }

    void balanceSheet() {
        // No keys: three sections without rows and zero totals.
        TableModel file;
        StatementDisplay::balanceSheetExport(file, BalanceSheet::fromJson({}));
        QCOMPARE(exported(file), (QList<QVariantList>{{"Assets", "Total Assets", "", 0.0},
                                                      {"Liabilities", "Total Liabilities", "", 0.0},
                                                      {"Equity", "Total Equity", "", 0.0}}));

        // An asset row's credit and a liability's debit are never used;
        // amounts sent as text are numbers.
        const BalanceSheet bs = BalanceSheet::fromJson(json(R"({
            "assets": [{"name": "Cash", "parent_group": "Current Assets", "debit": "15000.00",
                        "credit": 99}],
            "liabilities": [{"name": "Creditors", "debit": 77, "credit": 1180}],
            "equity": [{"parent_group": "Reserves", "credit": -850}],
            "asset_total": "15000.00", "liability_total": 1180, "equity_total": "x"})"));
        StatementDisplay::balanceSheetExport(file, bs);
        QCOMPARE(exported(file),
                 (QList<QVariantList>{{"Assets", "Cash", "Current Assets", 15000.0},
                                      {"Assets", "Total Assets", "", 15000.0},
                                      {"Liabilities", "Creditors", "", 1180.0},
                                      {"Liabilities", "Total Liabilities", "", 1180.0},
                                      {"Equity", "", "Reserves", -850.0},
                                      {"Equity", "Total Equity", "", 0.0}}));
        TableModel section;
        StatementDisplay::balanceSectionTable(section, bs.assets, true);
        QCOMPARE(section.text(0, 2), money(15000));
        QVERIFY_THROWS_EXCEPTION(ParseError, BalanceSheet::fromJson(json(R"({"equity": "x"})")));
    }

    void cashFlowAsSent() {
        TableModel model;
        StatementDisplay::cashFlowTable(model, CashFlowStatement::fromJson({}));
        QCOMPARE(exported(model), (QList<QVariantList>{{"Operating", 0.0, 0.0, 0.0},
                                                       {"Investing", 0.0, 0.0, 0.0},
                                                       {"Financing", 0.0, 0.0, 0.0},
                                                       {"Net Change in Cash", "", "", 0.0}}));
        // A net unlike in − out stays as sent.
        const CashFlowStatement cf = CashFlowStatement::fromJson(json(R"({
            "operating": {"cash_in": "236", "cash_out": 50, "net": 999},
            "net_change": "-75.5"})"));
        StatementDisplay::cashFlowTable(model, cf);
        QCOMPARE(exported(model)[0], (QVariantList{"Operating", 236.0, 50.0, 999.0}));
        QCOMPARE(exported(model)[3], (QVariantList{"Net Change in Cash", "", "", -75.5}));
        QVERIFY_THROWS_EXCEPTION(ParseError,
                                 CashFlowStatement::fromJson(json(R"({"investing": [1]})")));
    }

    void profitLossLines() {
        using L = StatementDisplay::StatementLine;
        const auto rows = [](const QList<L>& lines) {
            QStringList out;
            for (const L& l : lines)
                out << (l.kind == L::Divider ? QStringLiteral("---")
                        : l.kind == L::Heading
                            ? QStringLiteral("# ") + l.label
                            : l.label + (l.bold ? QStringLiteral(" (bold)") : QString()));
            return out;
        };
        // No categories: one plain total; depreciation of 0 shows no row.
        ReportTables::ProfitLoss pl = ReportTables::ProfitLoss::fromJson(
            json(R"({"sales": 200, "purchase": 1000, "gross_profit": -800, "expenses": 50,
                     "expense_categories": [], "depreciation": 0, "net_profit": 850})"));
        QList<L> lines = StatementDisplay::profitLossLines(pl);
        QCOMPARE(rows(lines), (QStringList{"# Income", "Sales Revenue", "# Cost of Goods",
                                           "Cost of Goods Sold", "# ", "Gross Profit (bold)",
                                           "# Operating Expenses", "Total Expenses"}));
        // A negative gross profit is red even beside a profit.
        QCOMPARE(lines[5].tone, StatusTone::Danger);
        QCOMPARE(StatementDisplay::resultTone(pl.netProfit), StatusTone::Success);

        // Two categories (one without a name): rows, a divider, a bold total;
        // depreciation above 0 after a divider.
        pl = ReportTables::ProfitLoss::fromJson(
            json(R"({"expense_categories": [{"category": "Rent", "total": "50"}, {"total": 5}],
                     "expenses": 55, "depreciation": "12.5", "net_profit": -1500})"));
        lines = StatementDisplay::profitLossLines(pl);
        QCOMPARE(rows(lines).mid(6),
                 (QStringList{"# Operating Expenses", "Rent", "Other", "---",
                              "Total Expenses (bold)", "---", "Depreciation on fixed assets"}));
        QCOMPARE(lines.last().amount, 12.5);
        QCOMPARE(StatementDisplay::resultWord(pl.netProfit), QStringLiteral("Net Loss"));
        QCOMPARE(StatementDisplay::resultTone(pl.netProfit), StatusTone::Danger);
        QCOMPARE(StatementDisplay::resultWord(0), QStringLiteral("Net Profit"));
        QCOMPARE(StatementDisplay::periodText(QDate(2026, 1, 1), QDate(2026, 3, 15)),
                 QStringLiteral("1/1/2026  –  15/3/2026"));
    }
};

QTEST_GUILESS_MAIN(FinancialStatementsTest)
}  // namespace test_financial_statements

#include "test_financial_statements.moc"
