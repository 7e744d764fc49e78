/*
 * Holds what credit notes, debit notes and delivery challans share, with the kind deciding
 * wording, JSON keys and which fields matter. On the way in, rows become SimpleNote values, which
 * the list model and the functions for detail lines and PDF rows turn into text. On the way out, a
 * draft goes through missingFields, then createBody, and the server's answer is read by
 * NoteWriteReply. createBody checks nothing itself, so missingFields has to come first.
 */
#include "core/models/simple_note.h"

#include "core/models/json_fields.h"
#include "core/utils/currency_utils.h"
#include "core/utils/decimal_text.h"

#include <QJsonArray>

namespace {

// A value as text; missing or null: empty.
QString text(const QJsonObject& row, const QString& key) {
    // Absent values are caught before the conversion, so a null gives an empty text and not a
    // written form of null.
    const QJsonValue v = row.value(key);
    return jsonfields::isAbsent(v) ? QString() : jsonTextForm(v);
}

}  // namespace

// Challans and debit notes return early, and whatever falls through gets the credit note texts, so
// a new kind would silently read as a credit note until it has its own branch. vendorNote is set
// for debit notes alone.
NoteTexts NoteTexts::of(NoteKind kind) {
    NoteTexts t;
    if (kind == NoteKind::Challan) {
        t.listTitle = QStringLiteral("Delivery Challans");
        t.detailTitle = QStringLiteral("Delivery Challan Detail");
        t.detailRoute = QStringLiteral("/delivery-challans/detail");
        t.emptyTitle = QStringLiteral("No delivery challans yet");
        t.emptyAction = QStringLiteral("New Challan");
        t.dialogTitle = QStringLiteral("New Delivery Challan");
        t.numberKey = QStringLiteral("challan_number");
        t.defaultName = QStringLiteral("Delivery Challan");
        t.pdfTitle = QStringLiteral("DELIVERY CHALLAN");
        t.deleteTitle = QStringLiteral("Delete Delivery Challan");
        t.incomplete = QStringLiteral("Select a customer");
        t.partyLabel = QStringLiteral("Customer");
        return t;
    }
    // Shared by debit and credit notes, which need an amount and a reason besides the party; a
    // challan needs just the customer.
    t.incomplete = QStringLiteral("Fill all required fields");
    if (kind == NoteKind::DebitNote) {
        t.listTitle = QStringLiteral("Debit Notes");
        t.detailTitle = QStringLiteral("Debit Note Detail");
        t.detailRoute = QStringLiteral("/debit-notes/detail");
        t.emptyTitle = QStringLiteral("No debit notes yet");
        t.emptyAction = QStringLiteral("New Debit Note");
        t.dialogTitle = QStringLiteral("New Debit Note");
        t.numberKey = QStringLiteral("debit_number");
        t.defaultName = QStringLiteral("Debit Note");
        t.pdfTitle = QStringLiteral("DEBIT NOTE");
        t.deleteTitle = QStringLiteral("Delete Debit Note");
        t.partyLabel = QStringLiteral("Vendor");
        t.vendorNote = true;
        return t;
    }
    t.listTitle = QStringLiteral("Credit Notes");
    t.detailTitle = QStringLiteral("Credit Note Detail");
    t.detailRoute = QStringLiteral("/credit-notes/detail");
    t.emptyTitle = QStringLiteral("No credit notes yet");
    t.emptyAction = QStringLiteral("New Credit Note");
    t.dialogTitle = QStringLiteral("New Credit Note");
    t.numberKey = QStringLiteral("credit_number");
    t.defaultName = QStringLiteral("Credit Note");
    t.pdfTitle = QStringLiteral("CREDIT NOTE");
    t.deleteTitle = QStringLiteral("Delete Credit Note");
    t.partyLabel = QStringLiteral("Customer");
    return t;
}

// If "data" is missing or is not an array, the loop has nothing to run over and the result is
// empty. Entries that are not objects are skipped, while an object is kept even when its id or
// name is missing.
QList<NoteCustomer> noteCustomers(const QJsonObject& reply) {
    QList<NoteCustomer> out;
    for (const QJsonValue& v : reply.value(QStringLiteral("data")).toArray()) {
        if (!v.isObject())
            continue;
        const QJsonObject o = v.toObject();
        out << NoteCustomer{jsonfields::textForm(o, QLatin1String("id")),
                            jsonfields::textForm(o, QLatin1String("name"))};
    }
    return out;
}

