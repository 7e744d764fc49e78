/*
 * Reads ledger and outstanding replies into typed pages and turns their rows into tables. A reply
 * goes through fromReply, which keeps the array elements that are objects and hands each to the
 * row type's fromJson; the namespace functions then build columns and rows from the results.
 * Columns and rows are made separately and meet only by position, so cell order, tone indexes and
 * column lists must change together. Money stays a Money value in the cells and becomes text in
 * the column's formatter.
 */
#include "core/models/party_ledger.h"

#include "core/models/json_fields.h"
#include "core/utils/currency_utils.h"

#include <QJsonArray>
#include <algorithm>

namespace {

using jsonfields::isAbsent;

// The reply's whole number under `key`: an integer or its digits.
std::optional<int> wholeNumber(const QJsonValue& v) {
    if (v.isDouble()) {
        const double d = v.toDouble();
        // Accepts whole values from 0 up to the largest int: 3.0 gives 3, while 3.5 and -1 give
        // nullopt and leave the fallback to the caller.
        if (d == double(qint64(d)) && d >= 0 && d <= 2147483647.0)
            return int(d);
        return std::nullopt;
    }
    if (v.isString())
        return readWholeNumber(v.toString());
    return std::nullopt;
}

// A value that is not an array gives an empty list, and elements that are not objects are skipped,
// so a malformed row does not stop the rest.
QList<QJsonObject> objects(const QJsonValue& v) {
    QList<QJsonObject> out;
    for (const QJsonValue& e : v.toArray())
        if (e.isObject())
            out.append(e.toObject());
    return out;
}

// The two keys are two names for one figure, such as "debit" and "total_debit";
// LedgerSummary::statementMap writes both.
Money figure(const QJsonObject& o, const char* first, const char* second) {
    return parseMoney(jsonfields::either(o, QLatin1String(first), QLatin1String(second)));
}

const QString kDash = QStringLiteral("–");

}  // namespace

// Accepts two shapes of row: an amount with a type, or separate debit and credit figures.
// Whichever arrives, all four fields (isDebit, amount, debit, credit) are filled, so the table
// functions need not know the shape.
LedgerEntry LedgerEntry::fromJson(const QJsonObject& o) {
    LedgerEntry e;
    e.date = jsonfields::textForm(o, QLatin1String("date"));
    e.description = jsonfields::text(o, QLatin1String("description"));
    e.reference = jsonfields::text(o, QLatin1String("reference"));
    e.referenceType = jsonfields::text(o, QLatin1String("reference_type"));
    e.referenceId = jsonfields::textForm(o, QLatin1String("reference_id"));
    e.balance = parseMoney(o.value(QLatin1String("balance")));
    const QJsonValue amount = o.value(QLatin1String("amount"));
    const QJsonValue type = o.value(QLatin1String("type"));
    // The amount form is taken when either of its keys is present, and also when the row has no
    // figures at all. With type "credit" and amount 500, credit becomes 500 and debit 0.
    if (!isAbsent(amount) || !isAbsent(type) ||
        (isAbsent(o.value(QLatin1String("debit"))) && isAbsent(o.value(QLatin1String("credit"))))) {
        // Any type but the exact text "debit", a missing one included, counts as credit.
        e.isDebit = type.toString() == QLatin1String("debit");
        e.amount = parseMoney(amount);
        e.debit = e.isDebit ? e.amount : Money();
        e.credit = e.isDebit ? Money() : e.amount;
        // Both forms sent: the columns keep the server's own figures.
        if (!isAbsent(o.value(QLatin1String("debit"))))
            e.debit = parseMoney(o.value(QLatin1String("debit")));
        if (!isAbsent(o.value(QLatin1String("credit"))))
            e.credit = parseMoney(o.value(QLatin1String("credit")));
        return e;
    }
    e.debit = parseMoney(o.value(QLatin1String("debit")));
    e.credit = parseMoney(o.value(QLatin1String("credit")));
    // With separate figures the side is derived: debit 0 and credit 300 give a credit entry of
    // 300. If both are above zero, debit decides the side and the amount.
    e.isDebit = e.debit > Money();
    e.amount = e.isDebit ? e.debit : e.credit;
    return e;
}

// Writes both shapes that fromJson reads, the type with its amount and the two columns, with money
// as plain doubles.
QVariantMap LedgerEntry::statementRow() const {
    return {
        {QStringLiteral("date"), date},
        {QStringLiteral("description"), description},
        {QStringLiteral("reference"), reference},
        {QStringLiteral("reference_type"), referenceType},
        {QStringLiteral("reference_id"), referenceId},
        {QStringLiteral("type"), isDebit ? QStringLiteral("debit") : QStringLiteral("credit")},
        {QStringLiteral("amount"), amount.toDouble()},
        {QStringLiteral("debit"), debit.toDouble()},
        {QStringLiteral("credit"), credit.toDouble()},
        {QStringLiteral("balance"), balance.toDouble()},
    };
}

LedgerSummary LedgerSummary::fromJson(const QJsonObject& o) {
    LedgerSummary s;
    s.opening = figure(o, "opening", "opening_balance");
    s.debit = figure(o, "debit", "total_debit");
    s.credit = figure(o, "credit", "total_credit");
    s.closing = figure(o, "closing", "closing_balance");
    return s;
}

