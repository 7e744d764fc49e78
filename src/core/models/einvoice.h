#pragma once

// E-invoice and e-way bill files and the numbers the portals issue: the
// candidate rows of a period, the files the server builds, and the requests
// that carry back what the user pasted or typed. No widgets.

#include "core/utils/money.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace einvoice {

// One sales invoice the server offers for e-invoicing.
struct Candidate {
    int id = 0;
    QString invoiceNumber;
    QString customer;
    QString date;  // ISO, as sent
    Money total;
    QString gstin;  // empty: a B2C invoice
    QString irn;
    QString ewbNo;

    // A row without a whole-number id or an invoice number is none.
    static std::optional<Candidate> fromJson(const QJsonObject& row);

    bool isB2b() const { return !gstin.isEmpty(); }
    // "<number> • <customer>"
    QString title() const;
    // date • total • GSTIN or "B2C" • "IRN ✓" or "No IRN" [• "EWB <no>"]
    QString subtitle() const;
};

// The rows of a list reply's `data` (missing: none); a `data` that is not a
// list raises ParseError.
QList<Candidate> candidatesOf(const QList<QJsonObject>& rows);

// A file the server built: its problems and, when there is something to
// save, the bytes (the server's `data` with a two-space indent, UTF-8, no
// byte-order mark) and how many documents it holds.
struct JsonFile {
    QStringList problems;
    std::optional<QByteArray> bytes;
    int documents = 0;
};

// The e-invoice reply body: `data` a list (missing: empty; an empty list
// gives no bytes), `errors` a list (missing: empty). Anything else, or a body
// that is no JSON object, raises ParseError.
JsonFile readEInvoiceReply(const QByteArray& body);
// The e-way bill reply: `errors` a list (missing: empty); `data` any value
// (missing or null: no bytes).
JsonFile readEwayBillReply(const QJsonObject& reply);

// The ids as the query text "3,7,10".
QString idsText(const QList<int>& ids);

// The transport of an e-way bill as typed.
struct Transport {
    QString distance;
    QString vehicleNo;
    QString transporterName;
    QString transporterId;
};
// The trimmed distance read as a whole number of km; 0 when empty or not a
// whole number (" 120 " → 120; "12.5", "abc" → 0).
int distanceKm(const QString& typed);
QJsonObject transportBody(const Transport& t);

// The body of a save of e-invoice details: the members of a pasted IRP
// response (its first element when a list; its "Data" or "data" member, or
// the JSON text held there, when present), else the typed IRN and Ack No.,
// and `id` set last, so nothing pasted can name another invoice. None when
// the pasted text is not usable JSON.
struct IrnRequest {
    QJsonObject body;
};
std::optional<IrnRequest> irnRequest(int id, const QString& pasted, const QString& irn,
                                     const QString& ackNo);

// yyyyMMddTHHmmss of a local time, the stamp of the files' names.
QString stamp(const QDateTime& when);
QString einvoiceFileName(const QDateTime& when);
QString ewayBillFileName(const QDateTime& when);

}  // namespace einvoice
