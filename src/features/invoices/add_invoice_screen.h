#pragma once

#include "core/controllers/invoice_entry_controller.h"
#include "core/models/invoice_entry_display.h"
#include "ui_base/widgets/document_entry_screen.h"

#include <qcoro/qcorotask.h>
#include <QString>
#include <QVariant>
#include <optional>

class InvoicePreviewPanel;
class QToolButton;

// The sales invoice entry form ("/invoices/add") on the document entry base:
// the Simple/Full mode chips, the invoice's type, payment mode, due date,
// salesman, TCS and flat discount, the live preview beside the form on wide
// windows, and a bottom bar with the items, subtotal, GST and total. The
// state, the arithmetic and the save are InvoiceEntryController's.
class AddInvoiceScreen : public DocumentEntryScreen {
    Q_OBJECT
public:
    static constexpr int kPreviewFrom = 900;
    // The form column beside the preview: its fields first (whole values in
    // price and GST %, the quantity's − and + buttons), the preview takes
    // what is left.
    static constexpr int kFormColumn = 460;
    static constexpr int kFormColumnWide = 720;
    static int formColumnWidth(int screenWidth);

    // `argument` as the route gives it: an Invoice to edit, a CarryOver, a
    // combined source, or nothing. With `deps` the screen uses those stores
    // and sources (tests); otherwise the application's.
    explicit AddInvoiceScreen(QVariant argument = {},
                              std::optional<InvoiceEntryController::Deps> deps = std::nullopt,
                              QWidget* parent = nullptr);

    InvoiceEntryController& controller() { return *m_controller; }
    const InvoiceEntry& entry() const { return m_controller->entry(); }

    bool previewShown() const;
    bool previewAvailable() const;

    // Widgets a test (or the keyboard) reaches.
    QToolButton* previewToggle() const { return m_eye; }
    QPushButton* saveInvoiceButton() const { return saveButton(); }
    QPushButton* invoiceDateTile() const { return dateTile(); }
    QPushButton* dueDateTile() const { return m_dueTile; }
    QComboBox* invoiceTypeBox() const { return m_invoiceType; }
    QComboBox* paymentModeBox() const { return m_paymentMode; }
    QLabel* creditNote() const { return m_creditNote; }
    QComboBox* salesmanBox() const { return m_salesman; }
    QComboBox* tcsSectionBox() const { return m_tcsSection; }
    QLineEdit* tcsRateField() const { return m_tcsRate; }
    QLineEdit* flatDiscountField() const { return m_flatDiscount; }
    QPushButton* simpleChip() const { return m_simpleChip; }
    QPushButton* fullChip() const { return m_fullChip; }
    InvoicePreviewPanel* preview() const { return m_preview; }
    // A footer figure ("Items", "Subtotal", "GST", "Total") or a totals row
    // by the label it shows.
    QString footerText(const QString& label) const;

    void togglePreview();
    void setLiteMode(bool lite);

protected:
    void resizeEvent(QResizeEvent* event) override;

    QString titleText() const override;
    QString dateLabel() const override { return QStringLiteral("Invoice Date"); }
    QString saveButtonText() const override { return QStringLiteral("Save Invoice"); }
    DocumentLineLook lineLook() const override;
    DocItemsSection::Columns gridColumns() const override;
    void buildForm(QVBoxLayout* form) override;
    QWidget* buildFigures(QWidget* bar) override;
    void addAppBarButtons(QHBoxLayout* bar) override;
    QWidget* buildSidePanel(QWidget* parent) override;
    void syncKindFields() override;
    void refreshTotals(const InvoiceTotals& totals) override;
    QPushButton* lineSerialButton(int line) override;

private:
    void buildTotals(QWidget* form);
    void applyWidth();

    InvoiceEntryController* m_controller = nullptr;
    PreviewBusiness m_business;
    bool m_showPreview = true;

    QToolButton* m_eye = nullptr;
    InvoicePreviewPanel* m_preview = nullptr;
    QWidget* m_modeRow = nullptr;
    QPushButton* m_simpleChip = nullptr;
    QPushButton* m_fullChip = nullptr;
    QPushButton* m_dueTile = nullptr;
    QComboBox* m_invoiceType = nullptr;
    QComboBox* m_paymentMode = nullptr;
    QLabel* m_creditNote = nullptr;
    QWidget* m_salesmanRow = nullptr;
    QComboBox* m_salesman = nullptr;
    QLineEdit* m_flatDiscount = nullptr;
    QWidget* m_tcsRow = nullptr;
    QComboBox* m_tcsSection = nullptr;
    QWidget* m_tcsRateBox = nullptr;
    QLineEdit* m_tcsRate = nullptr;

    QLabel* m_statItems = nullptr;
    QLabel* m_statSubtotal = nullptr;
    QLabel* m_statGst = nullptr;
    QLabel* m_statTotal = nullptr;
};
