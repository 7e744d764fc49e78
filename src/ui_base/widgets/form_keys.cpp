/*
 * Gives the Enter key two uses through event filters. A chain, installed on a form's fields, moves
 * the focus to the next usable field and calls the submit function when none is left; a single
 * filter on the application makes Enter click the focused button. Both take only a plain Enter,
 * and both stop the key press once they have acted on it.
 */
#include "ui_base/widgets/form_keys.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>

namespace {

bool isEnter(const QKeyEvent* key) {
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    // The keypad's Enter carries KeypadModifier, which is masked out; Shift+Enter or Ctrl+Enter is
    // not taken.
    return (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool multiLine(const QWidget* w) {
    return qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w);
}

// Watches the chain's fields (an editable drop-down through its line edit).
class Chain : public QObject {
public:
    Chain(const QList<QWidget*>& fields, std::function<void()> submit, QObject* owner)
        : QObject(owner), m_submit(std::move(submit)) {
        for (QWidget* field : fields) {
            if (!field)
                continue;
            m_fields.append(field);
            field->installEventFilter(this);
            if (auto* combo = qobject_cast<QComboBox*>(field); combo && combo->lineEdit())
                combo->lineEdit()->installEventFilter(this);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !isEnter(static_cast<QKeyEvent*>(event)))
            return false;
        const qsizetype at = indexOf(watched);
        // In a text editor of several lines Enter has to stay a line break.
        if (at < 0 || multiLine(m_fields[at]))
            return false;
        // While the drop-down's list is open, Enter belongs to the list, to choose an entry.
        if (auto* combo = qobject_cast<QComboBox*>(m_fields[at].data());
            combo && combo->view() && combo->view()->isVisible())
            return false;
        // Looks only forward and skips fields that are deleted, disabled, hidden or not reachable
        // by Tab. With A, B and C where B is disabled, Enter in A goes to C; if C is disabled too,
        // Enter in A submits.
        for (qsizetype i = at + 1; i < m_fields.size(); ++i) {
            QWidget* next = m_fields[i];
            if (next && next->isEnabled() && next->isVisible() &&
                (next->focusPolicy() & Qt::TabFocus)) {
                next->setFocus(Qt::TabFocusReason);
                return true;
            }
        }
        if (m_submit) {
            const auto submit = m_submit;  // the form may go away while it runs
            submit();
        }
        // Taken even without a submit function, so the key does not travel on to a dialog's
        // default button. No member may be touched after submit(), which can destroy this object.
        return true;
    }

private:
    // An editable drop-down and its line edit share one position, so a press seen on either
    // continues from the same place.
    qsizetype indexOf(QObject* watched) const {
        for (qsizetype i = 0; i < m_fields.size(); ++i) {
            QWidget* field = m_fields[i];
            if (!field)
                continue;
            if (field == watched)
                return i;
            if (auto* combo = qobject_cast<QComboBox*>(field);
                combo && combo->lineEdit() == watched)
                return i;
        }
        return -1;
    }

    // Guarded pointers, as a field may be destroyed before the chain; its entry turns null and
    // keeps its position.
    QList<QPointer<QWidget>> m_fields;
    std::function<void()> m_submit;
};

// Enter on the focused button clicks it. Dialog buttons that already do so
// (auto-default) get one click all the same: the press stops here.
class ButtonEnter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // An application filter also sees the press on its way through other objects, such as the
        // window; checking for the focused widget avoids a second click.
        if (event->type() != QEvent::KeyPress || watched != QApplication::focusWidget())
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // A held key repeats its press, and must not click again and again.
        if (!isEnter(key) || key->isAutoRepeat())
            return false;
        QAbstractButton* button = qobject_cast<QPushButton*>(watched);
        if (!button)
            button = qobject_cast<QToolButton*>(watched);
        if (!button || !button->isEnabled())
            return false;
        button->click();
        return true;
    }
};

}  // namespace

namespace FormKeys {

// The first field that is not null owns the chain, which therefore ends with that field even if
// others live on. Null entries are skipped, and a list without any field gives null.
QObject* chain(const QList<QWidget*>& fields, std::function<void()> submit) {
    QWidget* owner = nullptr;
    for (QWidget* field : fields)
        if (field && !owner)
            owner = field;
    if (!owner)
        return nullptr;
    return new Chain(fields, std::move(submit), owner);
}

void install() {
    static QPointer<ButtonEnter> filter;
    if (filter || !qApp)
        return;
    filter = new ButtonEnter(qApp);
    qApp->installEventFilter(filter);
}

}  // namespace FormKeys
