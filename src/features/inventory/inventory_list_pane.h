#pragma once

#include <QIcon>
#include <QString>
#include <QWidget>
#include <functional>

class QAbstractItemModel;
class OfflineCopyNote;
class QLabel;
class QListView;
class QStackedWidget;
class SpinnerRing;

// The body of an inventory list screen: a progress indicator, an error view
// with retry, an empty view, or the rows (with a small progress indicator
// under them while a further page loads). It reports a scroll that comes
// within 200 px of the end, a chosen row (click or Enter) and a row's menu.
// Over the rows, a note says when they are this computer's copy.
class InventoryListPane : public QWidget {
    Q_OBJECT
public:
    enum class View { Loading, Error, Empty, List };
    static constexpr int kLoadMoreWithinPx = 200;

    explicit InventoryListPane(QAbstractItemModel* model, QWidget* parent = nullptr);

    QListView* listView() const { return m_list; }
    View view() const { return m_view; }

    void showLoading();
    void showList();
    void showError(const QString& message, std::function<void()> retry);
    // `title` under the icon, with an optional text and action button
    // (English texts, shown translated by the empty view).
    void showEmpty(const QIcon& icon, const QString& title, const QString& text = {},
                   const QString& action = {}, std::function<void()> onAction = {});
    void setLoadingMore(bool loading);
    // A note over the rows while they are this computer's copy (`fromCache`),
    // and `reload` once the server answers again.
    void watchOfflineCopy(std::function<bool()> fromCache, std::function<void()> reload);
    QLabel* offlineNote() const;
    bool isLoadingMoreShown() const;

signals:
    void nearEnd();
    void rowActivated(int row);
    void menuRequested(int row, const QPoint& globalPos);

private:
    void show(View view);
    void scrolled();

    View m_view = View::Loading;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_errorHolder = nullptr;
    QWidget* m_emptyHolder = nullptr;
    QListView* m_list = nullptr;
    SpinnerRing* m_more = nullptr;
    OfflineCopyNote* m_offlineNote = nullptr;
};
