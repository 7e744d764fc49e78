/*
 * Words the closing of the books and lists deleted invoices for restoring. The lock is one ISO
 * date text throughout: yearOffers supplies it, changeQuestion asks about it and changedMessage
 * confirms it, with an empty text meaning that the books are reopened. Deleted invoices are read
 * from JSON, laid out as table rows that carry their list index, and the answer to a restore is
 * reduced to a flag and a message.
 */
#include "core/models/books_close.h"

#include "core/models/json_fields.h"
#include "core/models/table_model.h"
#include "core/utils/currency_utils.h"

namespace books_close {

QList<YearOffer> yearOffers(QDate today) {
    // The running year starts on 1 April of this year, or of the last one
    // from January to March; the newest ended year ends on 31 March of Y.
    const int start = today.month() >= 4 ? today.year() : today.year() - 1;
    // On 10 May 2026 start is 2026, so the ends are 2026, 2025 and 2024, the first labelled "FY
    // 2025-26". On 31 March 2026 start is still 2025: a year is offered only from the day after it
    // ends.
    QList<YearOffer> offers;
    for (int end = start; end > start - 3; --end) {
        offers.append(
            {QStringLiteral("Close FY %1-%2 (up to 31-03-%3)").arg(end - 1).arg(end % 100).arg(end),
             QStringLiteral("%1-03-31").arg(end)});
    }
    return offers;
}

QDate firstCustomDate() {
    return QDate(2017, 1, 1);
}

QDate lastCustomDate(QDate today) {
    return today;
}

QString shownDate(const QString& text) {
    const QDate d = QDate::fromString(text, Qt::ISODate);
    // The length test leaves a longer text, such as a date followed by a time, as it came instead
    // of dropping its tail.
    return d.isValid() && text.size() == 10 ? d.toString(QStringLiteral("dd-MM-yyyy")) : text;
}

QString lockSubtitle(const std::optional<QString>& lockedUntil) {
    // No value means the lock has not been loaded, while an empty text is a loaded answer: nothing
    // is closed. The optional must be tested before it is dereferenced.
    if (!lockedUntil)
        return QStringLiteral("Loading…");
    if (lockedUntil->isEmpty())
        return QStringLiteral("All periods open");
    return QStringLiteral("Books closed up to ") + shownDate(*lockedUntil);
}

QJsonObject roundOffSetting(bool on) {
    return {{QStringLiteral("round_off_enabled"), on ? QStringLiteral("1") : QStringLiteral("0")}};
}

QString changedMessage(const QString& sent) {
    return sent.isEmpty() ? QStringLiteral("Books reopened")
                          : QStringLiteral("Books closed up to ") + shownDate(sent);
}

// Takes the same value that is about to be sent, so the question and the change cannot name
// different dates.
ChangeQuestion changeQuestion(const QString& value) {
    if (value.isEmpty())
        return {QStringLiteral("Reopen the books?"),
                QStringLiteral("Every period opens again: documents of closed periods can be "
                               "added, edited and deleted."),
                QStringLiteral("Reopen")};
    const QString date = shownDate(value);
    return {QStringLiteral("Close the books up to %1?").arg(date),
            QStringLiteral("Nothing dated on or before %1 — invoices, bills, payments, expenses, "
                           "notes and journal entries — can then be added, edited or deleted, by "
                           "any user. The owner can reopen the books.")
                .arg(date),
            QStringLiteral("Close Books")};
}

}  // namespace books_close

DeletedInvoice DeletedInvoice::fromJson(const QJsonObject& o) {
    DeletedInvoice d;
    d.id = jsonfields::textForm(o, QLatin1String("id"));
    d.partyName = jsonfields::text(o, QLatin1String("party_name"), QStringLiteral("Customer"));
    d.invoiceNumber = jsonfields::textForm(o, QLatin1String("invoice_number"));
    d.deletedAt = jsonfields::textForm(o, QLatin1String("deleted_at"));
    d.total = parseMoney(o.value(QLatin1String("total")));
    return d;
}

QString DeletedInvoice::deletedDate() const {
    // "2024-05-01T09:30:00" becomes "2024-05-01"; the text is cut, not parsed, so no time zone is
    // applied.
    return deletedAt.size() >= 10 ? deletedAt.left(10) : deletedAt;
}

QString DeletedInvoice::subtitle() const {
    return invoiceNumber + QStringLiteral(" • Deleted: ") + deletedDate();
}

void deletedInvoicesTable(TableModel& model, const QList<DeletedInvoice>& rows) {
    // Only the display is shortened: the cell itself keeps the full Money value. A cell holding
    // anything else shows as empty.
    const auto noDecimals = [](const TableCell& cell) {
        const Money* m = std::get_if<Money>(&cell);
        return m ? CurrencyUtils::formatNoDecimal(m->toDouble()) : QString();
    };
    QList<TableColumn> columns{
        {QStringLiteral("Customer")},
        {QStringLiteral("Invoice")},
        {QStringLiteral("Deleted")},
        {QStringLiteral("Total"), TableColumn::kRight, noDecimals},
    };
    // Room for the screen's "Restore" on each row; files leave it out.
    TableColumn actions{QString(), TableColumn::kRight};
    actions.exported = false;
    columns.append(actions);
    QList<TableRow> table;
    table.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const DeletedInvoice& d = rows[i];
        // The cells follow the order of the columns above; the last, empty one stands under the
        // actions column.
        TableRow row{d.partyName, d.invoiceNumber, d.deletedDate(), d.total, std::monostate()};
        // The index leads back to the invoice in `rows`, whose id the table does not hold, so it
        // is valid only against that same list in the same order.
        row.data = int(i);
        table.append(std::move(row));
    }
    model.setTable(std::move(columns), std::move(table));
}

RestoreOutcome RestoreOutcome::fromReply(const QJsonObject& reply) {
    RestoreOutcome out;
    // Comparing with a JSON true is strict: a 1, the text "true" or a missing key all count as not
    // restored.
    out.restored = reply.value(QLatin1String("success")) == QJsonValue(true);
    if (!out.restored)
        out.message = jsonfields::text(reply, QLatin1String("message"));
    if (!out.restored && out.message.isEmpty())
        out.message = QStringLiteral("Restore failed");
    return out;
}
