/*
 * Decides whether pages may be left by running the checks attached to them and asking the user
 * when one reports changes. A LeaveGuard is a child object of its page, so it is found by
 * searching the widget tree and goes away with the page. DialogGuard builds on this: it snapshots
 * a dialog's fields on show, registers its comparison as the dialog's check, and turns Escape and
 * close events into a question asked through mayLeave.
 */
#include "ui_base/routes/leave_guard.h"

#include "l10n/ui_text.h"
#include "ui_base/widgets/confirm_dialog.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace {

// What the fields of a dialog hold, in widget order.
QStringList fieldValues(const QWidget* dialog) {
    // Values are compared by position, so a field added or removed since the snapshot also counts
    // as a change. A line edit holding "abc" followed by a ticked check box gives {"abc", "1"}.
    QStringList values;
    for (const QWidget* w : dialog->findChildren<QWidget*>()) {
        if (auto* line = qobject_cast<const QLineEdit*>(w))
            values << line->text();
        else if (auto* plain = qobject_cast<const QPlainTextEdit*>(w))
            values << plain->toPlainText();
        else if (auto* rich = qobject_cast<const QTextEdit*>(w))
            values << rich->toPlainText();
        else if (auto* combo = qobject_cast<const QComboBox*>(w))
            values << combo->currentText();
        else if (auto* spin = qobject_cast<const QAbstractSpinBox*>(w))
            values << spin->text();
        else if (auto* button = qobject_cast<const QAbstractButton*>(w);
                 button && button->isCheckable())
            values << QString::number(int(button->isChecked()));
    }
    return values;
}

// Holds a dialog's fields as shown and stops Escape and closing while they
// differ, until the user discards them.
class DialogGuard : public QObject {
public:
    DialogGuard(QDialog* dialog, LeaveGuard::UnsavedCheck unsaved)
        : QObject(dialog), m_dialog(dialog), m_unsaved(std::move(unsaved)) {
        // The filter handles Escape and closing, while the installed check lets mayLeave see the
        // dialog's changes. The lambda may hold this because both guards are children of the
        // dialog.
        dialog->installEventFilter(this);
        LeaveGuard::install(dialog, [this] { return changed(); });
    }

    bool changed() const {
        // Before the first show there is no snapshot to compare with, and after a discard the
        // differences no longer matter. A supplied check replaces the field comparison altogether.
        if (!m_shown || m_discarded)
            return false;
        return m_unsaved ? m_unsaved() : fieldValues(m_dialog) != m_start;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_dialog)
            return false;
        // Spontaneous show events come from the window system, for example on restoring a
        // minimised window, and must not turn edited values into the new starting point.
        if (event->type() == QEvent::Show && !event->spontaneous()) {
            // Each opening starts from the fields as they are shown.
            m_shown = true;
            m_discarded = false;
            m_start = fieldValues(m_dialog);
        } else if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Returning true keeps the key from QDialog, which would reject at once. Without
            // changes the key passes through as usual.
            if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && changed()) {
                ask();
                return true;
            }
        } else if (event->type() == QEvent::Close && changed()) {
            // Returning true merely stops the dialog's own handler; ignoring the event is what
            // tells Qt to keep the window open.
            event->ignore();
            ask();
            return true;
        }
        return false;
    }

private:
    void ask() {
        // Once: the question is open over the dialog until answered.
        for (const QDialog* open : m_dialog->findChildren<QDialog*>())
            if (open->objectName() == QLatin1String("confirmDialog") && open->isVisible())
                return;
        askThenClose(this);
    }

    // The dialog may be destroyed while the question is open, taking the guard with it. The
    // QPointer stands for both, so guard must not be touched before that check.
    static QCoro::Task<> askThenClose(DialogGuard* guard) {
        QPointer<QDialog> dialog(guard->m_dialog);
        QList<QPointer<QWidget>> pages;
        pages << dialog.data();
        QCoro::Task<bool> asking = LeaveGuard::mayLeave(pages);
        const bool discard = co_await std::move(asking);
        if (!dialog || !discard)
            co_return;
        // Set before reject, so changed() answers false from here on; the next show clears it.
        guard->m_discarded = true;
        dialog->reject();
    }

    QDialog* m_dialog;
    LeaveGuard::UnsavedCheck m_unsaved;
    QStringList m_start;
    bool m_shown = false;
    bool m_discarded = false;
};

}  // namespace

LeaveGuard::LeaveGuard(QWidget* page, UnsavedCheck unsaved)
    : QObject(page), m_unsaved(std::move(unsaved)) {}

// A second install on the same page swaps the check instead of stacking another guard. The search
// covers direct children alone, so the guard of a nested widget is not overwritten.
void LeaveGuard::install(QWidget* page, UnsavedCheck unsaved) {
    if (!page)
        return;
    if (auto* old = page->findChild<LeaveGuard*>(QString(), Qt::FindDirectChildrenOnly))
        old->m_unsaved = std::move(unsaved);
    else
        new LeaveGuard(page, std::move(unsaved));
}

bool LeaveGuard::hasUnsavedChanges(const QWidget* page) {
    if (!page)
        return false;
    for (const LeaveGuard* guard : page->findChildren<LeaveGuard*>())
        if (guard->m_unsaved && guard->m_unsaved())
            return true;
    return false;
}

QCoro::Task<bool> LeaveGuard::mayLeave(QList<QPointer<QWidget>> pages) {
    // The first page in list order that holds changes gets the question, and its answer stands for
    // the whole list. Callers therefore put the front page first. Null pages count as unchanged.
    QWidget* holding = nullptr;
    for (const QPointer<QWidget>& page : pages) {
        if (hasUnsavedChanges(page)) {
            holding = page;
            break;
        }
    }
    if (!holding)
        co_return true;
    // Named first: g++ 12 mishandles temporaries inside co_await.
    QCoro::Task<bool> asking =
        askToConfirm(holding, translateUiText(QStringLiteral("Discard changes?")),
                     translateUiText(QStringLiteral("The changes on this page are not saved.")),
                     translateUiText(QStringLiteral("Keep editing")),
                     translateUiText(QStringLiteral("Discard")), true);
    co_return co_await std::move(asking);
}

void LeaveGuard::guardDialog(QDialog* dialog, UnsavedCheck unsaved) {
    // The property marks a dialog as guarded, so a repeated call does nothing and its unsaved
    // check is dropped.
    if (!dialog || dialog->property("veltrona_leave_guard").toBool())
        return;
    dialog->setProperty("veltrona_leave_guard", true);
    new DialogGuard(dialog, std::move(unsaved));
}
