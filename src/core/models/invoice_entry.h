#pragma once

#include "core/models/carry_over.h"
#include "core/models/combined_invoice_source.h"
#include "core/models/customer.h"
#include "core/models/customer_prices.h"
#include "core/models/document_entry.h"
#include "core/models/invoice.h"
#include "core/models/product.h"
#include "core/models/sales_request.h"
#include "core/models/salesman.h"
#include "core/utils/invoice_math.h"
#include "core/utils/money.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The sales invoice entry form without its widgets: on top of the shared
// document entry, the invoice's own fields (payment, type, due date,
// salesman, TCS, flat discount, Simple/Full mode), its totals, pricing,
// prefill from a saved invoice or a combined source, the checks before a
// save and the request it sends. The screen binds its fields to these values
// and recomputes everything from them on every change.

// One TCS section the form offers.
struct TcsSection {
    QString code;  // empty: no TCS
    QString label;
    Money rate;  // default rate, percent
};
// In the order of the drop-down.
const QList<TcsSection>& tcsSections();

// The customer's price data: the level, party-wise rates and last sale
// prices.
struct PricingData {
    QString priceLevel = QStringLiteral("RETAIL");
    PartyRateMap partyRates;
    LastSalePriceMap lastPrices;
};

struct PriceChoice {
    Money price;
    PriceSource source = PriceSource::Level;
};

// The price of `product` for a line of `qtyInPrimaryUnit`: an agreed party
// rate above 0, else the last sale price in the primary unit (0 included),
// else the price of the customer's level (wholesale from its quantity on).
PriceChoice choosePrice(const Product& product, Money qtyInPrimaryUnit, const PricingData& data);

// The invoice's lines use every part of the shared line.
using InvoiceEntryLine = DocumentLine;

inline const QString kInsufficientStockTitle = QStringLiteral("Insufficient Stock");

// The form state of a sales invoice being entered.
class InvoiceEntry : public DocumentEntry {
public:
    // A new invoice: one empty line, Simple mode, "Cash", "TAX_INVOICE",
    // dated `now`, round-off as the business setting.
    static InvoiceEntry newForm(bool roundOffSetting, const QDateTime& now);

    QString paymentMode = QStringLiteral("Cash");
    QString invoiceType = QStringLiteral("TAX_INVOICE");
    std::optional<QDate> dueDate;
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

    bool isEdit() const override { return editing.has_value(); }
    QJsonObject draftState() const override;

    // --- totals (live, never rounded but where the arithmetic rounds) ---
    Money flatDiscount() const;  // typed, else 0
    Money tcsRate() const;       // typed when a section is chosen, else 0
    InvoiceTotals totals() const override;
    // Purchase price × primary quantity over the lines with a product.
    Money estimatedCost() const;
    Money estimatedProfit() const;
    // Whether the profit row shows: a line's product has a purchase price.
    bool showsProfit() const;
    // "TCS @ 0.100% (+)", "TCS @ 1% (+)".
    QString tcsRowLabel() const;

    // --- TCS ---
    // Sets the section and its default rate text ("1.0", "0.1"; empty for
    // a rate of 0, so "Other" waits for a typed rate).
    void chooseTcsSection(const QString& code);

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
    void applyProduct(int line, const Product& product) override;
    // Prices a line with a product by choosePrice.
    void priceItem(int line);
    // After a customer change: reprices every line with a product that is
    // neither priced by hand nor in the alternate unit.
    void repriceForCustomer();
    // The wholesale break: a level-priced line in the primary unit follows
    // its quantity across the wholesale minimum.
    void onQtyChanged(int line) override;
    // "Remove \"Soap\" from the invoice?"
    QString removeItemQuestion(int line) const override;

    // --- save ---
    // The first check that fails, in the order the form applies them; the
    // stock check takes `products` as loaded and, on edit, counts the
    // invoice's own earlier quantities as available; products that do not
    // track stock are not checked.
    std::optional<SaveCheckFailure> checkBeforeSave() const;
    // The create or update request.
    InvoiceRequest request(bool overrideCreditLimit) const;
    // What the next form after Save & New starts from.
    CarryOver nextCarry() const;
    // The saved invoice and its party as the accounting push reads them.
    QJsonObject pushInvoiceMap(const Invoice& saved) const;
    QJsonObject pushPartyMap() const;
};
