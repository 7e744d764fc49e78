#pragma once

#include "core/models/carry_over.h"
#include "core/models/document_entry.h"
#include "core/models/purchase_bill.h"
#include "core/models/vendor.h"
#include "core/utils/money.h"

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// The purchase bill entry form without its widgets: the vendor (held in the
// shared entry's party slot), the vendor's own invoice number, the due date,
// the payment mode, the lines with alternate units, batches, expiry and
// serial numbers, the totals with round-off and the tax deducted at source,
// prefill from a saved bill, the carry of Save & New and the request sent.

// A section of the Income Tax Act under which the business deducts tax from
// a vendor's bill, with the rate it usually takes.
struct TdsSection {
    QString code;  // empty: no TDS
    QString label;
    Money defaultRate;  // percent
};

// The sections offered, "No TDS" first.
const QList<TdsSection>& tdsSections();
// The entry with `code`; null for a code outside the table.
const TdsSection* tdsSectionWithCode(const QString& code);
// A rate as the rate field shows it: "1.0", "0.1"; empty for 0 or less.
QString tdsRateFieldText(Money rate);

// One line as sent: every value a text, decimals in their shortest form.
struct PurchaseBillLineRequest {
    qint64 productId = 0;
    Money quantity;    // in the product's primary unit
    Money qtyDisplay;  // in the unit the line was entered in
    QString unitUsed;
    Money price;  // per unit entered in
    Money gstRate;
    // A batch goes with its expiry (empty text when none); an expiry alone
    // goes nowhere.
    std::optional<QString> batchNo;
    std::optional<QDate> expiry;
    std::optional<QString> serialNos;

    QJsonObject toJson() const;
};

// The body of a create; an update sends the same with the bill's id.
struct PurchaseBillRequest {
    qint64 vendorId = 0;
    QDate date;
    std::optional<QDate> dueDate;
    QString vendorInvoice;
    QString paymentMode;
    bool isInterState = false;
    bool interStateManual = false;
    bool roundOff = false;
    QString notes;
    QList<PurchaseBillLineRequest> items;
    // Only while a section is chosen; the rate goes as a JSON number.
    std::optional<QString> tdsSection;
    Money tdsRate;

    QJsonObject toJson() const;
    // `id` (decimal text) followed by the create body.
    QJsonObject toUpdateJson(qint64 id) const;
};

// What a create answered: refused with the server's reason, kept offline
// (no bill), or the saved bill.
struct PurchaseBillCreateReply {
    bool accepted = false;
    QString message;
    // The saved bill as the server sent it (empty when none came back) and
    // as a record.
    QJsonObject bill;
    std::optional<PurchaseBill> saved;

    static PurchaseBillCreateReply fromJson(const QJsonObject& reply);
};

// The bill's figures: the document totals, the TDS on the taxable amount and
// what is left to pay the vendor (the server stores them by the same rule).
using PurchaseBillFigures = BillFigures;

class PurchaseBillEntry : public DocumentEntry {
public:
    // A new bill: one new line, dated `now`, paid in cash, round-off as the
    // business setting.
    static PurchaseBillEntry newForm(bool roundOffSetting, const QDateTime& now);

    std::optional<QDate> dueDate;
    QString vendorInvoiceText;
    QString paymentMode = QStringLiteral("Cash");
    QString tdsSection;  // empty: no TDS
    QString tdsRateText;
    // The saved bill being edited, as it was opened.
    std::optional<QJsonObject> editBill;

    bool isEdit() const override { return editBill.has_value(); }
    QJsonObject draftState() const override;
    // A bill records the tax its vendor charged, whichever it is.
    std::optional<QString> igstRefusal(const std::optional<QJsonObject>&) const override {
        return std::nullopt;
    }

    // --- vendor ---
    std::optional<Vendor> vendor() const;
    static Customer asParty(const Vendor& vendor);

    // --- totals (live; only the round-off and the TDS round) ---
    InvoiceTotals totals() const override;
    Money tdsAmount() const;
    PurchaseBillFigures figures() const;
    // Picks a section of tdsSections: its code, and its default rate in the
    // rate field.
    void chooseTdsSection(const QString& code);

    // --- lines ---
    // The product at its purchase price ("120.00") and GST rate, in its
    // primary unit; quantity, batch, expiry and serials stay.
    void applyProduct(int line, const Product& product) override;
    // The other unit, priced from the purchase price.
    void toggleAltUnit(int line) override;
    // How many serial numbers the line's quantity asks for.
    int serialCount(int line) const;
    // A saved line: its product from `products`, else a stand-in built from
    // the line so that its id is sent again.
    static DocumentLine lineFromSaved(const QJsonObject& item, const QList<Product>& products);

    // --- set-up ---
    // Edit mode from a saved bill map with its lines under "items".
    void prefill(const QJsonObject& bill, const QList<Customer>& vendors,
                 const QList<Product>& products, const std::optional<QJsonObject>& business);
    // The vendor (none when no longer in `vendors`), date, payment mode and
    // GST type of the previous bill, then the automatic GST type.
    void applyCarry(const CarryOver& carry, const QList<Customer>& vendors,
                    const std::optional<QJsonObject>& business);
    CarryOver nextCarry() const;

    // --- save ---
    std::optional<SaveCheckFailure> checkBeforeSave() const;
    PurchaseBillRequest request() const;
    // The edited bill's id; raises AppError when it is not a whole number.
    qint64 editId() const;
    // What Tally is given for a created bill: the server's figures with the
    // lines as entered, and the vendor.
    QJsonObject pushInvoiceMap(const QJsonObject& savedBill) const;
    QJsonObject pushPartyMap() const;

    // --- texts ---
    QString title() const;
    QString saveButtonText() const;
    static QString savedAndNewLabel(const QString& number);
    // "Exp 05-04-2026"; "Expiry date" while none is set.
    static QString expiryText(const std::optional<QDate>& expiry);
};
