/*
 * Links a text field to a list of parties. search awaits the callback and hands its reply to show,
 * which fills m_parties and the list rows in the same order, so pick can use a row number as an
 * index into m_parties. m_picked is shared by the two: pick sets it to shut out replies still on
 * their way, and the next search clears it.
 */
#include "ui_base/widgets/party_suggestions.h"

#include <QKeyEvent>
#include <QLineEdit>

PartySuggestions::PartySuggestions(QLineEdit* field, Search search, QWidget* parent)
    : QListWidget(parent), m_field(field), m_search(std::move(search)) {
    setMaximumHeight(180);
    hide();
    connect(this, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { pick(row(item)); });
    connect(this, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { pick(row(item)); });
    field->installEventFilter(this);
}

bool PartySuggestions::eventFilter(QObject* watched, QEvent* event) {
    // Without a row to enter, Down goes on to the field as usual; returning true keeps the field
    // from handling the key as well.
    if (watched == m_field && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down && !isHidden() && count() > 0) {
        setCurrentRow(0);
        setFocus(Qt::TabFocusReason);
        return true;
    }
    return QListWidget::eventFilter(watched, event);
}

void PartySuggestions::show(QList<PaymentParty> parties) {
    m_parties = std::move(parties);
    clear();
    for (const PaymentParty& p : m_parties) {
        auto* item = new QListWidgetItem(
            p.phone.isEmpty() ? p.name : p.name + QStringLiteral("\n") + p.phone, this);
        item->setToolTip(p.name);
    }
    setVisible(!m_parties.isEmpty());
}

QCoro::Task<> PartySuggestions::search(QString text) {
    m_picked = false;
    QPointer<PartySuggestions> self(this);
    if (text.size() < 2) {
        show({});
        emit changed();
        co_return;
    }
    // A counter, not a flag, because searches overlap: typing "abc" while "ab" is awaited makes it
    // 2.
    ++m_searches;
    emit changed();
    QList<PaymentParty> found;
    try {
        auto searching = m_search(text);
        found = co_await std::move(searching);
    } catch (...) {
        found.clear();
    }
    if (!self)
        co_return;
    --m_searches;
    // A reply for "ab" is dropped once the field reads "abc".
    if (m_field && m_field->text() == text && !m_picked)
        show(found);
    emit changed();
}

void PartySuggestions::pick(int row) {
    if (row < 0 || row >= m_parties.size())
        return;
    // Must be a copy: show({}) below replaces m_parties, and a reference into it would dangle
    // before picked is emitted.
    const PaymentParty party = m_parties.at(row);
    m_picked = true;
    if (m_field)
        m_field->setText(party.name);  // not an edit: no new search
    show({});
    emit changed();
    emit picked(party);
    // The keyboard stays where the user picked: Enter or Tab goes on from
    // the party, nothing jumps back up the form.
    if (m_field)
        m_field->setFocus(Qt::OtherFocusReason);
}
