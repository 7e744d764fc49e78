/*
 * Reads the trial balance, balance sheet and cash flow replies into plain structs, then lays them
 * out as table rows or statement lines. Missing parts become empty lists or zeros, while lists and
 * activities of the wrong shape throw ParseError from accountsUnder() and activityUnder(). Totals
 * and nets are copied from the reply, never summed here, so the tables show what the server sent.
 * Each table function makes one setTable() call, and the cells of its rows must follow the order
 * of the columns passed there.
 */
#include "core/models/financial_statements.h"

#include "core/models/json_fields.h"
#include "core/utils/currency_utils.h"
#include "core/utils/error_utils.h"

#include <QDate>
#include <QJsonArray>

namespace {

using jsonfields::textForm;

double figure(const QJsonObject& o, const char* key) {
    return numOf(o.value(QLatin1String(key)));
}

// A list of account objects; missing gives none.
QList<StatementAccount> accountsUnder(const QJsonObject& reply, const char* key) {
    const QJsonValue v = reply.value(QLatin1String(key));
    QList<StatementAccount> out;
    if (v.isUndefined() || v.isNull())
        return out;
    if (!v.isArray())
        throw ParseError(QStringLiteral("The statement's %1 is not a list").arg(key));
    for (const QJsonValue& item : v.toArray()) {
        // One bad entry rejects the whole statement; skipping it would leave rows that no longer
        // add up to the total sent with them.
        if (!item.isObject())
            throw ParseError(QStringLiteral("An entry of the statement's %1 is not an object")
                                 .arg(QLatin1String(key)));
        out.append(StatementAccount::fromJson(item.toObject()));
    }
    return out;
}

CashActivity activityUnder(const QJsonObject& reply, const char* key) {
    const QJsonValue v = reply.value(QLatin1String(key));
    // A missing activity still gets its row in cashFlowTable(), with zeros.
    if (v.isUndefined() || v.isNull())
        return {};
    if (!v.isObject())
        throw ParseError(
            QStringLiteral("The cash flow's %1 is not an object").arg(QLatin1String(key)));
    const QJsonObject o = v.toObject();
    // The order matches the fields of CashActivity: cash in, cash out, net. All three are doubles,
    // so a swap would compile unnoticed.
    return {figure(o, "cash_in"), figure(o, "cash_out"), figure(o, "net")};
}

TableColumn amountColumn(const QString& header) {
    TableColumn c{header, TableColumn::kRight};
    // A cell that holds no double is shown blank. The "Net Change in Cash" row relies on this for
    // its empty "Cash In" and "Cash Out" cells.
    c.format = [](const TableCell& cell) {
        const double* v = std::get_if<double>(&cell);
        return v ? CurrencyUtils::format(*v) : QString();
    };
    return c;
}

}  // namespace

StatementAccount StatementAccount::fromJson(const QJsonObject& o) {
    StatementAccount a;
    a.name = textForm(o, QLatin1String("name"));
    a.code = textForm(o, QLatin1String("account_code"));
    a.type = textForm(o, QLatin1String("account_type"));
    a.group = textForm(o, QLatin1String("parent_group"));
    a.debit = figure(o, "debit");
    a.credit = figure(o, "credit");
    return a;
}

TrialBalance TrialBalance::fromJson(const QJsonObject& reply) {
    TrialBalance tb;
    tb.accounts = accountsUnder(reply, "accounts");
    tb.totalDebit = figure(reply, "total_debit");
    tb.totalCredit = figure(reply, "total_credit");
    tb.balanced = reply.value(QStringLiteral("balanced")) == QJsonValue(true);
    return tb;
}

BalanceSheet BalanceSheet::fromJson(const QJsonObject& reply) {
    BalanceSheet bs;
    bs.assets = accountsUnder(reply, "assets");
    bs.liabilities = accountsUnder(reply, "liabilities");
    bs.equity = accountsUnder(reply, "equity");
    bs.assetTotal = figure(reply, "asset_total");
    bs.liabilityTotal = figure(reply, "liability_total");
    bs.equityTotal = figure(reply, "equity_total");
    return bs;
}

