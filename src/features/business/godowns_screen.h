#pragma once

#include "core/models/stock_places.h"
#include "ui_base/widgets/report_screen.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

class ProductsProvider;
class QLineEdit;
class QTabWidget;
class QVBoxLayout;

// The godowns of the business, the stock of every item split across them,
// past transfers, and moving stock from one godown to another.
class GodownsScreen : public ReportScreen {
    Q_OBJECT
public:
    explicit GodownsScreen(QWidget* parent = nullptr);

    QCoro::Task<> load() { return reload(); }
    // Opens the godown dialog (none: a new godown) and saves what it gives.
    QCoro::Task<> editGodown(std::optional<Godown> godown);
    QCoro::Task<> deleteGodown(Godown godown);
    QCoro::Task<> transfer();

    QString error() const { return errorText(); }
    const QList<Godown>& godowns() const { return m_godowns; }
    QTabWidget* tabs() const { return m_tabs; }
    QLineEdit* stockSearch() const { return m_search; }
    ReportTable* stockTable() const { return table(); }
    ReportTable* transferTable() const { return m_transferTable; }
    QWidget* godownList() const { return m_cards; }

protected:
    bool mayAdd() const override;

private:
    void rebuildCards();

    ProductsProvider* m_products = nullptr;
    QTabWidget* m_tabs = nullptr;
    QWidget* m_cards = nullptr;
    QVBoxLayout* m_cardsLayout = nullptr;
    QLineEdit* m_search = nullptr;
    ReportTable* m_transferTable = nullptr;
    TableModel* m_transfersModel = nullptr;
    QList<Godown> m_godowns;
    QList<GodownStockRow> m_stock;
    QList<StockTransfer> m_transfers;
};
