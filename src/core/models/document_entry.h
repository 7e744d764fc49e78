#pragma once

#include "core/models/carry_over.h"
#include "core/models/customer.h"
#include "core/models/product.h"
#include "core/utils/invoice_math.h"
#include "core/utils/money.h"

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// What every document being entered has in common (sales invoices,
// quotations, proforma invoices and sales orders today; purchase bills and
// orders next): the party, the date, the lines on the shared line grid, the
// GST type, the notes and the round-off switch, with the set-up, prefill and
// carry-over rules that do not depend on the kind. A kind adds its own
// fields, totals, checks and request on top.

// Where a line's price came from.
enum class PriceSource { Level, Party, Last, Manual };
// "level", "party", "last", "manual".
QString priceSourceName(PriceSource source);

// One editable line; every figure is computed from the texts on each call.
// A kind that has no discount, description, alternate unit or serial numbers
// leaves them at their defaults, which change no figure.
struct DocumentLine {
    std::optional<Product> product;
    QString qtyText = QStringLiteral("1");
    QString priceText;
    QString discountText = QStringLiteral("0");
    QString descriptionText;
    Money gstRate = 18;
    bool useAltUnit = false;
    QStringList serialNos;
    PriceSource priceSource = PriceSource::Level;
    // Goods received (purchase bills): the batch number and its expiry, and
    // the serial numbers as typed (one a line or comma-separated).
    QString batchText;
    std::optional<QDate> expiry;
    QString serialText;
    // What an empty or unreadable quantity counts as.
    Money blankQty = 1;

    Money qty() const;       // typed, else blankQty
    Money price() const;     // typed, else 0
    Money discount() const;  // typed percent, else 0
    Money gross() const;
    Money discountAmount() const;
    Money taxable() const;
    Money gstAmount() const;
    Money total() const;
    // The quantity in the product's primary unit (alternate units converted).
    Money qtyInPrimaryUnit() const;
    // Whether the line is really in the alternate unit (a product that has one).
    bool inAltUnit() const;
    // The unit the line is billed in.
    QString unitUsed() const;
    InvoiceLineInput mathInput() const;
};

// A check that stopped a save, with the text to show.
struct SaveCheckFailure {
    enum class Kind { NoCustomer, LineWithoutProduct, BadQuantity, BadPrice, Serials, Stock };
    Kind kind;
    QString text;   // the message bar's text, or the stock dialog's body
    int line = -1;  // the line at fault; -1: none in particular
};

class DocumentEntry {
public:
    virtual ~DocumentEntry() = default;

    std::optional<Customer> customer;
    QDateTime date;
    bool isInterState = false;
    bool interStateManual = false;
    QList<DocumentLine> items = {DocumentLine()};
    QString notesText;
    bool roundOff = true;

    // Whether the form edits a saved document.
    virtual bool isEdit() const = 0;
    // The figures the form shows (live; rounded only where the kind's
    // arithmetic rounds).
    virtual InvoiceTotals totals() const = 0;

    // --- GST type ---
    // The automatic GST type from the place of supply, unless set by hand;
    // an unknown state on either side leaves it as it is.
    void applyAutoGstType(const std::optional<QJsonObject>& business);
    void setGstTypeByHand(bool interState);
    void useAutoGstType(const std::optional<QJsonObject>& business);
    // Why IGST cannot be chosen for the selected customer, in the server's
    // words (PlaceOfSupply::igstRefusal: the customer is in the business's
    // state, or its place is unknown); none without a customer. A sale so
    // taxed is refused when saved, so the form does not offer it.
    virtual std::optional<QString> igstRefusal(const std::optional<QJsonObject>& business) const;
    // The GST type chosen by the user: as setGstTypeByHand, but IGST that
    // igstRefusal names is not taken and the reason is answered.
    std::optional<QString> chooseGstType(bool interState,
                                         const std::optional<QJsonObject>& business);

    // --- lines ---
    // The line "Add Item" appends.
    virtual DocumentLine newLine() const { return DocumentLine(); }
    // Puts the product on the line, priced and taxed as the kind does it.
    virtual void applyProduct(int line, const Product& product) = 0;
    // After a line's quantity changed (a kind may price it again).
    virtual void onQtyChanged(int line) { Q_UNUSED(line); }
    // Switches the line's unit; the price becomes the sale price in the new
    // unit, the source and the quantity text stay.
    virtual void toggleAltUnit(int line);
    // The user typed a price.
    void setPriceTyped(int line, const QString& text);
    // Removes the line unless it is the only one; false when nothing changed.
    bool removeItem(int line);
    // The question a form asks before removing a line: "Remove \"Soap\"?".
    virtual QString removeItemQuestion(int line) const;

    // --- checks ---
    // The checks every kind makes first, in this order: a customer, a
    // product on every line, then each line's quantity (an empty field counts
    // as 1; text that is no number, 0 or below is refused) and price (empty
    // counts as 0; text that is no number or below 0 is refused).
    std::optional<SaveCheckFailure> checkPartyAndLines() const;
    // Only the first two: a customer and a product on every line.
    std::optional<SaveCheckFailure> checkPartyAndProducts() const;

    // --- unsaved changes ---
    // What the user has entered, for telling whether the form changed since
    // it was loaded or saved: equal states hold the same document. A kind
    // adds its own fields to the shared ones.
    virtual QJsonObject draftState() const;

    // --- Save & New ---
    // The customer, date and GST type the next form starts from.
    CarryOver carryOver() const;
    // The carry's customer (none when no longer in `customers`), date and
    // GST type, then the automatic GST type; true when a customer is now
    // selected.
    bool applyCarryOver(const CarryOver& carry, const QList<Customer>& customers,
                        const std::optional<QJsonObject>& business);

protected:
    DocumentEntry() = default;
    DocumentEntry(const DocumentEntry&) = default;
    DocumentEntry& operator=(const DocumentEntry&) = default;

    DocumentLine* lineAt(int line);
    // The listed customer with `id`; else one built from the saved document's
    // party, so that its id is sent again.
    void selectSavedCustomer(const QList<Customer>& customers, qint64 id, const QString& name,
                             const QString& phone, const QString& gstin);
    // A saved document's date: its day, the form's time of day.
    void setSavedDate(const QString& isoDay);
    static const Customer* customerWithId(const QList<Customer>& customers, qint64 id);
    static const Product* productWithId(const QList<Product>& products, qint64 id);
    // A product no longer listed, built from a saved line so that it can be
    // sent again: primary unit only, stock tracked.
    static Product standInProduct(qint64 id, const QString& name, const QString& unit,
                                  Money gstRate, Money salePrice);
    // "yyyy-MM-dd" of a day; none for text that is not one.
    static std::optional<QDate> isoDay(const QString& text);
    static QString isoText(const QDate& day);
};
