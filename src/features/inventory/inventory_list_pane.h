#pragma once

#include "ui_base/widgets/list_core.h"

#include <QIcon>
#include <QString>
#include <QWidget>
#include <functional>

class EmptyStateSlot;
class QAbstractItemModel;
class QLabel;
class QListView;

// The body of an inventory list screen over the list core: a progress
// indicator, an error view with retry, an empty view, or the rows (with a
// progress row under them while a further page loads, asked as a scroll
// comes within 200 px of the end). It reports a chosen row (click or Enter)
// and a row's menu. Over the rows, a note says when they are this
// computer's copy.
class InventoryListPane : public QWidget {
    Q_OBJECT
public:
    using View = ListCore::View;

    explicit InventoryListPane(QAbstractItemModel* model, QWidget* parent = nullptr);

    QListView* listView() const { return m_list; }
    ListCore* core() const { return m_core; }
    View view() const { return m_core->view(); }

    // The rows are loaded by `loads` (the screen's own list core): the pane
    // shows them, says when their next page loads and asks `loads` for it
    // near the end.
    void followCore(ListCore* loads);
    // What the empty view shows: `title` under the icon, with an optional
    // text and action button (English texts, shown translated).
    void setEmpty(const QIcon& icon, const QString& title, const QString& text = {},
                  const QString& action = {}, std::function<void()> onAction = {});
    QLabel* offlineNote() const;
    bool isLoadingMoreShown() const;
    // A row's menu of "Edit" and "Delete" over `owner` at `at`; `run` gets
    // "edit" or "delete".
    static void popEditDeleteMenu(QWidget* owner, const QPoint& at,
                                  std::function<void(QString)> run);

signals:
    void rowActivated(int row);
    void menuRequested(int row, const QPoint& globalPos);

private:
    ListCore* m_core = nullptr;
    EmptyStateSlot* m_empty = nullptr;
    QListView* m_list = nullptr;
};
