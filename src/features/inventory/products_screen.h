#pragma once

#include "core/models/paged_list_model.h"
#include "core/models/product.h"

#include <qcoro/qcorotask.h>
#include <QString>
#include <QWidget>
#include <optional>

class InventoryListPane;
class ProductsProvider;
class QComboBox;
class QLineEdit;
class QPushButton;

// The item master page by page from the shared product store: a search
// (typed, or a code entered in a small dialog), a category filter, and the
// product form for adding and editing. Adding, editing and deleting are open
// to roles that manage inventory; others can read and search.
class ProductsScreen : public QWidget {
    Q_OBJECT
public:
    explicit ProductsScreen(QWidget* parent = nullptr);

    QLineEdit* searchField() const { return m_search; }
    QComboBox* categoryBox() const { return m_category; }
    QPushButton* addButton() const { return m_fab; }
    InventoryListPane* pane() const { return m_pane; }
    const QList<Product>& shownProducts() const { return m_model->rows(); }
    std::optional<int> categoryId() const { return m_categoryId; }

    // Page 1 with the current search text and category.
    QCoro::Task<> reload();
    // A tap on a row: the form for managers, nothing for others.
    QCoro::Task<> openRow(int row);
    // A row menu entry: "edit" or "delete".
    QCoro::Task<> runMenuEntry(int row, QString entry);
    // The code dialog; a code that comes back becomes the search.
    QCoro::Task<> searchByCode();
    // Chooses the category filter entry at `index` (0: all categories).
    void chooseCategory(int index);

private:
    void storeChanged();
    void showBody();
    void refreshCategories();
    void showRowMenu(int row, const QPoint& globalPos);
    QCoro::Task<> openForm(QVariant argument);
    QCoro::Task<> confirmDelete(Product product);

    ProductsProvider* m_store = nullptr;
    PagedListModel<Product>* m_model = nullptr;
    InventoryListPane* m_pane = nullptr;
    QLineEdit* m_search = nullptr;
    QWidget* m_categoryRow = nullptr;
    QComboBox* m_category = nullptr;
    QPushButton* m_fab = nullptr;
    std::optional<int> m_categoryId;
};
