#pragma once

#include "core/models/inventory_summary.h"
#include "core/models/paged_list_model.h"
#include "core/models/product.h"
#include "ui_base/widgets/report_screen.h"

#include <qcoro/qcorotask.h>
#include <QString>

class InventoryListPane;
class QComboBox;
class QLineEdit;

// The valuation of the stock: four tiles from the server's summary (items,
// stock value, low and out-of-stock counts) over a paged, searchable list of
// products filtered by stock status, each with its quantity, value at
// purchase price and unit price.
class StockSummaryScreen : public ReportScreen {
    Q_OBJECT
public:
    explicit StockSummaryScreen(QWidget* parent = nullptr);

    QLineEdit* productSearch() const { return m_search; }
    QLineEdit* searchField() const { return m_search; }
    QComboBox* filterBox() const { return m_filter; }
    InventoryListPane* pane() const { return m_pane; }
    const QList<Product>& rows() const { return m_model->rows(); }
    PagedListModel<Product>* listModel() const { return m_model; }
    InventorySummary summary() const { return m_summary; }
    // The value shown on a tile: 0 items, 1 value, 2 low, 3 out.
    QString tileText(int tile) const;
    int loadCount() const { return loads(); }

    QCoro::Task<> load();
    // Chooses a filter entry: 0 "All", 1 "Low Stock", 2 "Out of Stock".
    void chooseFilter(int index);

private:
    void showList();
    QString filter() const;

    PagedListModel<Product>* m_model = nullptr;
    InventoryListPane* m_pane = nullptr;
    QLineEdit* m_search = nullptr;
    QComboBox* m_filter = nullptr;
    InventorySummary m_summary;
};
