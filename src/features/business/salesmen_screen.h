#pragma once

#include "core/models/salesman.h"
#include "core/models/salesman_commission.h"
#include "ui_base/widgets/report_screen.h"

#include <qcoro/qcorotask.h>
#include <QDialog>
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

class PeriodSelector;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;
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
// "Salesmen"; the floating button adds a salesman. The commission table is
// the screen's model, which the export writes.
class SalesmenScreen : public ReportScreen {
    Q_OBJECT
public:
    enum class View { Loading, Error, Tabs };

    explicit SalesmenScreen(QWidget* parent = nullptr);

    // Both the salesmen and the commission report, one after the other.
    QCoro::Task<> load() { return reload(); }
    QCoro::Task<> edit(std::optional<Salesman> salesman);
    QCoro::Task<> remove(Salesman salesman);

    void setBasis(CommissionBasis basis);

    View view() const;
    CommissionBasis basis() const { return m_basis; }
    const QList<Salesman>& salesmen() const { return m_salesmen; }
    const CommissionReport& report() const { return m_report; }

    QTabWidget* tabs() const { return m_tabs; }
    PeriodSelector* basisSelector() const { return m_basisSelector; }
    SummaryTile* totalTile() const { return m_total; }
    ReportTable* reportTable() const { return table(); }
    QLabel* emptySalesmenLabel() const { return m_emptySalesmen; }
    QList<QWidget*> salesmanCards() const { return m_cards; }

private:
    void fillSalesmen();

    QList<Salesman> m_salesmen;
    CommissionReport m_report;
    CommissionBasis m_basis = CommissionBasis::Invoiced;

    QTabWidget* m_tabs = nullptr;
    PeriodSelector* m_basisSelector = nullptr;
    SummaryTile* m_total = nullptr;
    QStackedWidget* m_salesmenStack = nullptr;
    QLabel* m_emptySalesmen = nullptr;
    QVBoxLayout* m_cardColumn = nullptr;
    QList<QWidget*> m_cards;
};
