#pragma once

#include "core/models/customer.h"
#include "core/models/party_rate.h"
#include "core/models/product.h"

#include <qcoro/qcorotask.h>
#include <QDialog>
#include <QList>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class TypeAheadField;

// The agreed rate of one item for one customer: type-ahead customer and
// item, the rate. Save closes it only with a customer, an item and a rate
// above 0; otherwise it stays open and says nothing. It writes nothing.
class PartyRateDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxOptions = 30;

    // The lists as the stores hold them when it opens; `row` for an existing rate.
    PartyRateDialog(QList<Customer> customers, QList<Product> products,
                    std::optional<PartyRate> row = {}, QWidget* parent = nullptr);

    const std::optional<Customer>& customer() const { return m_customer; }
    const std::optional<Product>& product() const { return m_product; }
    // The trimmed rate text as a number; 0 when it does not read.
    Money rate() const;
    bool canSave() const;

    TypeAheadField* customerField() const { return m_customerField; }
    TypeAheadField* itemField() const { return m_itemField; }
    QLineEdit* rateField() const { return m_rateField; }
    QLabel* rateLabel() const { return m_rateLabel; }
    QLabel* salePriceLine() const { return m_salePrice; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }

    void trySave();

private:
    void pickCustomer(int index);
    void pickProduct(int index);
    void refreshItemTexts();

    QList<Customer> m_customers;
    QList<Product> m_products;
    QList<Customer> m_customerOptions;
    QList<Product> m_productOptions;
    std::optional<Customer> m_customer;
    std::optional<Product> m_product;
    TypeAheadField* m_customerField = nullptr;
    TypeAheadField* m_itemField = nullptr;
    QLineEdit* m_rateField = nullptr;
    QLabel* m_rateLabel = nullptr;
    QLabel* m_salePrice = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_cancel = nullptr;
};

// What the dialog answered: none when it was cancelled.
struct PartyRateChoice {
    int customerId = 0;
    int productId = 0;
    Money rate;
};
QCoro::Task<std::optional<PartyRateChoice>> showPartyRateDialog(QWidget* context,
                                                                QList<Customer> customers,
                                                                QList<Product> products,
                                                                std::optional<PartyRate> row);
