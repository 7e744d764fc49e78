#pragma once

#include "core/models/category.h"
#include "core/models/paged_list_model.h"

#include <qcoro/qcorotask.h>
#include <QString>
#include <QWidget>
#include <optional>

class InventoryListPane;
class QLineEdit;
class QPushButton;

// The product categories page by page with the number of products in each:
// search, add, rename, and delete only when no product uses the category.
// Changes are open to roles that manage inventory.
class CategoriesScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPageSize = 50;

    explicit CategoriesScreen(QWidget* parent = nullptr);

    QLineEdit* searchField() const { return m_search; }
    QPushButton* addButton() const { return m_fab; }
    InventoryListPane* pane() const { return m_pane; }
    const QList<Category>& categories() const { return m_model->rows(); }
    bool isLoading() const;
    bool isLoadingMore() const;
    int loadCount() const;

    QCoro::Task<> load();
    // The add dialog, or the rename dialog for `edit`.
    QCoro::Task<> showAddDialog(std::optional<Category> edit = {});
    // A row menu entry: "edit" or "delete".
    QCoro::Task<> runMenuEntry(int row, QString entry);

private:
    void showBody();
    void showRowMenu(int row, const QPoint& globalPos);
    QCoro::Task<> remove(Category category);
    bool mayChange();

    PagedListModel<Category>* m_model = nullptr;
    InventoryListPane* m_pane = nullptr;
    QLineEdit* m_search = nullptr;
    QPushButton* m_fab = nullptr;
};
