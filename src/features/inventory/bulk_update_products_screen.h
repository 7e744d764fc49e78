#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <QWidget>

class BulkEditModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableView;
class RowFilterProxy;

// A grid editor for the four figures that change most often (sale price,
// purchase price, stock, GST rate). It loads products 500 at a time (further
// pages as the grid is scrolled to its end), marks each edited cell, and
// sends only the edited cells of the changed rows in one request. Saving is
// refused while the grid shows the offline copy of the products, and for
// rows with an empty or unreadable edited cell.
class BulkUpdateProductsScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPageSize = 500;
    enum class Body { Loading, Error, Grid };

    explicit BulkUpdateProductsScreen(QWidget* parent = nullptr);

    BulkEditModel* model() const { return m_model; }
    QLineEdit* searchField() const { return m_search; }
    QTableView* table() const { return m_table; }
    QPushButton* appBarSaveButton() const { return m_barSave; }
    QPushButton* bottomSaveButton() const { return m_bottomSave; }
    QLabel* noItemsLabel() const { return m_noItems; }
    QLabel* offlineNote() const { return m_offline; }
    Body body() const { return m_body; }
    bool isSaving() const { return m_saving; }
    bool isLoading() const { return m_loading; }
    bool isOfflineCopy() const { return m_fromCache; }
    bool hasMore() const { return m_hasMore; }
    // How many rows the search lets through.
    int shownRowCount() const;

    QCoro::Task<> load();
    QCoro::Task<> loadMore();
    QCoro::Task<> saveAll();

private:
    void refresh();
    void layoutColumns();
    bool eventFilter(QObject* watched, QEvent* event) override;

    BulkEditModel* m_model = nullptr;
    RowFilterProxy* m_proxy = nullptr;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_errorHolder = nullptr;
    QLineEdit* m_search = nullptr;
    QTableView* m_table = nullptr;
    QLabel* m_noItems = nullptr;
    QLabel* m_offline = nullptr;
    QPushButton* m_barSave = nullptr;
    QPushButton* m_bottomSave = nullptr;
    Body m_body = Body::Loading;
    bool m_loading = true;
    bool m_loadingMore = false;
    bool m_saving = false;
    bool m_fromCache = false;
    bool m_hasMore = false;
    int m_page = 1;
    QString m_error;
};
