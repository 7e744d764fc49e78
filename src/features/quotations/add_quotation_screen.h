#pragma once

#include "core/controllers/quotation_entry_controller.h"
#include "ui_base/widgets/document_entry_screen.h"

#include <qcoro/qcorotask.h>
#include <QString>
#include <QVariant>
#include <optional>

// The quotation and proforma invoice entry form ("/quotations/add",
// "/proforma-invoices/add"), and with the Order kind the sales order form
// ("/sales-orders/add"), on the document entry base: the customer, the
// document's date and its second date (valid until / expected delivery),
// GST type, the line grid, totals, notes, and a bottom bar with the grand
// total. State, arithmetic and save are the controller's.
class AddQuotationScreen : public DocumentEntryScreen {
    Q_OBJECT
public:
    // `argument` as the route gives it: a saved document (or a map of one)
    // to edit, a CarryOver, or nothing. With `deps` the screen uses those
    // stores and sources (tests); otherwise the application's.
    explicit AddQuotationScreen(SalesDocKind kind, QVariant argument = {},
                                std::optional<QuotationEntryController::Deps> deps = std::nullopt,
                                QWidget* parent = nullptr);

    QuotationEntryController& controller() { return *m_controller; }
    const QuotationEntry& entry() const { return m_controller->entry(); }

    QPushButton* extraDateTile() const { return m_extraTile; }
    QLabel* totalLabel() const { return m_footerLabel; }
    QLabel* totalValue() const { return m_footerTotal; }

protected:
    QString titleText() const override { return entry().title(); }
    QString dateLabel() const override { return entry().dateLabel(); }
    QString saveButtonText() const override { return entry().saveButtonText(); }
    DocumentLineLook lineLook() const override { return {}; }
    DocItemsSection::Columns gridColumns() const override;
    void buildForm(QVBoxLayout* form) override;
    QWidget* buildFigures(QWidget* bar) override;
    void syncKindFields() override;
    void refreshTotals(const InvoiceTotals& totals) override;

private:
    QuotationEntryController* m_controller = nullptr;
    QPushButton* m_extraTile = nullptr;
    QLabel* m_footerLabel = nullptr;
    QLabel* m_footerTotal = nullptr;
};