NoteWriteReply NoteWriteReply::fromJson(const QJsonObject& reply, const QString& numberKey) {
    NoteWriteReply r;
    const QJsonValue success = reply.value(QStringLiteral("success"));
    // A number or a text in place of the boolean counts as failure, so a reply in an unexpected
    // form is not taken for a created note.
    r.success = success.isBool() && success.toBool();
    r.message = text(reply, QStringLiteral("message"));
    // A caller with no number to read passes an empty key, and the number then stays empty.
    if (!numberKey.isEmpty())
        r.number = text(reply, numberKey);
    return r;
}

SimpleNote SimpleNote::fromJson(NoteKind kind, const QJsonObject& row) {
    SimpleNote n;
    n.kind = kind;
    n.id = text(row, QStringLiteral("id"));
    // The number sits under a different key for each kind, so it is looked up through the same
    // NoteTexts that the screens use.
    n.number = text(row, NoteTexts::of(kind).numberKey);
    // For a debit note the party is a vendor, whose name may come under either of two keys. It
    // still lands in customerName, so the code that displays a note needs no case of its own.
    n.customerName = kind == NoteKind::DebitNote
                         ? jsonTextForm(jsonfields::either(row, QLatin1String("vendor_name"),
                                                           QLatin1String("party_name")))
                         : text(row, QStringLiteral("customer_name"));
    n.date = text(row, QStringLiteral("date"));
    const QJsonValue status = row.value(QStringLiteral("status"));
    // A missing or null status becomes PENDING, which also makes the note pass canMarkDelivered.
    // An empty text is not absent and stays empty, so such a note does not pass.
    n.status = jsonfields::isAbsent(status) ? QStringLiteral("PENDING") : jsonTextForm(status);
    n.invoiceRef = text(row, QStringLiteral("invoice_ref"));
    n.notes = text(row, QStringLiteral("notes"));
    n.reason = text(row, QStringLiteral("reason"));
    n.amount = parseMoney(row.value(QStringLiteral("amount")));
    return n;
}

