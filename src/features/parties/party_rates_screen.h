#pragma once

#include "core/models/party_rate.h"

#include "ui_base/widgets/list_core.h"
#include "ui_base/widgets/outline_card.h"

#include <qcoro/qcorotask.h>
#include <QFrame>
#include <QList>
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// One rate: the item, the customer and the item's sale price, the agreed
// rate and a delete button; a click opens the rate for editing.
class PartyRateCard : public OutlineCard {
    Q_OBJECT
public:
    explicit PartyRateCard(const PartyRate& row, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return m_title; }
    QLabel* subtitleLabel() const { return m_subtitle; }
    QLabel* rateLabel() const { return m_rate; }
    QPushButton* deleteButton() const { return m_delete; }
    void tap() { emit editRequested(); }

signals:
    void editRequested();
    void deleteRequested();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QLabel* m_rate = nullptr;
    QPushButton* m_delete = nullptr;
};

// The agreed selling rates of items for particular customers: lists and
// searches them, adds, changes and deletes them on the server.
class PartyRatesScreen : public QWidget {
    Q_OBJECT
public:
    using View = ListCore::View;

    explicit PartyRatesScreen(QWidget* parent = nullptr);

    QCoro::Task<> load();
    // The rate dialog for a new rate, or for the row at `index` of rows().
    QCoro::Task<> edit(int index = -1);
    // Asks, then deletes the row at `index` of rows().
    QCoro::Task<> remove(int index);

    View view() const;
    const QList<PartyRate>& rows() const { return m_rows; }
    QString searchText() const { return m_search; }
    QString errorText() const;
    QLineEdit* searchField() const { return m_searchField; }
    QList<PartyRateCard*> cards() const { return m_cards; }
    QWidget* emptyState() const { return m_empty; }
    QPushButton* addButton() const { return m_add; }
    QWidget* bodyWidget() const;

private:
    void rebuildCards();

    QList<PartyRate> m_rows;
    QString m_search;

    ListCore* m_core = nullptr;
    QWidget* m_listPage = nullptr;
    QLineEdit* m_searchField = nullptr;
    QVBoxLayout* m_cardColumn = nullptr;
    QWidget* m_empty = nullptr;
    QPushButton* m_add = nullptr;
    QList<PartyRateCard*> m_cards;
};
