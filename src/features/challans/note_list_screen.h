#pragma once

#include "core/models/paginated_result.h"
#include "core/models/simple_note.h"

#include <qcoro/qcorotask.h>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>

class AppScaffold;
class EmptyState;
class ErrorView;
class NoteCreateDialog;
class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;

// What the list reads and writes through; empty members use the sales repository.
struct NoteListDeps {
    std::function<QCoro::Task<PaginatedResult<QJsonObject>>(int page)> page;
    std::function<QCoro::Task<QList<NoteCustomer>>()> customers;
    std::function<QCoro::Task<NoteWriteReply>(QJsonObject body)> create;
    std::function<QCoro::Task<NoteWriteReply>(QJsonValue id)> markDelivered;
};

// The delivery challans ("/delivery-challans") or credit notes
// ("/credit-notes") of the business page by page, the create dialog, and for
// a pending challan "Mark Delivered". A row opens the detail; page 1 is
// reloaded whenever it returns. The argument "open_create_form" opens the
// create dialog once, after the first load.
class NoteListScreen : public QWidget {
    Q_OBJECT
public:
    using Deps = NoteListDeps;
    static constexpr int kLoadMoreWithinPx = 200;

    NoteListScreen(NoteKind kind, QVariant argument, Deps deps = {}, QWidget* parent = nullptr);

    enum class View { Loading, Error, Empty, List };
    View view() const;
    NoteListModel* model() const { return m_model; }
    QListView* listView() const { return m_list; }
    EmptyState* emptyState() const { return m_empty; }
    ErrorView* errorView() const { return m_error; }
    QPushButton* addButton() const { return m_fab; }
    // The create dialog now open, or null.
    NoteCreateDialog* openDialog() const;
    bool isLoadingMore() const { return m_loadingMore; }
    // The route argument asks for the create dialog after the first load.
    bool opensCreateForm() const;

    QCoro::Task<> load();
    void onScroll();
    QCoro::Task<> loadMore();
    QCoro::Task<> showAddDialog();
    QCoro::Task<> markDelivered(int row);
    void openRow(int row);

private:
    void showBody();
    QCoro::Task<> pushAndReload(QVariant argument);

    NoteKind m_kind;
    NoteTexts m_texts;
    QVariant m_argument;
    Deps m_deps;
    QList<NoteCustomer> m_customers;
    bool m_loading = true;
    bool m_loadingMore = false;
    int m_generation = 0;
    bool m_createFormOpened = false;
    QString m_errorText;
    QPointer<NoteCreateDialog> m_dialog;

    AppScaffold* m_scaffold = nullptr;
    QStackedWidget* m_body = nullptr;
    QWidget* m_errorHolder = nullptr;
    ErrorView* m_error = nullptr;
    EmptyState* m_empty = nullptr;
    QListView* m_list = nullptr;
    QLabel* m_moreLabel = nullptr;
    QPushButton* m_fab = nullptr;
    NoteListModel* m_model = nullptr;
};
