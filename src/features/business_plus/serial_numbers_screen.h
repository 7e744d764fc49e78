#pragma once

#include "core/models/product.h"
#include "core/models/stock_places.h"
#include "ui_base/widgets/report_screen.h"

#include <qcoro/qcorotask.h>
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <optional>

class ProductsProvider;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

// The register of serial numbers: filtered by item, state and text, with
// serials added by hand and in-stock ones deleted.
class SerialNumbersScreen : public ReportScreen {
    Q_OBJECT
public:
    // An integer argument limits the list to that product.
    explicit SerialNumbersScreen(const QVariant& argument = {}, QWidget* parent = nullptr);

    QCoro::Task<> load() { return reload(); }
    QCoro::Task<> addSerials();
    QCoro::Task<> deleteSerial(SerialRow row);
    void chooseStatus(const QString& status);
    void chooseProduct(std::optional<int> productId);

    const SerialFilter& filter() const { return m_filter; }
    const QList<SerialRow>& rows() const { return m_rows; }
    QComboBox* productBox() const { return m_productBox; }
    QLineEdit* searchField() const { return m_search; }
    SummaryTile* inStockTile() const { return m_inStockTile; }
    SummaryTile* soldTile() const { return m_soldTile; }
    QWidget* list() const { return m_list; }

protected:
    bool mayAdd() const override;

private:
    void fill();
    void refillProducts();
    QList<Product> serialProducts() const;

    ProductsProvider* m_products = nullptr;
    SerialFilter m_filter;
    QComboBox* m_productBox = nullptr;
    QList<QPushButton*> m_chips;
    QLineEdit* m_search = nullptr;
    SummaryTile* m_inStockTile = nullptr;
    SummaryTile* m_soldTile = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    bool m_refilling = false;
    QList<SerialRow> m_rows;
};

// The dialog of "Add serials": an item among those tracking serials and the
// typed serials.
class AddSerialsDialog : public QDialog {
    Q_OBJECT
public:
    AddSerialsDialog(const QList<Product>& products, std::optional<int> productId,
                     QWidget* parent = nullptr);

    std::optional<int> productId() const;
    QString serials() const;
    QComboBox* productBox() const { return m_box; }
    QPlainTextEdit* serialsField() const { return m_text; }
    QPushButton* addButton() const { return m_add; }

private:
    QComboBox* m_box = nullptr;
    QPlainTextEdit* m_text = nullptr;
    QPushButton* m_add = nullptr;
};

// The picker's dialog over a SerialChoice.
class SerialPickerDialog : public QDialog {
    Q_OBJECT
public:
    SerialPickerDialog(const QString& productName, SerialChoice choice, QWidget* parent = nullptr);

    const SerialChoice& choice() const { return m_choice; }
    QLineEdit* searchField() const { return m_search; }
    QLabel* countLabel() const { return m_count; }
    QListWidget* list() const { return m_list; }
    QLabel* emptyLabel() const { return m_empty; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refresh();

    SerialChoice m_choice;
    QLineEdit* m_search = nullptr;
    QLabel* m_count = nullptr;
    QListWidget* m_list = nullptr;
    QLabel* m_empty = nullptr;
    bool m_filling = false;
};

// Lets the user choose which in-stock serials of `product` go onto a line
// needing `quantity` of them, starting from the line's serials. None when
// the load failed, `context` went away, or the dialog was cancelled.
QCoro::Task<std::optional<QStringList>> pickSerials(QWidget* context, Product product, int quantity,
                                                    QStringList preselected);
