#pragma once

#include "core/pdf/barcode_labels.h"

#include <qcoro/qcorotask.h>
#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

class ProductsProvider;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// Prints barcode labels for ticked products on a chosen label stock, and
// gives products without a barcode an in-store EAN-13 code first.
class BarcodeLabelsScreen : public QWidget {
    Q_OBJECT
public:
    explicit BarcodeLabelsScreen(QWidget* parent = nullptr);

    void setCopies(int productId, int copies);  // 0 unticks
    int copies(int productId) const { return m_copies.value(productId, 0); }
    int totalLabels() const;
    // Ticked products whose barcode is empty after trimming, in store order.
    QList<Product> missingCodes() const;
    QCoro::Task<> createBarcodes();
    QCoro::Task<> print();

    bool isBusy() const { return m_busy; }
    const LabelLayout& layout() const { return m_layout; }
    QComboBox* stockBox() const { return m_stockBox; }
    QLineEdit* searchField() const { return m_search; }
    QPushButton* createButton() const { return m_create; }
    QPushButton* printButton() const { return m_print; }
    QWidget* productList() const { return m_list; }

private:
    void rebuild();
    void refreshButtons();
    QCoro::Task<> loadProducts(bool refreshCategories);

    ProductsProvider* m_products = nullptr;
    QHash<int, int> m_copies;
    LabelLayout m_layout;
    bool m_showSale = true;
    bool m_showMrp = true;
    bool m_busy = false;
    QComboBox* m_stockBox = nullptr;
    QPushButton* m_saleChip = nullptr;
    QPushButton* m_mrpChip = nullptr;
    QLineEdit* m_search = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    QPushButton* m_create = nullptr;
    QPushButton* m_print = nullptr;
};
