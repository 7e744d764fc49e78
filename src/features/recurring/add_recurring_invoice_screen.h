#pragma once

#include "core/models/customer.h"
#include "core/models/product.h"
#include "core/models/recurring_template.h"
#include "ui_base/widgets/doc_items_section.h"

#include <qcoro/qcorotask.h>
#include <QJsonObject>
#include <QList>
#include <QWidget>
#include <optional>

class CustomersProvider;
class DocItemsSection;
class GstTypeTile;
class ProductsProvider;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class DetailBody;
class QStackedWidget;
class QToolButton;
class SpinnerRing;

// The form for a new recurring invoice template: title, customer, schedule
// (frequency, payment mode, first and optional end date), GST type, lines of
// products with quantity, price, discount and GST, notes, the estimated total
// of one invoice, and Create. The server keeps the schedule.
class AddRecurringInvoiceScreen : public QWidget {
    Q_OBJECT
public:
    enum class View { Loading, Error, Form };

    // Stores: the application's when not given.
    explicit AddRecurringInvoiceScreen(CustomersProvider* customers = nullptr,
                                       ProductsProvider* products = nullptr,
                                       QWidget* parent = nullptr);

    QCoro::Task<> loadDependencies();
    QCoro::Task<> save();

    View view() const { return m_view; }
    const RecurringDraft& draft() const { return m_draft; }
    QLineEdit* titleField() const { return m_title; }
    QLabel* titleError() const { return m_titleError; }
    QComboBox* customerBox() const { return m_customer; }
    QLabel* customerError() const { return m_customerError; }
    QComboBox* frequencyBox() const { return m_frequency; }
    QComboBox* paymentModeBox() const { return m_paymentMode; }
    QPushButton* nextDateTile() const { return m_nextTile; }
    QPushButton* endDateTile() const { return m_endTile; }
    QToolButton* endDateClear() const { return m_endClear; }
    QLabel* nextDateText() const { return m_nextText; }
    QLabel* endDateText() const { return m_endText; }
    GstTypeTile* gstTile() const { return m_gstTile; }
    DocItemsSection* items() const { return m_items; }
    QPlainTextEdit* notesField() const { return m_notes; }
    QLabel* totalLabel() const { return m_total; }
    QPushButton* createButton() const { return m_create; }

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

private:
    struct LineEditors {
        QComboBox* product = nullptr;
        QLineEdit* qty = nullptr;
        QLineEdit* price = nullptr;
        QLineEdit* discount = nullptr;
        QComboBox* gst = nullptr;
        QLabel* error = nullptr;
        QLabel* summary = nullptr;  // cards: qty × price = total
    };

    QWidget* buildForm();
    void storesChanged();
    void refreshCustomers();
    void customerChosen(int index);
    static std::optional<QJsonObject> business();
    void refreshGstTile();
    void refreshDates();
    void refreshTotals();
    void pickDate(bool next);
    bool validate();
    void setSaving(bool saving);

    QWidget* lineCard(int index);
    DocItemRow lineRow(int index);
    LineEditors makeEditors(int index, bool table);
    void addLine();
    void removeLine(int index);

    CustomersProvider* m_customers = nullptr;
    ProductsProvider* m_products = nullptr;
    RecurringDraft m_draft;
    QList<Customer> m_customerRows;  // as the customer box lists them
    QList<LineEditors> m_editors;
    bool m_saving = false;
    bool m_showErrors = false;
    View m_view = View::Loading;

    DetailBody* m_body = nullptr;
    QLineEdit* m_title = nullptr;
    QLabel* m_titleError = nullptr;
    QComboBox* m_customer = nullptr;
    QLabel* m_customerError = nullptr;
    QComboBox* m_frequency = nullptr;
    QComboBox* m_paymentMode = nullptr;
    QPushButton* m_nextTile = nullptr;
    QLabel* m_nextText = nullptr;
    QPushButton* m_endTile = nullptr;
    QLabel* m_endText = nullptr;
    QToolButton* m_endClear = nullptr;
    GstTypeTile* m_gstTile = nullptr;
    DocItemsSection* m_items = nullptr;
    QPlainTextEdit* m_notes = nullptr;
    QLabel* m_total = nullptr;
    QPushButton* m_create = nullptr;
    SpinnerRing* m_createSpinner = nullptr;
};
