#pragma once

#include "core/models/stock_places.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

class ExportMenuButton;
class ProductsProvider;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QVBoxLayout;
class ReportTable;

// The godowns of the business, the stock of every item split across them,
// past transfers, and moving stock from one godown to another.
class GodownsScreen : public QWidget {
    Q_OBJECT
public:
    explicit GodownsScreen(QWidget* parent = nullptr);

    QCoro::Task<> load();
    // Opens the godown dialog (none: a new godown) and saves what it gives.
    QCoro::Task<> editGodown(std::optional<Godown> godown);
    QCoro::Task<> deleteGodown(Godown godown);
    QCoro::Task<> transfer();

    bool isLoading() const { return m_loading; }
    const QString& error() const { return m_error; }
    const QList<Godown>& godowns() const { return m_godowns; }
    QTabWidget* tabs() const { return m_tabs; }
    QLineEdit* stockSearch() const { return m_search; }
    ReportTable* stockTable() const { return m_stockTable; }
    ReportTable* transferTable() const { return m_transferTable; }
    QWidget* godownList() const { return m_cards; }
    ExportMenuButton* exportButton() const { return m_export; }

private:
    void rebuild();
    void rebuildCards();
    void rebuildStock();

    ProductsProvider* m_products = nullptr;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_errorHost = nullptr;
    QTabWidget* m_tabs = nullptr;
    QWidget* m_cards = nullptr;
    QVBoxLayout* m_cardsLayout = nullptr;
    QLineEdit* m_search = nullptr;
    ReportTable* m_stockTable = nullptr;
    ReportTable* m_transferTable = nullptr;
    ExportMenuButton* m_export = nullptr;
    QPushButton* m_fab = nullptr;
    bool m_loading = true;
    QString m_error;
    QList<Godown> m_godowns;
    QList<GodownStockRow> m_stock;
    QList<StockTransfer> m_transfers;
};
