#pragma once

#include "core/models/invoice_entry_display.h"
#include "ui_base/widgets/document_list_screen.h"

#include <qcoro/qcorotask.h>
#include <QDate>
#include <QString>
#include <optional>

class InvoiceListModel;
class InvoicesProvider;
class QTabBar;
class QToolButton;

// The sales invoice list ("/invoices"): the store's invoices page by page,
// in the tabs All / Unpaid / Paid, narrowed by a search and a date range on
// the loaded rows; the next page is asked for as the user nears the end.
class InvoicesScreen : public DocumentListScreen {
    Q_OBJECT
public:
    // Over the application's invoice store, or `store` (tests).
    explicit InvoicesScreen(InvoicesProvider* store = nullptr, QWidget* parent = nullptr);

    using BodyState = View;
    BodyState bodyState() const { return view(); }

    QToolButton* dateRangeButton() const { return m_rangeButton; }
    QToolButton* clearRangeButton() const { return m_clearRange; }
    QTabBar* tabs() const { return m_tabs; }
    InvoiceListModel* model() const { return m_model; }
    const InvoiceListFilter& filter() const { return m_filter; }

    void setDateRange(const QDate& from, const QDate& to);
    void clearDateRange();
    void pickDateRange();
    void openInvoice(int row) { openRow(row); }
    void newInvoice() { addNew(); }
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

    bool holdsRows() const override;
    void beforeShow() override;
    void open(int row) override;
    void create() override;

private:
    InvoicesProvider* m_store = nullptr;
    InvoiceListFilter m_filter;
    bool m_started = false;

    QToolButton* m_rangeButton = nullptr;
    QToolButton* m_clearRange = nullptr;
    QTabBar* m_tabs = nullptr;
    InvoiceListModel* m_model = nullptr;
};
