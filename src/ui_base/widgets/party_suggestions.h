#pragma once

#include "core/models/payment_entry.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QListWidget>
#include <QPointer>
#include <functional>

class QLineEdit;

// The parties suggested under a party field as the user types: two letters
// or more ask the server (fewer clear the suggestions); a reply to a text
// the user has since changed, or that comes after a pick, is dropped; a
// failed search suggests nothing. Down from the field goes into the list,
// and a pick (Enter or a click) writes the party's name into the field, not
// as an edit, and keeps the keyboard there. The list shows only while it
// holds suggestions.
class PartySuggestions : public QListWidget {
    Q_OBJECT
public:
    using Search = std::function<QCoro::Task<QList<PaymentParty>>(QString text)>;

    PartySuggestions(QLineEdit* field, Search search, QWidget* parent);

    // Run for each edit of the field's text.
    QCoro::Task<> search(QString text);
    void pick(int row);

    const QList<PaymentParty>& parties() const { return m_parties; }
    int searchesRunning() const { return m_searches; }

signals:
    void picked(const PaymentParty& party);
    // A search began or ended, or the suggestions changed.
    void changed();

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void show(QList<PaymentParty> parties);

    QPointer<QLineEdit> m_field;
    Search m_search;
    QList<PaymentParty> m_parties;
    int m_searches = 0;
    bool m_picked = false;
};
