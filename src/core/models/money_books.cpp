/*
 * Reads pages of cash and bank book entries with their summaries, and lays them out as tables for
 * the screen and for export. A reply goes through BookPage::fromReply, which builds the rows and
 * the summary; the fill functions then pair a column list with matching rows. One table serves
 * both uses: columns are marked as screen only or export only, and each row carries cells for all
 * of them. Cells are matched to columns by position, so a column list and its row builder must be
 * changed together.
 */
#include "core/models/money_books.h"

#include "core/models/json_fields.h"
#include "core/utils/currency_utils.h"

#include <QJsonArray>

using namespace jsonfields;

BookRow BookRow::fromJson(const QJsonObject& o) {
    BookRow r;
    // The match is exact: "Credit", a missing type or any other text makes the row money out.
    r.moneyIn = textForm(o, QLatin1String("type")) == QLatin1String("credit");
    r.customer = textForm(o, QLatin1String("customer_name"));
    r.vendor = textForm(o, QLatin1String("vendor_name"));
    r.date = textForm(o, QLatin1String("date"));
    r.referenceType = textForm(o, QLatin1String("reference_type"));
    r.paymentMode = textForm(o, QLatin1String("payment_mode"));
    r.description = textForm(o, QLatin1String("description"));
    r.amount = parseMoney(at(o, "amount"));
    r.balance = parseMoney(at(o, "balance"));
    return r;
}

// The totals are taken as the server states them and not added up from the rows, which may be just
// one page of the entries.
BookSummary BookSummary::fromReply(const QJsonObject& reply) {
    BookSummary s;
    s.totalIn = parseMoney(at(reply, "total_in"));
    s.totalOut = parseMoney(at(reply, "total_out"));
    s.closing = parseMoney(at(reply, "closing_balance"));
    return s;
}

BookPage BookPage::fromReply(const QJsonObject& reply, int askedPage) {
    BookPage p;
    // A reply without a list of entries gives no rows, and members that are not objects are
    // skipped.
    for (const QJsonValue& v : at(reply, "entries").toArray())
        if (v.isObject())
            p.rows << BookRow::fromJson(v.toObject());
    // Going through text lets 2 and "2" both read, while 2.5 does not and leaves the page that was
    // asked for.
    p.page = readWholeNumber(textForm(reply, QLatin1String("page"))).value_or(askedPage);
    const std::optional<int> total = readWholeNumber(textForm(reply, QLatin1String("total")));
    // Records whether the total came from the server. Without one, a page of 20 rows reports a
    // total of 20, which says nothing about further pages, so callers need this flag to tell the
    // two apart.
    p.totalGiven = total.has_value();
    p.total = total.value_or(int(p.rows.size()));
    p.summary = BookSummary::fromReply(reply);
    return p;
}

