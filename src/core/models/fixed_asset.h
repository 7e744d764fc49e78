#pragma once

#include "core/models/table_model.h"

#include <QDate>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

// One asset of the register as the server sent it, with the depreciation and
// book value as on the date asked.
struct FixedAsset {
    QJsonValue id;  // as received: sent back unchanged
    QString name;
    QString category;
    QString purchaseDate;  // ISO, as received
    double cost = 0;
    QString paidFrom;  // as received; empty when missing
    // "WDV", "SLM", "NONE" or whatever the server sent; empty when missing,
    // which the register shows as no depreciation and the dialog starts as WDV.
    QString method;
    double rate = 0;
    double salvage = 0;
    QString notes;
    double accumulated = 0;
    double netValue = 0;
    QString disposedDate;  // empty while the asset is held

    bool isDisposed() const { return !disposedDate.isEmpty(); }

    // Never fails: numbers 0 when missing or unreadable, texts empty.
    static FixedAsset fromJson(const QJsonObject& o);
};

// The register as on one date: the assets in server order and the totals.
struct FixedAssetRegister {
    QList<FixedAsset> rows;
    double totalCost = 0;
    double totalDepreciation = 0;
    double totalNetValue = 0;

    // `data` (missing: no rows) and `totals` (missing: zeros).
    static FixedAssetRegister fromReply(const QJsonObject& reply);
};

// What the asset dialog sends: the texts as typed, read on the way out.
struct FixedAssetInput {
    QJsonValue id;  // undefined for a new asset
    QString name;
    QString category;
    QDate purchaseDate;
    QString costText;
    QString paidFrom = QStringLiteral("Bank");
    QString method = QStringLiteral("WDV");
    QString rateText;
    QString salvageText;
    QString notes;

    // The dialog's starting values for an asset, or for a new one.
    static FixedAssetInput forAsset(const FixedAsset& asset, const QDate& today);
    static FixedAssetInput blank(const QDate& today);

    // The checks under the fields: "Required" for a blank name, "Enter cost"
    // unless the cost reads as a number above 0; empty when it passes.
    QString nameError() const;
    QString costError() const;

    // The save body: `id` only when editing, texts trimmed, numbers as JSON
    // numbers (0 when a text is empty or does not read), the rate and salvage
    // whatever the method.
    QJsonObject body() const;
};

namespace FixedAssetDisplay {

// A figure as the plain decimal text of a double: 15.0, 13.91, 50000.0.
QString plainNumber(double value);
// "SLM @ 15.0%", "WDV @ 13.91%", or "No depreciation" for any other method.
QString methodText(const FixedAsset& a);
// The name, then "  (disposed dd-MM-yyyy)" once sold or scrapped.
QString title(const FixedAsset& a);
// "<category> • Bought dd-MM-yyyy for ₹… • <method>", a line break, then
// "Depreciation ₹…".
QString subtitle(const FixedAsset& a);
// The menu's second entry: "Sell / scrap", or "Undo sell / scrap".
QString disposeAction(const FixedAsset& a);
// The text of the delete confirmation.
QString deleteText(const FixedAsset& a);
// The register as a table (what its export writes): figures as numbers,
// dates as received; each row holds its asset's index in the register.
void registerTable(TableModel& model, const FixedAssetRegister& reg);
// A typed amount: the trimmed text as a number, 0 when empty or unreadable.
double amountOf(const QString& text);

}  // namespace FixedAssetDisplay
