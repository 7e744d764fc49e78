#pragma once

#include "core/models/carry_over.h"
#include "core/models/combined_invoice_source.h"
#include "core/models/customer.h"
#include "core/models/invoice.h"
#include "core/models/product.h"
#include "core/models/salesman.h"
#include "core/utils/invoice_math.h"
#include "core/utils/money.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The sales invoice entry form without its widgets: the lines as typed, the
// form's state, the totals the form shows, pricing, set-up and prefill, the
// checks before a save and the request it sends. The screen binds its fields
// to these values and recomputes everything from them on every change.

// One TCS section the form offers.
struct TcsSection {
    QString code;  // empty: no TCS
    QString label;
    Money rate;  // default rate, percent
};
// In the order of the drop-down.
const QList<TcsSection>& tcsSections();

// Where a line's price came from.
enum class PriceSource { Level, Party, Last, Manual };
// "level", "party", "last", "manual".
QString priceSourceName(PriceSource source);

// The customer's price data: the level, party-wise rates (product id →
// rate) and last sale prices (product id → {price, unit_used}), kept as the
// server sent them and read leniently when a line is priced.
struct PricingData {
    QString priceLevel = QStringLiteral("RETAIL");
    QJsonObject partyRates;
    QJsonObject lastPrices;
};

struct PriceChoice {
    Money price;
    PriceSource source = PriceSource::Level;
};

// The price of `product` for a line of `qtyInPrimaryUnit`: an agreed party
// rate above 0, else the last sale price in the primary unit (0 included),
// else the price of the customer's level (wholesale from its quantity on).
PriceChoice choosePrice(const Product& product, Money qtyInPrimaryUnit, const PricingData& data);

// One editable line; every figure is computed from the texts on each call.
struct InvoiceEntryLine {
    std::optional<Product> product;
    QString qtyText = QStringLiteral("1");
    QString priceText;
    QString discountText = QStringLiteral("0");
    QString descriptionText;
    Money gstRate = 18;
    bool useAltUnit = false;
    QStringList serialNos;
    PriceSource priceSource = PriceSource::Level;

    Money qty() const;       // typed, else 1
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
    enum class Kind { NoCustomer, LineWithoutProduct, Serials, Stock };
    Kind kind;
    QString text;  // the message bar's text, or the stock dialog's body
};

inline const QString kInsufficientStockTitle = QStringLiteral("Insufficient Stock");

// The form state of a sales invoice being entered.
class InvoiceEntry {
public:
    // A new invoice: one empty line, Simple mode, "Cash", "TAX_INVOICE",
    // dated `now`, round-off as the business setting.
    static InvoiceEntry newForm(bool roundOffSetting, const QDateTime& now);

    std::optional<Customer> customer;
    QString paymentMode = QStringLiteral("Cash");
    QString invoiceType = QStringLiteral("TAX_INVOICE");
    QDateTime date;
    std::optional<QDate> dueDate;
    bool isInterState = false;
    bool interStateManual = false;
    QList<InvoiceEntryLine> items = {InvoiceEntryLine()};
    QString notesText;
    QString flatDiscountText = QStringLiteral("0");
    std::optional<Invoice> editing;
    bool liteMode = true;
    // Salesmen offered by the form; empty when none loaded (the field hides
    // and the request leaves salesman_id out).
    QList<Salesman> salesmen;
    std::optional<int> salesmanId;
    PricingData pricing;
    QString tcsSection;
    QString tcsRateText;
    std::optional<CombinedInvoiceSource> combined;
    bool roundOff = true;

    bool isEdit() const { return editing.has_value(); }

    // --- totals (live, never rounded but where the arithmetic rounds) ---
    Money flatDiscount() const;  // typed, else 0
    Money tcsRate() const;       // typed when a section is chosen, else 0
    InvoiceTotals totals() const;
    // Purchase price × primary quantity over the lines with a product.
    Money estimatedCost() const;
    Money estimatedProfit() const;
    // Whether the profit row shows: a line's product has a purchase price.
    bool showsProfit() const;
    // "TCS @ 0.100% (+)", "TCS @ 1% (+)".
    QString tcsRowLabel() const;

    // --- TCS and GST type ---
    // Sets the section and its default rate text ("1.0", "0.1"; empty for
    // a rate of 0, so "Other" waits for a typed rate).
    void chooseTcsSection(const QString& code);
    // The automatic GST type from the place of supply, unless set by hand;
    // an unknown state on either side leaves it as it is.
    void applyAutoGstType(const std::optional<QJsonObject>& business);
    void setGstTypeByHand(bool interState);
    void useAutoGstType(const std::optional<QJsonObject>& business);

    // --- set-up and prefill ---
    // Customer (from `customers`), date, payment mode, GST type and mode of
    // the previous invoice; true when a customer is now selected.
    bool applyCarry(const CarryOver& carry, const QList<Customer>& customers,
                    const std::optional<QJsonObject>& business);
    // Edit mode from a saved invoice: its customer (or one built from the
    // invoice), dates, mode, GST type, salesman, notes, TCS, flat discount,
    // round-off, invoice type and lines (products missing from `products`
    // are built from the line).
    void prefillFromInvoice(const Invoice& invoice, const QList<Customer>& customers,
                            const QList<Product>& products,
                            const std::optional<QJsonObject>& business);
    // The combined source's customer, GST type, notes and the lines whose
    // product is known, in Full mode.
    void applyCombined(const CombinedInvoiceSource& source, const QList<Customer>& customers,
                       const QList<Product>& products, const std::optional<QJsonObject>& business);

    // --- pricing and line actions ---
    // Puts the product on the line: primary unit, no serials, priced, its
    // GST rate; quantity, discount and description stay.
    void applyProduct(int line, const Product& product);
    // Prices a line with a product by choosePrice.
    void priceItem(int line);
    // After a customer change: reprices every line with a product that is
    // neither priced by hand nor in the alternate unit.
    void repriceForCustomer();
    // The wholesale break: a level-priced line in the primary unit follows
    // its quantity across the wholesale minimum.
    void onQtyChanged(int line);
    // Switches the line's unit; the price becomes the sale price in the new
    // unit, the source and the quantity text stay.
    void toggleAltUnit(int line);
    // The user typed a price.
    void setPriceTyped(int line, const QString& text);
    // Removes the line unless it is the only one; false when nothing changed.
    bool removeItem(int line);
    // "Remove \"Soap\" from the invoice?"
    QString removeItemQuestion(int line) const;

    // --- save ---
    // The first check that fails, in the order the form applies them; the
    // stock check takes `products` as loaded and, on edit, counts the
    // invoice's own earlier quantities as available; products that do not
    // track stock are not checked.
    std::optional<SaveCheckFailure> checkBeforeSave() const;
    // The create or update body, key for key.
    QJsonObject requestBody(bool overrideCreditLimit) const;
    // What the next form after Save & New starts from.
    CarryOver nextCarry() const;
    // The saved invoice and its party as the accounting push reads them.
    QJsonObject pushInvoiceMap(const QJsonObject& savedInvoice) const;
    QJsonObject pushPartyMap() const;

private:
    InvoiceEntryLine* lineAt(int line);
};