namespace BookDisplay {

namespace {

TableColumn exportOnly(const QString& header,
                       Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
    TableColumn c{header, alignment};
    // Just one of the two flags is touched, here and in screenOnly; the other keeps its default
    // from TableColumn.
    c.onScreen = false;
    return c;
}

TableColumn screenOnly(const QString& header,
                       Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
    TableColumn c{header, alignment};
    c.exported = false;
    return c;
}

StatusTone toneOf(const BookRow& r) {
    return r.moneyIn ? StatusTone::Success : StatusTone::Danger;
}

// The amount in the In or the Out column, the other one empty.
void addInOut(TableRow& row, const BookRow& r) {
    // Both cells are added in every case, since leaving one out would shift the row against its
    // columns. The unused side is an empty cell, not a zero.
    row.add(r.moneyIn ? TableCell(r.amount) : TableCell());
    row.add(r.moneyIn ? TableCell() : TableCell(r.amount));
}

QString joined(const QString& a, const QString& b) {
    return a + QStringLiteral(" • ") + b;
}

}  // namespace

// This text for the bank differs from the "Bank" that bookRows writes in the Book column, so the
// two cannot be swapped.
QString mode(MoneyBook book) {
    return book == MoneyBook::Cash ? QStringLiteral("Cash") : QStringLiteral("Bank Transfer");
}

QString shortDate(const QDate& day) {
    return QStringLiteral("%1/%2/%3").arg(day.day()).arg(day.month()).arg(day.year());
}

QString periodText(const QDate& from, const QDate& to) {
    return shortDate(from) + QStringLiteral(" - ") + shortDate(to);
}

QString partyShown(const BookRow& row) {
    const QString party = row.party();
    return party.isEmpty() ? QStringLiteral("-") : party;
}

Money net(const BookSummary& day) {
    return day.totalIn - day.totalOut;
}

bool netIsGain(const BookSummary& day) {
    // Breaking even counts as a gain: 500 in and 500 out give true, as does a day without entries
    // whose totals are both 0.
    return !(day.totalIn < day.totalOut);
}

// Party is the one column both shown and exported. The screen has a single Amount with a sign
// column in front, while the export splits the same amount into In and Out.
QList<TableColumn> bookColumns() {
    return {screenOnly(QString(), Qt::AlignCenter),
            exportOnly(QStringLiteral("Book")),
            exportOnly(QStringLiteral("Date")),
            {QStringLiteral("Party")},
            screenOnly(QStringLiteral("Details")),
            exportOnly(QStringLiteral("Reference")),
            exportOnly(QStringLiteral("Description")),
            screenOnly(QStringLiteral("Amount"), TableColumn::kRight),
            screenOnly(QStringLiteral("Balance"), TableColumn::kRight),
            exportOnly(QStringLiteral("In"), TableColumn::kRight),
            exportOnly(QStringLiteral("Out"), TableColumn::kRight)};
}

QList<TableRow> bookRows(MoneyBook book, const QList<BookRow>& rows) {
    const QString bookName =
        book == MoneyBook::Cash ? QStringLiteral("Cash") : QStringLiteral("Bank");
    QList<TableRow> out;
    out.reserve(rows.size());
    for (const BookRow& r : rows) {
        TableRow row;
        row.cellTones.insert(0, toneOf(r));
        row.add(QString(), r.moneyIn ? QStringLiteral("+") : QStringLiteral("−"));
        row.add(bookName).add(r.date);
        // The dash for a missing party is only the shown text; the cell's value stays empty.
        row.add(r.party(), partyShown(r));
        row.add(joined(r.date, r.referenceType));
        row.add(r.referenceType).add(r.description);
        // Taken just before the amount is added, so the current size is the position that cell
        // will get, 7 in this layout. Moving this line below the add would colour the balance
        // instead.
        row.cellTones.insert(int(row.cells.size()), toneOf(r));
        // The cell receives the exact Money; the conversion to double serves only the shown text.
        row.add(r.amount, CurrencyUtils::formatNoDecimal(r.amount.toDouble()));
        row.add(r.balance,
                QStringLiteral("Bal: ") + CurrencyUtils::formatNoDecimal(r.balance.toDouble()));
        addInOut(row, r);
        out << std::move(row);
    }
    return out;
}

void fillBooks(TableModel& model, const QList<BookRow>& cash, const QList<BookRow>& bank) {
    // All cash rows come before all bank rows, with no merging by date; the Book column tells them
    // apart.
    QList<TableRow> rows = bookRows(MoneyBook::Cash, cash);
    rows += bookRows(MoneyBook::Bank, bank);
    model.setTable(bookColumns(), std::move(rows));
}

// Differs from bookColumns in having Mode in place of Book and no running balance.
QList<TableColumn> dayColumns() {
    return {screenOnly(QString(), Qt::AlignCenter),
            exportOnly(QStringLiteral("Date")),
            {QStringLiteral("Party")},
            screenOnly(QStringLiteral("Details")),
            exportOnly(QStringLiteral("Reference")),
            exportOnly(QStringLiteral("Mode")),
            exportOnly(QStringLiteral("Description")),
            screenOnly(QStringLiteral("Amount"), TableColumn::kRight),
            exportOnly(QStringLiteral("In"), TableColumn::kRight),
            exportOnly(QStringLiteral("Out"), TableColumn::kRight)};
}

QList<TableRow> dayRows(const QList<BookRow>& rows) {
    QList<TableRow> out;
    out.reserve(rows.size());
    for (const BookRow& r : rows) {
        TableRow row;
        row.cellTones.insert(0, toneOf(r));
        row.add(QString(), r.moneyIn ? QStringLiteral("↓") : QStringLiteral("↑"));
        row.add(r.date);
        row.add(r.party(), partyShown(r));
        // The order of these adds follows dayColumns: the joined text is for the screen, and the
        // separate reference, mode and description after it are for the export.
        row.add(joined(r.referenceType, r.paymentMode));
        row.add(r.referenceType).add(r.paymentMode).add(r.description);
        // As in bookRows, the size before the add is the amount's own position.
        row.cellTones.insert(int(row.cells.size()), toneOf(r));
        row.add(r.amount, CurrencyUtils::format(r.amount.toDouble()));
        addInOut(row, r);
        out << std::move(row);
    }
    return out;
}

void fillDay(TableModel& model, const QList<BookRow>& rows) {
    model.setTable(dayColumns(), dayRows(rows));
}

}  // namespace BookDisplay