CashFlowStatement CashFlowStatement::fromJson(const QJsonObject& reply) {
    CashFlowStatement cf;
    cf.operating = activityUnder(reply, "operating");
    cf.investing = activityUnder(reply, "investing");
    cf.financing = activityUnder(reply, "financing");
    cf.netChange = figure(reply, "net_change");
    return cf;
}

namespace StatementDisplay {

QString sideAmount(double amount) {
    return amount > 0 ? CurrencyUtils::format(amount) : QStringLiteral("–");
}

QString codeAndType(const StatementAccount& a) {
    return a.code + QStringLiteral(" • ") + a.type;
}

void trialBalanceTable(TableModel& model, const TrialBalance& tb) {
    // Every row carries six cells to serve both views: Code and Type are hidden on screen, and the
    // joined column is left out of exports.
    TableColumn code{QStringLiteral("Code")};
    code.onScreen = false;
    TableColumn type{QStringLiteral("Type")};
    type.onScreen = false;
    TableColumn both{QStringLiteral("Code • Type")};
    both.exported = false;
    QList<TableRow> rows;
    for (const StatementAccount& a : tb.accounts) {
        TableRow row;
        row.add(a.name).add(a.code).add(a.type).add(codeAndType(a));
        // The number goes in beside its display text, so an amount of 0 reads as a dash on screen
        // yet stays 0 in the cell.
        row.add(a.debit, sideAmount(a.debit)).add(a.credit, sideAmount(a.credit));
        rows << row;
    }
    TableRow total;
    // The three blanks stand for Code, Type and the joined column; without them the totals would
    // land under the wrong headers.
    total.add(QStringLiteral("Total")).add(QString()).add(QString()).add(QString());
    // The totals use the plain currency format rather than sideAmount(), so a total of 0 shows as
    // an amount and not as a dash.
    total.add(tb.totalDebit, CurrencyUtils::format(tb.totalDebit));
    total.add(tb.totalCredit, CurrencyUtils::format(tb.totalCredit));
    total.tone = StatusTone::Brand;
    rows << total;
    model.setTable({TableColumn{QStringLiteral("Account")}, code, type, both,
                    amountColumn(QStringLiteral("Debit")), amountColumn(QStringLiteral("Credit"))},
                   std::move(rows));
}

void balanceSectionTable(TableModel& model, const QList<StatementAccount>& accounts, bool debits) {
    QList<TableRow> rows;
    for (const StatementAccount& a : accounts) {
        TableRow row;
        // One side is read and the other ignored, with no netting: an asset with debit 500 and
        // credit 20 shows 500, not 480.
        row.add(a.name).add(a.group).add(debits ? a.debit : a.credit);
        rows << row;
    }
    model.setTable({TableColumn{QStringLiteral("Account")}, TableColumn{QStringLiteral("Group")},
                    amountColumn(QStringLiteral("Amount"))},
                   std::move(rows));
}

void balanceSheetExport(TableModel& model, const BalanceSheet& bs) {
    QList<TableRow> rows;
    // Appends one section to the shared `rows`: its accounts, then its total. A section without
    // accounts still gets the total row.
    const auto section = [&rows](const QString& title, const QList<StatementAccount>& accounts,
                                 bool debits, double total) {
        for (const StatementAccount& a : accounts) {
            TableRow row;
            row.add(title).add(a.name).add(a.group).add(debits ? a.debit : a.credit);
            rows << row;
        }
        TableRow last;
        last.add(title).add(QStringLiteral("Total ") + title).add(QString()).add(total);
        rows << last;
    };
    // The order of these calls is the order in the file. Assets take the debit side, liabilities
    // and equity the credit side.
    section(QStringLiteral("Assets"), bs.assets, true, bs.assetTotal);
    section(QStringLiteral("Liabilities"), bs.liabilities, false, bs.liabilityTotal);
    section(QStringLiteral("Equity"), bs.equity, false, bs.equityTotal);
    model.setTable({TableColumn{QStringLiteral("Section")}, TableColumn{QStringLiteral("Account")},
                    TableColumn{QStringLiteral("Group")}, amountColumn(QStringLiteral("Amount"))},
                   std::move(rows));
}

void cashFlowTable(TableModel& model, const CashFlowStatement& cf) {
    QList<TableRow> rows;
    const auto activity = [&rows](const QString& name, const CashActivity& a) {
        TableRow row;
        row.add(name).add(a.cashIn).add(a.cashOut).add(a.net);
        rows << row;
    };
    activity(QStringLiteral("Operating"), cf.operating);
    activity(QStringLiteral("Investing"), cf.investing);
    activity(QStringLiteral("Financing"), cf.financing);
    TableRow change;
    // The blanks keep the amount in the fourth column, under "Net".
    change.add(QStringLiteral("Net Change in Cash"))
        .add(QString())
        .add(QString())
        .add(cf.netChange);
    // The keys are column indexes, 3 for "Net" and 0 for the label, so they must change if the
    // columns move.
    change.cellTones.insert(3, StatusTone::Brand);
    change.cellTones.insert(0, StatusTone::Brand);
    rows << change;
    model.setTable(
        {TableColumn{QStringLiteral("Activity")}, amountColumn(QStringLiteral("Cash In")),
         amountColumn(QStringLiteral("Cash Out")), amountColumn(QStringLiteral("Net"))},
        std::move(rows));
}

// Seven lines come first whatever the figures. Two categories then add two rows, a divider and the
// bold total, eleven lines in all, and a depreciation above 0 makes it thirteen.
QList<StatementLine> profitLossLines(const ReportTables::ProfitLoss& pl) {
    using L = StatementLine;
    QList<L> lines;
    // The heading before "Gross Profit" has an empty label and serves for its tone, which is
    // worked out from the same figure as the row below it.
    lines << L{L::Heading, QStringLiteral("Income"), 0, StatusTone::Success, false}
          << L{L::Row, QStringLiteral("Sales Revenue"), pl.sales, StatusTone::Success, false}
          << L{L::Heading, QStringLiteral("Cost of Goods"), 0, StatusTone::Danger, false}
          << L{L::Row, QStringLiteral("Cost of Goods Sold"), pl.purchase, StatusTone::Danger, false}
          << L{L::Heading, QString(), 0, resultTone(pl.grossProfit), false}
          << L{L::Row, QStringLiteral("Gross Profit"), pl.grossProfit, resultTone(pl.grossProfit),
               true}
          << L{L::Heading, QStringLiteral("Operating Expenses"), 0, StatusTone::Warning, false};
    for (const auto& c : pl.categories)
        lines << L{L::Row, c.name, c.total, StatusTone::Warning, false};
    if (!pl.categories.isEmpty())
        lines << L{L::Divider, {}, 0, StatusTone::Muted, false};
    // The total is the figure received, not a sum of the category rows above.
    lines << L{L::Row, QStringLiteral("Total Expenses"), pl.expenses, StatusTone::Warning,
               !pl.categories.isEmpty()};
    if (pl.depreciation > 0)
        lines << L{L::Divider, {}, 0, StatusTone::Muted, false}
              << L{L::Row, QStringLiteral("Depreciation on fixed assets"), pl.depreciation,
                   StatusTone::Warning, false};
    return lines;
}

// The threshold must stay the same as in resultWord(), or a result of exactly 0 could read "Net
// Profit" in the loss colour.
StatusTone resultTone(double amount) {
    return amount >= 0 ? StatusTone::Success : StatusTone::Danger;
}

QString resultWord(double netProfit) {
    return netProfit >= 0 ? QStringLiteral("Net Profit") : QStringLiteral("Net Loss");
}

QString periodText(const QDate& from, const QDate& to) {
    const auto day = [](const QDate& d) {
        // Day and month get no leading zeros. An invalid QDate gives 0 for each part and so reads
        // "0/0/0".
        return QStringLiteral("%1/%2/%3").arg(d.day()).arg(d.month()).arg(d.year());
    };
    return day(from) + QStringLiteral("  –  ") + day(to);
}

}  // namespace StatementDisplay
