#pragma once

#include "core/models/party_ledger.h"
#include "features/accounting/ledger/ledger_deps.h"
#include "ui_base/widgets/report_screen.h"

#include <qcoro/qcorotask.h>
#include <QDate>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <optional>

class ClickableCard;
class QPushButton;
class QToolButton;
class SpinnerRing;

// "/ledger". Without a party (the side menu): the accounting hub, a card that
// opens the customer or vendor list and seven tiles, each replacing this
// screen with its report; no request is made. With a party (`party_id`, else
// `id`; `party_name`; `type`, "customer" unless "vendor"): its ledger 50
// entries a page with the running balance, a period from the From and To
// pickers or the quick chips, the period's four figures, and "Generate
// Statement", which reads the whole period 200 entries a request into a PDF
// saved as "Statement_<name>". A party id that is not a whole number asks
// nothing and shows the error view.
class LedgerScreen : public ReportScreen {
    Q_OBJECT
public:
    static constexpr int kLoadMoreWithinPx = 200;

    explicit LedgerScreen(QVariant arguments = {}, LedgerDeps deps = {}, QWidget* parent = nullptr);

    bool isHub() const { return m_hub != nullptr; }
    // The party the route named: none for the hub or an id that is not a
    // whole number.
    std::optional<qint64> partyId() const { return m_partyId; }
    QString partyName() const { return m_partyName; }
    QString partyType() const { return m_type; }
    QWidget* hub() const { return m_hub; }
    QList<ClickableCard*> hubTiles() const { return m_tiles; }

    const QList<LedgerEntry>& entries() const { return m_entries; }
    const std::optional<LedgerSummary>& summary() const { return m_summary; }
    int pageLoaded() const { return m_page; }
    int total() const { return m_total; }
    QDate fromDate() const { return m_from; }
    QDate toDate() const { return m_to; }
    bool isGenerating() const { return m_generating; }

    QPushButton* fromButton() const { return m_fromButton; }
    QPushButton* toButton() const { return m_toButton; }
    QToolButton* clearButton() const { return m_clear; }
    QPushButton* chip(const QString& key) const { return m_chips.value(key); }
    QToolButton* statementButton() const { return m_statement; }

    // The quick periods: "this_month", "last_month", "this_quarter", "all".
    void applyQuickFilter(const QString& key);
    QCoro::Task<> pickFromDate();
    QCoro::Task<> pickToDate();
    QCoro::Task<> generateStatement();

private:
    void buildHub();
    void buildLedger();
    void setPeriodDates(QDate from, QDate to);
    void showPeriod();
    void showSummary();
    void updateActions();

    LedgerDeps m_deps;
    std::optional<qint64> m_partyId;
    QString m_partyName;
    QString m_type;
    QDate m_from;
    QDate m_to;
    QList<LedgerEntry> m_entries;
    std::optional<LedgerSummary> m_summary;
    int m_page = 1;
    int m_total = 0;
    bool m_generating = false;

    QWidget* m_hub = nullptr;
    QList<ClickableCard*> m_tiles;
    QPushButton* m_fromButton = nullptr;
    QPushButton* m_toButton = nullptr;
    QToolButton* m_clear = nullptr;
    QHash<QString, QPushButton*> m_chips;
    QToolButton* m_statement = nullptr;
    SpinnerRing* m_statementRing = nullptr;
    SummaryTile* m_opening = nullptr;
    SummaryTile* m_debit = nullptr;
    SummaryTile* m_credit = nullptr;
    SummaryTile* m_closing = nullptr;
    TableModel* m_exportModel = nullptr;
};
