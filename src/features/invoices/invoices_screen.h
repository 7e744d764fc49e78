#pragma once

#include "core/models/invoice_entry_display.h"

#include <qcoro/qcorotask.h>
#include <QDate>
#include <QString>
#include <QWidget>
#include <optional>

class AppScaffold;
class EmptyState;
class ErrorView;
class InvoiceListModel;
class InvoicesProvider;
class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;
class QTabBar;
class QToolButton;

// The sales invoice list ("/invoices"): the store's invoices page by page,
// in the tabs All / Unpaid / Paid, narrowed by a search and a date range on
// the loaded rows; the next page is asked for as the user nears the end.
class InvoicesScreen : public QWidget {
    Q_OBJECT
public:
    // Over the application's invoice store, or `store` (tests).
    explicit InvoicesScreen(InvoicesProvider* store = nullptr, QWidget* parent = nullptr);

    enum class BodyState { Loading, Failed, List, Empty };
    BodyState bodyState() const;

    QLineEdit* searchField() const { return m_search; }
    QToolButton* dateRangeButton() const { return m_rangeButton; }
    QToolButton* clearRangeButton() const { return m_clearRange; }
    QTabBar* tabs() const { return m_tabs; }
    QListView* listView() const { return m_list; }
    InvoiceListModel* model() const { return m_model; }
    EmptyState* emptyState() const { return m_empty; }
    QLabel* loadingMore() const { return m_loadingMore; }
    const InvoiceListFilter& filter() const { return m_filter; }

    void setDateRange(const QDate& from, const QDate& to);
    void clearDateRange();
    void pickDateRange();
    // The paging check: near the end of the list, ask for the next page.
    void onScroll();
    void openInvoice(int row);
    void newInvoice();
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void runDetached(std::function<QCoro::Task<>()> work);

    InvoicesProvider* m_store = nullptr;
    InvoiceListFilter m_filter;
    bool m_started = false;

    AppScaffold* m_scaffold = nullptr;
    QLineEdit* m_search = nullptr;
    QToolButton* m_rangeButton = nullptr;
    QToolButton* m_clearRange = nullptr;
    QTabBar* m_tabs = nullptr;
    QStackedWidget* m_body = nullptr;
    QWidget* m_errorHolder = nullptr;
    ErrorView* m_error = nullptr;
    QListView* m_list = nullptr;
    InvoiceListModel* m_model = nullptr;
    EmptyState* m_empty = nullptr;
    QLabel* m_loadingMore = nullptr;
};
