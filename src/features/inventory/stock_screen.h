#pragma once

#include "core/models/paged_list_model.h"
#include "core/models/product.h"
#include "ui_base/widgets/report_screen.h"

#include <qcoro/qcorotask.h>
#include <QString>
#include <QWidget>
#include <array>

class InventoryListPane;
class QLineEdit;
class QStackedWidget;
class QTabBar;
class QTimer;

// The stock on hand in two tabs, all products and those at or below their
// low-stock level, each paged on its own, both searched by one field. A
// row opens the adjust dialog (for roles that manage inventory), which adds
// to or takes from the product's stock with a reason; both tabs then reload.
class StockScreen : public ReportScreen {
    Q_OBJECT
public:
    enum Tab { All, Low };
    enum class Body { Loading, Error, Tabs };

    explicit StockScreen(QWidget* parent = nullptr);

    QLineEdit* searchField() const { return m_search; }
    QTabBar* tabBar() const { return m_tabs; }
    InventoryListPane* pane(Tab tab) const { return m_lists[tab].pane; }
    const QList<Product>& rows(Tab tab) const { return m_lists[tab].model->rows(); }
    int total(Tab tab) const { return m_lists[tab].total; }
    Body body() const;
    QString error() const { return errorText(); }
    int loadCount() const { return loads(); }

    // Page 1 of both tabs at once, with the current search text.
    QCoro::Task<> load();
    // The next page of one tab.
    QCoro::Task<> loadMore(Tab tab);
    // The adjust dialog for a row of a tab; reloads after an adjustment.
    QCoro::Task<> adjustRow(Tab tab, int row);

private:
    struct List {
        PagedListModel<Product>* model = nullptr;
        InventoryListPane* pane = nullptr;
        int total = 0;
        bool loadingMore = false;
    };
    static QString filterOf(Tab tab);
    void showLists();

    std::array<List, 2> m_lists;
    QLineEdit* m_search = nullptr;
    QTabBar* m_tabs = nullptr;
    QStackedWidget* m_tabPages = nullptr;
};