// Each figure goes in twice, under its short and its long name, so a reader of either finds it.
QVariantMap LedgerSummary::statementMap() const {
    return {
        {QStringLiteral("opening"), opening.toDouble()},
        {QStringLiteral("debit"), debit.toDouble()},
        {QStringLiteral("credit"), credit.toDouble()},
        {QStringLiteral("closing"), closing.toDouble()},
        {QStringLiteral("opening_balance"), opening.toDouble()},
        {QStringLiteral("total_debit"), debit.toDouble()},
        {QStringLiteral("total_credit"), credit.toDouble()},
        {QStringLiteral("closing_balance"), closing.toDouble()},
    };
}

LedgerPage LedgerPage::fromReply(const QJsonObject& reply, int pageAsked) {
    LedgerPage p;
    // The rows come from "entries", and from "data" only when "entries" is absent; an "entries" of
    // the wrong kind gives no rows rather than trying "data".
    const QJsonValue entries = reply.value(QLatin1String("entries"));
    for (const QJsonObject& o :
         objects(isAbsent(entries) ? reply.value(QLatin1String("data")) : entries))
        p.entries.append(LedgerEntry::fromJson(o));
    p.page = wholeNumber(reply.value(QLatin1String("page"))).value_or(pageAsked);
    const std::optional<int> total = wholeNumber(reply.value(QLatin1String("total")));
    // Keeps a real total apart from the stand-by count: 20 rows without a readable total give
    // total 20 with hasTotal false.
    p.hasTotal = total.has_value();
    p.total = total.value_or(int(p.entries.size()));
    const QJsonValue summary = reply.value(QLatin1String("summary"));
    if (summary.isObject())
        p.summary = LedgerSummary::fromJson(summary.toObject());
    return p;
}

OutstandingParty OutstandingParty::fromJson(const QJsonObject& o) {
    OutstandingParty p;
    p.idText = jsonfields::textForm(o, QLatin1String("id"));
    // An id that is not a positive whole number becomes 0, while idText keeps the text form as
    // received.
    p.id = party_ledger::partyIdOf(o.value(QLatin1String("id")).toVariant()).value_or(0);
    p.name = jsonfields::text(o, QLatin1String("name"));
    p.phone = jsonfields::text(o, QLatin1String("phone"));
    p.outstanding = parseMoney(o.value(QLatin1String("outstanding")));
    return p;
}

QString OutstandingParty::badge() const {
    return name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper();
}

OutstandingPage OutstandingPage::fromReply(const QJsonObject& reply) {
    OutstandingPage p;
    for (const QJsonObject& o : objects(reply.value(QLatin1String("data"))))
        p.rows.append(OutstandingParty::fromJson(o));
    // Page and total stay unset when unreadable, with no fallback as in LedgerPage, so the caller
    // has to supply its own.
    p.page = wholeNumber(reply.value(QLatin1String("page")));
    p.total = wholeNumber(reply.value(QLatin1String("total")));
    p.summaryTotal = tryParseMoney(reply.value(QLatin1String("summary_total")));
    return p;
}

