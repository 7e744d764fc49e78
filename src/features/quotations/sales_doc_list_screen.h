#pragma once

#include "core/models/paginated_result.h"
#include "core/models/quotation_entry.h"
#include "core/models/sales_doc_list.h"

#include <qcoro/qcorotask.h>
#include <QJsonObject>
#include <QString>
#include <QWidget>
#include <functional>

class AppScaffold;
class EmptyState;
class ErrorView;
class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;
class QTimer;

// The list of one kind of quotation-like document (quotations, proforma
// invoices or sales orders) in the server's order: a search field, the rows
// page by page as the user nears the end, and the loading, error and empty
// views. The add button and a row open the entry form and the detail; page
// 1 is reloaded whenever they return.
class SalesDocListScreen : public QWidget {
    Q_OBJECT
public:
    using PageSource =
        std::function<QCoro::Task<PaginatedResult<QJsonObject>>(int page, QString query)>;

    static constexpr int kSearchDelayMs = 300;
    static constexpr int kLoadMoreWithinPx = 200;

    enum class View { Loading, Error, Empty, List };
    View view() const;

    QLineEdit* searchField() const { return m_search; }
    QListView* listView() const { return m_list; }
    SalesDocListModel* model() const { return m_model; }
    EmptyState* emptyState() const { return m_empty; }
    ErrorView* errorView() const { return m_error; }
    QTimer* searchTimer() const { return m_searchTimer; }
    bool isLoadingMore() const { return m_loadingMore; }
    const SalesDocListTexts& texts() const { return m_texts; }

    // Page 1 with the current search text, replacing the rows.
    QCoro::Task<> load();
    // The paging check: near the end with more rows and nothing loading.
    void onScroll();
    QCoro::Task<> loadMore();
    void openRow(int row);
    void addNew();

protected:
    // `source` reads one page (tests); none: the sales repository.
    SalesDocListScreen(SalesDocKind kind, PageSource source, QWidget* parent);

private:
    void showBody();
    void runDetached(std::function<QCoro::Task<>()> work);
    QCoro::Task<> pushAndReload(QString route, QVariant argument);

    SalesDocKind m_kind;
    SalesDocListTexts m_texts;
    PageSource m_source;
    bool m_loading = true;
    bool m_loadingMore = false;
    int m_generation = 0;  // a newer first-page load drops older replies
    QString m_errorText;

    AppScaffold* m_scaffold = nullptr;
    QLineEdit* m_search = nullptr;
    QTimer* m_searchTimer = nullptr;
    QStackedWidget* m_body = nullptr;
    QWidget* m_errorHolder = nullptr;
    ErrorView* m_error = nullptr;
    EmptyState* m_empty = nullptr;
    QListView* m_list = nullptr;
    QLabel* m_moreLabel = nullptr;
    SalesDocListModel* m_model = nullptr;
};
