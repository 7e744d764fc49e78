#include "core/models/simple_note.h"

#include "core/models/json_fields.h"
#include "core/utils/currency_utils.h"
#include "core/utils/value_parsers.h"

#include <QJsonArray>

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
    t.incomplete = QStringLiteral("Fill all required fields");
    return t;
}

QList<NoteCustomer> noteCustomers(const QJsonObject& reply) {
    QList<NoteCustomer> out;
    for (const QJsonValue& v : reply.value(QStringLiteral("data")).toArray()) {
        if (!v.isObject())
            continue;
        const QJsonObject o = v.toObject();
        out << NoteCustomer{o.value(QStringLiteral("id")),
                            simple_note::text(o, QStringLiteral("name"))};
    }
    return out;
}

NoteWriteReply NoteWriteReply::fromJson(const QJsonObject& reply, const QString& numberKey) {
    NoteWriteReply r;
    const QJsonValue success = reply.value(QStringLiteral("success"));
    r.success = success.isBool() && success.toBool();
    r.message = simple_note::text(reply, QStringLiteral("message"));
    if (!numberKey.isEmpty())
        r.number = simple_note::text(reply, numberKey);
    return r;
}

namespace simple_note {

namespace {

Money amountOf(const QJsonObject& row) {
    return parseMoney(row.value(QStringLiteral("amount")));
}

}  // namespace

QString text(const QJsonObject& row, const QString& key) {
    const QJsonValue v = row.value(key);
    return jsonfields::isAbsent(v) ? QString() : jsonTextForm(v);
}

QString status(const QJsonObject& row) {
    const QJsonValue v = row.value(QStringLiteral("status"));
    return jsonfields::isAbsent(v) ? QStringLiteral("PENDING") : jsonTextForm(v);
}

StatusTone statusTone(const QString& status) {
    if (status == QLatin1String("DELIVERED"))
        return StatusTone::Success;
    if (status == QLatin1String("CANCELLED"))
        return StatusTone::Danger;
    return StatusTone::Warning;
}

bool canMarkDelivered(const QJsonObject& row) {
    return status(row) == QLatin1String("PENDING");
}

QString amountWhole(const QJsonObject& row) {
    return CurrencyUtils::formatNoDecimal(amountOf(row).toDouble());
}

QString amountText(const QJsonObject& row) {
    return CurrencyUtils::format(amountOf(row).toDouble());
}

QString listSubtitle(NoteKind kind, const QJsonObject& row) {
    const NoteTexts t = NoteTexts::of(kind);
    QString s =
        text(row, t.numberKey) + QStringLiteral(" \u2022 ") + text(row, QStringLiteral("date"));
    if (kind == NoteKind::Challan) {
        const QString ref = text(row, QStringLiteral("invoice_ref"));
        if (!ref.isEmpty())
            s += QStringLiteral(" \u2022 Ref: ") + ref;
    } else {
        const QString reason = text(row, QStringLiteral("reason"));
        if (!reason.isEmpty())
            s += QLatin1Char('\n') + reason;
    }
    return s;
}

QList<QPair<QString, QString>> pdfRows(NoteKind kind, const QJsonObject& row) {
    QList<QPair<QString, QString>> rows;
    const QString ref = text(row, QStringLiteral("invoice_ref"));
    if (kind == NoteKind::Challan) {
        rows << qMakePair(QStringLiteral("Status"), status(row));
        if (!ref.isEmpty())
            rows << qMakePair(QStringLiteral("Invoice Reference"), ref);
        const QString notes = text(row, QStringLiteral("notes"));
        if (!notes.isEmpty())
            rows << qMakePair(QStringLiteral("Notes"), notes);
        return rows;
    }
    rows << qMakePair(QStringLiteral("Amount"), amountText(row));
    if (!ref.isEmpty())
        rows << qMakePair(QStringLiteral("Invoice Reference"), ref);
    rows << qMakePair(QStringLiteral("Reason"), text(row, QStringLiteral("reason")));
    return rows;
}

QList<QPair<QString, QString>> detailLines(NoteKind kind, const QJsonObject& row) {
    QList<QPair<QString, QString>> lines;
    const auto add = [&](const QString& label, const QString& key) {
        const QString value = text(row, key);
        if (!value.isEmpty())
            lines << qMakePair(label, value);
    };
    add(QStringLiteral("Invoice Ref"), QStringLiteral("invoice_ref"));
    if (kind == NoteKind::Challan)
        add(QStringLiteral("Notes"), QStringLiteral("notes"));
    else
        add(QStringLiteral("Reason"), QStringLiteral("reason"));
    return lines;
}

QString documentName(NoteKind kind, const QJsonObject& row) {
    const NoteTexts t = NoteTexts::of(kind);
    const QString number = text(row, t.numberKey);
    return number.isEmpty() ? t.defaultName : number;
}

QString deleteQuestion(NoteKind kind, const QJsonObject& row) {
    if (kind == NoteKind::Challan)
        return QStringLiteral("Delete delivery challan %1? This cannot be undone.")
            .arg(text(row, QStringLiteral("challan_number")));
    return QStringLiteral(
               "Delete credit note %1? If linked to an invoice, the stock it restored will be "
               "reversed. This cannot be undone.")
        .arg(text(row, QStringLiteral("credit_number")));
}

std::optional<QString> missingFields(NoteKind kind, const NoteDraft& draft) {
    const bool complete = kind == NoteKind::Challan ? draft.customer.has_value()
                                                    : draft.customer && !draft.amount.isEmpty() &&
                                                          !draft.reason.isEmpty();
    if (complete)
        return std::nullopt;
    return NoteTexts::of(kind).incomplete;
}

QJsonObject createBody(NoteKind kind, const NoteDraft& draft) {
    const QString customerId = draft.customer ? jsonTextForm(draft.customer->id) : QString();
    const QString date = draft.date.toString(QStringLiteral("yyyy-MM-dd"));
    if (kind == NoteKind::Challan)
        return {{QStringLiteral("customer_id"), customerId},
                {QStringLiteral("date"), date},
                {QStringLiteral("invoice_ref"), draft.reference.trimmed()},
                {QStringLiteral("notes"), draft.notes.trimmed()}};
    return {{QStringLiteral("customer_id"), customerId},
            {QStringLiteral("date"), date},
            {QStringLiteral("amount"), draft.amount},
            {QStringLiteral("reason"), draft.reason},
            {QStringLiteral("invoice_ref"), draft.reference}};
}

QString createdMessage(NoteKind kind, const QString& number) {
    return (kind == NoteKind::Challan ? QStringLiteral("Challan %1 created")
                                      : QStringLiteral("Credit Note %1 created"))
        .arg(number);
}

QString dateBoxText(const QDate& date) {
    return date.toString(QStringLiteral("d/M/yyyy"));
}

}  // namespace simple_note

NoteListModel::NoteListModel(NoteKind kind, QObject* parent)
    : PagedListModel<QJsonObject>(
          [kind](const QJsonObject& row, int role) -> QVariant {
              switch (role) {
                  case Qt::DisplayRole:
                      return simple_note::text(row, QStringLiteral("customer_name"));
                  case SubtitleRole:
                      return simple_note::listSubtitle(kind, row);
                  case StatusRole:
                      return simple_note::status(row);
                  case AmountRole:
                      return simple_note::amountWhole(row);
                  case CanMarkRole:
                      return kind == NoteKind::Challan && simple_note::canMarkDelivered(row);
                  default:
                      return {};
              }
          },
          parent) {}
