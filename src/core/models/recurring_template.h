#pragma once

#include "core/models/document_entry.h"
#include "core/models/product.h"
#include "core/utils/money.h"

#include <QColor>
#include <QDate>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One recurring invoice template as the server lists it.
struct RecurringTemplate {
    QJsonValue id;  // as received (number or text): sent back unchanged
    QString title;
    QString customerName;
    QString frequency = QStringLiteral("monthly");
    int isActive = 1;  // active exactly when 1
    int itemCount = 0;
    Money totalAmount;
    QString nextDate = QStringLiteral("-");
    std::optional<QString> lastGenerated;  // none: no "Last:" line
    // The last scheduled run the server refused: why and the date it was
    // for; empty once a later run raised its invoice.
    QString lastError;
    QString lastErrorDate;
    // Runs the server passed over without raising them (a catch-up after a
    // long pause only raises the recent ones) and the first and last of
    // their dates (ISO); 0 and empty when none were skipped.
    int skippedRuns = 0;
    QString skippedFrom;
    QString skippedTo;

    bool active() const { return isActive == 1; }

    // Never fails: every key has a lenient reading.
    static RecurringTemplate fromJson(const QJsonObject& o);
};

// How a template is shown: frequency chip, item count.
namespace RecurringDisplay {
// "Weekly", "Quarterly", "Yearly"; "Monthly" for any other value.
QString frequencyLabel(const QString& frequency);
// Orange, purple, teal; the accent blue for any other value.
QColor frequencyColor(const QString& frequency);
// "1 item", "0 items", "3 items".
QString itemCountText(int count);
// 5/3/2025: day, month and year without leading zeros.
QString dateTileText(const QDate& date);
// "Last run failed on 2025-03-05: Customer not found"; without a date "Last
// run failed: …"; empty while the last run did not fail.
QString failureText(const RecurringTemplate& t);
// "12 runs skipped (01/01/2026 – 30/03/2026)", "1 run skipped (05/03/2025)";
// without readable dates only the count; empty while none were skipped.
QString skippedText(const RecurringTemplate& t);
}  // namespace RecurringDisplay

// A new template as the entry form holds it, and the create request made of
// it: the entry form's customer, GST type, lines (with their texts and the
// sales invoice line's arithmetic, never rounded) and notes, and the
// template's title and schedule. The form starts on CGST + SGST.
class RecurringDraft : public DocumentEntry {
public:
    static inline const QStringList kFrequencies = {
        QStringLiteral("weekly"), QStringLiteral("monthly"), QStringLiteral("quarterly"),
        QStringLiteral("yearly")};
    static inline const QStringList kPaymentModes = {
        QStringLiteral("Cash"), QStringLiteral("UPI"), QStringLiteral("Card"),
        QStringLiteral("Bank Transfer"), QStringLiteral("Credit")};
    static inline const QList<int> kGstRates = {0, 5, 12, 18, 28};

    QString title;
    QString frequency = QStringLiteral("monthly");
    QString paymentMode = QStringLiteral("Credit");
    QDate nextDate;
    std::optional<QDate> endDate;

    // A template is only ever created.
    bool isEdit() const override { return false; }
    // The lines' figures; the grand total is grandTotal().
    InvoiceTotals totals() const override;
    // A product choice on a line: its sale price into the price text, its GST
    // rate; no product: a price of 0 and 18 %.
    void applyProduct(int line, const Product& product) override;
    static void choose(DocumentLine& line, const std::optional<Product>& chosen);

    // Sum over the lines of taxable + GST: one invoice's estimate, with no
    // flat discount, TCS or round-off.
    Money grandTotal() const;
    // The create body: every key present, numbers as decimal text.
    QJsonObject createBody() const;
    // The entry's state with the title and the schedule.
    QJsonObject draftState() const override;
};
