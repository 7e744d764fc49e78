#pragma once

#include "core/controllers/purchase_bill_entry_controller.h"
#include "ui_base/widgets/document_entry_screen.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <optional>

class QComboBox;
class QLineEdit;

// The purchase bill entry form ("/purchase-invoices/add") on the document
// entry base: the vendor, the vendor's invoice number, bill and due dates,
// payment mode, GST type, the lines with alternate units, batch, expiry and
// serial numbers, the Summary card with round-off and TDS, and a bottom bar
// with the grand total. State, arithmetic and save are the controller's.
class AddPurchaseInvoiceScreen : public DocumentEntryScreen {
    Q_OBJECT
public:
    // `argument` as the route gives it: a bill map with "id" to edit, a
    // CarryOver, or nothing. With `deps` the screen uses those stores and
    // sources (tests); otherwise the application's.
    explicit AddPurchaseInvoiceScreen(
        QVariant argument = {},
        std::optional<PurchaseBillEntryController::Deps> deps = std::nullopt,
        QWidget* parent = nullptr);

    PurchaseBillEntryController& controller() { return *m_controller; }
    const PurchaseBillEntry& entry() const { return m_controller->entry(); }

    QLineEdit* vendorInvoiceField() const { return m_vendorInvoice; }
    QPushButton* dueDateTile() const { return m_dueTile; }
    QComboBox* paymentModeBox() const { return m_paymentMode; }
    QComboBox* tdsBox() const { return m_tdsBox; }
    QLineEdit* tdsRateField() const { return m_tdsRate; }
    QLabel* totalValue() const { return m_footerTotal; }
    // A line's own editors: "batch", "expiry", "serials"; null when absent.
    QWidget* lineExtra(int line, const QString& field) const;
    void pickExpiry(int line);

protected:
    QString titleText() const override { return entry().title(); }
    QString dateLabel() const override { return QStringLiteral("Invoice Date"); }
    QString saveButtonText() const override { return entry().saveButtonText(); }
    DocumentLineLook lineLook() const override;
    DocItemsSection::Columns gridColumns() const override;
    void buildForm(QVBoxLayout* form) override;
    QWidget* buildFigures(QWidget* bar) override;
    void syncKindFields() override;
    void refreshTotals(const InvoiceTotals& totals) override;
    QList<QWidget*> lineExtras(int line, bool card) override;

private:
    QWidget* buildTdsRow(QWidget* parent);
    void syncTds();
    void refreshSerialHints();

    PurchaseBillEntryController* m_controller = nullptr;
    QLineEdit* m_vendorInvoice = nullptr;
    QPushButton* m_dueTile = nullptr;
    QComboBox* m_paymentMode = nullptr;
    QComboBox* m_tdsBox = nullptr;
    QLineEdit* m_tdsRate = nullptr;
    QLabel* m_footerTotal = nullptr;
    QList<QHash<QString, QPointer<QWidget>>> m_extras;
    QList<bool> m_extrasInCard;
};
