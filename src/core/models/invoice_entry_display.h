#pragma once

#include "core/models/invoice.h"
#include "core/models/invoice_entry.h"

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// What the invoice entry screen and its live preview show for the entry
// state, and the rules of the invoice list; no widgets.
namespace invoice_display {

// The quantity text after a stepper press: plus reads the text (1 when it
// does not read) and adds 1; minus subtracts 1 only from a value above 1.
// A whole result has no decimals, any other its shortest form. None when
// minus does nothing.
std::optional<QString> stepQuantity(const QString& text, int delta);

// "5/4/2020" for 5 April 2020; "Not set" for no date.
QString dateTileText(const std::optional<QDate>& date);
// "05/04/2020".
QString previewDateText(const QDate& date);

// "Credit (Create unpaid invoice)" for "Credit", else the mode itself.
QString paymentModeLabel(const QString& mode);

// The unit the line is entered in; "Pcs" for a line without a product.
QString unitInUse(const InvoiceEntryLine& line);

// "Party rate", "Wholesale" or empty.
QString priceSourceNote(const InvoiceEntryLine& line);

// "18%", "0.25%".
QString gstRateText(double rate);

// The preview's quantity cell: "2 Box", "1 " (no product), "—" when 0 or less.
QString previewQuantity(const InvoiceEntryLine& line);

// The product picker's subtitle: "GST: 18% • Stock: 24 Pcs (2.0 Box)".
QString productPickerSubtitle(const Product& product);
// The purchase picker's: "HSN: 7318 • GST: 18% • Stock: 24 Pcs", "-" for no
// code. Stock is what is bought into, so none is no warning there.
QString purchasePickerSubtitle(const Product& product);

}  // namespace invoice_display

// The invoice list's filter over the loaded rows: search text and an
// inclusive date range, both applied on the client.
struct InvoiceListFilter {
    QString search;
    std::optional<QDate> from;
    std::optional<QDate> to;

    bool hasRange() const { return from && to; }
    bool accepts(const Invoice& invoice) const;
    QList<Invoice> apply(const QList<Invoice>& invoices) const;
};

// The business block of the invoice preview, read from the general settings.
struct PreviewBusiness {
    QString name = QStringLiteral("Your Business");
    QString gstin;
    QString phone;
    QString address;

    // "Your Business" when the name is not set (an empty name stays empty).
    static PreviewBusiness fromSettings(const QJsonObject& settings);
};

// One or two capital letters of a party name, or "?".
QString partyInitials(const QString& name);
