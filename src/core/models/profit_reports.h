#pragma once

#include "core/models/status_tone.h"
#include "core/models/table_model.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

// The profit figures of the server, as received: each value a number or
// numeric text, read where it is shown (numOf: 0 when missing or unreadable)
// and kept as it came for the files.
struct ProfitFigures {
    QJsonValue saleValue, cost, profit, margin;
    static ProfitFigures fromJson(const QJsonObject& o);
};

// One invoice (bill-wise) or customer (party-wise) of a profit report.
struct ProfitRow {
    QJsonValue date, invoiceNumber, partyName, invoices, total;
    ProfitFigures figures;
    static ProfitRow fromJson(const QJsonObject& o);
};

struct ProfitReport {
    QList<ProfitRow> rows;
    ProfitFigures totals;
};

// One invoice that collected TCS.
struct TcsRow {
    QJsonValue date, invoiceNumber, customer, pan, section, rate, collectedOn, amount;
    static TcsRow fromJson(const QJsonObject& o);
};

struct TcsReport {
    QList<TcsRow> rows;
    QJsonValue total;
    // Section → amount, in the order the server listed them.
    QList<QPair<QString, QJsonValue>> bySection;
};

// One line of an invoice's profit.
struct InvoiceProfitItem {
    QJsonValue productName, quantity, unit;
    ProfitFigures figures;
    static InvoiceProfitItem fromJson(const QJsonObject& o);
};

struct InvoiceProfit {
    ProfitFigures invoice;
    QList<InvoiceProfitItem> items;
};

namespace ProfitDisplay {

// The cost basis, under the profit tables.
QString costNote();
QString tcsNote();

// A percentage with exactly one decimal: 12.345 → "12.3%", not a number → "0.0%".
QString pct(const QJsonValue& value);
// The margin of the figures as shown: "—" over a sale value of 0 (the
// margin has nothing to be a share of), else pct of the margin.
QString marginText(const ProfitFigures& f);
// A number in its shortest decimal form with at least one decimal: 1 → "1.0",
// 0.1 → "0.1".
QString decimalText(double value);
// "206C(1H) @ 0.1%".
QString sectionText(const QJsonValue& section, const QJsonValue& rate);
// "2.0 Pcs"; a quantity without a unit keeps its space: "2.0 ".
QString quantityText(const QJsonValue& quantity, const QJsonValue& unit);
// Green for a profit of 0 or more, red for a loss.
StatusTone profitTone(const QJsonValue& profit);

// Bill-wise: Date, Invoice, Party, Sale value, Cost, Profit, Margin on screen
// (a loss row tinted red); in files Date, Invoice, Party, Invoice total, Sale
// value, Cost, Profit, Margin %, figures as numbers.
void billWiseTable(TableModel& model, const ProfitReport& report);
// Party-wise: Party, Invoices, Sale value, Cost, Profit, Margin; in files
// Party, Invoices, Invoice total, Sale value, Cost, Profit, Margin %.
void partyWiseTable(TableModel& model, const ProfitReport& report);
// TCS: Date, Invoice, Customer, PAN ("—" when empty), Section with its rate,
// Collected on, TCS; in files the section and rate apart (Rate % a number)
// and an empty PAN cell.
void tcsTable(TableModel& model, const TcsReport& report);
// One invoice's lines: Item, Qty, Sale value, Cost, Profit; no tint.
void invoiceProfitTable(TableModel& model, const InvoiceProfit& profit);

}  // namespace ProfitDisplay
