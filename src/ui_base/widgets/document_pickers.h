#pragma once

#include "core/models/customer.h"
#include "core/models/product.h"
#include "ui_base/widgets/barcode_dialog.h"

#include <QDate>
#include <QDialog>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QCalendarWidget;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The sheets and small dialogs of the document entry screens. Each opens window-
// modal over its parent, closes on Escape and answers through a callback
// that runs after it closed (never when it was cancelled).

// The texts of a party picker: customers unless a form picks others.
struct PartyPickerTexts {
    QString title = QStringLiteral("Select Customer");
    QString addNew = QStringLiteral("Add New Customer");
    QString searchHint = QStringLiteral("Search customers...");
    QString initial = QStringLiteral("C");  // the avatar of a party without a name
};

// "Select Customer": "Add New Customer" first, then the customers in store
// order, narrowed by the search field. A vendor picker is the same sheet
// with its own texts.
class CustomerPickerDialog : public QDialog {
    Q_OBJECT
public:
    CustomerPickerDialog(QList<Customer> customers, std::function<void(Customer)> onPicked,
                         std::function<void()> onAddNew, QWidget* parent,
                         PartyPickerTexts texts = {});

    QLineEdit* searchField() const { return m_search; }
    QListWidget* list() const { return m_list; }
    // Picks the shown entry `row` (0 is "Add New Customer").
    void choose(int row);
    // The parties arrived or changed while the sheet was open: shows them,
    // narrowed by what is typed.
    void setCustomers(QList<Customer> customers);

private:
    void refill();

    QList<Customer> m_customers;
    PartyPickerTexts m_texts;
    std::function<void(Customer)> m_onPicked;
    std::function<void()> m_onAddNew;
    QLineEdit* m_search = nullptr;
    QListWidget* m_list = nullptr;
};

// "Select Product" with "Scan barcode" and "New Product"; products in store
// order, narrowed by the search field (name, barcode).
class ProductPickerDialog : public QDialog {
    Q_OBJECT
public:
    ProductPickerDialog(QList<Product> products, std::function<void(Product)> onPicked,
                        std::function<void()> onScan, std::function<void()> onAddNew,
                        QWidget* parent);

    QLineEdit* searchField() const { return m_search; }
    QListWidget* list() const { return m_list; }
    QPushButton* scanButton() const { return m_scan; }
    QPushButton* newButton() const { return m_new; }
    // Each row shows the product's purchase price instead of its sale price.
    void showPurchasePrices();
    // Picks the shown product at `row`.
    void choose(int row);
    // The products arrived or changed while the sheet was open: shows them,
    // narrowed by what is typed.
    void setProducts(QList<Product> products);

private:
    void refill();

    QList<Product> m_products;
    bool m_purchasePrices = false;
    std::function<void(Product)> m_onPicked;
    QLineEdit* m_search = nullptr;
    QListWidget* m_list = nullptr;
    QLabel* m_empty = nullptr;
    QPushButton* m_scan = nullptr;
    QPushButton* m_new = nullptr;
};

// A day typed (dd-mm-yyyy, dd/mm/yyyy, d/m/yy) or picked on a calendar
// between `first` and `last`; `initial` is clamped into that range, and the
// field shows the day as the application writes dates. A typed text that is
// no day in the range is shown as invalid under the field and is never
// picked.
class DatePickerDialog : public QDialog {
    Q_OBJECT
public:
    DatePickerDialog(QDate initial, QDate first, QDate last, std::function<void(QDate)> onPicked,
                     QWidget* parent);
    QCalendarWidget* calendar() const { return m_calendar; }
    QLineEdit* field() const { return m_field; }
    // "Invalid date" / "Out of range (first – last)" beside the field; hidden
    // when none.
    QLabel* errorLabel() const { return m_error; }

private:
    static bool parseShape(const QString& text);
    std::optional<QDate> typedDay() const;
    void showInvalid(bool invalid);

    QLineEdit* m_field = nullptr;
    QLabel* m_error = nullptr;
    QCalendarWidget* m_calendar = nullptr;
};

// A tile (named "dateBox", with a clock) that opens a DatePickerDialog on
// the day `current` answers, between `first` and `last`; a day picked goes to
// `onPicked` unless the tile is gone by then. The caller writes its text.
QPushButton* datePickerTile(QWidget* parent, std::function<QDate()> current, QDate first,
                            QDate last, std::function<void(QDate)> onPicked);

// A party drop-down: lists `rows` by name, each with its id, unless it lists
// them already (`shown`, the rows it lists, is kept up to date), and shows the
// party with `chosenId` (none, or one not listed: nothing chosen). Neither
// signals a choice.
void showParties(QComboBox* box, QList<Customer>& shown, const QList<Customer>& rows,
                 std::optional<int> chosenId);

// Two calendars, start and end, between `first` and `last`.
class InvoiceDateRangeDialog : public QDialog {
    Q_OBJECT
public:
    InvoiceDateRangeDialog(std::optional<std::pair<QDate, QDate>> current, QDate first, QDate last,
                           std::function<void(QDate, QDate)> onPicked, QWidget* parent);
    QCalendarWidget* startCalendar() const { return m_start; }
    QCalendarWidget* endCalendar() const { return m_end; }

private:
    QCalendarWidget* m_start = nullptr;
    QCalendarWidget* m_end = nullptr;
};
