#pragma once

#include "core/models/party_ledger.h"
#include "features/accounting/ledger/ledger_deps.h"
#include "ui_base/widgets/report_screen.h"

#include <qcoro/qcorotask.h>
#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;
class SpinnerRing;

// "/party-soa": the statement of account of one customer or vendor for a
// period, from 1 April of this financial year to today at first: the
// opening balance, the period's debits and credits, the closing balance with
// what it means (receivable, payable, credit balance or advance), and every
// transaction of the period (read 500 a request, so a long period is never
// cut) with its running balance. "Change period" picks a start and then an
// end; "Export PDF" saves the statement as "SOA_<name>". Without a party:
// "Party details missing.".
class PartySoaScreen : public ReportScreen {
    Q_OBJECT
public:
    explicit PartySoaScreen(QVariant arguments = {}, LedgerDeps deps = {},
                            QWidget* parent = nullptr);

    std::optional<qint64> partyId() const { return m_partyId; }
    QString partyName() const { return m_partyName; }
    QString partyType() const { return m_type; }
    QDate fromDate() const { return m_from; }
    QDate toDate() const { return m_to; }
    const QList<LedgerEntry>& rows() const { return m_rows; }
    const LedgerSummary& summary() const { return m_summary; }
    bool isExporting() const { return m_exporting; }

    QPushButton* periodButton() const { return m_period; }
    QToolButton* changePeriodButton() const { return m_change; }
    QToolButton* exportPdfButton() const { return m_exportPdf; }
    QLabel* countLabel() const { return m_count; }
    QLabel* closingAmountLabel() const { return m_closingAmount; }
    QLabel* closingMeaningLabel() const { return m_closingMeaning; }
    QWidget* footer() const { return m_footer; }

    QCoro::Task<> pickRange();
    QCoro::Task<> exportPdf();

    // The latest day the pickers offer: 1 January five years on, as the
    // sales form's date picker.
    static QDate latestPickable();

private:
    void showFigures();
    void updateActions();

    LedgerDeps m_deps;
    bool m_hasParty = false;
    std::optional<qint64> m_partyId;
    QString m_partyName;
    QString m_type;
    QDate m_from;
    QDate m_to;
    QList<LedgerEntry> m_rows;
    LedgerSummary m_summary;
    bool m_exporting = false;

    QLabel* m_name = nullptr;
    QPushButton* m_period = nullptr;
    QToolButton* m_change = nullptr;
    QToolButton* m_exportPdf = nullptr;
    SpinnerRing* m_exportRing = nullptr;
    SummaryTile* m_opening = nullptr;
    SummaryTile* m_debit = nullptr;
    SummaryTile* m_credit = nullptr;
    SummaryTile* m_closing = nullptr;
    QWidget* m_footer = nullptr;
    QLabel* m_count = nullptr;
    QLabel* m_closingAmount = nullptr;
    QLabel* m_closingMeaning = nullptr;
};
