#pragma once

#include "core/export/export_format.h"
#include "core/models/table_model.h"

#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

// Godowns, the stock split across them, transfers between them, batches near
// expiry and the serial-number register: records read leniently from the
// server's rows, with the texts the screens and exports show.

// A quantity as these screens write it: the plain text of a double, always
// with a fractional part (10 → "10.0", 2.5 → "2.5").
QString plainQuantity(double value);

struct Godown {
    QJsonValue id;  // as received: sent back unchanged on edit and delete
    QString name;
    QString address;
    bool isMain = false;  // is_default is the text "1"
    double stockQty = 0;

    static Godown fromJson(const QJsonObject& o);
    // The id read as an integer; none when it does not read as one.
    std::optional<int> intId() const;
    // "Main — sales & purchases post here" • address • "Qty: …", the parts
    // that apply.
    QString subtitle() const;
};

struct GodownStockRow {
    QString name;
    QString unit;
    double total = 0;
    QMap<QString, double> byGodown;  // godown id as text → quantity

    static GodownStockRow fromJson(const QJsonObject& o);
    double in(const Godown& g) const;
    // Shown when `search` is empty or the lower-cased name holds it.
    bool matches(const QString& search) const;
};

struct StockTransfer {
    QString date;
    QString productName;
    double quantity = 0;
    QString unit;
    QString fromName;
    QString toName;
    QString notes;

    static StockTransfer fromJson(const QJsonObject& o);
};

namespace godown_tables {
// The stock tab's table, which the "Godown Stock" export writes: the item
// ("Rice (Pcs)" on screen; its name and its unit apart in files), the total
// and one column per godown, quantities as plain numbers.
void stockTable(TableModel& model, const QList<GodownStockRow>& rows, const QList<Godown>& godowns);
// Past transfers: Date, Item, Qty (with the unit), From, To, Notes.
void transferTable(TableModel& model, const QList<StockTransfer>& transfers);
}  // namespace godown_tables

struct ExpiryBatch {
    QString productName;
    QString batchNo;
    QString expiryDate;
    std::optional<qint64> daysLeft;  // none: not an integer
    double quantity = 0;
    QString unit;
    double mrp = 0;
    double stockValue = 0;

    static ExpiryBatch fromJson(const QJsonObject& o);
    bool isExpired() const { return daysLeft.value_or(0) < 0; }
    // "Expired <n>d ago" once expired, else the number of days.
    QString daysLeftText() const;
};

struct ExpiryReport {
    QList<ExpiryBatch> batches;
    qint64 expiredCount = 0;
    double expiredValue = 0;
    double expiringValue = 0;

    // Reads a reply; `data` that is present but not a list of objects raises ParseError.
    static ExpiryReport fromReply(const QJsonObject& reply);
    QString expiredLabel() const;  // "Already expired (<n> batches)"
    static constexpr int kWindows[] = {30, 60, 90, 180};
};

// The batch table: Item, Batch, Expiry, Days left, Qty (with the unit) and
// Value on screen, an expired batch's row in the danger tone; files carry
// the expiry date as received, the days and quantity as numbers and the MRP
// beside the stock value.
void expiryTable(TableModel& model, const ExpiryReport& report);

struct SerialRow {
    QJsonValue id;  // as received
    QString serialNo;
    QString status;
    QString productName;
    QString purchaseInvoiceNumber;
    QString salesInvoiceNumber;
    QString customerName;
    QString saleDate;

    static SerialRow fromJson(const QJsonObject& o);
    bool isSold() const { return status == QLatin1String("SOLD"); }
    bool isInStock() const { return status == QLatin1String("IN_STOCK"); }
    QString subtitle() const;
};

// The serial register as a table (what its export writes): Item, Serial no,
// Status, Purchase bill, Sales invoice, Customer, Sold on, texts as received.
void serialTable(TableModel& model, const QList<SerialRow>& rows);

// The filters of the serial register's list request.
struct SerialFilter {
    std::optional<int> productId;
    QString status;  // "", "IN_STOCK" or "SOLD"
    QString search;  // trimmed
};

// "Added <n> serial number(s)" with " — <d> already existed" when d ≥ 1.
// `added` is as the server sent it; none: the write was queued offline.
QString serialsAddedText(const std::optional<QString>& added, qint64 duplicates);

// The choice the serial picker works on: the in-stock serials with the
// line's serials merged in front, and the selection in the order it was made.
class SerialChoice {
public:
    SerialChoice(const QStringList& loaded, const QStringList& preselected, int wanted);

    const QStringList& available() const { return m_available; }
    const QStringList& selected() const { return m_selected; }
    int wanted() const { return m_wanted; }
    bool isSelected(const QString& serial) const { return m_selected.contains(serial); }
    void setSelected(const QString& serial, bool on);
    // The serials whose lower-case form holds the lower-cased search text.
    QStringList shown(const QString& search) const;
    // Selects the serial equal to the trimmed text in any case; false when none is.
    bool selectScanned(const QString& text);
    // "Select <wanted> (selected <count>)".
    QString countText() const;
    bool countMatches() const { return m_selected.size() == m_wanted; }

private:
    QStringList m_available;
    QStringList m_selected;
    int m_wanted = 0;
};
