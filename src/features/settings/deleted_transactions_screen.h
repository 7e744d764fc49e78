#pragma once

#include "core/models/books_close.h"
#include "ui_base/widgets/report_screen.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QPushButton>

class EmptyState;
class QLabel;
class QStackedWidget;

// "/settings/deleted-transactions": the sales invoices that were deleted,
// newest deletion first, 50 at a time with "Load more", and a "Restore" on
// each row (Enter on a row does the same) that asks first. The server does
// the restoring: the invoice, its lines and its payments come back, and its
// stock and the customer's balance move again. A restore needs a live
// connection; it is never queued. A successful restore reloads the list, so
// the invoice leaves it.
class DeletedTransactionsScreen : public ReportScreen {
    Q_OBJECT
public:
    explicit DeletedTransactionsScreen(QWidget* parent = nullptr);

    const QList<DeletedInvoice>& rows() const { return m_rows; }
    bool showsEmptyState() const;
    EmptyState* emptyState() const { return m_empty; }
    QLabel* warningNote() const { return m_note; }
    // The "Restore" button of each shown row, top to bottom.
    QList<QPushButton*> restoreButtons() const;

    // Asks, then restores the row's invoice and says how it went.
    QCoro::Task<> restore(DeletedInvoice row);

signals:
    // After each restore has ended, whichever way (tests wait on it).
    void restoreFinished();

private:
    void fill();
    void placeRestoreButtons();

    QList<DeletedInvoice> m_rows;
    int m_page = 1;
    bool m_hasMore = false;
    QStackedWidget* m_stack = nullptr;
    EmptyState* m_empty = nullptr;
    QLabel* m_note = nullptr;
};
