#pragma once

#include "core/models/party_ledger.h"
#include "features/accounting/ledger/ledger_deps.h"
#include "ui_base/widgets/report_screen.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>

class QTabWidget;
class QTimer;

// "/outstanding": what customers owe (receivables) and what the business
// owes vendors (payables), party by party, 50 a page on each tab, with each
// side's total and count as the server reports them. The search asks the
// server once the typing pauses (trimmed; clearing it asks at once); a party
// opens its ledger.
class OutstandingScreen : public ReportScreen {
    Q_OBJECT
public:
    static constexpr int kLoadMoreWithinPx = ListCore::kLoadMoreWithinPx;

    // One tab's rows and the server's figures for them.
    struct Side {
        QString type;  // "customer" or "vendor"
        QList<OutstandingParty> rows;
        int page = 1;
        int total = 0;
        Money amount;
        bool loadingMore = false;
        TableModel* model = nullptr;
        ReportTable* table = nullptr;
        SummaryTile* tile = nullptr;
    };

    explicit OutstandingScreen(LedgerDeps deps = {}, QWidget* parent = nullptr);

    const Side& receivables() const { return m_sides[0]; }
    const Side& payables() const { return m_sides[1]; }
    QLineEdit* partySearch() const { return m_search; }
    QTimer* searchTimer() const { return listCore()->searchTimer(); }
    QTabWidget* tabs() const { return m_tabs; }
    QString appliedSearch() const { return listCore()->appliedSearch(); }

    // A further page of one side (0 receivables, 1 payables).
    QCoro::Task<> loadMoreOf(int side);
    // Opens the ledger of row `row` of a side.
    void openParty(int side, int row);

private:
    void applyFirst(Side& side, const OutstandingPage& page);
    void showSides();

    LedgerDeps m_deps;
    Side m_sides[2];
    QLineEdit* m_search = nullptr;
    QTabWidget* m_tabs = nullptr;
};
