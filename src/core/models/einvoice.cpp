/*
 * Turns server JSON into candidate rows and savable files, and typed or pasted text into request
 * bodies. The e-invoice reader parses the raw bytes with OrderedJson and writes `data` straight
 * from that tree, while the e-way bill reader starts from a QJsonObject and re-encodes values
 * through indented(). A reply whose parts have the wrong shape throws ParseError, a bad candidate
 * row is dropped, and unusable pasted text gives nullopt. The functions keep no state between
 * calls.
 */
#include "core/models/einvoice.h"

#include "core/models/json_fields.h"
#include "core/utils/currency_utils.h"
#include "core/utils/date_utils.h"
#include "core/utils/error_utils.h"
#include "core/utils/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

namespace einvoice {

namespace {

const QString kSep = QStringLiteral(" • ");

// The server's value re-encoded with a two-space indent. QJsonDocument
// writes only objects and lists, and four spaces, so the value goes through
// a holder object and the ordered writer.
QByteArray indented(const QJsonValue& value) {
    const QByteArray compact =
        QJsonDocument(QJsonObject{{QStringLiteral("v"), value}}).toJson(QJsonDocument::Compact);
    // The value 5 travels as {"v":5} and comes back out as the member `v`; if either step fails,
    // the result is an empty array.
    const std::optional<OrderedJson> holder = OrderedJson::parse(compact);
    const OrderedJson* inner = holder ? holder->member(u"v") : nullptr;
    return inner ? inner->toIndentedJson() : QByteArray();
}

QStringList problemTexts(const OrderedJson* errors) {
    QStringList out;
    // A missing key arrives as a null pointer and an explicit JSON null as Kind::Null; both mean
    // there are no problems.
    if (!errors || errors->kind() == OrderedJson::Kind::Null)
        return out;
    if (!errors->isArray())
        throw ParseError(QStringLiteral("The reply's `errors` is not a list."));
    // An entry that is an object or a list is shown as indented JSON, so a structured error keeps
    // its details; other entries use their text.
    for (const OrderedJson& e : errors->items())
        out << (e.isObject() || e.isArray() ? QString::fromUtf8(e.toIndentedJson()) : e.text());
    return out;
}

}  // namespace

std::optional<Candidate> Candidate::fromJson(const QJsonObject& row) {
    const std::optional<int> id = readWholeNumber(jsonTextForm(row.value(QStringLiteral("id"))));
    const QString number = jsonfields::textForm(row, QLatin1String("invoice_number"));
    // Zero and negative ids are refused like missing ones, so a Candidate built here has a
    // positive id and a non-empty number. The remaining texts may be empty.
    if (!id || *id <= 0 || number.isEmpty())
        return std::nullopt;
    Candidate c;
    c.id = *id;
    c.invoiceNumber = number;
    c.customer = jsonfields::textForm(row, QLatin1String("customer"));
    c.date = jsonfields::textForm(row, QLatin1String("date"));
    c.total = parseMoney(row.value(QStringLiteral("total")));
    c.gstin = jsonfields::textForm(row, QLatin1String("gstin"));
    c.irn = jsonfields::textForm(row, QLatin1String("irn"));
    c.ewbNo = jsonfields::textForm(row, QLatin1String("ewb_no"));
    return c;
}

QString Candidate::title() const {
    return invoiceNumber + kSep + customer;
}

QString Candidate::subtitle() const {
    // An empty gstin marks a B2C sale, the same test isB2b() makes. The total becomes a double for
    // display only; the Money field is untouched.
    QStringList parts{showDate(date), CurrencyUtils::format(total.toDouble()),
                      gstin.isEmpty() ? QStringLiteral("B2C") : gstin,
                      irn.isEmpty() ? QStringLiteral("No IRN") : QStringLiteral("IRN ✓")};
    if (!ewbNo.isEmpty())
        parts << QStringLiteral("EWB ") + ewbNo;
    return parts.join(kSep);
}

// Keeps the order of the rows but may return fewer: three rows, one of them with id 0, give two
// candidates.
QList<Candidate> candidatesOf(const QList<QJsonObject>& rows) {
    QList<Candidate> out;
    out.reserve(rows.size());
    for (const QJsonObject& row : rows)
        if (std::optional<Candidate> c = Candidate::fromJson(row))
            out.append(std::move(*c));
    return out;
}

JsonFile readEInvoiceReply(const QByteArray& body) {
    QString error;
    const std::optional<OrderedJson> reply = OrderedJson::parse(body, &error);
    if (!reply || !reply->isObject())
        throw ParseError(QStringLiteral("The e-invoice reply is not a JSON object: ") + error);
    JsonFile file;
    // Problems and documents are read independently, so one reply can fill both.
    file.problems = problemTexts(reply->member(u"errors"));
    if (const OrderedJson* data = reply->member(u"data");
        data && data->kind() != OrderedJson::Kind::Null) {
        if (!data->isArray())
            throw ParseError(QStringLiteral("The e-invoice `data` is not a list."));
        // For an empty list `bytes` stays unset, which tells the caller there is nothing to save.
        file.documents = int(data->items().size());
        if (file.documents > 0)
            file.bytes = data->toIndentedJson();
    }
    return file;
}

JsonFile readEwayBillReply(const QJsonObject& reply) {
    JsonFile file;
    const QJsonValue errors = reply.value(QStringLiteral("errors"));
    if (!jsonfields::isAbsent(errors)) {
        if (!errors.isArray())
            throw ParseError(QStringLiteral("The e-way bill reply's `errors` is not a list."));
        for (const QJsonValue& e : errors.toArray())
            file.problems << (e.isObject() || e.isArray() ? QString::fromUtf8(indented(e))
                                                          : jsonTextForm(e));
    }
    const QJsonValue data = reply.value(QStringLiteral("data"));
    if (!jsonfields::isAbsent(data)) {
        // Unlike the e-invoice reply, an empty list still sets `bytes` here, with `documents` at
        // 0. A value that is not a list counts as one document.
        file.bytes = indented(data);
        file.documents = data.isArray() ? int(data.toArray().size()) : 1;
    }
    return file;
}

QString idsText(const QList<int>& ids) {
    QStringList parts;
    parts.reserve(ids.size());
    for (int id : ids) parts << QString::number(id);
    return parts.join(QLatin1Char(','));
}

int distanceKm(const QString& typed) {
    return readWholeNumber(typed.trimmed()).value_or(0);
}

// The distance goes out as a number, 0 when unreadable, and the rest as trimmed strings. Blank
// fields are sent as "" rather than left out.
QJsonObject transportBody(const Transport& t) {
    return {{QStringLiteral("distance"), distanceKm(t.distance)},
            {QStringLiteral("vehicle_no"), t.vehicleNo.trimmed()},
            {QStringLiteral("transporter_name"), t.transporterName.trimmed()},
            {QStringLiteral("transporter_id"), t.transporterId.trimmed()}};
}

std::optional<IrnRequest> irnRequest(int id, const QString& pasted, const QString& irn,
                                     const QString& ackNo) {
    IrnRequest request;
    const QString text = pasted.trimmed();
    // The typed IRN and Ack No. count only when the pasted text is blank; otherwise they are
    // ignored.
    if (text.isEmpty()) {
        request.body.insert(QStringLiteral("irn"), irn.trimmed());
        request.body.insert(QStringLiteral("ack_no"), ackNo.trimmed());
    } else {
        QJsonParseError error;
        // Wrapped, so a bare number or text parses as well as an object.
        const QJsonDocument doc =
            QJsonDocument::fromJson(QByteArray("[") + text.toUtf8() + "]", &error);
        // Text such as {"a":1},{"b":2} becomes valid JSON inside the added brackets but yields two
        // elements, so the size test refuses it.
        if (error.error != QJsonParseError::NoError || doc.array().size() != 1)
            return std::nullopt;
        QJsonValue value = doc.array().first();
        if (value.isArray() && !value.toArray().isEmpty())
            value = value.toArray().first();
        // Only an object supplies members; any other parsed value leaves the body empty until `id`
        // goes in.
        if (value.isObject()) {
            const QJsonObject outer = value.toObject();
            // Without a wrapper member the outer object itself is the body. "Data" is tried first,
            // so it wins when both spellings are present.
            QJsonValue inner = outer;
            if (!jsonfields::isAbsent(outer.value(QStringLiteral("Data"))))
                inner = outer.value(QStringLiteral("Data"));
            else if (!jsonfields::isAbsent(outer.value(QStringLiteral("data"))))
                inner = outer.value(QStringLiteral("data"));
            // The wrapped part may be JSON held as a string, which needs a second parse:
            // {"Data":"{\"a\":1}"} gives the body {"a":1}.
            if (inner.isString()) {
                const QJsonDocument held = QJsonDocument::fromJson(inner.toString().toUtf8());
                if (!held.isObject())
                    return std::nullopt;
                inner = held.object();
            }
            if (!inner.isObject())
                return std::nullopt;
            request.body = inner.toObject();
        }
    }
    // insert() replaces an existing key, so a pasted "id" of 9 with the argument 4 sends 4. Moving
    // this above the branches would let the paste overwrite it.
    request.body.insert(QStringLiteral("id"), id);
    return request;
}

QString stamp(const QDateTime& when) {
    // 2026-03-15T09:05:07 becomes 20260315T090507. left(19) cuts the offset or Z that ISO text
    // carries for times that are not local, and dropping the colons keeps the name valid on
    // Windows.
    return when.toString(Qt::ISODate).left(19).remove(QLatin1Char('-')).remove(QLatin1Char(':'));
}

QString einvoiceFileName(const QDateTime& when) {
    return QStringLiteral("einvoice_") + stamp(when) + QStringLiteral(".json");
}

QString ewayBillFileName(const QDateTime& when) {
    return QStringLiteral("ewaybill_") + stamp(when) + QStringLiteral(".json");
}

}  // namespace einvoice
