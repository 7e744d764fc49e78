/*
 * Holds the rules of the cheque register: its wording, status badges, dates, table rows, row
 * reading and form checks. ChequeRow::fromJson keeps status and dates as text, and statusDisplay
 * and shownDate interpret them only when shown. chequeRows goes through both, so the table follows
 * the same display rules. For a new cheque, the form's error methods do the refusing and body only
 * assembles, so validity has to be checked before body is used.
 */
#include "core/models/cheque.h"

#include "core/models/json_fields.h"

#include <QJsonValue>
#include <QStringList>

namespace cheques {

// The result is both sent to the server and built into emptyText, so a change here alters the
// request as well as the screen.
QString typeText(ChequeRegister kind) {
    return kind == ChequeRegister::Received ? QStringLiteral("received") : QStringLiteral("issued");
}

QString partyType(ChequeRegister kind) {
    return kind == ChequeRegister::Received ? QStringLiteral("customer") : QStringLiteral("vendor");
}

QString typeLabel(ChequeRegister kind) {
    return kind == ChequeRegister::Received ? QStringLiteral("Received") : QStringLiteral("Issued");
}

QString addLabel(ChequeRegister kind) {
    return QStringLiteral("Add ") + typeLabel(kind) + QStringLiteral(" Cheque");
}

QString emptyText(ChequeRegister kind) {
    return QStringLiteral("No ") + typeText(kind) + QStringLiteral(" cheques");
}

StatusTone accent(ChequeRegister kind) {
    return kind == ChequeRegister::Received ? StatusTone::Success : StatusTone::Danger;
}

// The defaults of StatusDisplay already describe an unknown status, and each branch sets only what
// differs. Matching is case-sensitive: "Cleared" is not "cleared" and keeps the clock.
StatusDisplay statusDisplay(const QString& status) {
    StatusDisplay d;
    // Filled in before the comparisons, so a cheque without a status takes the pending branch and
    // can still be marked.
    d.status = status.isEmpty() ? QStringLiteral("pending") : status;
    d.badge = d.status.toUpper();
    if (d.status == QLatin1String("pending")) {
        d.canChange = true;
    } else if (d.status == QLatin1String("cleared")) {
        d.icon = BadgeIcon::CheckCircle;
        d.tone = StatusTone::Success;
    } else if (d.status == QLatin1String("bounced")) {
        d.icon = BadgeIcon::Cancel;
        d.tone = StatusTone::Danger;
    } else if (d.status == QLatin1String("cancelled")) {
        d.icon = BadgeIcon::Block;
        d.tone = StatusTone::Muted;
    }
    return d;
}

const QList<QPair<QString, QString>>& statusFilters() {
    static const QList<QPair<QString, QString>> filters = {
        {QStringLiteral("All Status"), QString()},
        {QStringLiteral("Pending"), QStringLiteral("pending")},
        {QStringLiteral("Cleared"), QStringLiteral("cleared")},
        {QStringLiteral("Bounced"), QStringLiteral("bounced")},
        {QStringLiteral("Cancelled"), QStringLiteral("cancelled")},
    };
    return filters;
}

QString shownDate(const QString& iso) {
    if (iso.size() <= 9)
        return iso;
    // The parts are swapped by position with no calendar check: "2025-13-45" becomes "45/13/2025".
    // A text such as "2025/03/05" has no "-", gives one part and is returned unchanged.
    const QStringList parts = iso.left(10).split(QLatin1Char('-'));
    if (parts.size() != 3)
        return iso;
    return parts[2] + QLatin1Char('/') + parts[1] + QLatin1Char('/') + parts[0];
}

QString dueTodayText(int count) {
    if (count <= 0)
        return {};
    return QString::number(count) + QStringLiteral(" cheque") +
           (count >= 2 ? QStringLiteral("s") : QString()) +
           QStringLiteral(" due for clearance today");
}

// An invalid date gives an empty text.
QString sentDate(const QDate& date) {
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QString tileDate(const QDate& date) {
    return QStringLiteral("%1/%2/%3").arg(date.day()).arg(date.month()).arg(date.year());
}

// Cells are added by position, so their order here must match the headings in chequeTable.
QList<TableRow> chequeRows(const QList<ChequeRow>& rows) {
    QList<TableRow> out;
    out.reserve(rows.size());
    // A real date is added as a QDate together with its shown text. One that does not exist, such
    // as "2025-02-30", falls back to the plain text as sent, and an empty one to an empty cell.
    const auto dateCell = [](TableRow& row, const QString& iso) {
        const QDate d = QDate::fromString(iso.left(10), Qt::ISODate);
        if (d.isValid())
            row.add(d, shownDate(iso));
        else
            row.add(iso.isEmpty() ? TableCell() : TableCell(iso));
    };
    for (const ChequeRow& c : rows) {
        const StatusDisplay d = c.display();
        TableRow row;
        row.add(c.partyName).add(c.chequeNo).add(c.bankName);
        dateCell(row, c.chequeDate);
        dateCell(row, c.clearanceDate);
        // The tone is keyed by the index the next cell will get. Five cells precede it, so the key
        // is 5; this line must stay directly before the badge is added.
        row.cellTones.insert(int(row.cells.size()), d.tone);
        row.add(d.badge).add(c.amount).add(c.notes);
        out.append(std::move(row));
    }
    return out;
}

void chequeTable(TableModel& model, const QList<ChequeRow>& rows) {
    model.setTable(
        {
            {QStringLiteral("Party")},
            {QStringLiteral("Cheque No")},
            {QStringLiteral("Bank")},
            {QStringLiteral("Cheque Date")},
            {QStringLiteral("Cleared")},
            {QStringLiteral("Status")},
            {QStringLiteral("Amount"), TableColumn::kRight},
            {QStringLiteral("Notes")},
        },
        chequeRows(rows));
}

}  // namespace cheques

ChequeRow ChequeRow::fromJson(const QJsonObject& o) {
    ChequeRow c;
    // Going through the text form lets 12 and "12" read alike. When the text is not a whole number
    // the id stays unset, which keeps it distinct from a real 0.
    if (const std::optional<QString> id = jsonfields::optionalTextForm(o, QLatin1String("id"))) {
        bool ok = false;
        const qint64 n = id->trimmed().toLongLong(&ok);
        if (ok)
            c.id = n;
    }
    c.partyName = jsonfields::text(o, QLatin1String("party_name"), QStringLiteral("—"));
    c.chequeNo = jsonfields::textForm(o, QLatin1String("cheque_no"));
    c.bankName = jsonfields::textForm(o, QLatin1String("bank_name"));
    c.amount = parseMoney(jsonfields::at(o, "amount"));
    c.status = jsonfields::text(o, QLatin1String("status"));
    c.chequeDate = jsonfields::text(o, QLatin1String("cheque_date"));
    c.clearanceDate = jsonfields::text(o, QLatin1String("clearance_date"));
    c.notes = jsonfields::text(o, QLatin1String("notes"));
    return c;
}

QString ChequeRow::subtitle() const {
    return QStringLiteral("Cheque #") + chequeNo + QStringLiteral("  •  ") + bankName;
}

// Blank input is tested first so that it gets the "required" message; "0" and "-5" get the "valid
// amount" one.
QString ChequeForm::amountError() const {
    const QString t = amount.trimmed();
    if (t.isEmpty())
        return QStringLiteral("Amount is required");
    const std::optional<Money> m = Money::parse(t);
    if (!m || !m->isPositive())
        return QStringLiteral("Enter a valid amount");
    return {};
}

QString ChequeForm::partyError() const {
    return party.trimmed().isEmpty() ? QStringLiteral("Party is required") : QString();
}

QString ChequeForm::chequeNoError() const {
    return chequeNo.trimmed().isEmpty() ? QStringLiteral("Cheque number is required") : QString();
}

QJsonObject ChequeForm::body() const {
    QJsonObject b;
    // Both `type` and `party_type` derive from the same kind, so received pairs with customer and
    // issued with vendor.
    b.insert(QStringLiteral("type"), cheques::typeText(kind));
    b.insert(QStringLiteral("party_name"), party.trimmed());
    // Without a chosen suggestion the key is left out altogether, and the party goes by name
    // alone.
    if (partyId)
        b.insert(QStringLiteral("party_id"), *partyId);
    b.insert(QStringLiteral("party_type"), cheques::partyType(kind));
    const std::optional<Money> m = Money::parse(amount.trimmed());
    // An unreadable amount is sent as 0 here; amountError is what stops it earlier.
    b.insert(QStringLiteral("amount"), m ? m->toDouble() : 0.0);
    b.insert(QStringLiteral("cheque_no"), chequeNo.trimmed());
    b.insert(QStringLiteral("bank_name"), bankName.trimmed());
    b.insert(QStringLiteral("branch"), branch.trimmed());
    b.insert(QStringLiteral("cheque_date"), cheques::sentDate(chequeDate));
    b.insert(QStringLiteral("notes"), notes.trimmed());
    return b;
}