namespace simple_note {

// The comparison is exact, so PENDING, an unknown status and a lower-case "delivered" share the
// warning tone.
StatusTone statusTone(const QString& status) {
    if (status == QLatin1String("DELIVERED"))
        return StatusTone::Success;
    if (status == QLatin1String("CANCELLED"))
        return StatusTone::Danger;
    return StatusTone::Warning;
}

// Looks at the status alone. The kind has to be tested by the caller, as the list model does for
// CanMarkRole, because debit and credit notes without a status also read as PENDING.
bool canMarkDelivered(const SimpleNote& note) {
    return note.status == QLatin1String("PENDING");
}

QString amountWhole(const SimpleNote& note) {
    return CurrencyUtils::formatNoDecimal(note.amount.toDouble());
}

QString amountText(const SimpleNote& note) {
    return CurrencyUtils::format(note.amount.toDouble());
}

// A challan gives one line, such as "DC-7 • 2024-05-01 • Ref: INV-3". The other kinds put the
// reason on a second line, so a row may need room for two.
QString listSubtitle(NoteKind kind, const SimpleNote& note) {
    QString s = note.number + QStringLiteral(" \u2022 ") + note.date;
    if (kind == NoteKind::Challan) {
        if (!note.invoiceRef.isEmpty())
            s += QStringLiteral(" \u2022 Ref: ") + note.invoiceRef;
    } else if (!note.reason.isEmpty()) {
        s += QLatin1Char('\n') + note.reason;
    }
    return s;
}

// Challans show their status and no amount; the other kinds show the amount and no status. Their
// notes field is not printed.
QList<QPair<QString, QString>> pdfRows(NoteKind kind, const SimpleNote& note) {
    QList<QPair<QString, QString>> rows;
    if (kind == NoteKind::Challan) {
        rows << qMakePair(QStringLiteral("Status"), note.status);
        if (!note.invoiceRef.isEmpty())
            rows << qMakePair(QStringLiteral("Invoice Reference"), note.invoiceRef);
        if (!note.notes.isEmpty())
            rows << qMakePair(QStringLiteral("Notes"), note.notes);
        return rows;
    }
    rows << qMakePair(QStringLiteral("Amount"), amountText(note));
    if (!note.invoiceRef.isEmpty())
        rows << qMakePair(QStringLiteral("Invoice Reference"), note.invoiceRef);
    // Added even when the reason is empty, unlike the optional rows, so the PDF of a debit or
    // credit note keeps this row.
    rows << qMakePair(QStringLiteral("Reason"), note.reason);
    return rows;
}

QList<QPair<QString, QString>> detailLines(NoteKind kind, const SimpleNote& note) {
    QList<QPair<QString, QString>> lines;
    // Empty values are dropped here, so a note with neither a reference nor a reason or notes
    // gives an empty list.
    const auto add = [&](const QString& label, const QString& value) {
        if (!value.isEmpty())
            lines << qMakePair(label, value);
    };
    add(QStringLiteral("Invoice Ref"), note.invoiceRef);
    if (kind == NoteKind::Challan)
        add(QStringLiteral("Notes"), note.notes);
    else
        add(QStringLiteral("Reason"), note.reason);
    return lines;
}

// A note without a number falls back to the name of its kind, so the result is not empty.
QString documentName(NoteKind kind, const SimpleNote& note) {
    return note.number.isEmpty() ? NoteTexts::of(kind).defaultName : note.number;
}

QString deleteQuestion(NoteKind kind, const SimpleNote& note) {
    if (kind == NoteKind::Challan)
        return QStringLiteral("Delete delivery challan %1? This cannot be undone.")
            .arg(note.number);
    if (kind == NoteKind::DebitNote)
        return QStringLiteral("Delete debit note %1? This cannot be undone.").arg(note.number);
    return QStringLiteral(
               "Delete credit note %1? If linked to an invoice, the stock it restored will be "
               "reversed. This cannot be undone.")
        .arg(note.number);
}

// Completeness is tested first, so an empty amount gets the general message and not the one about
// a valid amount.
std::optional<QString> missingFields(NoteKind kind, const NoteDraft& draft) {
    const bool complete = kind == NoteKind::Challan ? draft.customer.has_value()
                                                    : draft.customer && !draft.amount.isEmpty() &&
                                                          !draft.reason.isEmpty();
    if (!complete)
        return NoteTexts::of(kind).incomplete;
    if (kind == NoteKind::DebitNote) {
        // The amount is parsed just to judge it: a text that cannot be read, or a value such as 0
        // or -5, is refused. createBody sends the typed text, not the parsed value.
        const std::optional<Money> amount = readTypedNumber(draft.amount.trimmed());
        if (!amount || !amount->isPositive())
            return QStringLiteral("Enter a valid amount");
    }
    return std::nullopt;
}

QJsonObject createBody(NoteKind kind, const NoteDraft& draft) {
    // Without a customer the id goes out as an empty text and the key stays in the body.
    const QString customerId = draft.customer ? draft.customer->id : QString();
    const QString date = draft.date.toString(QStringLiteral("yyyy-MM-dd"));
    // Challans send their reference and notes trimmed; the other kinds below send amount, reason
    // and reference exactly as typed.
    if (kind == NoteKind::Challan)
        return {{QStringLiteral("customer_id"), customerId},
                {QStringLiteral("date"), date},
                {QStringLiteral("invoice_ref"), draft.reference.trimmed()},
                {QStringLiteral("notes"), draft.notes.trimmed()}};
    // The draft keeps the chosen party in its customer field for every kind, so for a debit note
    // that id is a vendor's and the key has to say so.
    const QString partyKey =
        kind == NoteKind::DebitNote ? QStringLiteral("vendor_id") : QStringLiteral("customer_id");
    return {{partyKey, customerId},
            {QStringLiteral("date"), date},
            {QStringLiteral("amount"), draft.amount},
            {QStringLiteral("reason"), draft.reason},
            {QStringLiteral("invoice_ref"), draft.reference}};
}

QString createdMessage(NoteKind kind, const QString& number) {
    if (kind == NoteKind::DebitNote)
        return QStringLiteral("Debit Note ") + number + QStringLiteral(" created");
    return (kind == NoteKind::Challan ? QStringLiteral("Challan %1 created")
                                      : QStringLiteral("Credit Note %1 created"))
        .arg(number);
}

// Day and month have no leading zeros: 5 March 2024 reads "5/3/2024". This is for display;
// createBody writes its own ISO form of the date.
QString dateBoxText(const QDate& date) {
    return date.toString(QStringLiteral("d/M/yyyy"));
}

}  // namespace simple_note

// The kind is captured by value, so the callback does not depend on the constructor's argument
// outliving the call. One model therefore serves one kind for its whole life. Roles it does not
// know give an invalid QVariant, which views treat as no data.
NoteListModel::NoteListModel(NoteKind kind, QObject* parent)
    : PagedListModel<SimpleNote>(
          [kind](const SimpleNote& note, int role) -> QVariant {
              switch (role) {
                  case Qt::DisplayRole:
                      return note.customerName;
                  case SubtitleRole:
                      return simple_note::listSubtitle(kind, note);
                  case StatusRole:
                      return note.status;
                  case AmountRole:
                      return simple_note::amountWhole(note);
                  case CanMarkRole:
                      return kind == NoteKind::Challan && simple_note::canMarkDelivered(note);
                  default:
                      return {};
              }
          },
          parent) {}