namespace party_ledger {

// Anything but the exact, lower-case "vendor" counts as a customer; typeLabel and closingLabel
// draw the same line.
QString normalType(const QString& type) {
    return type == QLatin1String("vendor") ? QStringLiteral("vendor") : QStringLiteral("customer");
}

QString typeLabel(const QString& type) {
    return type == QLatin1String("vendor") ? QStringLiteral("Purchase") : QStringLiteral("Sales");
}

// Only a closing below zero changes the wording, so a settled party at 0 still reads "Payable" or
// "Receivable".
QString closingLabel(const Money& closing, const QString& type) {
    const bool vendor = type == QLatin1String("vendor");
    if (closing.isNegative())
        return vendor ? QStringLiteral("Advance / Overpaid") : QStringLiteral("Credit Balance");
    return vendor ? QStringLiteral("Payable") : QStringLiteral("Receivable");
}

QString transactionsText(int count) {
    return count == 1 ? QStringLiteral("1 transaction")
                      : QStringLiteral("%1 transactions").arg(count);
}

// Only spaces are replaced, and no extension is added: prefix "Ledger_" and "A B Traders" give
// "Ledger_A_B_Traders".
QString statementFileName(const QString& prefix, const QString& partyName) {
    QString name = partyName;
    name.replace(QLatin1Char(' '), QLatin1Char('_'));
    return prefix + name;
}

QString dateLabel(const QDate& date) {
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

// A route argument or a JSON id may arrive as text, integer or double, so the stored type picks
// the reading; other types give nullopt.
std::optional<qint64> partyIdOf(const QVariant& value) {
    bool ok = false;
    qint64 id = 0;
    switch (value.typeId()) {
        case QMetaType::QString: {
            const QString t = value.toString().trimmed();
            if (t.isEmpty() ||
                !std::all_of(t.begin(), t.end(), [](QChar c) { return c.isDigit(); }))
                return std::nullopt;
            // A run of digits too long for 64 bits leaves ok false and is refused below.
            id = t.toLongLong(&ok);
            break;
        }
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            id = value.toLongLong(&ok);
            break;
        case QMetaType::Double: {
            const double d = value.toDouble();
            // 12.0 gives 12 and 12.5 is refused. The bound lies under 2^53, up to which a double
            // holds every whole number exactly.
            ok = d == double(qint64(d)) && d < 9.0e15;
            id = qint64(d);
            break;
        }
        default:
            return std::nullopt;
    }
    // Zero and negative numbers are no ids, which lets OutstandingParty use 0 for "none".
    if (!ok || id <= 0)
        return std::nullopt;
    return id;
}

QList<TableColumn> ledgerColumns() {
    // A cell that holds no Money gives empty text; ledgerRows relies on this to leave the unused
    // side blank.
    const auto whole = [](const TableCell& c) {
        const Money* m = std::get_if<Money>(&c);
        return m ? CurrencyUtils::formatNoDecimal(m->toDouble()) : QString();
    };
    return {
        {QStringLiteral("Date")},
        {QStringLiteral("Description")},
        {QStringLiteral("Reference")},
        {QStringLiteral("Debit"), TableColumn::kRight, whole},
        {QStringLiteral("Credit"), TableColumn::kRight, whole},
        {QStringLiteral("Balance"), TableColumn::kRight, whole},
    };
}

QList<TableRow> ledgerRows(const QList<LedgerEntry>& entries) {
    QList<TableRow> rows;
    rows.reserve(entries.size());
    for (const LedgerEntry& e : entries) {
        TableRow row;
        row.add(e.date).add(e.description).add(e.reference);
        // Uses isDebit and amount, not the debit and credit fields, so exactly one side of a row
        // is filled. The tone keys are column positions: 3 is Debit, 4 Credit and 5 Balance.
        if (e.isDebit) {
            row.add(e.amount).add(TableCell());
            row.cellTones.insert(3, StatusTone::Danger);
        } else {
            row.add(TableCell()).add(e.amount);
            row.cellTones.insert(4, StatusTone::Success);
        }
        row.add(e.balance);
        row.cellTones.insert(5, StatusTone::Muted);
        rows.append(row);
    }
    return rows;
}

QList<TableColumn> statementColumns() {
    // Zero and negative figures show as a dash, so a one-sided entry has an amount in one column
    // and a dash in the other.
    const auto side = [](const TableCell& c) {
        const Money* m = std::get_if<Money>(&c);
        return m && *m > Money() ? CurrencyUtils::format(m->toDouble()) : kDash;
    };
    // Drops the sign from the balance text; statementRows marks a negative balance with the Danger
    // tone instead.
    const auto absolute = [](const TableCell& c) {
        const Money* m = std::get_if<Money>(&c);
        return m ? CurrencyUtils::format(m->abs().toDouble()) : QString();
    };
    return {
        {QStringLiteral("Date")},
        {QStringLiteral("Ref#")},
        {QStringLiteral("Description")},
        {QStringLiteral("Dr"), TableColumn::kRight, side},
        {QStringLiteral("Cr"), TableColumn::kRight, side},
        {QStringLiteral("Balance"), TableColumn::kRight, absolute},
    };
}

// Unlike ledgerRows, this fills both sides from the debit and credit fields, so a row where the
// server sent both shows both. The reference comes before the description here, matching
// statementColumns.
QList<TableRow> statementRows(const QList<LedgerEntry>& entries) {
    QList<TableRow> rows;
    rows.reserve(entries.size());
    for (const LedgerEntry& e : entries) {
        TableRow row;
        row.add(e.date)
            .add(e.reference)
            .add(e.description)
            .add(e.debit)
            .add(e.credit)
            .add(e.balance);
        row.cellTones.insert(0, StatusTone::Muted);
        row.cellTones.insert(1, StatusTone::Brand);
        row.cellTones.insert(3, e.debit > Money() ? StatusTone::Danger : StatusTone::Muted);
        row.cellTones.insert(4, e.credit > Money() ? StatusTone::Success : StatusTone::Muted);
        // A balance of zero or more gets no tone entry of its own.
        if (e.balance.isNegative())
            row.cellTones.insert(5, StatusTone::Danger);
        rows.append(row);
    }
    return rows;
}

QList<TableColumn> outstandingColumns() {
    return {
        {QStringLiteral("Party")},
        {QStringLiteral("Phone")},
        {QStringLiteral("Outstanding"), TableColumn::kRight},
    };
}

QList<TableRow> outstandingRows(const QList<OutstandingParty>& parties, StatusTone tone,
                                int first) {
    QList<TableRow> rows;
    rows.reserve(parties.size());
    for (int i = 0; i < parties.size(); ++i) {
        const OutstandingParty& p = parties[i];
        TableRow row;
        row.add(p.name).add(p.phone).add(p.outstanding);
        row.cellTones.insert(2, tone);
        // Numbers the rows on from first: with first 20, the third party of the list gets 22.
        row.data = first + i;
        rows.append(row);
    }
    return rows;
}

}  // namespace party_ledger
