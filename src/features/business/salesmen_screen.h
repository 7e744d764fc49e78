#pragma once

#include "core/models/salesman.h"
#include "core/models/salesman_commission.h"
#include "ui_base/widgets/report_table.h"

#include <qcoro/qcorotask.h>
#include <QDialog>
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

class ExportMenuButton;
class PeriodSelector;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QToolButton;
class QVBoxLayout;

// Adds a salesman or edits the one given. Save only closes the dialog: the
// screen sends what it holds and the server decides (an empty name too).
class SalesmanDialog : public QDialog {
    Q_OBJECT
public:
    explicit SalesmanDialog(std::optional<Salesman> salesman = {}, QWidget* parent = nullptr);

    QLineEdit* nameField() const { return m_name; }
    QLineEdit* phoneField() const { return m_phone; }
    QLineEdit* rateField() const { return m_rate; }
    QPushButton* saveButton() const { return m_save; }

    QString name() const;   // trimmed
    QString phone() const;  // trimmed
    Money rate() const;     // 0 when the text does not read

private:
    QLineEdit* m_name = nullptr;
    QLineEdit* m_phone = nullptr;
    QLineEdit* m_rate = nullptr;
    QPushButton* m_save = nullptr;
};

// The business's salesmen and the commission each earned over a period,
// on billed invoices or on what was collected. Two tabs: "Commission" and
// "Salesmen"; the floating button adds a salesman.
class SalesmenScreen : public QWidget {
    Q_OBJECT
public:
    enum class View { Loading, Error, Tabs };

    explicit SalesmenScreen(QWidget* parent = nullptr);

    // Both the salesmen and the commission report, one after the other.
    QCoro::Task<> load();
    QCoro::Task<> edit(std::optional<Salesman> salesman);
    QCoro::Task<> remove(Salesman salesman);
    // The export menu's table: none when there are no commission rows.
    std::optional<ExportTableData> exportData() const;

    void setBasis(CommissionBasis basis);
    void setPeriod(const DateRange& period);

    View view() const { return m_view; }
    CommissionBasis basis() const { return m_basis; }
    DateRange period() const { return m_period; }
    const QList<Salesman>& salesmen() const { return m_salesmen; }
    const CommissionReport& report() const { return m_report; }
    QString errorText() const { return m_error; }

    QTabWidget* tabs() const { return m_tabs; }
    DateRangeButton* periodButton() const { return m_periodButton; }
    PeriodSelector* basisSelector() const { return m_basisSelector; }
    SummaryTile* totalTile() const { return m_total; }
    ReportTable* reportTable() const { return m_table; }
    QLabel* emptySalesmenLabel() const { return m_emptySalesmen; }
    QList<QWidget*> salesmanCards() const { return m_cards; }
    QPushButton* addButton() const { return m_fab; }
    ExportMenuButton* exportButton() const { return m_export; }
    QToolButton* refreshButton() const { return m_refresh; }
    QWidget* errorHolder() const { return m_errorHolder; }

private:
    void showBody();
    void fillCommission();
    void fillSalesmen();

    bool m_loading = true;
    QString m_error;
    QList<Salesman> m_salesmen;
    CommissionReport m_report;
    CommissionBasis m_basis = CommissionBasis::Invoiced;
    DateRange m_period;
    int m_generation = 0;  // a newer load makes older replies stale
    View m_view = View::Loading;

    QStackedWidget* m_body = nullptr;
    QWidget* m_errorHolder = nullptr;
    QTabWidget* m_tabs = nullptr;
    DateRangeButton* m_periodButton = nullptr;
    PeriodSelector* m_basisSelector = nullptr;
    SummaryTile* m_total = nullptr;
    ReportTable* m_table = nullptr;
    QStackedWidget* m_salesmenStack = nullptr;
    QLabel* m_emptySalesmen = nullptr;
    QVBoxLayout* m_cardColumn = nullptr;
    QList<QWidget*> m_cards;
    QPushButton* m_fab = nullptr;
    ExportMenuButton* m_export = nullptr;
    QToolButton* m_refresh = nullptr;
};
