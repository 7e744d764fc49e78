#pragma once

#include "core/controllers/recurring_entry_controller.h"
#include "core/models/recurring_template.h"
#include "ui_base/widgets/document_entry_screen.h"

#include <QDate>
#include <optional>

class CustomersProvider;
class ProductsProvider;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

// The form for a new recurring invoice template, on the document entry base
// in the application's frame: title, customer (a drop-down), schedule
// (frequency, payment mode, first and optional end date), GST type, lines of
// products picked from a drop-down with quantity, price, discount and GST,
// notes, the estimated total of one invoice, and Create. The server keeps
// the schedule.
class AddRecurringInvoiceScreen : public DocumentEntryScreen {
    Q_OBJECT
public:
    enum class View { Loading, Error, Form };

    // Stores: the application's when not given.
    explicit AddRecurringInvoiceScreen(CustomersProvider* customers = nullptr,
                                       ProductsProvider* products = nullptr,
                                       QWidget* parent = nullptr);

    View view() const;
    const RecurringDraft& draft() const { return m_controller->draft(); }
    QLineEdit* titleField() const { return m_title; }
    QLabel* titleError() const { return m_titleError; }
    QComboBox* customerBox() const { return partyBox(); }
    QLabel* customerError() const { return m_customerError; }
    QComboBox* frequencyBox() const { return m_frequency; }
    QComboBox* paymentModeBox() const { return m_paymentMode; }
    QPushButton* nextDateTile() const { return m_nextTile; }
    QPushButton* endDateTile() const { return m_endTile; }
    QToolButton* endDateClear() const { return m_endClear; }
    QLabel* nextDateText() const { return m_nextText; }
    QLabel* endDateText() const { return m_endText; }
    DocItemsSection* items() const { return grid(); }
    QLabel* totalLabel() const { return m_total; }
    QPushButton* createButton() const { return saveButton(); }

    // The editors of line `index` as last built (table or card).
    QComboBox* productBox(int index) const;
    QLineEdit* qtyField(int index) const;
    QLineEdit* priceField(int index) const;
    QLineEdit* discountField(int index) const;
    QComboBox* gstBox(int index) const;
    QLabel* productError(int index) const;

    // The day picker's bounds: from today to 1 January 2100.
    static QDate lastPickableDay() { return QDate(2100, 1, 1); }
    // Sets the next (first invoice) or end date, as a pick in the picker does.
    void setNextDate(const QDate& date);
    void setEndDate(const std::optional<QDate>& date);

protected:
    // The title, the first date's label and Create's text.
    QString titleText() const override;
    QString dateLabel() const override;
    QString saveButtonText() const override;
    void buildForm(QVBoxLayout* form) override;
    void syncKindFields() override;
    // No bottom bar: the estimate stands in the form.
    QWidget* buildFigures(QWidget*) override { return nullptr; }
    void refreshTotals(const InvoiceTotals& totals) override;
    // Lines: a product drop-down, quantity, price, discount, five rates.
    DocumentLineLook lineLook() const override;
    DocItemsSection::Columns gridColumns() const override;
    QWidget* cardFor(int line) override;
    QString cardTotalsText(const DocumentLine& line) const override;
    // The title, customer and products are checked under their fields first.
    DocumentSaveUi saveUi() override;

private:
    RecurringDraft& editable() { return m_controller->draft(); }
    void pickDate(bool next);
    // The title, the customer and every line's product, each marked under
    // its field when missing; true when all are there.
    bool validateFields();

    RecurringEntryController* m_controller = nullptr;
    QLineEdit* m_title = nullptr;
    QLabel* m_titleError = nullptr;
    QLabel* m_customerError = nullptr;
    QComboBox* m_frequency = nullptr;
    QComboBox* m_paymentMode = nullptr;
    QPushButton* m_nextTile = nullptr;
    QLabel* m_nextText = nullptr;
    QPushButton* m_endTile = nullptr;
    QLabel* m_endText = nullptr;
    QToolButton* m_endClear = nullptr;
    QLabel* m_total = nullptr;
};
