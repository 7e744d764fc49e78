#pragma once

#include "core/models/sales_doc_detail.h"
#include "core/models/simple_note.h"

#include <QJsonObject>
#include <QString>
#include <QVariant>
#include <optional>

// How screens read the argument they were pushed with. Each reader accepts
// only the kinds its screens take and answers nothing for any other, so an
// unexpected argument is ignored as if there were none.
namespace route_args {

// A whole number (an integer QVariant); a text or a fraction is none.
std::optional<qint64> wholeNumber(const QVariant& argument);
// A string-keyed map: a QJsonObject or a QVariantMap, as a QJsonObject.
std::optional<QJsonObject> stringKeyedMap(const QVariant& argument);
// The text argument equals `text` exactly.
bool isText(const QVariant& argument, const QString& text);

// "/business-setup": the argument is the text "new_business".
bool isNewBusiness(const QVariant& argument);
// "/gst-tools" and other tabbed screens: the whole number when it is a tab
// (0 .. tabCount - 1), else the first tab.
int initialTab(const QVariant& argument, int tabCount);
// "/invoices/detail": a whole number, an Invoice's id, or a map whose "id"
// reads as a whole number (also when written as text).
std::optional<qint64> invoiceId(const QVariant& argument);
// The "id" of a map argument (any value but null) or of a saved quotation
// or order, for screens that edit or load a document given as a map.
std::optional<QJsonValue> documentId(const QVariant& argument);
// The id of a document to load: a whole number, a saved document's id, or a
// map whose "id" reads as a whole number (also when written as text).
std::optional<qint64> recordId(const QVariant& argument);
// A quotation or order to edit: the record itself, or a map of it.
std::optional<SalesDoc> salesDoc(const QVariant& argument, bool order);
// A challan or credit note shown as it was listed: the note, or a map of it.
std::optional<SimpleNote> note(const QVariant& argument, NoteKind kind);
// The four list screens that open their create form once: "open_create_form".
bool opensCreateForm(const QVariant& argument);

// The party a ledger or statement of account is for: "party_id" (else "id"),
// "party_name" and "type" (default "customer").
struct PartyArgument {
    QJsonValue partyId;
    QString partyName;
    QString type;
};
std::optional<PartyArgument> party(const QVariant& argument, const QString& defaultName = {});

}  // namespace route_args
