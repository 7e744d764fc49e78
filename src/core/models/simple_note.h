#pragma once

#include "core/models/paged_list_model.h"
#include "core/models/status_tone.h"
#include "core/utils/money.h"

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <optional>

// Delivery challans, standalone credit notes and debit notes: documents
// with a header only, shown as the list received them. Their list and detail
// screens share one shape; what differs by kind is here, with the display
// rules and the create requests. Challans and credit notes are raised on a
// customer, debit notes on a vendor.
enum class NoteKind { Challan, CreditNote, DebitNote };

struct NoteTexts {
    QString listTitle;    // "Delivery Challans" / "Credit Notes"
    QString detailTitle;  // "Delivery Challan Detail" / "Credit Note Detail"
    QString detailRoute;  // "/delivery-challans/detail" / "/credit-notes/detail"
    QString emptyTitle;   // "No delivery challans yet"
    QString emptyAction;  // "New Challan" / "New Credit Note"
    QString dialogTitle;  // "New Delivery Challan" / "New Credit Note"
    QString numberKey;    // "challan_number" / "credit_number"
    QString defaultName;  // "Delivery Challan" / "Credit Note"
    QString pdfTitle;     // "DELIVERY CHALLAN" / "CREDIT NOTE"
    QString deleteTitle;  // "Delete Delivery Challan" / "Delete Credit Note"
    QString incomplete;   // "Select a customer" / "Fill all required fields"
    QString partyLabel;   // "Customer" / "Vendor"
    bool vendorNote = false;

    static NoteTexts of(NoteKind kind);
};

// A customer (or, for debit notes, vendor) the create dialog offers: its id
// as text and its name.
struct NoteCustomer {
    QString id;
    QString name;
};
// The `data` of the customers reply; entries that are not objects are skipped.
QList<NoteCustomer> noteCustomers(const QJsonObject& reply);

// What the create dialog holds.
struct NoteDraft {
    std::optional<NoteCustomer> customer;
    QDate date;
    QString reference;  // invoice or order reference
    QString notes;      // challans
    QString amount;     // credit notes, as typed
    QString reason;     // credit notes, as typed
};

// The reply of a create or status write: `success` (only the boolean true),
// `message`, and the new document's number (`challan_number` or
// `credit_number`, empty when missing).
struct NoteWriteReply {
    bool success = false;
    QString message;
    QString number;

    static NoteWriteReply fromJson(const QJsonObject& reply, const QString& numberKey = {});
};

// One challan or credit note as its list received it, read once. Texts are
// as sent (missing or null: empty); `status` is "PENDING" when missing.
struct SimpleNote {
    NoteKind kind = NoteKind::Challan;
    QString id;
    QString number;        // `challan_number`, `credit_number` or `debit_number`
    QString customerName;  // debit notes: `vendor_name`, else `party_name`
    QString date;
    QString status;
    QString invoiceRef;
    QString notes;   // challans
    QString reason;  // credit notes
    Money amount;    // credit notes; missing or unreadable: 0

    static SimpleNote fromJson(NoteKind kind, const QJsonObject& row);

    friend bool operator==(const SimpleNote&, const SimpleNote&) = default;
};
Q_DECLARE_METATYPE(SimpleNote)

namespace simple_note {

// DELIVERED green, CANCELLED red, any other amber.
StatusTone statusTone(const QString& status);
// Only a PENDING challan is offered "Mark Delivered".
bool canMarkDelivered(const SimpleNote& note);
// A credit note's amount as text.
QString amountWhole(const SimpleNote& note);  // whole currency units
QString amountText(const SimpleNote& note);   // two decimals

// The row's second line: number " • " date, then " • Ref: " and the
// reference (challans, when not empty) or a line break and the reason
// (credit notes, when not empty).
QString listSubtitle(NoteKind kind, const SimpleNote& note);

// The label/value rows of the document's PDF, in order.
QList<QPair<QString, QString>> pdfRows(NoteKind kind, const SimpleNote& note);
// The info lines of the detail card after Customer and Date.
QList<QPair<QString, QString>> detailLines(NoteKind kind, const SimpleNote& note);
// The number, else the kind's default name.
QString documentName(NoteKind kind, const SimpleNote& note);
QString deleteQuestion(NoteKind kind, const SimpleNote& note);

// The sentence to show when the draft cannot be sent, or none. A debit
// note's amount must also read as a number above 0.
std::optional<QString> missingFields(NoteKind kind, const NoteDraft& draft);
// The create request body: challans send their texts trimmed, credit notes
// exactly as typed; `customer_id` as text, the date as yyyy-MM-dd.
QJsonObject createBody(NoteKind kind, const NoteDraft& draft);
// "Challan <n> created" / "Credit Note <n> created" / "Debit Note <n> created".
QString createdMessage(NoteKind kind, const QString& number);
// "d/M/yyyy", the dialog's date box.
QString dateBoxText(const QDate& date);

}  // namespace simple_note

// The loaded notes, page by page; Qt::DisplayRole is the customer's name.
class NoteListModel : public PagedListModel<SimpleNote> {
public:
    enum Role { SubtitleRole = Qt::UserRole + 1, StatusRole, AmountRole, CanMarkRole };

    explicit NoteListModel(NoteKind kind, QObject* parent = nullptr);
};
