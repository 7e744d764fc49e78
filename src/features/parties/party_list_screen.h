#pragma once

#include "core/models/party.h"
#include "core/models/party_display.h"
#include "ui_base/widgets/list_core.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>

class AppScaffold;
class ListStore;
class EmptyStateSlot;
class PartyListModel;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QTimer;

// What a party list screen needs of its store (customers or vendors).
struct PartyListAccess {
    ListStore* store = nullptr;
    std::function<QList<Party>()> rows;
    // The record of row `row` as the entry form's route argument.
    std::function<QVariant(int row)> record;
    std::function<QCoro::Task<>(QString query)> load;
    std::function<QCoro::Task<>()> loadMore;
    std::function<QCoro::Task<>(int id)> remove;
};

// The access of a party list store (customers or vendors).
template <class Store>
PartyListAccess partyListAccess(Store& store) {
    PartyListAccess a;
    a.store = &store;
    a.rows = [&store] {
        return QList<Party>(store.rows().begin(), store.rows().end());
    };
    a.record = [&store](int row) {
        return QVariant::fromValue(store.rows().at(row));
    };
    a.load = [&store](QString query) {
        return store.load(query);
    };
    a.loadMore = [&store] {
        return store.loadMore();
    };
    a.remove = [&store](int id) {
        return store.remove(id);
    };
    return a;
}

// The searchable, paged list of one kind of party over its store: a search
// field, the rows (initial, name, phone or e-mail, balance and its side), a
// row menu, and the loading, error and empty views. Tapping a row opens the
// party's ledger. Customers and vendors differ in texts and in the vendor's
// two payment entries.
class PartyListScreen : public QWidget {
    Q_OBJECT
public:
    // What the body shows.
    using View = ListCore::View;

    // A row menu entry: its English text and the value it stands for.
    struct MenuEntry {
        QString text;
        QString value;
        bool destructive = false;
    };

    View view() const;
    QLineEdit* searchField() const { return m_search; }
    QListView* listView() const { return m_list; }
    PartyListModel* model() const { return m_model; }
    QTimer* searchTimer() const;
    QWidget* bodyWidget() const;
    // Says that the rows are this computer's copy, while they are.
    QLabel* offlineNote() const;

    // The entries of a row's menu, in order (Delete only for a role that
    // manages parties).
    QList<MenuEntry> menuEntries() const;
    // Runs a row menu entry; completes when its action is done.
    QCoro::Task<> runRowAction(int row, QString value);
    // Loads page 1 with the current search text.
    QCoro::Task<> reload();

protected:
    PartyListScreen(PartyKind kind, PartyListAccess access, QWidget* parent = nullptr);

    // Texts of the screen (English in, shown text out).
    virtual QString text(const QString& english) const = 0;
    virtual QString addRoute() const = 0;
    virtual QList<MenuEntry> extraEntries() const { return {}; }
    // An entry of extraEntries() was chosen for `party` (row `row`).
    virtual QCoro::Task<> runExtra(int row, QString value) {
        Q_UNUSED(row);
        Q_UNUSED(value);
        co_return;
    }
    // The delete confirmation's title and text.
    virtual QString deleteTitle() const = 0;
    virtual QString deleteText(const QString& name) const = 0;
    struct EmptyTexts {
        QString title, message, action;
    };
    virtual EmptyTexts emptyTexts() const = 0;

    PartyKind kind() const { return m_kind; }
    const PartyListAccess& access() const { return m_access; }
    void build(const QString& title);

private:
    void storeChanged();
    void showEmpty();
    void showRowMenu(int row, const QPoint& globalPos);
    QCoro::Task<> openForm(QVariant argument);
    QCoro::Task<> confirmDelete(int row);
    void openParty(const QString& route, int row);
    bool canDelete() const;

    PartyKind m_kind;
    PartyListAccess m_access;
    AppScaffold* m_scaffold = nullptr;
    ListCore* m_core = nullptr;
    EmptyStateSlot* m_empty = nullptr;
    QLineEdit* m_search = nullptr;
    QListView* m_list = nullptr;
    PartyListModel* m_model = nullptr;
};
